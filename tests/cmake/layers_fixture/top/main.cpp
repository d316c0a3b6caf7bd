#include "top/inner/deep.h"
#include "low/base.h"
#include "tool.h"
