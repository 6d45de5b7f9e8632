#pragma once

#include <windows.h>

#include <utility>

namespace win32 {

// A move-only owner of one handle, given back by Close when the owner lets go of it.
template <typename Handle, auto Close>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    [[nodiscard]] Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Handle{}; }

    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Handle{}); }
    void reset(Handle handle = Handle{}) noexcept
    {
        if (handle_ != Handle{}) {
            Close(handle_);
        }
        handle_ = handle;
    }

private:
    Handle handle_{};
};

inline void closeHandle(HANDLE handle) noexcept { CloseHandle(handle); }
inline void freeLibrary(HMODULE module) noexcept { FreeLibrary(module); }
inline void deleteFont(HFONT font) noexcept { DeleteObject(font); }
inline void destroyWindow(HWND window) noexcept { DestroyWindow(window); }
inline void releaseVirtualMemory(void* region) noexcept { VirtualFree(region, 0, MEM_RELEASE); }

// Handles that are null when empty; a file handle, empty as INVALID_HANDLE_VALUE, is not one.
using UniqueKernelHandle = UniqueHandle<HANDLE, closeHandle>;
using UniqueModule = UniqueHandle<HMODULE, freeLibrary>;
using UniqueFont = UniqueHandle<HFONT, deleteFont>;
using UniqueWindow = UniqueHandle<HWND, destroyWindow>;
// A region of pages from VirtualAlloc, given back whole.
using UniqueVirtualMemory = UniqueHandle<void*, releaseVirtualMemory>;

} // namespace win32
