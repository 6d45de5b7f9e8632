// The unit tests' operator new: malloc's, refused where a FailingAllocations says so, and
// preceded by what a BeforeLargeAllocation says. The
// program's code that the tests link in allocates through it, as the program's allocates through
// the runtime's.

#include "tests/unit/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The counts are touched only by the thread that fails; the others read its id alone.
struct Failing {
    std::atomic<DWORD> thread = 0;
    std::size_t first = 0;
    zelk_test::Refusal refusal = zelk_test::Refusal::Once;
    std::size_t made = 0;
    std::size_t refused = 0;
};
Failing failing;

struct Before {
    std::atomic<DWORD> thread = 0;
    std::size_t bytes = 0;
    void (*before)(void*) = nullptr;
    void* context = nullptr;
};
Before largeAllocation;

} // namespace

void* operator new(std::size_t size)
{
    if (largeAllocation.thread != 0 && largeAllocation.thread == GetCurrentThreadId() && size >= largeAllocation.bytes) {
        // Once, and not again for what it allocates itself.
        largeAllocation.thread = 0;
        largeAllocation.before(largeAllocation.context);
    }
    if (failing.thread != 0 && failing.thread == GetCurrentThreadId()) {
        const std::size_t number = failing.made++;
        if (number == failing.first || (number > failing.first && failing.refusal == zelk_test::Refusal::FromThenOn)) {
            ++failing.refused;
            throw std::bad_alloc();
        }
    }
    // Every allocation, of no bytes too, is a block of its own.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace zelk_test {

FailingAllocations::FailingAllocations(std::size_t first, Refusal refusal) noexcept
{
    failing.first = first;
    failing.refusal = refusal;
    failing.made = 0;
    failing.refused = 0;
    failing.thread = GetCurrentThreadId();
}

FailingAllocations::~FailingAllocations()
{
    failing.thread = 0;
}

std::size_t FailingAllocations::refused() const noexcept
{
    return failing.refused;
}

BeforeLargeAllocation::BeforeLargeAllocation(std::size_t bytes, void (*before)(void* context), void* context) noexcept
{
    largeAllocation.bytes = bytes;
    largeAllocation.before = before;
    largeAllocation.context = context;
    largeAllocation.thread = GetCurrentThreadId();
}

BeforeLargeAllocation::~BeforeLargeAllocation()
{
    largeAllocation.thread = 0;
}

} // namespace zelk_test
