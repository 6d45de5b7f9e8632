#include "upload/send_command.h"

#include "upload/library_arguments.h"
#include "upload/send_failure.h"
#include "upload/zelk_library.h"
#include "win32/error_text.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <new>
#include <vector>

namespace upload {
namespace {

// Loading the library and its call hold the window's thread, which then takes no input and
// does not repaint; the wait cursor says so.
class WaitCursor {
public:
    WaitCursor() noexcept : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

// What the user is told of a reply that the library wrote past its buffer.
std::wstring overrunNote(std::size_t bytesPast)
{
    return L"The upload library " + std::wstring(kZelkLibraryFileName) + L" wrote " + std::to_wstring(bytesPast) +
           L" bytes past the end of its " + std::to_wstring(kReplyLength + 1) + L"-byte reply buffer. Only the first " +
           std::to_wstring(kReplyLength) + L" are shown above. Please tell the library's maker.";
}

const wchar_t* boxName(Box box) noexcept
{
    switch (box) {
    case Box::Adif:
        return L"the log";
    case Box::Callsign:
        return L"the call sign";
    case Box::Password:
        break;
    }
    return L"the password";
}

// The system's name for its ANSI code page, such as "1252  (ANSI - Latin I)".
std::wstring codePageName()
{
    CPINFOEXW info{};
    if (!GetCPInfoExW(CP_ACP, 0, &info)) {
        return std::to_wstring(GetACP());
    }
    return info.CodePageName;
}

std::wstring hexCode(const std::wstring& character)
{
    // The code point, from a surrogate pair where there is one.
    const auto codePoint = character.size() == 2
                               ? 0x10000 + ((static_cast<unsigned>(character[0]) - 0xD800) << 10) +
                                     (static_cast<unsigned>(character[1]) - 0xDC00)
                               : static_cast<unsigned>(character[0]);
    wchar_t code[16]{};
    swprintf(code, std::size(code), L"U+%04X", codePoint);
    return code;
}

// What the user is told of a text that the code page changed on its way: never, of the password,
// any of its characters, as typed or as sent.
std::wstring codePageNote(const BoxLoss& changed, const std::wstring& codePage)
{
    const std::size_t count = changed.loss->changedCharacters;
    std::wstring note = L"The system's code page, " + codePage + L", has no exact form for " + std::to_wstring(count) +
                        (count == 1 ? L" character of " : L" characters of ") + boxName(changed.box) +
                        L", so the library got " + (count == 1 ? L"it" : L"them") + L" changed";
    if (changed.box == Box::Password) {
        return note + L". If the login was refused, this may be why.";
    }
    const wchar_t* separator = L": ";
    for (const ChangedCharacter& character : changed.loss->examples) {
        note += separator + character.typed + L" (" + hexCode(character.typed) + L") was sent as " + character.sent;
        separator = L"; ";
    }
    return note + L".";
}

// Hands the boxes' texts to the library and returns what to show of its reply: the reply alone,
// or, where something went wrong on the way, the reply up to its first NUL and a note of each.
std::wstring exchangeWithLibrary(const UploadForm& form, ZelkLibrary& library)
{
    LibraryArguments arguments(form, library.replyBuffer());
    {
        const WaitCursor waitCursor;
        arguments.passTo(library.entry());
    }
    std::vector<std::wstring> notes;
    if (const std::size_t bytesPast = library.replyBuffer().takeBytesWrittenPast(); bytesPast != 0) {
        notes.push_back(overrunNote(bytesPast));
    }
    std::wstring codePage;
    for (const BoxLoss& changed : arguments.codePageLosses()) {
        if (changed.loss) {
            if (codePage.empty()) {
                codePage = codePageName();
            }
            notes.push_back(codePageNote(changed, codePage));
        }
    }
    std::wstring reply = arguments.reply();
    if (notes.empty()) {
        return reply;
    }
    reply.resize(std::wcslen(reply.c_str()));
    for (const std::wstring& note : notes) {
        reply += L"\n\n" + note;
    }
    return reply;
}

std::wstring describe(const SendFailure& failure)
{
    std::wstring text = failure.summary() + L"\n\n" + win32::errorTextWithCode(failure.error());
    if (!failure.advice().empty()) {
        text += L"\n\n" + failure.advice();
    }
    return text + L"\n\nYour texts are kept, and you can send again.";
}

// Needs no memory of its own, for it is what the user sees when memory has run out.
constexpr wchar_t kOutOfMemory[] =
    L"There is not enough memory to hand these texts to the upload library (error 8).\n\n"
    L"Nothing was sent. Your texts are kept; close other programs or send a shorter log.";

} // namespace

void sendToZelk(UploadForm& form, ZelkLibrary& library) noexcept
{
    try {
        try {
            const std::wstring reply = exchangeWithLibrary(form, library);
            form.showMessage(reply.c_str(), MessageKind::Reply);
        } catch (const SendFailure& failure) {
            form.showMessage(describe(failure).c_str(), MessageKind::Failure);
        }
    } catch (const std::bad_alloc&) {
        form.showMessage(kOutOfMemory, MessageKind::Failure);
    }
}

} // namespace upload
