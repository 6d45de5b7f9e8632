#pragma once

namespace app {

// Makes the C++ runtime ready to throw where no memory is left, before anything of the program's
// can fail: an exception that finds no memory takes its room from the runtime's emergency pool,
// whose lock winpthreads makes with the heap the first time it is taken. Made then, with the heap
// empty, it cannot be: locking throws, that throw finds no memory but in the pool, and the stack
// runs out, the user's texts lost with it. So the pool is taken once here, with memory to spare.
void readyExceptionPool() noexcept;

// The next allocation of the C runtime's fails, once: how readyExceptionPool sends an exception to
// the pool.
void refuseNextAllocation() noexcept;

} // namespace app
