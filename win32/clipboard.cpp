#include "win32/clipboard.h"

#include "win32/wait_cursor.h"

namespace win32 {
namespace {

constexpr int kClipboardTries = 10;
constexpr DWORD kClipboardPauseMs = 50;

} // namespace

OpenClipboardScope::OpenClipboardScope(HWND owner) noexcept : open_(OpenClipboard(owner) != FALSE)
{
    if (open_) {
        return;
    }
    // The window takes no input meanwhile, and says so.
    const WaitCursor waitCursor;
    for (int tryNumber = 2; !open_ && tryNumber <= kClipboardTries; ++tryNumber) {
        Sleep(kClipboardPauseMs);
        open_ = OpenClipboard(owner) != FALSE;
    }
}

OpenClipboardScope::~OpenClipboardScope()
{
    for (int tryNumber = 1; open_ && !CloseClipboard() && tryNumber < kClipboardTries; ++tryNumber) {
        Sleep(kClipboardPauseMs);
    }
}

} // namespace win32
