#pragma once

#include "upload/library_text.h"
#include "upload/reply_buffer.h"
#include "upload/zelk_library.h"

#include <array>
#include <string>

namespace upload {

class UploadForm;
enum class Box;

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

    // The reply buffer over its full length, converted back: the message box cuts it at the
    // first NUL, so a reply without one shows whole. Throws SendFailure.
    [[nodiscard]] std::wstring reply() const;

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
