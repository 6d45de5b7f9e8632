#pragma once

#include <cstddef>

namespace zelk_test {

// Recurses until the stack runs out, in frames of `bytes` each, taken in one step after probing
// their pages as Visual C++'s __chkstk does: only those below the thread's recorded stack limit,
// which it takes for the lowest page that the stack has ever grown to. `bytes` is 8 or 64 KB;
// other sizes take no frame.
unsigned overflowInVisualCppFrames(std::size_t bytes);

} // namespace zelk_test
