#pragma once

// Read by the resource compiler as well as by C++: plain macros only, but for what the resource
// compiler does not see.
#define ZELK_APP_NAME "Zelk Upload"
#define ZELK_APP_VERSION "1.00"
#define ZELK_APP_VERSION_NUMBERS 1, 0, 0, 0
#define ZELK_APP_ICON 100

#ifndef RC_INVOKED
namespace app {

// The program's name, as the caption of its message boxes and of the crash report.
inline constexpr wchar_t kAppName[] = L"" ZELK_APP_NAME;

} // namespace app
#endif
