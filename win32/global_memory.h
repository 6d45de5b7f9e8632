#pragma once

#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// Holds a global memory block locked, as the clipboard and drag and drop hand text and files over.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HANDLE memory) noexcept : memory_(memory), data_(GlobalLock(memory))
    {
        // A block whose size the system cannot say cannot be read within its bounds: it is taken as
        // one that could not be locked, with the system's reason in GetLastError.
        if (data_ != nullptr && (size_ = GlobalSize(memory_)) == 0) {
            const DWORD error = GetLastError();
            GlobalUnlock(memory_);
            data_ = nullptr;
            SetLastError(error);
        }
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    ~GlobalLockScope()
    {
        if (data_ != nullptr) {
            GlobalUnlock(memory_);
        }
    }
    [[nodiscard]] const void* data() const noexcept { return data_; }
    // The block's size, which may be more than what was put in it.
    [[nodiscard]] SIZE_T size() const noexcept { return data_ != nullptr ? size_ : 0; }
    // The block's wide text up to its first NUL, never past the block's end.
    [[nodiscard]] std::wstring_view wideText() const noexcept
    {
        const auto* text = static_cast<const wchar_t*>(data_);
        return text != nullptr ? std::wstring_view(text, wcsnlen(text, size() / sizeof(wchar_t))) : std::wstring_view();
    }

private:
    HANDLE memory_;
    void* data_;
    SIZE_T size_ = 0;
};

// The length in characters of the text that globalText makes of the locked block, found without
// copying it; none, with the system's reason in GetLastError, where the block could not be locked
// or its ANSI text cannot be converted.
std::optional<std::size_t> globalTextLength(const GlobalLockScope& locked, bool wide) noexcept;

// The text in a locked block of CF_UNICODETEXT, or of CF_TEXT in the system's ANSI code page, up to
// its first NUL and never past the block's end; none, with the system's reason in GetLastError,
// where the block could not be locked or its text cannot be converted. Read under the lock that
// measured it, so that what is copied is what was measured. Throws std::bad_alloc.
std::optional<std::wstring> globalText(const GlobalLockScope& locked, bool wide);

} // namespace win32
