#pragma once

#include <cstdint>

#if defined(_MSC_VER)
#include <xmmintrin.h>
#endif

namespace win32 {

// The calling thread's floating-point control state: the x87 control word and MXCSR, which hold
// the rounding, the precision and which exceptions are masked. A library that changes them, as
// some language runtimes do on entry, changes how every later calculation of the thread behaves.
struct FloatingPointControl {
    std::uint16_t x87ControlWord = 0;
    std::uint32_t mxcsr = 0;

    [[nodiscard]] static FloatingPointControl current() noexcept
    {
        FloatingPointControl state;
#if defined(__GNUC__)
        asm volatile("fnstcw %0" : "=m"(state.x87ControlWord));
        // The 32-bit build has no -msse, so the SSE intrinsics are not there: the instruction is.
        asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
#elif defined(_MSC_VER)
#if defined(_M_IX86)
        std::uint16_t x87 = 0;
        __asm fnstcw x87
        state.x87ControlWord = x87;
#endif
        state.mxcsr = _mm_getcsr();
#endif
        return state;
    }

    // Makes this the thread's state. Exceptions that are pending in the x87 unit are cleared
    // first, so that loading the control word cannot raise one that the old word had unmasked.
    void apply() const noexcept
    {
#if defined(__GNUC__)
        asm volatile("fnclex\n\tfldcw %0" : : "m"(x87ControlWord));
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#elif defined(_MSC_VER)
#if defined(_M_IX86)
        std::uint16_t x87 = x87ControlWord;
        __asm fnclex
        __asm fldcw x87
#endif
        // Visual C++ for x64 never uses the x87 unit and has no inline assembly for it: MXCSR
        // is the state that its code depends on.
        _mm_setcsr(mxcsr);
#endif
    }

    friend bool operator==(const FloatingPointControl&, const FloatingPointControl&) = default;
};

} // namespace win32
