#pragma once

// What the fault build of the program and the one who runs it share: a block of memory that the
// runner makes and names in the program's environment. The runner says which call fails; the
// program counts its fallible calls and what they open and close.

#include <windows.h>

#include <array>
#include <cstddef>

namespace zelk_faults {

// Names the shared block (a file mapping) in the program's environment.
inline constexpr wchar_t kControlVariable[] = L"ZELK_FAULT_CONTROL";
inline constexpr std::size_t kMostPoints = 192;
inline constexpr std::size_t kNameLength = 40;

// What a call that succeeds opens or closes, and what the block balances.
enum class Resource : int { handle, gdi, dc, module, clipboard, allocation };
inline constexpr std::size_t kResourceCount = 6;
inline constexpr std::array<const char*, kResourceCount> kResourceNames{"handles", "GDI objects", "device contexts",
                                                                        "libraries", "clipboard openings",
                                                                        "allocations"};

enum class FailureMode : LONG { none, once, fromThenOn };

struct Control {
    // Set by the runner before the program starts: the function whose call fails (none named: the
    // call of any fallible function), the number of that call counting from 1, and whether the
    // function fails once or from then on.
    std::array<char, kNameLength> failName;
    LONG failAt;
    FailureMode mode;
    // A second function, named apart from the first, that fails once at its call numbered so, for
    // the places that only two failures together reach; empty for none.
    std::array<char, kNameLength> alsoFailName;
    LONG alsoFailAt;

    // Kept by the program from its wWinMain on: the name of each fault point, the calls that each
    // took, and all fallible calls together.
    LONG pointCount;
    std::array<std::array<char, kNameLength>, kMostPoints> names;
    std::array<LONG, kMostPoints> calls;
    LONG fallibleCalls;
    // The call that was failed first: its function (-1 for none), its number among that
    // function's calls and among all; and how many calls were failed.
    LONG failedPoint;
    LONG failedCall;
    LONG failedFallibleCall;
    LONG failures;
    // The error code that the first failed call set (GetLastError's), 0 where it sets none.
    LONG failedError;
    // How many calls of the second function named were failed, and the error code that it set.
    LONG alsoFailures;
    LONG alsoFailedError;
    // What is open now of what the program's calls opened since its wWinMain began.
    std::array<LONG, kResourceCount> balance;
    // Where the first allocations that were failed were asked for, as offsets in the program.
    std::array<ULONG_PTR, 16> failedAllocationCallers;
    LONG failedAllocations;
};

} // namespace zelk_faults
