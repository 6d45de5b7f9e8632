#include "win32/edit_text.h"

namespace win32 {
namespace {

struct Selection {
    DWORD start = 0;
    DWORD end = 0;
    bool operator==(const Selection&) const = default;
};

Selection selectionOf(HWND edit) noexcept
{
    Selection selection;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start), reinterpret_cast<LPARAM>(&selection.end));
    return selection;
}

std::size_t textLength(HWND edit) noexcept
{
    return static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
}

} // namespace

Replacement replaceSelection(HWND edit, const std::wstring& text) noexcept
{
    const Selection before = selectionOf(edit);
    const std::size_t lengthBefore = textLength(edit);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));

    const std::size_t selected = before.end > before.start ? before.end - before.start : 0;
    const std::size_t length = textLength(edit);
    if (length == lengthBefore - selected + text.size()) {
        return Replacement::Whole;
    }
    // An edit that changed nothing has its text's length and its selection of before: its undo is
    // still the user's last change, which must not be undone for it. One that changed anything
    // has its caret after what it took.
    if (length != lengthBefore || selectionOf(edit) != before) {
        SendMessageW(edit, EM_UNDO, 0, 0);
        if (textLength(edit) != lengthBefore) {
            return Replacement::Partly;
        }
        // The edit's undo would now bring back the part that it took.
        SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        SendMessageW(edit, EM_SETSEL, before.start, static_cast<LPARAM>(before.end));
    }
    return Replacement::PutBack;
}

} // namespace win32
