#pragma once

#include <windows.h>

#include <string_view>

namespace win32 {

// The language whose table has every string: where the user's lacks one, and where no table of
// the user's languages is there.
inline constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The language of the module's string tables that the user reads: the first of the thread's
// preferred UI languages and the user's UI language that the module has a table for, each also
// in its neutral and its default sublanguage (de-AT finds de-DE), and English where none is.
// `probeId` is a string that every table has.
LANGID resourceLanguage(HMODULE module, UINT probeId) noexcept;

// String `id` of the module's table in `language`, pointing into the module's image: empty if
// that table lacks it. Needs no heap.
std::wstring_view resourceString(HMODULE module, UINT id, LANGID language) noexcept;

} // namespace win32
