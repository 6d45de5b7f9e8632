#include "app/exception_pool.h"

namespace app {
namespace {

void throwAndCatch() noexcept
{
    try {
        throw 0;
    } catch (int) {
    }
}

} // namespace

void readyExceptionPool() noexcept
{
    // The first exception sets up what every throw needs for good, the unwinder's tables and the
    // thread's exception state, with memory of its own: the second's first allocation is then its
    // exception's, which the pool takes over.
    throwAndCatch();
    refuseNextAllocation();
    throwAndCatch();
}

} // namespace app
