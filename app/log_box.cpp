#include "app/log_box.h"

#include "app/log_file.h"

#include <commctrl.h>

namespace app {
namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr wchar_t kCtrlZ = 0x1A;

struct Selection {
    DWORD start = 0;
    DWORD end = 0;
};

Selection selectionOf(HWND edit) noexcept
{
    Selection selection;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start), reinterpret_cast<LPARAM>(&selection.end));
    return selection;
}

LRESULT undoShowingAWholeTextFromItsStart(HWND logBox, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // A single-line edit answers TRUE even where there is nothing to undo: what changed tells.
    const Selection before = selectionOf(logBox);
    const int lengthBefore = GetWindowTextLengthW(logBox);
    const LRESULT undone = DefSubclassProc(logBox, message, wParam, lParam);
    const Selection after = selectionOf(logBox);
    const int length = GetWindowTextLengthW(logBox);
    const bool changed = length != lengthBefore || after.start != before.start || after.end != before.end;
    if (changed && length != 0 && after.start == 0 && after.end == static_cast<DWORD>(length)) {
        showLogFromItsStart(logBox);
    }
    return undone;
}

LRESULT CALLBACK logBoxProcedure(HWND logBox, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR pasteTarget)
{
    switch (message) {
    case WM_PASTE:
        if (pasteWhole(logBox, PastedLines::All, *reinterpret_cast<PasteTarget*>(pasteTarget))) {
            return 0;
        }
        break;
    case WM_CHAR:
        // The edit undoes Ctrl+Z by itself; taken here through the one undo that is watched.
        if (wParam == kCtrlZ) {
            SendMessageW(logBox, WM_UNDO, 0, 0);
            return 0;
        }
        break;
    case WM_UNDO:
    case EM_UNDO:
        return undoShowingAWholeTextFromItsStart(logBox, message, wParam, lParam);
    case WM_NCDESTROY:
        RemoveWindowSubclass(logBox, logBoxProcedure, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(logBox, message, wParam, lParam);
}

LRESULT CALLBACK textBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR pasteTarget)
{
    switch (message) {
    case WM_PASTE:
        if (pasteWhole(box, PastedLines::First, *reinterpret_cast<PasteTarget*>(pasteTarget))) {
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(box, textBoxProcedure, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

} // namespace

void extendLogBox(HWND logBox, PasteTarget& pasteTarget) noexcept
{
    SetWindowSubclass(logBox, logBoxProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(&pasteTarget));
}

void extendTextBox(HWND box, PasteTarget& pasteTarget) noexcept
{
    SetWindowSubclass(box, textBoxProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(&pasteTarget));
}

} // namespace app
