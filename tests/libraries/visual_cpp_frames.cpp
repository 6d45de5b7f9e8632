// Built by GCC without its own stack probes (-mno-stack-arg-probe), which touch every page of a
// large frame: these frames are probed by hand, as Visual C++'s code probes them, and no other way.
// Visual C++ probes them so itself too.

#include "tests/libraries/visual_cpp_frames.h"

#include "win32/thread_block.h"

#include <windows.h>

#include <climits>
#include <cstdint>

// Each frame is its own: one made of two would be probed after it was taken.
#if defined(_MSC_VER)
#define ZELK_OWN_FRAME __declspec(noinline)
#else
#define ZELK_OWN_FRAME [[gnu::noinline]]
#endif

namespace zelk_test {
namespace {

constexpr std::uintptr_t kPage = 4096;

// What __chkstk does before a frame is taken: from the recorded limit down to the page of the
// frame's bottom, one byte a page; nothing where the frame ends above the limit.
ZELK_OWN_FRAME void probeAsVisualCppDoes(std::uintptr_t frameBottom)
{
    const auto limit = reinterpret_cast<std::uintptr_t>(win32::currentThreadBlock().StackLimit);
    const std::uintptr_t lowestPage = frameBottom & ~(kPage - 1);
    for (std::uintptr_t page = limit; page > lowestPage;) {
        page -= kPage;
        *reinterpret_cast<volatile char*>(page) = 0;
    }
}

template <std::size_t Bytes> unsigned frameOf(unsigned depth);

template <std::size_t Bytes> ZELK_OWN_FRAME unsigned probeThenTakeFrame(unsigned depth)
{
    const volatile unsigned char here = 0;
    // The frame, and what the call and its saved registers take beside it.
    probeAsVisualCppDoes(reinterpret_cast<std::uintptr_t>(&here) - Bytes - 256);
    return frameOf<Bytes>(depth) + here;
}

// Its stack is touched only at its two ends: the return address and saved registers above, the
// array's first byte and the next call below.
template <std::size_t Bytes> ZELK_OWN_FRAME unsigned frameOf(unsigned depth)
{
    volatile unsigned char frame[Bytes];
    frame[0] = static_cast<unsigned char>(depth);
    // No stack is deep enough to reach the end.
    return depth == UINT_MAX ? 0 : probeThenTakeFrame<Bytes>(depth + 1) + frame[0];
}

} // namespace

unsigned overflowInVisualCppFrames(std::size_t bytes)
{
    switch (bytes) {
    case 8 * 1024:
        return probeThenTakeFrame<8 * 1024>(0);
    case 64 * 1024:
        return probeThenTakeFrame<64 * 1024>(0);
    default:
        return 0;
    }
}

} // namespace zelk_test
