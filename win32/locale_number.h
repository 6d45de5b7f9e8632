#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace win32 {

// The number as the user's locale writes a whole number: "4,000", "4.000", "4 000", "40,00,000".
std::wstring localeNumber(std::uint64_t value);

// A locale's LOCALE_SGROUPING as NUMBERFMT's Grouping: "3;0" (threes throughout) as 3, "3;2;0"
// as 32, "3" (one group of three, then none) as 30, and "0" (none) as 0.
UINT numberGrouping(const wchar_t* text) noexcept;

} // namespace win32
