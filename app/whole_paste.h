#pragma once

#include "app/box_outcome.h"

#include <windows.h>

namespace app {

// What a box takes of a pasted text.
enum class PastedLines {
    // All of it, line breaks included: a log has many records, and a single-line edit would keep
    // only the first.
    All,
    // Its first line, as a single-line edit takes a paste.
    First,
};

// A paste into a box, taken by the program rather than the edit, so that nothing of it is lost
// unsaid: the clipboard's text replaces the selection (all of it, or its first line), undoably,
// unless it would make the box's text longer than a box takes, or the box keeps less of it; where
// the box takes all lines, copied files are what it gives. A clipboard that another program holds
// is tried again for a moment. The clipboard is closed before the box takes the text, so that
// other programs can use it meanwhile.
BoxOutcome pasteWhole(HWND box, PastedLines lines) noexcept;

} // namespace app
