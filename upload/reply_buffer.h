#pragma once

#include "win32/unique_handle.h"

#include <cstddef>

namespace upload {

// How many bytes of reply buffer the library gets, not counting the NUL behind them.
inline constexpr std::size_t kReplyLength = 1000;

// The buffer that the library writes its reply into, made once for the run. The library sees
// kReplyLength spaces and a NUL; behind them lies a slack that catches a reply written past
// them, and behind the slack a page that cannot be touched, so that a write beyond the slack
// ends in a crash report instead of corrupting the program's memory.
class ReplyBuffer {
public:
    // At least 64 KB: a server's error page copied whole fits in it.
    static constexpr std::size_t kSlackLength = std::size_t{64} * 1024;

    // Throws SendFailure when the system has no memory for it.
    ReplyBuffer();

    // Fills the buffer afresh with spaces and its NUL, and returns it for the library.
    [[nodiscard]] char* prepare() noexcept;
    // The buffer's kReplyLength bytes and the NUL behind them, as the library left them.
    [[nodiscard]] const char* data() const noexcept { return buffer_; }

    // How many bytes past the buffer and its NUL the library wrote since prepare(), counted to
    // the last one it changed; 0 if it wrote none. Makes the slack as it was.
    [[nodiscard]] std::size_t takeBytesWrittenPast() noexcept;

private:
    win32::UniqueVirtualMemory region_;
    std::size_t pageSize_;
    char* buffer_;
    char* slack_;
};

} // namespace upload
