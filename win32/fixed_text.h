#pragma once

#include <cstddef>
#include <cstdint>

namespace win32 {

// A text put together in a buffer of its own, for what must still be said when the heap may be
// what broke. What does not fit is cut off.
class FixedText {
public:
    static constexpr std::size_t kCapacity = 2048;

    FixedText& operator<<(const wchar_t* text) noexcept
    {
        while (*text != L'\0' && length_ + 1 < kCapacity) {
            text_[length_++] = *text++;
        }
        text_[length_] = L'\0';
        return *this;
    }

    // The value as 0x and the given number of hex digits at least.
    FixedText& appendHex(std::uintmax_t value, int minimumDigits) noexcept
    {
        wchar_t digits[2 + 2 * sizeof value + 1] = {};
        std::size_t at = sizeof digits / sizeof digits[0] - 1;
        int count = 0;
        do {
            digits[--at] = L"0123456789ABCDEF"[value % 16];
            value /= 16;
            ++count;
        } while (value != 0 || count < minimumDigits);
        digits[--at] = L'x';
        digits[--at] = L'0';
        return *this << &digits[at];
    }

    [[nodiscard]] const wchar_t* c_str() const noexcept { return text_; }

private:
    wchar_t text_[kCapacity] = {};
    std::size_t length_ = 0;
};

} // namespace win32
