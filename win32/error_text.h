#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The system's own wording for an error code, without its trailing line break; empty if the
// system has none.
std::wstring errorText(DWORD error);

// The code as it is known: "126", and an HRESULT (the high bit set) in hex, "0x80010106".
std::wstring errorCode(DWORD error);

} // namespace win32
