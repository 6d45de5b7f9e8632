#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// What an edit made of a replacement of its selection.
enum class Replacement {
    // It holds the whole text in place of the selection.
    Whole,
    // It kept less than it was given, and holds its text and selection of before again.
    PutBack,
    // It kept less, and could not go back: it holds part of the text.
    Partly,
};

// Replaces an edit's selection with text, as the user's own paste does: the edit's undo (Ctrl+Z)
// gives back what it held. An edit that cannot allocate for a change (EN_ERRSPACE), or reaches
// its limit, keeps less than it was given, or nothing, and says no more: that is checked, and
// where it kept part, its own undo puts back what it held, with no copy of its text; an edit that
// took nothing keeps the user's own last change to undo.
Replacement replaceSelection(HWND edit, const std::wstring& text) noexcept;

} // namespace win32
