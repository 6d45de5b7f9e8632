#pragma once

#include <windows.h>

namespace win32 {

// Ends the process at once with the exit code: nothing else of it runs, not the libraries' detach
// code nor the runtime's exit handlers, which may touch what a crash broke. A coverage build
// writes its counters first, which ending this way would lose.
[[noreturn]] void endProcessNow(UINT exitCode) noexcept;

} // namespace win32
