#include "app/log_file.h"

#include "messages/messages.h"
#include "win32/locale_number.h"
#include "win32/text_file.h"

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
    case Reason::TooLarge:
        break;
    }
    return messages::text(IDS_LOG_TOO_LARGE, {path, win32::localeNumber(INT_MAX)});
}

std::wstring unchanged(const std::wstring& refusal)
{
    return refusal + L"\n\n" + messages::text(IDS_LOG_UNCHANGED);
}

} // namespace

void replaceLogText(HWND logBox, const std::wstring& text)
{
    // Focused first: an edit that takes the focus places its caret, and that measures the text,
    // which is short before the replacement and may be millions of characters after it.
    SetFocus(logBox);
    // Everything, with the caret at the start: Wine's edit scrolls to the caret of a selection,
    // and it cannot scroll a line of millions of characters back once it holds one.
    SendMessageW(logBox, EM_SETSEL, static_cast<WPARAM>(GetWindowTextLengthW(logBox)), 0);
    SendMessageW(logBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(logBox, EM_SETSEL, 0, 0);
    // Windows' edit scrolled to the end of the replacement, and its EM_SETSEL leaves it there. A
    // single-line edit names its first visible character, so the caret is scrolled into view only
    // where that is needed: each scroll measures the whole text.
    if (SendMessageW(logBox, EM_GETFIRSTVISIBLELINE, 0, 0) != 0) {
        SendMessageW(logBox, EM_SCROLLCARET, 0, 0);
    }
}

std::optional<std::wstring> openLogFile(HWND logBox, const std::vector<std::wstring>& paths)
{
    if (paths.size() != 1) {
        return unchanged(messages::text(IDS_DROP_ONE_LOG));
    }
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
