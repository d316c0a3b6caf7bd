#pragma once
#include "top/tool.h"
