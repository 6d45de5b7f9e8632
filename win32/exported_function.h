#pragma once

#include "win32/system_library.h"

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

// The function that a library of the system's exports by the name, loaded from the system folder
// only and kept loaded; null, with the reason in GetLastError, if it cannot be had. For libraries
// that take long to load and are needed late, if ever.
template <typename Function>
Function systemFunction(const wchar_t* library, const char* name) noexcept
{
    const HMODULE module = loadSystemLibrary(library);
    return module != nullptr ? exportedFunction<Function>(module, name) : nullptr;
}

} // namespace win32
