#pragma once

#include <windows.h>

namespace win32 {

// The clipboard, open for as long as this lives. Clipboard managers, the system's clipboard history
// and remote-desktop clients open it for a moment after each copy: the opening tries again for
// about half a second before it gives up, as careful programs do.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) noexcept;
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    // A clipboard left open would keep every other program from it: a close that fails is tried
    // again as the opening is.
    ~OpenClipboardScope();
    explicit operator bool() const noexcept { return open_; }

private:
    bool open_ = false;
};

} // namespace win32
