#pragma once

#include "win32/edit_text.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace app {

// Puts the text into the log box in place of its text, as one edit that Ctrl+Z takes back, with
// the caret and the view at its start and the focus in the box; what the box made of it.
win32::Replacement replaceLogText(HWND logBox, const std::wstring& text) noexcept;

// The caret at the start of the log box, and the start in view.
void showLogFromItsStart(HWND logBox) noexcept;

// Puts the text of the one file named, dropped on Form1 or pasted as a copied file, into the log
// box in place of its text: as one edit that Ctrl+Z takes back, with the caret and the view at
// its start, with the wait cursor meanwhile. Where there is not one file, or it cannot be read as
// text, or its text is longer than the box takes, or the box could not take it whole, returns
// what to tell the user instead, and the box keeps its text.
std::optional<std::wstring> openLogFile(HWND logBox, const std::vector<std::wstring>& paths);

} // namespace app
