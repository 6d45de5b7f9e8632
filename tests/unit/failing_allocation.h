#pragma once

#include <windows.h>

#include <cstddef>

namespace zelk_test {

enum class Refusal {
    Once,       // the allocation alone, as when a large block did not fit
    FromThenOn, // it and every one after it, as when the process's memory has run out
};

// While it lives, the allocations of operator new on the thread that made it are refused from the
// one numbered first (0 for the first), once or from then on: each refused throws std::bad_alloc.
// Other threads, and the C runtime's own malloc, allocate as ever.
class FailingAllocations {
public:
    FailingAllocations(std::size_t first, Refusal refusal) noexcept;
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    ~FailingAllocations();
    // How many allocations were refused so far.
    [[nodiscard]] std::size_t refused() const noexcept;
};

// While it lives, the first allocation of operator new of at least `bytes` on the thread that made
// it runs `before` first, once: what another program does while this one makes room for what it
// is about to read.
class BeforeLargeAllocation {
public:
    BeforeLargeAllocation(std::size_t bytes, void (*before)(void* context), void* context) noexcept;
    BeforeLargeAllocation(const BeforeLargeAllocation&) = delete;
    BeforeLargeAllocation& operator=(const BeforeLargeAllocation&) = delete;
    ~BeforeLargeAllocation();
};

} // namespace zelk_test
