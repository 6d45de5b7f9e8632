#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The system's own wording for an error code, without its trailing line break.
std::wstring errorText(DWORD error);

} // namespace win32
