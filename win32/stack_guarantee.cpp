#include "win32/stack_guarantee.h"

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
    // Reserved, as Windows leaves it, or a guard page already: the system grows this stack page by
    // page and raises the overflow itself where the guarantee begins.
    if (page.State != MEM_COMMIT || (page.Protect & PAGE_GUARD) != 0) {
        return true;
    }
    DWORD previous = 0;
    return VirtualProtect(guaranteedPartBegins, system.dwPageSize, page.Protect | PAGE_GUARD, &previous) != FALSE;
}

} // namespace win32
