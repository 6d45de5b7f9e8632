#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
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
        NoMemory,          // its text does not fit in memory
        TooManyCharacters, // its text is longer than the most asked for; count() says how long
        TooManyBytes,      // its size alone, count() bytes, says that its text is longer than the most
    };

    TextFileError(Reason reason, DWORD error = ERROR_SUCCESS) noexcept : reason_(reason), error_(error) {}
    // TooManyCharacters or TooManyBytes, and how many.
    static TextFileError overLimit(Reason reason, std::uint64_t count) noexcept
    {
        TextFileError error(reason);
        error.count_ = count;
        return error;
    }

    // Read only where an exception escapes a test: the program reads the reason.
    [[nodiscard]] const char* what() const noexcept override { return "the file could not be read as text"; }
    [[nodiscard]] Reason reason() const noexcept { return reason_; }
    [[nodiscard]] DWORD error() const noexcept { return error_; }
    // The text's characters where there are too many, the file's bytes where there are too many.
    [[nodiscard]] std::uint64_t count() const noexcept { return count_; }

private:
    Reason reason_;
    DWORD error_;
    std::uint64_t count_ = 0;
};

// The text of a file. A byte-order mark says the encoding: UTF-8, UTF-16 LE or UTF-16 BE.
// Without one the file is UTF-8 if it is valid UTF-8, and otherwise in the system's ANSI code
// page. Line breaks stay as the file has them. Throws TextFileError, also for a file that holds
// no text, which is most likely an export that failed, and for one whose text has more than
// mostCharacters UTF-16 characters (at most 2^31 - 1). A file that cannot hold so few, whatever
// its encoding, is refused by its size without being read.
std::wstring readTextFile(const std::wstring& path, std::size_t mostCharacters);

} // namespace win32
