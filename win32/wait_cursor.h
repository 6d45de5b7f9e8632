#pragma once

#include <windows.h>

namespace win32 {

// The wait cursor for as long as it lives: long work on the window's thread, which then takes no
// input and does not repaint, says so.
class WaitCursor {
public:
    WaitCursor() noexcept : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

} // namespace win32
