#include "app/log_file.h"

#include "app/log_limit.h"
#include "app/log_refusal.h"
#include "win32/edit_text.h"
#include "win32/text_file.h"
#include "win32/wait_cursor.h"

#include <new>

namespace app {

void showLogFromItsStart(HWND logBox) noexcept
{
    SendMessageW(logBox, EM_SETSEL, 0, 0);
    // Windows' edit scrolled to the end of the text it took, and its EM_SETSEL leaves it there. A
    // single-line edit names its first visible character, so the caret is scrolled into view only
    // where that is needed: each scroll measures the whole text.
    // Wine's edit scrolls to the caret of EM_SETSEL itself: only Windows' comes into the branch.
    if (SendMessageW(logBox, EM_GETFIRSTVISIBLELINE, 0, 0) != 0) {
        SendMessageW(logBox, EM_SCROLLCARET, 0, 0); // GCOVR_EXCL_LINE
    }
}

win32::Replacement replaceLogText(HWND logBox, const std::wstring& text) noexcept
{
    // Focused first: an edit that takes the focus places its caret, and that measures the text,
    // which is short before the replacement and may be millions of characters after it.
    SetFocus(logBox);
    // Everything, with the caret at the start: Wine's edit scrolls to the caret of a selection,
    // and it cannot scroll a line of millions of characters back once it holds one.
    // The edit's own answer, which no lookup of the window can fail: a length of 0 would select
    // nothing, and the log would go in before the text of before instead of in its place.
    const auto length = SendMessageW(logBox, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(logBox, EM_SETSEL, static_cast<WPARAM>(length), 0);
    const win32::Replacement replacement = win32::replaceSelection(logBox, text);
    showLogFromItsStart(logBox);
    return replacement;
}

std::optional<std::wstring> openLogFile(HWND logBox, const std::vector<std::wstring>& paths)
{
    if (paths.size() != 1) {
        return notOneFileRefusal();
    }
    // Reading and decoding a log, and the edit's taking it, hold the window's thread: seconds for
    // a log of some megabytes. The pointer is back before a refusal shows.
    const win32::WaitCursor waitCursor;
    try {
        const win32::Replacement replacement = replaceLogText(logBox, win32::readTextFile(paths[0], kMostBoxCharacters));
        if (replacement != win32::Replacement::Whole) {
            return notTakenWholeRefusal(RefusedBox::Log, replacement == win32::Replacement::PutBack);
        }
        return std::nullopt;
    } catch (const win32::TextFileError& error) {
        return fileRefusal(error, paths[0]);
    } catch (const std::bad_alloc&) {
        return fileRefusal(win32::TextFileError(win32::TextFileError::Reason::NoMemory), paths[0]);
    }
}

} // namespace app
