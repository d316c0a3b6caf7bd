#pragma once
#include "high/widget.h"
