#include "upload/code_page_loss.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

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

// Whether the code page holds the character exactly.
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

} // namespace

DWORD lossReportingFlags(UINT codePage) noexcept
{
    // Windows takes no flags for these code pages, and no lpUsedDefaultChar for UTF-7 and UTF-8.
    constexpr UINT kFlagless[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 54936, CP_UTF7, CP_UTF8};
    const bool flagless = std::find(std::begin(kFlagless), std::end(kFlagless), codePage) != std::end(kFlagless) ||
                          (codePage >= 57002 && codePage <= 57011);
    return flagless ? 0 : WC_NO_BEST_FIT_CHARS;
}

CodePageLoss findCodePageLoss(std::wstring_view text, bool keepExamples)
{
    const DWORD flags = lossReportingFlags(GetACP());
    CodePageLoss loss;
    // A long log repeats its characters; a secret's are not kept even so long.
    std::unordered_set<std::wstring_view> exact;
    std::unordered_set<std::wstring_view> changed;
    for (std::size_t at = 0; at < text.size();) {
        // Every ANSI code page holds ASCII as it is.
        if (text[at] < 0x80) {
            ++at;
            continue;
        }
        const std::size_t units =
            isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1]) ? 2 : 1;
        const std::wstring_view character = text.substr(at, units);
        at += units;
        if (keepExamples) {
            if (exact.contains(character)) {
                continue;
            }
            if (changed.contains(character)) {
                ++loss.changedCharacters;
                continue;
            }
        }
        if (convertsExactly(character, flags)) {
            if (keepExamples) {
                exact.insert(character);
            }
            continue;
        }
        ++loss.changedCharacters;
        if (keepExamples) {
            changed.insert(character);
            if (loss.examples.size() < kMostChangedExamples) {
                loss.examples.push_back({std::wstring(character), renderedAs(character)});
            }
        }
    }
    return loss;
}

} // namespace upload
