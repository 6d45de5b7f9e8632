#pragma once

#include <windows.h>

namespace win32 {

// The calling thread's information block, whose stack limit the system and compiled code's stack
// probes read. MinGW's NtCurrentTeb reads it in a way that GCC's bounds checks take for a read past
// an array; the same read, written out, does not.
inline NT_TIB& currentThreadBlock() noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    NT_TIB* block = nullptr;
    asm("movq %%gs:0x30, %0" : "=r"(block));
    return *block;
#elif defined(__GNUC__) && defined(__i386__)
    NT_TIB* block = nullptr;
    asm("movl %%fs:0x18, %0" : "=r"(block));
    return *block;
#else
    return *reinterpret_cast<NT_TIB*>(NtCurrentTeb());
#endif
}

} // namespace win32
