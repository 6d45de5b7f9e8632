#pragma once

// Read by the resource compiler as well as by C++: plain macros only.
#define ZELK_APP_NAME "Zelk Upload"
#define ZELK_APP_VERSION "1.00"
#define ZELK_APP_VERSION_NUMBERS 1, 0, 0, 0
#define ZELK_APP_ICON 100
