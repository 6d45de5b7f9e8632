#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace app {

// Puts the text into the log box in place of its text, as one edit that Ctrl+Z takes back, with
// the caret and the view at its start and the focus in the box.
void replaceLogText(HWND logBox, const std::wstring& text);

// Makes an undo in the log box (Ctrl+Z, or Undo in its menu) that brings back a whole text, as the
// undo of a drop does, show it as a drop does: with the caret and the view at its start. An undo
// of a part of the text keeps the edit's own answer, the part selected.
void showUndoneLogsFromTheStart(HWND logBox) noexcept;

// Puts the text of the one file named, dropped on Form1 or pasted as a copied file, into the log
// box in place of its text: as one edit that Ctrl+Z takes back, with the caret and the view at
// its start, with the wait cursor meanwhile. Where there is not one file, or it cannot be read as
// text, returns what to tell the user instead, and the box keeps its text.
std::optional<std::wstring> openLogFile(HWND logBox, const std::vector<std::wstring>& paths);

} // namespace app
