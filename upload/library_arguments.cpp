#include "upload/library_arguments.h"

#include "upload/send_command.h"

namespace upload {

LibraryArguments::LibraryArguments(const UploadForm& form)
    : adif_(form.boxText(Box::Adif), Secrecy::Plain),
      callsign_(form.boxText(Box::Callsign), Secrecy::Plain),
      password_(form.boxText(Box::Password), Secrecy::Secret),
      replyBuffer_(std::wstring(kReplyLength, L' '), Secrecy::Plain)
{
}

void LibraryArguments::passTo(SendZelkEntry sendZelk)
{
    sendZelk(adif_.data(), callsign_.data(), password_.data(), replyBuffer_.data());
}

std::wstring LibraryArguments::reply() const
{
    return wideFromLibraryText(replyBuffer_.data(), kReplyLength);
}

} // namespace upload
