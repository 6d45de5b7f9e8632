#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace win32 {

// Why a file could not be read as text.
class TextFileError : public std::exception {
public:
    enum class Reason {
        Folder,     // the path names a folder
        Unreadable, // the system could not open or read it; error says why
        NotText,    // it holds NUL characters once decoded
        Empty,      // it holds no text: no bytes, or a byte-order mark alone
        TooLarge,   // its text does not fit in memory, or is over 2^31 - 1 characters
    };

    TextFileError(Reason reason, DWORD error = ERROR_SUCCESS) noexcept : reason_(reason), error_(error) {}

    [[nodiscard]] const char* what() const noexcept override { return "the file could not be read as text"; }
    [[nodiscard]] Reason reason() const noexcept { return reason_; }
    [[nodiscard]] DWORD error() const noexcept { return error_; }

private:
    Reason reason_;
    DWORD error_;
};

// The text of a file. A byte-order mark says the encoding: UTF-8, UTF-16 LE or UTF-16 BE.
// Without one the file is UTF-8 if it is valid UTF-8, and otherwise in the system's ANSI code
// page. Line breaks stay as the file has them. Throws TextFileError, also for a file that holds
// no text, which is most likely an export that failed.
std::wstring readTextFile(const std::wstring& path);

} // namespace win32
