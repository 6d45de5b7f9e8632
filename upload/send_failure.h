#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace upload {

// A step of the send command that failed. It ends the press, never the program.
class SendFailure : public std::exception {
public:
    // summary says what failed, error is the system's code for why, and advice, which may be
    // empty, what the user can do about it.
    SendFailure(std::wstring summary, DWORD error, std::wstring advice = {})
        : summary_(std::move(summary)), error_(error), advice_(std::move(advice))
    {
    }

    [[nodiscard]] const char* what() const noexcept override { return "the send command failed"; }
    [[nodiscard]] const std::wstring& summary() const noexcept { return summary_; }
    [[nodiscard]] DWORD error() const noexcept { return error_; }
    [[nodiscard]] const std::wstring& advice() const noexcept { return advice_; }

private:
    std::wstring summary_;
    DWORD error_;
    std::wstring advice_;
};

} // namespace upload
