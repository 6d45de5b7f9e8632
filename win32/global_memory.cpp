#include "win32/global_memory.h"

#include <climits>

namespace win32 {
namespace {

// The block's text in the system's ANSI code page, up to its first NUL; none where the conversion
// could not take it.
std::optional<std::string_view> ansiText(const GlobalLockScope& locked) noexcept
{
    const auto* bytes = static_cast<const char*>(locked.data());
    const std::string_view text(bytes, strnlen(bytes, locked.size()));
    if (text.size() > INT_MAX) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return std::nullopt;
    }
    return text;
}

// None where the system could not convert a text that is there: no text converts to nothing.
std::optional<std::size_t> convertedLength(std::string_view text) noexcept
{
    if (text.empty()) {
        return 0;
    }
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    return length > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(length)) : std::nullopt;
}

} // namespace

std::optional<std::size_t> globalTextLength(const GlobalLockScope& locked, bool wide) noexcept
{
    if (locked.data() == nullptr) {
        return std::nullopt;
    }
    if (wide) {
        return locked.wideText().size();
    }
    const std::optional<std::string_view> text = ansiText(locked);
    return text ? convertedLength(*text) : std::nullopt;
}

std::optional<std::wstring> globalText(const GlobalLockScope& locked, bool wide)
{
    if (locked.data() == nullptr) {
        return std::nullopt;
    }
    if (wide) {
        return std::wstring(locked.wideText());
    }
    const std::optional<std::string_view> text = ansiText(locked);
    const std::optional<std::size_t> length = text ? convertedLength(*text) : std::nullopt;
    if (!length) {
        return std::nullopt;
    }
    std::wstring converted(*length, L'\0');
    if (converted.empty()) {
        return converted;
    }
    const int written = MultiByteToWideChar(CP_ACP, 0, text->data(), static_cast<int>(text->size()), converted.data(),
                                            static_cast<int>(converted.size()));
    if (written <= 0) {
        return std::nullopt;
    }
    converted.resize(static_cast<std::size_t>(written));
    return converted;
}

} // namespace win32
