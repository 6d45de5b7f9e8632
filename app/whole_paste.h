#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace app {

// Where the files go that are pasted into an edit after being copied in a file manager.
class PastedFilesTarget {
public:
    virtual void openPastedFiles(const std::vector<std::wstring>& paths) noexcept = 0;
    // The clipboard holds copied files, but the system could not say which: error says why.
    virtual void pastedFilesNotRead(DWORD error) noexcept = 0;

protected:
    PastedFilesTarget() = default;
    PastedFilesTarget(const PastedFilesTarget&) = default;
    PastedFilesTarget& operator=(const PastedFilesTarget&) = default;
    ~PastedFilesTarget() = default;
};

// A single-line edit keeps only the first line of what is pasted into it. Made to paste the
// clipboard's text whole, line breaks included, an edit can take a log of many records. Where
// the clipboard holds copied files and no text, the edit hands them to filesTarget, which must
// outlive it.
void pasteWhole(HWND edit, PastedFilesTarget& filesTarget) noexcept;

} // namespace app
