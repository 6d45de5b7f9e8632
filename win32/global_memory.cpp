#include "win32/global_memory.h"

#include <climits>
#include <cwchar>
#include <string_view>

namespace win32 {

std::wstring globalText(HGLOBAL memory, bool wide)
{
    const GlobalLockScope locked(memory);
    if (locked.data() == nullptr) {
        return {};
    }
    if (wide) {
        const auto* text = static_cast<const wchar_t*>(locked.data());
        return std::wstring(text, wcsnlen(text, locked.size() / sizeof(wchar_t)));
    }
    const auto* bytes = static_cast<const char*>(locked.data());
    const std::string_view text(bytes, strnlen(bytes, locked.size()));
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int byteLength = static_cast<int>(text.size());
    std::wstring converted(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), byteLength, nullptr, 0)),
                           L'\0');
    converted.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), byteLength, converted.data(),
                                                                  static_cast<int>(converted.size()))));
    return converted;
}

} // namespace win32
