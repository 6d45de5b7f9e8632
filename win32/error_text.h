#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

// The system's own wording for an error code, without its trailing line break; empty if the
// system has none. Some texts name what the error is about ("%1 is not a valid Win32
// application."): subject fills those inserts, and where it is empty an ellipsis does, so that
// no "%1" reaches the user.
std::wstring errorText(DWORD error, std::wstring_view subject = {});

// The code as it is known: "126", and an HRESULT (the high bit set) in hex, "0x80010106".
std::wstring errorCode(DWORD error);

} // namespace win32
