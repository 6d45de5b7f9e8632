#pragma once

#include "messages/messages.h"

#include <windows.h>

#include <exception>
#include <string>

namespace upload {

// A step of the send command that failed. It ends the press, never the program.
class SendFailure : public std::exception {
public:
    // summary says what failed, error is the system's code for why, and advice, which may be
    // empty, what the user can do about it. subject, which may be empty, is the file that the
    // error is about, which the system's text for it may name.
    SendFailure(std::wstring summary, DWORD error, std::wstring advice = {}, std::wstring subject = {})
        : summary_(std::move(summary)), error_(error), advice_(std::move(advice)), subject_(std::move(subject))
    {
    }

    // Read only where an exception escapes a test: the program reads the fields.
    [[nodiscard]] const char* what() const noexcept override { return "the send command failed"; }
    [[nodiscard]] const std::wstring& summary() const noexcept { return summary_; }
    [[nodiscard]] DWORD error() const noexcept { return error_; }
    [[nodiscard]] const std::wstring& advice() const noexcept { return advice_; }
    [[nodiscard]] const std::wstring& subject() const noexcept { return subject_; }

private:
    std::wstring summary_;
    DWORD error_;
    std::wstring advice_;
    std::wstring subject_;
};

// The failure of a step that the system has just refused: message `summary` in the user's
// language, with the system's last error, read first, for reading a message may change it.
[[noreturn]] inline void throwLastErrorFailure(UINT summary)
{
    const DWORD error = GetLastError();
    throw SendFailure(messages::text(summary), error);
}

} // namespace upload
