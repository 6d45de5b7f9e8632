#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upload {

// A character that the system's ANSI code page has no exact form for, and what the platform's
// conversion made of it.
struct ChangedCharacter {
    std::wstring typed; // one character, which may be a surrogate pair
    std::wstring sent;  // what the library got, converted back for showing
};

// What the code page changed of a text on its way to the library.
struct CodePageLoss {
    std::size_t changedCharacters = 0;
    // The first few distinct characters that changed; none for a secret text.
    std::vector<ChangedCharacter> examples;
};

inline constexpr std::size_t kMostChangedExamples = 3;

// The flags that make the conversion to the code page report a character that has no exact
// form in it, or 0 where the code page takes none: UTF-8, and the few others that Windows
// refuses them for. With 0 nothing is reported, and under UTF-8 every character converts.
DWORD lossReportingFlags(UINT codePage) noexcept;

// What the system's ANSI code page changes of the text: the characters that it has no exact form
// for; none where it holds the text whole, or cannot report it. With keepExamples false it only
// counts them, and keeps nothing of the text. Throws std::bad_alloc.
std::optional<CodePageLoss> findCodePageLoss(std::wstring_view text, bool keepExamples);

// The code page as the user is told of it: its number once, which a search for the cause of a
// refused login needs, and the system's name for it where there is one. Windows' name begins
// with the number ("1252  (ANSI - Latin I)"); Wine's does not ("ANSI Latin 1").
std::wstring codePageLabel(UINT codePage, std::wstring_view systemName);

} // namespace upload
