#pragma once

#include <windows.h>

namespace win32 {

// MessageBoxW, whose box Ctrl+C and Ctrl+Insert copy as Windows' own message box copies it: its
// caption, text and buttons between rules of dashes, one text that a user can paste into a report.
// Wine's message box copies nothing; this one copies the same text there too.
int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) noexcept;

} // namespace win32
