// The C runtime's malloc, which the program's link sends through here (-Wl,--wrap=malloc), so that
// one allocation can be refused on purpose: readyExceptionPool's (app/exception_pool.h).

#include "app/exception_pool.h"

#include <atomic>
#include <cstddef>

namespace {

std::atomic<bool> refusingNext{false};

} // namespace

extern "C" {
void* __real_malloc(std::size_t size);

void* __wrap_malloc(std::size_t size)
{
    // A load before the exchange: every allocation passes here, and a refusal is made once a run.
    if (refusingNext.load(std::memory_order_relaxed) && refusingNext.exchange(false)) {
        return nullptr;
    }
    return __real_malloc(size);
}
}

namespace app {

void refuseNextAllocation() noexcept
{
    refusingNext = true;
}

} // namespace app
