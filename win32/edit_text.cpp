#include "win32/edit_text.h"

namespace win32 {

bool replaceSelectionWhole(HWND edit, const std::wstring& text)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The text of before is what the edit gets back: where the system cannot hand it over, the
    // edit is left as it is.
    SetLastError(ERROR_SUCCESS);
    const int length = GetWindowTextLengthW(edit);
    if (length == 0 && GetLastError() != ERROR_SUCCESS) {
        return false;
    }
    std::wstring before(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = length > 0 ? GetWindowTextW(edit, before.data(), static_cast<int>(before.size())) : 0;
    if (copied == 0 && length > 0) {
        return false;
    }
    before.resize(static_cast<std::size_t>(copied));

    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    const std::size_t selected = end > start ? end - start : 0;
    if (static_cast<std::size_t>(GetWindowTextLengthW(edit)) == before.size() - selected + text.size()) {
        return true;
    }
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(before.c_str()));
    SendMessageW(edit, EM_SETSEL, start, end);
    return false;
}

} // namespace win32
