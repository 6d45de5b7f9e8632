// A thread that overflows its stack after guaranteeStackAfterOverflow has the guaranteed part left
// when the first handler runs, whether the system grows the stack page by page (Windows) or made
// it whole with one guard page at its end (Wine).

#include "win32/stack_guarantee.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstddef>

namespace {

constexpr ULONG kGuaranteed = 64 * 1024;

struct Overflow {
    DWORD thread = 0;
    bool guaranteed = false;
    bool raised = false;
    // From the handler's frame down to the stack's last page, which no thread may touch.
    std::ptrdiff_t bytesLeft = 0;
};

Overflow overflow;

LONG CALLBACK recordOverflow(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW ||
        GetCurrentThreadId() != overflow.thread) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const volatile char here = 0;
    MEMORY_BASIC_INFORMATION stack{};
    VirtualQuery(const_cast<const char*>(&here), &stack, sizeof stack);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    overflow.raised = true;
    overflow.bytesLeft = const_cast<const char*>(&here) - (static_cast<const char*>(stack.AllocationBase) + system.dwPageSize);
    ExitThread(0);
}

unsigned recurse(unsigned depth)
{
    volatile char frame[256] = {};
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return depth == UINT_MAX ? 0 : recurse(depth + 1) + frame[0];
}

DWORD WINAPI guaranteeThenOverflow(void*)
{
    overflow.thread = GetCurrentThreadId();
    overflow.guaranteed = win32::guaranteeStackAfterOverflow(kGuaranteed);
    return recurse(0);
}

TEST(StackGuaranteeTest, AnOverflowLeavesTheGuaranteedPartToTheFirstHandler)
{
    void* const handler = AddVectoredExceptionHandler(1, recordOverflow);
    ASSERT_NE(handler, nullptr);
    // A stack of 1 MB, made whole at once under Wine and page by page under Windows.
    const HANDLE thread = CreateThread(nullptr, 1024 * 1024, guaranteeThenOverflow, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    const DWORD waited = WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    RemoveVectoredExceptionHandler(handler);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the thread did not end";
    EXPECT_TRUE(overflow.guaranteed);
    ASSERT_TRUE(overflow.raised) << "the thread ended without its overflow reaching a handler";
    // Less than the guarantee by what the system's dispatch takes, which is far less than a page.
    EXPECT_GT(overflow.bytesLeft, static_cast<std::ptrdiff_t>(kGuaranteed) - 16 * 1024);
}

} // namespace
