#include "app/whole_paste.h"

#include "app/log_limit.h"
#include "win32/dropped_files.h"
#include "win32/global_memory.h"
#include "win32/wait_cursor.h"

#include <new>
#include <optional>
#include <system_error>

namespace app {
namespace {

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

// How long the log would be once the pasted characters replace the selection.
std::size_t lengthWithPaste(HWND logBox, std::size_t pasted) noexcept
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(logBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(logBox));
    const std::size_t selected = end > start ? end - start : 0;
    return length - (selected < length ? selected : length) + pasted;
}

// What a paste of text takes from the clipboard while it is open.
struct PastedText {
    std::wstring text;
    // How long the log would be with it; the text is left on the clipboard where that is too long.
    std::size_t logLength = 0;
    bool noMemory = false;
    // The system could not hand the text over: under Wine, where the clipboard's copy for this
    // process does not fit in its memory, as a text of a gigabyte in the 32-bit build.
    bool notTaken = false;
};

std::optional<PastedText> takeClipboardText(HWND logBox) noexcept
{
    const OpenClipboardScope clipboard(logBox);
    if (!clipboard) {
        return std::nullopt;
    }
    PastedText pasted;
    const HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    const win32::GlobalLockScope block(memory);
    if (memory == nullptr || block.data() == nullptr) {
        pasted.notTaken = true;
        return pasted;
    }
    // Up to the block's end where no NUL ends its text.
    const std::wstring_view text = block.wideText();
    pasted.logLength = lengthWithPaste(logBox, text.size());
    if (pasted.logLength <= kMostLogCharacters) {
        try {
            pasted.text = text;
        } catch (const std::bad_alloc&) {
            pasted.noMemory = true;
        }
    }
    return pasted;
}

bool pasteText(HWND logBox, PasteTarget& target) noexcept
{
    std::optional<PastedText> pasted = takeClipboardText(logBox);
    if (!pasted) {
        return false;
    }
    if (pasted->notTaken) {
        target.pastedTextNotTaken();
    } else if (pasted->logLength > kMostLogCharacters) {
        target.pastedTextTooLong(pasted->logLength);
    } else if (pasted->noMemory) {
        target.noMemoryForPaste();
    } else {
        // A pasted log of some megabytes holds the window's thread for seconds.
        const win32::WaitCursor waitCursor;
        SendMessageW(logBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pasted->text.c_str()));
    }
    return true;
}

bool pasteFiles(HWND logBox, PasteTarget& target) noexcept
{
    std::vector<std::wstring> files;
    DWORD notRead = ERROR_SUCCESS;
    {
        const OpenClipboardScope clipboard(logBox);
        const HANDLE drop = clipboard ? GetClipboardData(CF_HDROP) : nullptr;
        if (drop == nullptr) {
            return false;
        }
        try {
            files = win32::droppedFilePaths(static_cast<HDROP>(drop));
        } catch (const std::system_error& error) {
            notRead = static_cast<DWORD>(error.code().value());
        } catch (const std::bad_alloc&) {
            notRead = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (notRead != ERROR_SUCCESS) {
        target.pastedFilesNotRead(notRead);
        return true;
    }
    if (files.empty()) {
        return false;
    }
    target.openPastedFiles(files);
    return true;
}

} // namespace

bool pasteWhole(HWND logBox, PasteTarget& target) noexcept
{
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        return pasteText(logBox, target);
    }
    return IsClipboardFormatAvailable(CF_HDROP) && pasteFiles(logBox, target);
}

} // namespace app
