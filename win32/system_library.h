#pragma once

#include <windows.h>

namespace win32 {

// Loads a library of the system's from the system folder only, never from the program's folder,
// the current one or PATH, where a planted copy could stand; null, with the reason in
// GetLastError, if it cannot be had.
HMODULE loadSystemLibrary(const wchar_t* fileName) noexcept;

} // namespace win32
