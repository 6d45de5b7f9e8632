#include "win32/global_memory.h"

#include <climits>

namespace win32 {

std::wstring globalText(HGLOBAL memory, bool wide)
{
    const GlobalLockScope locked(memory);
    if (locked.data() == nullptr) {
        return {};
    }
    if (wide) {
        return std::wstring(locked.wideText());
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
