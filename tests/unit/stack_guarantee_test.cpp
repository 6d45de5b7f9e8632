// A thread that overflows its stack after StackGuarantee::keep has the guaranteed part left
// when the first handler runs: whether the system grows the stack page by page (Windows) or it is
// committed whole (Wine, and Windows where the thread was made with a commit size), whether the
// code takes its frames a little at a time or in steps of more than a page, and again after an
// overflow that the thread caught itself and StackGuarantee::rearm. A row whose stack cannot be
// had here (a stack grown page by page under Wine, which commits every stack whole) says so and
// does not run.

#include "tests/libraries/visual_cpp_frames.h"
#include "tests/support/overflow_return.h"
#include "win32/stack_guarantee.h"
#include "win32/thread_block.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstddef>
#include <ostream>

namespace {

constexpr ULONG kGuaranteed = 64 * 1024;
constexpr SIZE_T kStackBytes = 1024 * 1024;

struct StackCase {
    const char* name;
    // Made page by page or whole: CreateThread's size is a reservation or what to commit.
    DWORD creationFlags;
    // 0: frames of a few hundred bytes; else each frame takes this many in one step.
    std::size_t frameBytes;
    // The thread first overflows once and catches that itself, then overflows again.
    bool caughtOnceBefore;
};

void PrintTo(const StackCase& stackCase, std::ostream* out)
{
    *out << stackCase.name;
}

struct Overflow {
    DWORD thread = 0;
    // Where the system committed a stack that was to grow page by page whole, as Wine does: the
    // row cannot be tried here.
    bool reservedStackCommittedWhole = false;
    // Where a stack that was to be committed whole is not.
    bool committedStackNotWhole = false;
    bool guaranteed = false;
    // Counts the overflows that reached the handler; the first of a caught pair goes back.
    int raised = 0;
    bool catchFirst = false;
    // From the handler's frame down to the stack's lowest address, as the system gives it.
    std::ptrdiff_t bytesLeft = 0;
};

Overflow overflow;
#if !defined(_MSC_VER)
zelk_test::BeforeOverflow beforeOverflow;
#endif

std::ptrdiff_t stackBytesBelow(const volatile char* here)
{
    ULONG_PTR lowest = 0;
    ULONG_PTR highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    return reinterpret_cast<const char*>(const_cast<const char*>(here)) - reinterpret_cast<const char*>(lowest);
}

LONG CALLBACK recordOverflow(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW ||
        GetCurrentThreadId() != overflow.thread) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const volatile char here = 0;
    ++overflow.raised;
    overflow.bytesLeft = stackBytesBelow(&here);
    if (overflow.catchFirst && overflow.raised == 1) {
#if defined(_MSC_VER)
        return EXCEPTION_CONTINUE_SEARCH;
#else
        return zelk_test::goBackBeforeOverflow(beforeOverflow, exception);
#endif
    }
    ExitThread(0);
}

unsigned recurse(unsigned depth)
{
    volatile unsigned char frame[256] = {};
    frame[depth % sizeof frame] = static_cast<unsigned char>(depth);
    return depth == UINT_MAX ? 0 : recurse(depth + 1) + frame[0];
}

unsigned overflowAsTold(std::size_t frameBytes)
{
    return frameBytes == 0 ? recurse(0) : zelk_test::overflowInVisualCppFrames(frameBytes);
}

void overflowAndCatchIt(std::size_t frameBytes)
{
    overflow.catchFirst = true;
#if defined(_MSC_VER)
    __try {
        overflowAsTold(frameBytes);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
    }
#else
    ZELK_BEFORE_OVERFLOW(beforeOverflow)
    {
        overflowAsTold(frameBytes);
    }
#endif
}

// The committed pages that hold the thread's frames, down to the lowest, and whether they reach
// down to the stack's last few pages, as in a stack committed whole when the thread was made; a
// stack that grows page by page has reserved pages below its guard page instead.
struct StackShape {
    char* lowestCommitted = nullptr;
    bool committedWhole = false;
};

StackShape shapeOfThisStack()
{
    const volatile char here = 0;
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(const_cast<const char*>(&here), &region, sizeof region);
    auto* const base = static_cast<char*>(region.AllocationBase);
    // The system may give the committed pages as several regions.
    auto* lowest = static_cast<char*>(region.BaseAddress);
    while (lowest > base && VirtualQuery(lowest - 1, &region, sizeof region) != 0 && region.State == MEM_COMMIT &&
           (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0) {
        lowest = static_cast<char*>(region.BaseAddress);
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return {lowest, static_cast<std::size_t>(lowest - base) <= 4 * system.dwPageSize};
}

DWORD WINAPI guaranteeThenOverflow(void* parameter)
{
    const auto& stackCase = *static_cast<const StackCase*>(parameter);
    overflow.thread = GetCurrentThreadId();
    // Each row's stack is what it says, or the row does not run.
    const StackShape shape = shapeOfThisStack();
    if (stackCase.creationFlags == STACK_SIZE_PARAM_IS_A_RESERVATION && shape.committedWhole) {
        overflow.reservedStackCommittedWhole = true;
        return 0;
    }
    if (stackCase.creationFlags == 0) {
        if (!shape.committedWhole) {
            overflow.committedStackNotWhole = true;
            return 0;
        }
        // Windows records a stack committed whole as grown to its lowest page, and a frame of
        // more than a page is probed only below that; Wine records it otherwise.
        win32::currentThreadBlock().StackLimit = shape.lowestCommitted;
    }
    win32::StackGuarantee guarantee;
    overflow.guaranteed = guarantee.keep(kGuaranteed);
    if (stackCase.caughtOnceBefore) {
        overflowAndCatchIt(stackCase.frameBytes);
        guarantee.rearm();
    }
    return overflowAsTold(stackCase.frameBytes);
}

class StackGuaranteeTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackGuaranteeTest, AnOverflowLeavesTheGuaranteedPartToTheFirstHandler)
{
    overflow = Overflow{};
    void* const handler = AddVectoredExceptionHandler(1, recordOverflow);
    ASSERT_NE(handler, nullptr);
    const HANDLE thread = CreateThread(nullptr, kStackBytes, guaranteeThenOverflow,
                                       const_cast<StackCase*>(&GetParam()), GetParam().creationFlags, nullptr);
    ASSERT_NE(thread, nullptr);
    const DWORD waited = WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    RemoveVectoredExceptionHandler(handler);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the thread did not end";
    ASSERT_FALSE(overflow.committedStackNotWhole) << "a stack made with a commit size was not committed whole";
    if (overflow.reservedStackCommittedWhole) {
        GTEST_SKIP() << "this system commits a stack made as a reservation whole, as Wine does: a stack that grows "
                        "page by page, as on Windows, cannot be had here";
    }
    EXPECT_TRUE(overflow.guaranteed);
    ASSERT_EQ(overflow.raised, GetParam().caughtOnceBefore ? 2 : 1)
        << "the thread ended without its overflow reaching a handler";
    // Less than the guarantee by what the system's dispatch takes, and the stack's last page.
    EXPECT_GT(overflow.bytesLeft, static_cast<std::ptrdiff_t>(kGuaranteed) - 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, StackGuaranteeTest,
    ::testing::Values(StackCase{"GrownPageByPage", STACK_SIZE_PARAM_IS_A_RESERVATION, 0, false},
                      StackCase{"CommittedWhole", 0, 0, false},
                      StackCase{"InFramesOf8KB", STACK_SIZE_PARAM_IS_A_RESERVATION, 8 * 1024, false},
                      StackCase{"InFramesOf64KB", STACK_SIZE_PARAM_IS_A_RESERVATION, 64 * 1024, false},
                      StackCase{"CommittedWholeInFramesOf64KB", 0, 64 * 1024, false},
                      StackCase{"AfterOneCaught", STACK_SIZE_PARAM_IS_A_RESERVATION, 0, true},
                      StackCase{"InFramesOf64KBAfterOneCaught", STACK_SIZE_PARAM_IS_A_RESERVATION, 64 * 1024, true},
                      StackCase{"CommittedWholeAfterOneCaught", 0, 0, true},
                      StackCase{"CommittedWholeInFramesOf64KBAfterOneCaught", 0, 64 * 1024, true}),
    [](const auto& test) { return std::string(test.param.name); });

// A stack too small for the guarantee asked, or a guarantee that would reach above the frame that
// asks for it: nothing is kept, and the caller hears so, rather than a guard page put where the
// thread runs. Sizes are in eighths of the thread's stack, which the system may make larger than
// asked.
struct Refusal {
    const char* name;
    std::size_t guaranteedEighths;
    // Taken by the frames above the one that asks.
    std::size_t eighthsInUse;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

bool keepBelow(ULONG guaranteed, std::size_t bytesLeftToTake)
{
    if (bytesLeftToTake > 0) {
        volatile char frame[4096] = {};
        const bool kept = keepBelow(guaranteed, bytesLeftToTake > sizeof frame ? bytesLeftToTake - sizeof frame : 0);
        return kept || frame[0] != 0;
    }
    win32::StackGuarantee guarantee;
    return guarantee.keep(guaranteed);
}

DWORD WINAPI keepAsTold(void* parameter)
{
    const auto& refusal = *static_cast<const Refusal*>(parameter);
    ULONG_PTR lowest = 0;
    ULONG_PTR highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    const std::size_t eighth = (highest - lowest) / 8;
    return keepBelow(static_cast<ULONG>(refusal.guaranteedEighths * eighth), refusal.eighthsInUse * eighth) ? 1 : 0;
}

class StackGuaranteeRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(StackGuaranteeRefusalTest, IsNotKept)
{
    const HANDLE thread = CreateThread(nullptr, 256 * 1024, keepAsTold, const_cast<Refusal*>(&GetParam()), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    DWORD kept = 1;
    GetExitCodeThread(thread, &kept);
    CloseHandle(thread);
    EXPECT_EQ(kept, 0U);
}

INSTANTIATE_TEST_SUITE_P(Guarantees, StackGuaranteeRefusalTest,
                         ::testing::Values(Refusal{"LargerThanTheStack", 16, 0},
                                           Refusal{"ReachingAboveTheAskingFrame", 4, 5}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
