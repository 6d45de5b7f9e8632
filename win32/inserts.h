#pragma once

#include <initializer_list>
#include <string_view>

namespace win32 {

// Writes `pattern` through `write` (a callable taking a std::wstring_view) with each of %1 to %9
// replaced by that insert, so that a translation can put its inserts in any order; %% writes one
// %. A number with no insert, and a % before anything else, are written as they stand.
template <typename Write>
void fillInserts(std::wstring_view pattern, std::initializer_list<std::wstring_view> inserts, Write&& write)
{
    std::size_t copied = 0;
    for (std::size_t at = 0; at + 1 < pattern.size(); ++at) {
        if (pattern[at] != L'%') {
            continue;
        }
        const wchar_t next = pattern[at + 1];
        const std::size_t number = next >= L'1' && next <= L'9' ? static_cast<std::size_t>(next - L'0') : 0;
        if (next != L'%' && (number == 0 || number > inserts.size())) {
            continue;
        }
        write(pattern.substr(copied, at - copied));
        write(next == L'%' ? std::wstring_view(L"%") : inserts.begin()[number - 1]);
        copied = at + 2;
        ++at;
    }
    write(pattern.substr(copied));
}

} // namespace win32
