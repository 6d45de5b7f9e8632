#pragma once

// Going back to before a stack overflow from the first handler to see it, as an except block is
// reached, for MinGW's compilers, which have no __except that builds for both targets; the stack
// is left as the overflow left it. The 64-bit build takes the thread's registers as they were
// there: Clang's 64-bit code came back from a __builtin_longjmp out of the handler, which GCC's
// code comes back from, with a state that it had not kept, and ended in an access violation. The
// 32-bit build jumps: continuing at a context captured on a 32-bit thread never came back there
// under Wine.
//     ZELK_BEFORE_OVERFLOW(point) { overflow(); }      where the overflow is caught
//     zelk_test::goBackBeforeOverflow(point, exception) in the handler, which then returns its result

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
