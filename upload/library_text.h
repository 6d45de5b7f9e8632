#pragma once

#include "upload/code_page_loss.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace upload {

// Whether a library text is wiped before its memory goes back to the heap.
enum class Secrecy { Plain, Secret };

// A text as it crosses to the upload library: 8-bit, in the system's ANSI code page, ended by a
// NUL, as the platform's usual conversion renders it. The bytes are writable because the library
// is free to write into its copies.
class LibraryText {
public:
    // Throws SendFailure when the platform cannot convert the text.
    LibraryText(std::wstring_view text, Secrecy secrecy);
    LibraryText(const LibraryText&) = delete;
    LibraryText& operator=(const LibraryText&) = delete;
    LibraryText(LibraryText&&) = delete;
    LibraryText& operator=(LibraryText&&) = delete;
    ~LibraryText() = default;

    // The bytes and the NUL behind them.
    [[nodiscard]] char* data() noexcept { return bytes_.get(); }
    [[nodiscard]] const char* data() const noexcept { return bytes_.get(); }
    // How many bytes stand before the NUL.
    [[nodiscard]] std::size_t length() const noexcept { return length_; }
    // What the code page changed, where it has no exact form for some of the characters; of a
    // secret text only how many.
    [[nodiscard]] const std::optional<CodePageLoss>& codePageLoss() const noexcept { return codePageLoss_; }

private:
    // Gives the bytes back, wiped first when they are secret, on every path, a failed
    // conversion in the constructor included.
    struct Release {
        std::size_t size;
        Secrecy secrecy;
        void operator()(char* bytes) const noexcept;
    };

    std::size_t length_;
    std::unique_ptr<char[], Release> bytes_;
    std::optional<CodePageLoss> codePageLoss_;
};

// Converts library text back to wide text, into wide, and returns how many characters it wrote.
// NUL bytes are converted like any other. An ANSI code page makes at most one character of a byte
// (UTF-8 two of four bytes, a double-byte page one of two), so room for as many characters as
// there are bytes is enough. Needs no heap but to report a failure. Throws SendFailure.
std::size_t wideFromLibraryText(std::string_view bytes, std::span<wchar_t> wide);

} // namespace upload
