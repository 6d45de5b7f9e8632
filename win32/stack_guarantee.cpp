#include "win32/stack_guarantee.h"

#include "win32/thread_block.h"

namespace win32 {

bool guaranteeStackAfterOverflow(ULONG bytes) noexcept
{
    ULONG guaranteed = bytes;
    if (!SetThreadStackGuarantee(&guaranteed)) {
        return false;
    }
    // Asked with 0, the system says what it keeps now: the request rounded up to whole pages.
    guaranteed = 0;
    SetThreadStackGuarantee(&guaranteed);

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const volatile char here = 0;
    MEMORY_BASIC_INFORMATION stack{};
    if (VirtualQuery(const_cast<const char*>(&here), &stack, sizeof stack) == 0) {
        return false;
    }
    // Below the guaranteed part lies the stack's last page, which no thread may touch.
    char* const guaranteedPartBegins = static_cast<char*>(stack.AllocationBase) + system.dwPageSize + guaranteed;
    if (guaranteedPartBegins + system.dwPageSize > const_cast<const char*>(&here)) {
        return false;
    }
    MEMORY_BASIC_INFORMATION page{};
    if (VirtualQuery(guaranteedPartBegins, &page, sizeof page) == 0) {
        return false;
    }
    // Reserved, as Windows leaves a stack that it grows page by page: the system raises the
    // overflow itself where the guarantee begins.
    if (page.State != MEM_COMMIT) {
        return true;
    }
    // Committed: when the thread was made, or by an overflow that the thread survived.
    DWORD previous = 0;
    if ((page.Protect & PAGE_GUARD) == 0 &&
        !VirtualProtect(guaranteedPartBegins, system.dwPageSize, page.Protect | PAGE_GUARD, &previous)) {
        return false;
    }
    // Code that takes a frame of more than a page in one step touches only the pages below the
    // stack's recorded limit, as Visual C++'s __chkstk does: below a limit that lay under the guard
    // page, such a frame would step over it unseen. The limit is where the guard page ends, as
    // where the system grew the stack to it.
    currentThreadBlock().StackLimit = guaranteedPartBegins + system.dwPageSize;
    return true;
}

} // namespace win32
