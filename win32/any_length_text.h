#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace win32 {

// The text that a call of the system's writes into a buffer, however long: the buffer grows until
// the text fits. call(buffer, size) returns the text's length where it fitted; where it did not,
// a length of at least size (the size it needs, or size itself where the call cuts the text); and
// 0 where it failed, with the reason in GetLastError, which gives an empty text. Throws
// std::bad_alloc.
template <typename Call>
std::wstring anyLengthText(Call call)
{
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) {
            return {};
        }
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(std::max<std::size_t>(length, text.size() * 2));
    }
}

} // namespace win32
