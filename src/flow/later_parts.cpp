#include "flow/later_parts.h"
