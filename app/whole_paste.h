#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// Where what is pasted into the log box goes when it is not a text that the box takes.
class PasteTarget {
public:
    // The clipboard holds files, copied in a file manager.
    virtual void openPastedFiles(const std::vector<std::wstring>& paths) noexcept = 0;
    // The clipboard holds copied files, but the system could not say which: error says why.
    virtual void pastedFilesNotRead(DWORD error) noexcept = 0;
    // The pasted text would make the log `characters` long, more than the box takes.
    virtual void pastedTextTooLong(std::size_t characters) noexcept = 0;
    // There was not enough memory to take the pasted text.
    virtual void noMemoryForPaste() noexcept = 0;
    // The clipboard holds a text that the system could not hand over.
    virtual void pastedTextNotTaken() noexcept = 0;

protected:
    PasteTarget() = default;
    PasteTarget(const PasteTarget&) = default;
    PasteTarget& operator=(const PasteTarget&) = default;
    ~PasteTarget() = default;
};

// A paste into the log box, taken whole: a single-line edit keeps only the first line of what is
// pasted into it, and a log has many records. The clipboard's text replaces the selection, line
// breaks included, unless it would make the log longer than the box takes; copied files go to
// target. The clipboard is closed before the box takes the text or target hears of anything, so
// that other programs can use it meanwhile. False where the clipboard holds neither text nor
// files, or cannot be opened: the edit's own paste then runs.
bool pasteWhole(HWND logBox, PasteTarget& target) noexcept;

} // namespace app
