#pragma once

// The program's name, publisher and version, written once: read by the resource compiler and by
// C++, and by the build, the packaging and the release scripts (plain macros only, but for what
// the resource compiler does not see).
#define ZELK_APP_NAME "Zelk Upload"
#define ZELK_APP_PUBLISHER "Zelk Upload developers"
#define ZELK_APP_VERSION "1.00"
#define ZELK_APP_VERSION_NUMBERS 1, 0, 0, 0
#define ZELK_APP_ICON 100

#ifndef RC_INVOKED
namespace app {

// The program's name, as the caption of its message boxes and of the crash report.
inline constexpr wchar_t kAppName[] = L"" ZELK_APP_NAME;

} // namespace app
#endif
