#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace app {

// What a box takes of a pasted text.
enum class PastedLines {
    // All of it, line breaks included: a log has many records, and a single-line edit would keep
    // only the first.
    All,
    // Its first line, as a single-line edit takes a paste.
    First,
};

// The clipboard held nothing that the box takes: the edit's own paste runs, and finds nothing.
struct NothingToPaste {};
// The box took the pasted text whole.
struct PasteTaken {};
// The clipboard held files, copied in a file manager: for the log box, which opens them.
struct PastedFiles {
    std::vector<std::wstring> paths;
};
// A paste that the box did not take, or took only in part, and why.
struct PasteRefusal {
    enum class Reason {
        // Another program held the clipboard for longer than a paste waits.
        ClipboardBusy,
        // The pasted text would make the box's text `characters` long, more than a box takes.
        TooLong,
        // There was not enough memory to take the pasted text.
        NoMemory,
        // The system could not hand the clipboard's text over for want of memory: most likely,
        // in the log box, one far too large for this build.
        NotHandedOver,
        // The clipboard's owner did not hand its text over: `error` says why.
        Unavailable,
        // The box kept less than the pasted text, and has its text of before back.
        NotTakenWhole,
        // The box kept part of the pasted text, and could not go back to its text of before.
        TakenInPart,
        // The clipboard holds copied files, but the system could not say which: `error` says why.
        FilesNotRead,
    };
    Reason reason{};
    std::size_t characters = 0;
    DWORD error = ERROR_SUCCESS;
};
using PasteOutcome = std::variant<NothingToPaste, PasteTaken, PastedFiles, PasteRefusal>;

// A paste into a box, taken by the program rather than the edit, so that nothing of it is lost
// unsaid: the clipboard's text replaces the selection (all of it, or its first line), undoably,
// unless it would make the box's text longer than a box takes, or the box keeps less of it; where
// the box takes all lines, copied files are what it gives. A clipboard that another program holds
// is tried again for a moment. The clipboard is closed before the box takes the text, so that
// other programs can use it meanwhile.
PasteOutcome pasteWhole(HWND box, PastedLines lines) noexcept;

} // namespace app
