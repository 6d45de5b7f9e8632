#pragma once

#include "upload/library_text.h"
#include "upload/reply_buffer.h"
#include "upload/zelk_library.h"

#include <array>
#include <string>

namespace upload {

class UploadForm;
enum class Box;

// The reply buffer's kReplyLength bytes converted back, NULs and all, held where no heap is
// needed: once the library has been called, what is shown of its reply must not wait on memory
// that may have run out.
struct ReplyText {
    std::array<wchar_t, kReplyLength + 1> characters{};
    std::size_t length = 0;
    // Up to the first NUL, which is where the message box cuts it: a reply without one shows whole.
    [[nodiscard]] const wchar_t* shown() const noexcept { return characters.data(); }
};

// What the code page changed of one box's text.
struct BoxLoss {
    Box box;
    const std::optional<CodePageLoss>& loss;
};

// The four texts of one call of the upload library: copies of the boxes' texts in library text,
// and the run's reply buffer filled afresh with spaces. They live for one press.
class LibraryArguments {
public:
    // Reads the boxes, exactly as they stand, and converts them. Throws SendFailure.
    LibraryArguments(const UploadForm& form, ReplyBuffer& replyBuffer);

    // Calls the library with the four texts and returns once it has.
    void passTo(SendZelkEntry sendZelk);

    // The reply buffer over its full length, converted back. Throws SendFailure.
    [[nodiscard]] ReplyText reply() const;

    // What the code page changed of each box's text, in the order of the boxes.
    [[nodiscard]] std::array<BoxLoss, 3> codePageLosses() const noexcept;

private:
    // Copies: whatever the library writes into them never reaches the boxes.
    LibraryText adif_;
    LibraryText callsign_;
    LibraryText password_;
    ReplyBuffer& replyBuffer_;
};

} // namespace upload
