#pragma once
#include "side/two/b.h"
