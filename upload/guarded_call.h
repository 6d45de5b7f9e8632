#pragma once

#include "upload/zelk_library.h"

namespace upload {

// Calls the upload library's entry and makes sure that the program is as it was when the entry
// returns, whatever the library's build: on 32-bit x86 the stack pointer, whether the entry is
// stdcall, as it should be, or cdecl; and the floating-point control state, which some language
// runtimes change on entry. A crash during the call is reported as the library's.
void callGuarded(SendZelkEntry entry, char* adif, char* callsign, char* password, char* reply);

} // namespace upload
