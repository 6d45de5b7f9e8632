#pragma once

#include "win32/dpi.h"

#include <windows.h>

namespace app {

// Opens Form1 and runs the window's message loop until Form1 is closed; returns the exit code.
// Where Form1 cannot be opened, or the system can no longer hand it its messages, says so in a
// message box that stays until it is dismissed, and returns 1.
int runForm1(HINSTANCE instance, int showCommand, const win32::DpiFunctions& dpiFunctions) noexcept;

} // namespace app
