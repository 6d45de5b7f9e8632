#pragma once

#include <windows.h>

namespace win32 {

// Keeps at least `bytes` of a thread's stack for its exception handlers after a stack overflow, as
// SetThreadStackGuarantee promises. The system raises the overflow when the stack grows into its
// guard page near the guaranteed part; a system that commits the whole stack when it makes the
// thread, as Wine does, keeps its one guard page at the very end instead, and the overflow then
// comes with a page or less to spare. There a guard page is put where the guaranteed part begins,
// and the system's own growth raises the overflow there.
//
// An overflow that the thread survives, because a handler caught it and went on, uses the guard
// page up, and the next overflow would come with nothing to spare: rearm() puts it back, after
// code that may have done so. Both are called on the thread whose stack is kept.
class StackGuarantee {
public:
    // Call it while the stack is still shallow. False where neither could be done.
    bool keep(ULONG bytes) noexcept;
    // A page query where the guard is in place; nothing where keep() did not succeed.
    void rearm() const noexcept;
    // Whether the last keep() succeeded.
    [[nodiscard]] bool kept() const noexcept { return kept_; }

private:
    // The lowest page above the guaranteed part.
    char* guardPage_ = nullptr;
    SIZE_T pageSize_ = 0;
    bool kept_ = false;
};

} // namespace win32
