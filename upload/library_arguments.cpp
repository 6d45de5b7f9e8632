#include "upload/library_arguments.h"

#include "upload/guarded_call.h"
#include "upload/send_command.h"

#include <windows.h>

namespace upload {
namespace {

// A box's text as read for its conversion, wiped once converted when it is secret.
class BoxReading {
public:
    BoxReading(const UploadForm& form, Box box, Secrecy secrecy) : text_(form.boxText(box)), secrecy_(secrecy) {}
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
