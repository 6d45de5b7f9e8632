#include "win32/stack_guarantee.h"

#include "win32/thread_block.h"

namespace win32 {

bool StackGuarantee::keep(ULONG bytes) noexcept
{
    ULONG guaranteed = bytes;
    if (!SetThreadStackGuarantee(&guaranteed)) {
        return false;
    }
    // Asked with 0, the system says what it keeps now: the request rounded up to whole pages.
    // Without that answer the guard would go where nothing is kept.
    guaranteed = 0;
    if (!SetThreadStackGuarantee(&guaranteed)) {
        return false;
    }

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const volatile char here = 0;
    MEMORY_BASIC_INFORMATION stack{};
    if (VirtualQuery(const_cast<const char*>(&here), &stack, sizeof stack) == 0) {
        return false;
    }
    // Below the guaranteed part lies the stack's last page, which no thread may touch.
    char* const guardPage = static_cast<char*>(stack.AllocationBase) + system.dwPageSize + guaranteed;
    if (guardPage + system.dwPageSize > const_cast<const char*>(&here)) {
        return false;
    }
    guardPage_ = guardPage;
    pageSize_ = system.dwPageSize;
    rearm();
    MEMORY_BASIC_INFORMATION page{};
    kept_ = VirtualQuery(guardPage_, &page, sizeof page) != 0 &&
            (page.State != MEM_COMMIT || (page.Protect & PAGE_GUARD) != 0);
    return kept_;
}

void StackGuarantee::rearm() const noexcept
{
    MEMORY_BASIC_INFORMATION page{};
    if (guardPage_ == nullptr || VirtualQuery(guardPage_, &page, sizeof page) == 0) {
        return;
    }
    // Reserved, as Windows leaves a stack that it grows page by page: the system raises the
    // overflow itself where the guarantee begins. Wine commits every stack whole.
    if (page.State != MEM_COMMIT) {
        return; // GCOVR_EXCL_LINE
    }
    // Committed: when the thread was made, or by an overflow that the thread survived.
    DWORD previous = 0;
    if ((page.Protect & PAGE_GUARD) == 0 &&
        !VirtualProtect(guardPage_, pageSize_, page.Protect | PAGE_GUARD, &previous)) {
        return;
    }
    // Code that takes a frame of more than a page in one step touches only the pages below the
    // stack's recorded limit, as Visual C++'s __chkstk does: below a limit that lay under the guard
    // page, such a frame would step over it unseen. The limit is where the guard page ends, as
    // where the system grew the stack to it.
    currentThreadBlock().StackLimit = guardPage_ + pageSize_;
}

} // namespace win32
