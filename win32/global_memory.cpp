#include "win32/global_memory.h"

#include <climits>

namespace win32 {
namespace {

// The block's text in the system's ANSI code page, up to its first NUL; empty where the
// conversion could not take it.
std::string_view ansiText(const GlobalLockScope& locked) noexcept
{
    const auto* bytes = static_cast<const char*>(locked.data());
    const std::string_view text(bytes, strnlen(bytes, locked.size()));
    return text.size() > INT_MAX ? std::string_view() : text;
}

std::size_t convertedLength(std::string_view text) noexcept
{
    return text.empty() ? 0
                        : static_cast<std::size_t>(
                              MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0));
}

} // namespace

std::optional<std::size_t> globalTextLength(HGLOBAL memory, bool wide) noexcept
{
    const GlobalLockScope locked(memory);
    if (locked.data() == nullptr) {
        return std::nullopt;
    }
    return wide ? locked.wideText().size() : convertedLength(ansiText(locked));
}

std::wstring globalText(HGLOBAL memory, bool wide)
{
    const GlobalLockScope locked(memory);
    if (locked.data() == nullptr) {
        return {};
    }
    if (wide) {
        return std::wstring(locked.wideText());
    }
    const std::string_view text = ansiText(locked);
    if (text.empty()) {
        return {};
    }
    const int byteLength = static_cast<int>(text.size());
    std::wstring converted(convertedLength(text), L'\0');
    converted.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), byteLength, converted.data(),
                                                                  static_cast<int>(converted.size()))));
    return converted;
}

} // namespace win32
