#include "upload/code_page_loss.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwctype>
#include <iterator>

namespace upload {
namespace {

// The most bytes that one character takes in any ANSI code page, with room to spare.
constexpr int kMostBytesOfACharacter = 8;

bool isHighSurrogate(wchar_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(wchar_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the code page holds the character exactly, asked of the platform.
bool convertsExactly(std::wstring_view character, DWORD flags) noexcept
{
    char bytes[kMostBytesOfACharacter];
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, flags, character.data(), static_cast<int>(character.size()), bytes,
                                           sizeof bytes, nullptr, &usedDefault);
    SecureZeroMemory(bytes, sizeof bytes);
    return length > 0 && !usedDefault;
}

// What the platform's usual conversion makes of the character, as the library got it.
std::wstring renderedAs(std::wstring_view character)
{
    char bytes[kMostBytesOfACharacter];
    const int length = WideCharToMultiByte(CP_ACP, 0, character.data(), static_cast<int>(character.size()), bytes,
                                           sizeof bytes, nullptr, nullptr);
    wchar_t back[kMostBytesOfACharacter];
    const int backLength = length > 0 ? MultiByteToWideChar(CP_ACP, 0, bytes, length, back, kMostBytesOfACharacter) : 0;
    return std::wstring(back, static_cast<std::size_t>(backLength > 0 ? backLength : 0));
}

// Where the next character beyond ASCII stands, from the given place on; the text's size if none
// does. Every ANSI code page holds ASCII as it is, and a log is mostly ASCII: the ORs over each
// block, which the compiler vectorises, pass over it at a fraction of a conversion's cost.
std::size_t nextBeyondAscii(std::wstring_view text, std::size_t at) noexcept
{
    constexpr std::size_t kBlock = 64;
    for (; at + kBlock <= text.size(); at += kBlock) {
        wchar_t all = 0;
        for (std::size_t unit = at; unit < at + kBlock; ++unit) {
            all = static_cast<wchar_t>(all | text[unit]);
        }
        if (all >= 0x80) {
            break;
        }
    }
    while (at < text.size() && text[at] < 0x80) {
        ++at;
    }
    return at;
}

// What the platform said of each character of the system's code page, kept for the run: the
// code page does not change while the program runs, and a log repeats its characters. Asking the
// conversion to report them over the whole text instead costs Wine more than the conversion
// itself. Only texts that are not secret are remembered.
class ExactForms {
public:
    bool exact(wchar_t unit, DWORD flags, bool remember) noexcept
    {
        std::uint8_t& known = known_[static_cast<std::uint16_t>(unit)];
        if (known != kUnknown) {
            return known == kExact;
        }
        const bool isExact = convertsExactly(std::wstring_view(&unit, 1), flags);
        if (remember) {
            known = isExact ? kExact : kChanged;
        }
        return isExact;
    }

private:
    static constexpr std::uint8_t kUnknown = 0;
    static constexpr std::uint8_t kExact = 1;
    static constexpr std::uint8_t kChanged = 2;
    std::array<std::uint8_t, 0x10000> known_{};
};

ExactForms exactForms;

} // namespace

DWORD lossReportingFlags(UINT codePage) noexcept
{
    // Windows takes no flags for these code pages, and no lpUsedDefaultChar for UTF-7 and UTF-8.
    constexpr UINT kFlagless[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 54936, CP_UTF7, CP_UTF8};
    const bool flagless = std::find(std::begin(kFlagless), std::end(kFlagless), codePage) != std::end(kFlagless) ||
                          (codePage >= 57002 && codePage <= 57011);
    return flagless ? 0 : WC_NO_BEST_FIT_CHARS;
}

std::optional<CodePageLoss> findCodePageLoss(std::wstring_view text, bool keepExamples)
{
    const DWORD flags = lossReportingFlags(GetACP());
    // Where the code page cannot report a character without an exact form, UTF-8 above all,
    // every character converts.
    if (flags == 0) {
        return std::nullopt;
    }
    CodePageLoss loss;
    for (std::size_t at = nextBeyondAscii(text, 0); at < text.size(); at = nextBeyondAscii(text, at)) {
        const bool pair = isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1]);
        const std::wstring_view character = text.substr(at, pair ? 2 : 1);
        at += character.size();
        // No ANSI code page that takes the flags holds a character beyond the first 65,536.
        if (!pair && exactForms.exact(character[0], flags, keepExamples)) {
            continue;
        }
        ++loss.changedCharacters;
        if (keepExamples && loss.examples.size() < kMostChangedExamples &&
            std::none_of(loss.examples.begin(), loss.examples.end(),
                         [&](const ChangedCharacter& example) { return example.typed == character; })) {
            loss.examples.push_back({std::wstring(character), renderedAs(character)});
        }
    }
    if (loss.changedCharacters == 0) {
        return std::nullopt;
    }
    return loss;
}

std::wstring codePageLabel(UINT codePage, std::wstring_view systemName)
{
    const std::wstring number = std::to_wstring(codePage);
    const bool namesNumber = systemName.starts_with(number) &&
                             (systemName.size() == number.size() || !std::iswdigit(systemName[number.size()]));
    if (namesNumber) {
        return std::wstring(systemName);
    }
    return systemName.empty() ? number : number + L" (" + std::wstring(systemName) + L")";
}

} // namespace upload
