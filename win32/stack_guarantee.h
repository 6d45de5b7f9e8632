#pragma once

#include <windows.h>

namespace win32 {

// Keeps at least `bytes` of the calling thread's stack for its exception handlers after a stack
// overflow, as SetThreadStackGuarantee promises. The system raises the overflow when the stack
// grows into its guard page near the guaranteed part; a system that commits the whole stack when
// it makes the thread, as Wine does, keeps its one guard page at the very end instead, and the
// overflow then comes with a page or less to spare. There a guard page is put where the guaranteed
// part begins, and the system's own growth raises the overflow there. False where neither could
// be done. Call it while the stack is still shallow.
//
// An overflow that the thread survives, because a handler caught it and went on, uses the guard
// page up, and the next overflow would come with nothing to spare: call it again after code that
// may have done so, and the guard is back.
bool guaranteeStackAfterOverflow(ULONG bytes) noexcept;

} // namespace win32
