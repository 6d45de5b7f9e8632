#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// Where what is pasted into a box goes when the box does not simply take it. `box` is the box
// that the paste was for.
class PasteTarget {
public:
    // The clipboard holds files, copied in a file manager.
    virtual void openPastedFiles(const std::vector<std::wstring>& paths) noexcept = 0;
    // The clipboard holds copied files, but the system could not say which: error says why.
    virtual void pastedFilesNotRead(DWORD error) noexcept = 0;
    // Another program held the clipboard for longer than a paste waits.
    virtual void clipboardBusy(HWND box) noexcept = 0;
    // The pasted text would make the box's text `characters` long, more than a box takes.
    virtual void pastedTextTooLong(HWND box, std::size_t characters) noexcept = 0;
    // There was not enough memory to take the pasted text.
    virtual void noMemoryForPaste(HWND box) noexcept = 0;
    // The clipboard holds a text that the system could not hand over for want of memory: most
    // likely, in the log box, one far too large for this build.
    virtual void pastedTextNotTaken(HWND box) noexcept = 0;
    // The clipboard holds a text that its owner did not hand over: error says why.
    virtual void pastedTextUnavailable(HWND box, DWORD error) noexcept = 0;
    // The box kept less than the pasted text, and has its text of before back.
    virtual void pastedTextNotTakenWhole(HWND box) noexcept = 0;

protected:
    PasteTarget() = default;
    PasteTarget(const PasteTarget&) = default;
    PasteTarget& operator=(const PasteTarget&) = default;
    ~PasteTarget() = default;
};

// What a box takes of a pasted text.
enum class PastedLines {
    // All of it, line breaks included: a log has many records, and a single-line edit would keep
    // only the first.
    All,
    // Its first line, as a single-line edit takes a paste.
    First,
};

// A paste into a box, taken by the program rather than the edit, so that nothing of it is lost
// unsaid: the clipboard's text replaces the selection (all of it, or its first line) unless it
// would make the box's text longer than a box takes, or the box keeps less of it, and, where the
// box takes all lines, copied files go to target. A clipboard that another program holds is
// tried again for a moment. The clipboard is closed before the box takes the text or target
// hears of anything, so that other programs can use it meanwhile. False only where the
// clipboard holds nothing that the box takes: the edit's own paste then runs, and finds nothing.
bool pasteWhole(HWND box, PastedLines lines, PasteTarget& target) noexcept;

} // namespace app
