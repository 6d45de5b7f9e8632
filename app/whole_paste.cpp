#include "app/whole_paste.h"

#include <commctrl.h>

namespace app {
namespace {

constexpr UINT_PTR kSubclassId = 1;

class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) noexcept : open_(OpenClipboard(owner) != FALSE) {}
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope()
    {
        if (open_) {
            CloseClipboard();
        }
    }
    explicit operator bool() const noexcept { return open_; }

private:
    bool open_;
};

class GlobalLockScope {
public:
    explicit GlobalLockScope(HANDLE memory) noexcept : memory_(memory), data_(GlobalLock(memory)) {}
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    ~GlobalLockScope()
    {
        if (data_ != nullptr) {
            GlobalUnlock(memory_);
        }
    }
    [[nodiscard]] const void* data() const noexcept { return data_; }

private:
    HANDLE memory_;
    void* data_;
};

// False when the clipboard holds no text or cannot be read; the edit's own paste then runs.
bool replaceSelectionWithClipboardText(HWND edit) noexcept
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        return false;
    }
    const OpenClipboardScope clipboard(edit);
    if (!clipboard) {
        return false;
    }
    const HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    if (memory == nullptr) {
        return false;
    }
    const GlobalLockScope text(memory);
    if (text.data() == nullptr) {
        return false;
    }
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.data()));
    return true;
}

LRESULT CALLBACK pasteWholeProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_PASTE:
        if (replaceSelectionWithClipboardText(edit)) {
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, pasteWholeProcedure, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

void pasteWhole(HWND edit) noexcept
{
    SetWindowSubclass(edit, pasteWholeProcedure, kSubclassId, 0);
}

} // namespace app
