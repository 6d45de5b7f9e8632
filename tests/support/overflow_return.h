#pragma once

// A stack overflow caught by the first handler to see it, for MinGW's compilers, which have no
// __except for both targets: the handler takes the thread back to where it was about to
// overflow, as an except block is reached, and leaves the stack as the overflow left it.
//
//     zelk_test::BeforeOverflow point;
//     ZELK_BEFORE_OVERFLOW(point) { overflow(); }   // and on from here, once back
//     // in the vectored handler:
//     return zelk_test::goBackBeforeOverflow(point, exception);
//
// The 64-bit build puts back every register of the thread as it was there. It jumped with
// __builtin_longjmp, as the 32-bit build still does: GCC's 64-bit code came back whole from that,
// Clang's did not and ended in an access violation. Continuing at a captured context did not
// come back on a 32-bit thread under Wine.

#if !defined(_MSC_VER)

#include <windows.h>

namespace zelk_test {

#if defined(_WIN64)
struct BeforeOverflow {
    CONTEXT registers;
    volatile bool cameBack;
};
#define ZELK_BEFORE_OVERFLOW(point)                                                                        \
    (point).cameBack = false;                                                                              \
    RtlCaptureContext(&(point).registers);                                                                 \
    if (!(point).cameBack)
inline LONG goBackBeforeOverflow(BeforeOverflow& point, EXCEPTION_POINTERS* exception) noexcept
{
    point.cameBack = true;
    *exception->ContextRecord = point.registers;
    return EXCEPTION_CONTINUE_EXECUTION;
}
#else
struct BeforeOverflow {
    void* jump[5];
};
#define ZELK_BEFORE_OVERFLOW(point) if (__builtin_setjmp((point).jump) == 0)
[[noreturn]] inline LONG goBackBeforeOverflow(BeforeOverflow& point, EXCEPTION_POINTERS*) noexcept
{
    __builtin_longjmp(point.jump, 1);
}
#endif

} // namespace zelk_test

#endif
