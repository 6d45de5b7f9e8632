#pragma once

#include "upload/reply_buffer.h"

#include <windows.h>

#include <string>

namespace upload {

class ZelkLibrary;

// The three boxes whose texts go to the upload library.
enum class Box { Adif, Callsign, Password };

// Of three messages, one for each box, the one for this box: each box has messages of its own,
// so that each language can name the box as its sentence needs.
struct BoxMessages {
    UINT log;
    UINT callsign;
    UINT password;
};
[[nodiscard]] UINT messageFor(Box box, const BoxMessages& ids) noexcept;

enum class MessageKind {
    Reply,   // what the library wrote back
    Failure, // why the press did not reach the library, or failed on the way
};

// What the send command needs of the window that it serves.
class UploadForm {
public:
    // The box's current text, exactly as it stands. Throws std::system_error, with the system's
    // reason, where the box cannot be read.
    [[nodiscard]] virtual std::wstring boxText(Box box) const = 0;
    // Shows text, up to its first NUL, in a modal message box and returns when it is dismissed.
    virtual void showMessage(const wchar_t* text, MessageKind kind) = 0;

protected:
    UploadForm() = default;
    UploadForm(const UploadForm&) = default;
    UploadForm& operator=(const UploadForm&) = default;
    UploadForm(UploadForm&&) = default;
    UploadForm& operator=(UploadForm&&) = default;
    ~UploadForm() = default;
};

// One press of "Send to Zelk": hands the boxes' texts and a reply buffer of spaces to the upload
// library and shows what it wrote back. A failure on the way is shown instead; it leaves the
// window and its texts as they are, and the next press starts afresh.
void sendToZelk(UploadForm& form, ZelkLibrary& library) noexcept;

} // namespace upload
