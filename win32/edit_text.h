#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// Replaces an edit's selection with text, and checks that the edit took it whole: an edit that
// cannot allocate for a change (EN_ERRSPACE) keeps less than it was given, or nothing, and says
// no more. Where it holds less, the edit gets back the text and the selection that it had, and
// the answer is false; it is false too, and the edit unchanged, where the system cannot hand over
// the text that the edit has. Throws std::bad_alloc where that text cannot be kept meanwhile.
bool replaceSelectionWhole(HWND edit, const std::wstring& text);

} // namespace win32
