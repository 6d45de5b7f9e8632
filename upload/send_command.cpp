#include "upload/send_command.h"

#include "upload/library_arguments.h"
#include "upload/send_failure.h"
#include "upload/zelk_library.h"
#include "win32/error_text.h"

#include <windows.h>

#include <new>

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

// What the user is told of a reply that the library wrote past its buffer: the reply as always,
// then what went wrong.
std::wstring withOverrunNote(const std::wstring& reply, std::size_t bytesPast)
{
    return std::wstring(reply.c_str()) + L"\n\nThe upload library " + kZelkLibraryFileName + L" wrote " +
           std::to_wstring(bytesPast) + L" bytes past the end of its " + std::to_wstring(kReplyLength + 1) +
           L"-byte reply buffer. Only the first " + std::to_wstring(kReplyLength) +
           L" are shown above. Please tell the library's maker.";
}

// Hands the boxes' texts to the library and returns what to show of its reply.
std::wstring exchangeWithLibrary(const UploadForm& form, ZelkLibrary& library)
{
    LibraryArguments arguments(form, library.replyBuffer());
    {
        const WaitCursor waitCursor;
        arguments.passTo(library.entry());
    }
    const std::size_t bytesPast = library.replyBuffer().takeBytesWrittenPast();
    return bytesPast == 0 ? arguments.reply() : withOverrunNote(arguments.reply(), bytesPast);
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
