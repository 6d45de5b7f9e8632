#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace win32 {

// A number as 0x and at least the given number of hex digits, in a buffer of its own.
class HexNumber {
public:
    HexNumber(std::uintmax_t value, int minimumDigits) noexcept
    {
        int count = 0;
        do {
            digits_[--at_] = L"0123456789ABCDEF"[value % 16];
            value /= 16;
            ++count;
        } while ((value != 0 || count < minimumDigits) && at_ > 2);
        digits_[--at_] = L'x';
        digits_[--at_] = L'0';
    }

    [[nodiscard]] std::wstring_view view() const noexcept { return {&digits_[at_], kLength - at_}; }

private:
    static constexpr std::size_t kLength = 2 + 2 * sizeof(std::uintmax_t);
    wchar_t digits_[kLength] = {};
    std::size_t at_ = kLength;
};

// A text put together in a buffer of its own, for what must still be said when the heap may be
// what broke. What does not fit is cut off.
class FixedText {
public:
    static constexpr std::size_t kCapacity = 2048;

    FixedText& operator<<(std::wstring_view text) noexcept
    {
        for (const wchar_t character : text) {
            if (length_ + 1 >= kCapacity) {
                break;
            }
            text_[length_++] = character;
        }
        text_[length_] = L'\0';
        return *this;
    }

    // The value as 0x and the given number of hex digits at least.
    FixedText& appendHex(std::uintmax_t value, int minimumDigits) noexcept
    {
        return *this << HexNumber(value, minimumDigits).view();
    }

    [[nodiscard]] const wchar_t* c_str() const noexcept { return text_; }

private:
    wchar_t text_[kCapacity] = {};
    std::size_t length_ = 0;
};

} // namespace win32
