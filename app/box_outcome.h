#pragma once

#include "win32/edit_text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace app {

// How a paste or a drop into one of Form1's boxes ended, whichever way it came: the clipboard, an
// OLE drop or WM_DROPFILES. Form1 finishes every one in one place.

// Nothing that the box takes: a paste leaves it to the edit's own, which finds nothing.
struct NothingTaken {};
// The box took the pasted text whole.
struct TextTaken {};
// Files, copied in a file manager or dropped: for the log box, which opens them.
struct FilesToOpen {
    std::vector<std::wstring> paths;
};
// A dragged text: for the log box, which takes it once the drop has returned.
struct TextToTake {
    std::wstring text;
};
// What the box did not take, or took only in part, and why.
struct Refusal {
    enum class Reason {
        // Another program held the clipboard for longer than a paste waits.
        ClipboardBusy,
        // The text would make the box's text `characters` long, more than a box takes.
        TooLong,
        // There was not enough memory to take the pasted text.
        NoMemory,
        // The system could not hand the clipboard's text over for want of memory: most likely,
        // in the log box, one far too large for this build.
        NotHandedOver,
        // The clipboard's owner did not hand its text over: `error` says why.
        Unavailable,
        // The box kept less than the text, and has its text of before back.
        NotTakenWhole,
        // The box kept part of the text, and could not go back to its text of before.
        TakenInPart,
        // Files were copied or dropped, but the system could not say which: `error` says why.
        FilesNotRead,
        // A dragged text holds nothing.
        EmptyText,
        // The drop's source did not hand over its files (`files`) or its text: `error`, a system
        // error or an HRESULT, says why.
        DropNotRead,
        // There was not enough memory to take what was dropped, nor to say more.
        NoMemoryForDrop,
    };
    Reason reason{};
    std::size_t characters = 0;
    DWORD error = ERROR_SUCCESS;
    bool files = false;
};
using BoxOutcome = std::variant<NothingTaken, TextTaken, FilesToOpen, TextToTake, Refusal>;

// The files of a drop or a paste, or why the system could not say which.
BoxOutcome filesOf(HDROP drop) noexcept;
// What the box's taking a text came to.
BoxOutcome outcomeOf(win32::Replacement replacement) noexcept;

} // namespace app
