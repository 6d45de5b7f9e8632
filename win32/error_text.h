#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The system's own wording for an error code, without its trailing line break.
std::wstring errorText(DWORD error);

// The system's wording and the code behind it, as "... (error 126)"; a code with the high bit set
// is an HRESULT, which is known in hex: "(error 0x80010106)".
std::wstring errorTextWithCode(DWORD error);

} // namespace win32
