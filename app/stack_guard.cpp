// The stack protector's guard and failure handlers, for the MinGW builds. GCC's own (libssp)
// draws the guard from the CryptoAPI at start, which loads a cryptographic provider and its
// libraries into every run; the system's random number generator gives the same guard without
// them. Visual C++ has /GS with a cookie of its own, and needs none of this.

#if defined(__MINGW32__)

#include "win32/end_process.h"

#include <windows.h>

#include <ntsecapi.h>

#include <cstdint>

namespace {

// Protected frames are checked against this value, which must not be guessable.
constexpr std::uintptr_t kGuardBeforeStart = static_cast<std::uintptr_t>(0x2F8A6D3BC4E1905DULL);

// A frame that was overrun must not return, and nothing on its stack may be trusted, exception
// handlers included: the program ends at once, with the code Windows gives such a failure.
// The program's code reaches them only where it overruns a buffer: tests/unit/overrun_test.cpp
// calls them in a process of their own.
[[noreturn]] void endAtOnce(const char* message) noexcept
{
    OutputDebugStringA(message);
    win32::endProcessNow(static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
}

} // namespace

extern "C" {

std::uintptr_t __stack_chk_guard = kGuardBeforeStart;

[[noreturn]] void __stack_chk_fail() noexcept
{
    endAtOnce("*** stack smashing detected ***: terminated\n");
}

// The fortified string functions call this when a copy would overrun its destination. Declared
// by MinGW's headers, in GNU attributes and without noexcept, which the definition must match.
__attribute__((noreturn)) void __chk_fail()
{
    endAtOnce("*** buffer overflow detected ***: terminated\n");
}

} // extern "C"

namespace {

// Before any other constructor of the program, and before main, whose frames it protects. Its
// own frame is not protected: it would be checked against a guard it has changed (an attribute
// that GCC and Clang both know in its GNU spelling only).
[[gnu::constructor(101)]] __attribute__((no_stack_protector)) void setUpGuard() noexcept
{
    std::uintptr_t guard = 0;
    // Its failure cannot be made: the fault build fails calls from wWinMain on, not before main,
    // and a guard of 0 comes once in 2^32 (or 2^64) runs. The runtime's guard stays then.
    if (RtlGenRandom(&guard, sizeof guard) && guard != 0) { // GCOVR_EXCL_BR_LINE
        __stack_chk_guard = guard;
    }
}

} // namespace

#endif
