/*
 * Walks an image's RT_STRING resources in three nested steps: the blocks, each block's languages,
 * then the ids of a block in one language. The two callbacks only collect into the container whose
 * address arrives as the LONG_PTR, so each enumeration has ended before its results are used.
 */
#include "tests/support/string_tables.h"

#include "win32/string_resource.h"

#include <set>
#include <vector>

namespace zelk_test {
namespace {

BOOL CALLBACK addLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) noexcept
{
    reinterpret_cast<std::set<LANGID>*>(languages)->insert(language);
    return TRUE;
}

BOOL CALLBACK addBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR blocks) noexcept
{
    // A string block is named by a number, which the system passes in place of the name pointer.
    reinterpret_cast<std::vector<UINT>*>(blocks)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

} // namespace

std::map<LANGID, StringTable> stringTablesOf(HMODULE image)
{
    std::map<LANGID, StringTable> tables;
    std::vector<UINT> blocks;
    EnumResourceNamesW(image, RT_STRING, addBlock, reinterpret_cast<LONG_PTR>(&blocks));
    for (const UINT block : blocks) {
        std::set<LANGID> languages;
        EnumResourceLanguagesW(image, RT_STRING, MAKEINTRESOURCEW(block), addLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        // A block holds the 16 strings from (block - 1) * 16.
        for (const LANGID language : languages) {
            // Block 7, for example, covers ids 96 to 111.
            for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
                const std::wstring_view text = win32::resourceString(image, id, language);
                // An id without text is left out, and a language gets its table only with its
                // first text.
                if (!text.empty()) {
                    tables[language][id] = std::wstring(text);
                }
            }
        }
    }
    return tables;
}

} // namespace zelk_test
