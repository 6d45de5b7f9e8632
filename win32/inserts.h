#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace win32 {

// Writes `pattern` through `write` (a callable taking a std::wstring_view) with its inserts filled
// in, in the grammar of FormatMessage, which the system's texts use and the program's own follow:
// each of %1 to %99, with the format after it if any (%1!s!), is replaced by what `insertFor`
// (a callable taking the number) gives for it, so that a translation can put its inserts in any
// order; %% writes one %. An insert that `insertFor` has nothing for, and a % before anything
// else, are written as they stand.
template <typename InsertFor, typename Write>
void fillInsertsBy(std::wstring_view pattern, InsertFor&& insertFor, Write&& write)
{
    std::size_t copied = 0;
    for (std::size_t at = 0; at + 1 < pattern.size(); ++at) {
        if (pattern[at] != L'%') {
            continue;
        }
        std::optional<std::wstring_view> insert;
        std::size_t end = at + 2;
        if (pattern[at + 1] == L'%') {
            insert = L"%";
        } else if (pattern[at + 1] >= L'1' && pattern[at + 1] <= L'9') {
            std::size_t number = static_cast<std::size_t>(pattern[at + 1] - L'0');
            if (end < pattern.size() && pattern[end] >= L'0' && pattern[end] <= L'9') {
                number = number * 10 + static_cast<std::size_t>(pattern[end++] - L'0');
            }
            if (end < pattern.size() && pattern[end] == L'!') {
                const std::size_t formatEnd = pattern.find(L'!', end + 1);
                end = formatEnd == std::wstring_view::npos ? end : formatEnd + 1;
            }
            insert = insertFor(number);
        }
        if (!insert) {
            continue;
        }
        write(pattern.substr(copied, at - copied));
        write(*insert);
        copied = end;
        at = end - 1;
    }
    write(pattern.substr(copied));
}

// The same with the inserts given in order, the first for %1.
template <typename Write>
void fillInserts(std::wstring_view pattern, std::initializer_list<std::wstring_view> inserts, Write&& write)
{
    fillInsertsBy(
        pattern,
        [inserts](std::size_t number) -> std::optional<std::wstring_view> {
            if (number > inserts.size()) {
                return std::nullopt;
            }
            return inserts.begin()[number - 1];
        },
        write);
}

} // namespace win32
