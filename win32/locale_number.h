#pragma once

#include <cstdint>
#include <string>

namespace win32 {

// The number as the user's locale writes a whole number: "4,000", "4.000", "4 000", "40,00,000".
std::wstring localeNumber(std::uint64_t value);

} // namespace win32
