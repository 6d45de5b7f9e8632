#include "app/log_file.h"

#include "messages/messages.h"
#include "win32/locale_number.h"
#include "win32/text_file.h"
#include "win32/wait_cursor.h"

#include <commctrl.h>

#include <climits>

#include <new>

namespace app {
namespace {

std::wstring describe(const win32::TextFileError& error, const std::wstring& path)
{
    using Reason = win32::TextFileError::Reason;
    switch (error.reason()) {
    case Reason::Folder:
        return messages::text(IDS_DROPPED_FOLDER, {path});
    case Reason::Unreadable:
        return messages::text(IDS_LOG_NOT_READ, {path}) + L"\n\n" + messages::systemError(error.error());
    case Reason::NotText:
        return messages::text(IDS_LOG_NOT_TEXT, {path});
    case Reason::Empty:
        return messages::text(IDS_LOG_EMPTY, {path});
    case Reason::TooLarge:
        break;
    }
    return messages::text(IDS_LOG_TOO_LARGE, {path, win32::localeNumber(INT_MAX)});
}

std::wstring unchanged(const std::wstring& refusal)
{
    return refusal + L"\n\n" + messages::text(IDS_LOG_UNCHANGED);
}

// The caret at the start of the box, and the start in view.
void showFromStart(HWND logBox) noexcept
{
    SendMessageW(logBox, EM_SETSEL, 0, 0);
    // Windows' edit scrolled to the end of the text it took, and its EM_SETSEL leaves it there. A
    // single-line edit names its first visible character, so the caret is scrolled into view only
    // where that is needed: each scroll measures the whole text.
    if (SendMessageW(logBox, EM_GETFIRSTVISIBLELINE, 0, 0) != 0) {
        SendMessageW(logBox, EM_SCROLLCARET, 0, 0);
    }
}

struct Selection {
    DWORD start = 0;
    DWORD end = 0;
};

Selection selectionOf(HWND edit) noexcept
{
    Selection selection;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start), reinterpret_cast<LPARAM>(&selection.end));
    return selection;
}

constexpr UINT_PTR kUndoSubclassId = 2;
constexpr wchar_t kCtrlZ = 0x1A;

LRESULT CALLBACK undoProcedure(HWND logBox, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_CHAR:
        // The edit undoes Ctrl+Z by itself; taken here through the one undo that is watched.
        if (wParam == kCtrlZ) {
            SendMessageW(logBox, WM_UNDO, 0, 0);
            return 0;
        }
        break;
    case WM_UNDO:
    case EM_UNDO: {
        // A single-line edit answers TRUE even where there is nothing to undo: what changed tells.
        const Selection before = selectionOf(logBox);
        const int lengthBefore = GetWindowTextLengthW(logBox);
        const LRESULT undone = DefSubclassProc(logBox, message, wParam, lParam);
        const Selection after = selectionOf(logBox);
        const int length = GetWindowTextLengthW(logBox);
        const bool changed = length != lengthBefore || after.start != before.start || after.end != before.end;
        if (changed && length != 0 && after.start == 0 && after.end == static_cast<DWORD>(length)) {
            showFromStart(logBox);
        }
        return undone;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(logBox, undoProcedure, kUndoSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(logBox, message, wParam, lParam);
}

} // namespace

void showUndoneLogsFromTheStart(HWND logBox) noexcept
{
    SetWindowSubclass(logBox, undoProcedure, kUndoSubclassId, 0);
}

void replaceLogText(HWND logBox, const std::wstring& text)
{
    // Focused first: an edit that takes the focus places its caret, and that measures the text,
    // which is short before the replacement and may be millions of characters after it.
    SetFocus(logBox);
    // Everything, with the caret at the start: Wine's edit scrolls to the caret of a selection,
    // and it cannot scroll a line of millions of characters back once it holds one.
    SendMessageW(logBox, EM_SETSEL, static_cast<WPARAM>(GetWindowTextLengthW(logBox)), 0);
    SendMessageW(logBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    showFromStart(logBox);
}

std::optional<std::wstring> openLogFile(HWND logBox, const std::vector<std::wstring>& paths)
{
    if (paths.size() != 1) {
        return unchanged(messages::text(IDS_DROP_ONE_LOG));
    }
    // Reading and decoding a log, and the edit's taking it, hold the window's thread: seconds for
    // a log of some megabytes. The pointer is back before a refusal shows.
    const win32::WaitCursor waitCursor;
    try {
        replaceLogText(logBox, win32::readTextFile(paths[0]));
        return std::nullopt;
    } catch (const win32::TextFileError& error) {
        return unchanged(describe(error, paths[0]));
    } catch (const std::bad_alloc&) {
        return unchanged(describe(win32::TextFileError(win32::TextFileError::Reason::TooLarge), paths[0]));
    }
}

} // namespace app
