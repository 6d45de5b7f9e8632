#include "win32/string_resource.h"

#include <cwchar>
#include <iterator>

namespace win32 {
namespace {

// A string table holds its strings in blocks of 16, block n + 1 holding ids 16n to 16n + 15.
constexpr UINT kStringsPerBlock = 16;

HRSRC findBlock(HMODULE module, UINT id, LANGID language) noexcept
{
    return FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / kStringsPerBlock + 1), language);
}

// The table that a language of the user's reads, or 0 if the module has none for it.
LANGID tableFor(HMODULE module, UINT probeId, LANGID wanted) noexcept
{
    const WORD primary = PRIMARYLANGID(wanted);
    const LANGID candidates[] = {wanted, static_cast<LANGID>(MAKELANGID(primary, SUBLANG_NEUTRAL)),
                                 static_cast<LANGID>(MAKELANGID(primary, SUBLANG_DEFAULT))};
    for (const LANGID candidate : candidates) {
        if (findBlock(module, probeId, candidate) != nullptr) {
            return candidate;
        }
    }
    return 0;
}

} // namespace

LANGID resourceLanguage(HMODULE module, UINT probeId) noexcept
{
    // The thread's own list with the user's after it, as four hex digits each, one after another.
    wchar_t languages[256] = {};
    ULONG count = 0;
    ULONG size = static_cast<ULONG>(std::size(languages));
    if (GetThreadPreferredUILanguages(MUI_LANGUAGE_ID | MUI_MERGE_USER_FALLBACK, &count, languages, &size)) {
        for (const wchar_t* language = languages; *language != L'\0'; language += std::wcslen(language) + 1) {
            const auto id = static_cast<LANGID>(std::wcstoul(language, nullptr, 16));
            if (const LANGID table = tableFor(module, probeId, id); table != 0) {
                return table;
            }
        }
    }
    if (const LANGID table = tableFor(module, probeId, GetUserDefaultUILanguage()); table != 0) {
        return table;
    }
    return kEnglish;
}

std::wstring_view resourceString(HMODULE module, UINT id, LANGID language) noexcept
{
    const HRSRC block = findBlock(module, id, language);
    const HGLOBAL loaded = block != nullptr ? LoadResource(module, block) : nullptr;
    const auto* entry = static_cast<const wchar_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (entry == nullptr) {
        return {};
    }
    // Each entry is its length and as many characters, with no NUL.
    const wchar_t* end = entry + SizeofResource(module, block) / sizeof(wchar_t);
    for (UINT skipped = 0; skipped < id % kStringsPerBlock && entry < end; ++skipped) {
        entry += 1 + static_cast<std::size_t>(*entry);
    }
    if (entry >= end || entry + 1 + static_cast<std::size_t>(*entry) > end) {
        return {};
    }
    return {entry + 1, static_cast<std::size_t>(*entry)};
}

} // namespace win32
