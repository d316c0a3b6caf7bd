#pragma once
// A subfolder that includes a folder which includes a sibling subfolder back:
// no pair by subfolder, a pair by top folder.
#include "flat/item.h"
