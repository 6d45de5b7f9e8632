#include "app/log_file.h"

#include "win32/error_text.h"
#include "win32/text_file.h"

#include <new>

namespace app {
namespace {

constexpr wchar_t kUnchanged[] = L"\n\nThe log box is unchanged.";

std::wstring describe(const win32::TextFileError& error, const std::wstring& path)
{
    using Reason = win32::TextFileError::Reason;
    switch (error.reason()) {
    case Reason::Folder:
        return path + L" is a folder. Drop the log file itself.";
    case Reason::Unreadable:
        return L"The log " + path + L" could not be read.\n\n" + win32::errorTextWithCode(error.error());
    case Reason::NotText:
        return path + L" is not a text file: it holds NUL bytes. A log is ADIF text, as logging programs "
                      L"export it to .adi files.";
    case Reason::TooLarge:
        break;
    }
    return path + L" is too large for the log box: it holds more than 2,147,483,647 characters, or there is "
                  L"not enough memory for it.";
}

} // namespace

void replaceLogText(HWND logBox, const std::wstring& text)
{
    SendMessageW(logBox, EM_SETSEL, 0, -1);
    SendMessageW(logBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    // Selecting everything scrolled the box to its end.
    SendMessageW(logBox, EM_SETSEL, 0, 0);
    SendMessageW(logBox, EM_SCROLLCARET, 0, 0);
    SetFocus(logBox);
}

std::optional<std::wstring> openLogFile(HWND logBox, const std::vector<std::wstring>& paths)
{
    if (paths.size() != 1) {
        return std::wstring(L"Drop one log at a time.") + kUnchanged;
    }
    try {
        replaceLogText(logBox, win32::readTextFile(paths[0]));
        return std::nullopt;
    } catch (const win32::TextFileError& error) {
        return describe(error, paths[0]) + kUnchanged;
    } catch (const std::bad_alloc&) {
        return describe(win32::TextFileError(win32::TextFileError::Reason::TooLarge), paths[0]) + kUnchanged;
    }
}

} // namespace app
