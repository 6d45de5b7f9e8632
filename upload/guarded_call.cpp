#include "upload/guarded_call.h"

#include "crash/crash_report.h"
#include "win32/floating_point_control.h"

namespace upload {
namespace {

#if defined(_M_IX86) || defined(__i386__)
// A stdcall entry pops its four arguments and a cdecl one leaves them, so the stack pointer
// after the call depends on how the library was built. This call keeps it in EBP, which both
// conventions preserve, and takes it back from there: the entry's convention no longer matters.
#if defined(_MSC_VER)
__declspec(naked) void __cdecl callRestoringStackPointer(SendZelkEntry, char*, char*, char*, char*)
{
    __asm {
        push ebp
        mov ebp, esp
        push dword ptr [ebp + 24]
        push dword ptr [ebp + 20]
        push dword ptr [ebp + 16]
        push dword ptr [ebp + 12]
        call dword ptr [ebp + 8]
        mov esp, ebp
        pop ebp
        ret
    }
}
#else
__attribute__((naked)) void __cdecl callRestoringStackPointer(SendZelkEntry, char*, char*, char*, char*)
{
    asm("pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl 24(%ebp)\n\t"
        "pushl 20(%ebp)\n\t"
        "pushl 16(%ebp)\n\t"
        "pushl 12(%ebp)\n\t"
        "calll *8(%ebp)\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "retl");
}
#endif
#else
// x64 has one calling convention.
void callRestoringStackPointer(SendZelkEntry entry, char* adif, char* callsign, char* password, char* reply)
{
    entry(adif, callsign, password, reply);
}
#endif

// Gives the thread back the floating-point control state that it had, however the call ends.
class FloatingPointControlKept {
public:
    FloatingPointControlKept() noexcept : saved_(win32::FloatingPointControl::current()) {}
    FloatingPointControlKept(const FloatingPointControlKept&) = delete;
    FloatingPointControlKept& operator=(const FloatingPointControlKept&) = delete;
    ~FloatingPointControlKept() { saved_.apply(); }

private:
    win32::FloatingPointControl saved_;
};

} // namespace

void callGuarded(SendZelkEntry entry, char* adif, char* callsign, char* password, char* reply)
{
    const FloatingPointControlKept floatingPointControl;
    const crash::LibraryCallUnderway underway;
    callRestoringStackPointer(entry, adif, callsign, password, reply);
}

} // namespace upload
