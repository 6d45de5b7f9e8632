#include "upload/library_arguments.h"

#include "upload/guarded_call.h"
#include "upload/send_command.h"
#include "upload/send_failure.h"

#include <windows.h>

#include <system_error>

namespace upload {
namespace {

// A box that cannot be read ends the press before the library is called: an empty text in its
// place would reach the library as though the user had typed it.
std::wstring readBox(const UploadForm& form, Box box)
{
    try {
        return form.boxText(box);
    } catch (const std::system_error& error) {
        throw SendFailure(
            messages::text(messageFor(box, {IDS_LOG_BOX_NOT_READ, IDS_CALLSIGN_BOX_NOT_READ, IDS_PASSWORD_BOX_NOT_READ})),
            static_cast<DWORD>(error.code().value()));
    }
}

// A box's text as read for its conversion, wiped once converted when it is secret.
class BoxReading {
public:
    BoxReading(const UploadForm& form, Box box, Secrecy secrecy) : text_(readBox(form, box)), secrecy_(secrecy) {}
    BoxReading(const BoxReading&) = delete;
    BoxReading& operator=(const BoxReading&) = delete;
    ~BoxReading()
    {
        if (secrecy_ == Secrecy::Secret) {
            SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t));
        }
    }

    [[nodiscard]] const std::wstring& text() const noexcept { return text_; }

private:
    std::wstring text_;
    Secrecy secrecy_;
};

LibraryText convertedBox(const UploadForm& form, Box box, Secrecy secrecy)
{
    const BoxReading reading(form, box, secrecy);
    return LibraryText(reading.text(), secrecy);
}

} // namespace

LibraryArguments::LibraryArguments(const UploadForm& form, ReplyBuffer& replyBuffer)
    : adif_(convertedBox(form, Box::Adif, Secrecy::Plain)),
      callsign_(convertedBox(form, Box::Callsign, Secrecy::Plain)),
      password_(convertedBox(form, Box::Password, Secrecy::Secret)),
      replyBuffer_(replyBuffer)
{
}

void LibraryArguments::passTo(SendZelkEntry sendZelk)
{
    callGuarded(sendZelk, adif_.data(), callsign_.data(), password_.data(), replyBuffer_.prepare());
}

std::array<BoxLoss, 3> LibraryArguments::codePageLosses() const noexcept
{
    return {BoxLoss{Box::Adif, adif_.codePageLoss()}, BoxLoss{Box::Callsign, callsign_.codePageLoss()},
            BoxLoss{Box::Password, password_.codePageLoss()}};
}

ReplyText LibraryArguments::reply() const
{
    ReplyText text;
    // The last character stays the NUL that ends the text.
    text.length = wideFromLibraryText({replyBuffer_.data(), kReplyLength}, std::span(text.characters).first(kReplyLength));
    return text;
}

} // namespace upload
