#include "app/whole_paste.h"

#include "win32/dropped_files.h"
#include "win32/global_memory.h"
#include "win32/wait_cursor.h"

#include <commctrl.h>

#include <new>
#include <system_error>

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
    const win32::GlobalLockScope block(memory);
    if (block.data() == nullptr) {
        return false;
    }
    // A pasted log of some megabytes holds the window's thread for seconds.
    const win32::WaitCursor waitCursor;
    // The clipboard's own block where a NUL ends its text, as it should: no copy of a log of
    // millions of characters. A block whose text runs to its end is copied, and so ended.
    if (block.holdsWideTextWithItsNul()) {
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(block.wideText().data()));
    } else {
        try {
            const std::wstring text(block.wideText());
            SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

// False when the clipboard holds no copied files or cannot be opened.
bool pasteClipboardFiles(HWND edit, PastedFilesTarget& filesTarget) noexcept
{
    if (!IsClipboardFormatAvailable(CF_HDROP)) {
        return false;
    }
    std::vector<std::wstring> files;
    {
        const OpenClipboardScope clipboard(edit);
        const HANDLE drop = clipboard ? GetClipboardData(CF_HDROP) : nullptr;
        if (drop == nullptr) {
            return false;
        }
        try {
            files = win32::droppedFilePaths(static_cast<HDROP>(drop));
        } catch (const std::system_error& error) {
            filesTarget.pastedFilesNotRead(static_cast<DWORD>(error.code().value()));
            return true;
        } catch (const std::bad_alloc&) {
            filesTarget.pastedFilesNotRead(ERROR_NOT_ENOUGH_MEMORY);
            return true;
        }
    }
    if (files.empty()) {
        return false;
    }
    // Handed over once the clipboard is closed again: opening them may take a while.
    filesTarget.openPastedFiles(files);
    return true;
}

// False when the clipboard holds neither text nor files; the edit's own paste then runs.
bool paste(HWND edit, PastedFilesTarget& filesTarget) noexcept
{
    return replaceSelectionWithClipboardText(edit) || pasteClipboardFiles(edit, filesTarget);
}

LRESULT CALLBACK pasteWholeProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR filesTarget)
{
    switch (message) {
    case WM_PASTE:
        if (paste(edit, *reinterpret_cast<PastedFilesTarget*>(filesTarget))) {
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

void pasteWhole(HWND edit, PastedFilesTarget& filesTarget) noexcept
{
    SetWindowSubclass(edit, pasteWholeProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(&filesTarget));
}

} // namespace app
