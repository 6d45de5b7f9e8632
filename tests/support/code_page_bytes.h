#pragma once

// What each ANSI code page of the tests makes of texts that it can and cannot represent, written
// out byte for byte: the program's conversions are checked against these, not against a call of
// the same conversion.

#include <windows.h>

#include <string>

namespace zelk_test {

struct CodePageBytes {
    UINT codePage;
    std::wstring text;
    std::string bytes;
};

inline const CodePageBytes kCodePageBytes[] = {
    {1252, L"Jos\u00e9 \u00fc", "Jos\xe9 \xfc"},
    {1252, L"\u0416\u6771", "??"},
    {1251, L"\u0416\u0443\u043a", "\xc6\xf3\xea"},
    {1251, L"\u6771", "?"},
    {932, L"\u6771\u4eac", "\x93\x8c\x8b\x9e"},
    {932, L"\uff76\u0416", "\xb6\x84\x47"},
    {932, L"\u0141\u2603", "??"},
    // UTF-8 as the ANSI code page holds every character.
    {CP_UTF8, L"Jos\u00e9 \u0141\u6771", "Jos\xc3\xa9 \xc5\x81\xe6\x9d\xb1"},
};

} // namespace zelk_test
