#include "upload/library_text.h"

#include "messages/messages.h"
#include "upload/send_failure.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace upload {
namespace {

// The platform's conversions count in int.
int platformLength(std::size_t length)
{
    if (length > INT_MAX) {
        throw SendFailure(messages::text(IDS_TEXT_TOO_LONG), ERROR_ARITHMETIC_OVERFLOW);
    }
    return static_cast<int>(length);
}

} // namespace

void LibraryText::Release::operator()(char* bytes) const noexcept
{
    if (secrecy == Secrecy::Secret) {
        SecureZeroMemory(bytes, size);
    }
    delete[] bytes;
}

LibraryText::LibraryText(std::wstring_view text, Secrecy secrecy)
    : length_(0), codePageLoss_(findCodePageLoss(text, secrecy == Secrecy::Plain))
{
    const UINT failure = IDS_TEXT_NOT_CONVERTED;
    const int wideLength = platformLength(text.size());
    int byteLength = 0;
    // The platform refuses to convert an empty text, which stays an empty text.
    if (wideLength > 0) {
        byteLength = WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
        if (byteLength == 0) {
            throwLastErrorFailure(failure);
        }
    }
    length_ = static_cast<std::size_t>(byteLength);
    // Left uninitialised: the conversion writes every byte before the NUL.
    bytes_ = {new char[length_ + 1], Release{length_ + 1, secrecy}};
    if (wideLength > 0 && WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, bytes_.get(), byteLength, nullptr,
                                              nullptr) != byteLength) {
        throwLastErrorFailure(failure);
    }
    bytes_[length_] = '\0';
}

std::size_t wideFromLibraryText(std::string_view bytes, std::span<wchar_t> wide)
{
    const int byteLength = platformLength(bytes.size());
    if (byteLength == 0) {
        return 0;
    }
    const int room = static_cast<int>(std::min<std::size_t>(wide.size(), INT_MAX));
    const int written = MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, wide.data(), room);
    if (written == 0) {
        throwLastErrorFailure(IDS_REPLY_NOT_CONVERTED);
    }
    return static_cast<std::size_t>(written);
}

} // namespace upload
