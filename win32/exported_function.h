#pragma once

#include <windows.h>

namespace win32 {

// The function that a module exports by the name, typed; null, with the reason in GetLastError,
// if it exports none.
template <typename Function>
Function exportedFunction(HMODULE module, const char* name) noexcept
{
    // Going through void(*)() tells the compiler that the cast between function types is meant.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace win32
