#include "win32/end_process.h"

#if defined(ZELK_COVERAGE)
// gcov's runtime writes the counters; its header gives C++ no C linkage for it.
extern "C" void __gcov_dump();
#endif

namespace win32 {

void endProcessNow(UINT exitCode) noexcept
{
#if defined(ZELK_COVERAGE)
    __gcov_dump();
#endif
    // The process ends in this call: its counters are written above, and this line's never is.
    TerminateProcess(GetCurrentProcess(), exitCode); // GCOVR_EXCL_LINE
    // TerminateProcess of the process itself does not return; should the system refuse it, the
    // process must still end here.
    ExitProcess(exitCode); // GCOVR_EXCL_LINE
}

} // namespace win32
