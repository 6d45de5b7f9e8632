#pragma once

#include <cstddef>

namespace app {

// The most characters that a box takes, at every way in: a dropped or pasted file, a pasted text
// and a dragged one. It is set by the log box, the box of the longest texts: past some tens of
// millions of characters on one line, Wine's edit fails to lay the line out, and what follows
// depends on where memory falls: a crash in its drawing, a process too full for the press's
// copies, or the program's end. Each value is two thirds or less of the largest log that its
// build took, showed and sent whole, pasted and dropped, in every run of the measurement
// (docs/large-logs.md), and well below the smallest that failed.
#if defined(_WIN64)
inline constexpr std::size_t kMostBoxCharacters = 100'000'000;
#else
inline constexpr std::size_t kMostBoxCharacters = 30'000'000;
#endif

} // namespace app
