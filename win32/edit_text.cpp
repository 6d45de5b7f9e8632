#include "win32/edit_text.h"

namespace win32 {

bool replaceSelectionWhole(HWND edit, const std::wstring& text)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(edit));
    std::wstring before(length + 1, L'\0');
    before.resize(static_cast<std::size_t>(GetWindowTextW(edit, before.data(), static_cast<int>(before.size()))));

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
