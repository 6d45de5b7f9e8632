#include "app/log_box.h"

#include "app/log_file.h"

#include <commctrl.h>

namespace app {
namespace {

constexpr UINT_PTR kLogBoxSubclassId = 1;
constexpr UINT_PTR kTextBoxSubclassId = 2;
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

// One procedure for the three boxes; the subclass's id tells the log box from the others.
LRESULT CALLBACK boxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId,
                              DWORD_PTR receiver)
{
    const bool logBox = subclassId == kLogBoxSubclassId;
    switch (message) {
    case WM_PASTE: {
        const BoxOutcome outcome = pasteWhole(box, logBox ? PastedLines::All : PastedLines::First);
        if (std::holds_alternative<NothingTaken>(outcome)) {
            break;
        }
        reinterpret_cast<PasteReceiver*>(receiver)->finishPaste(box, outcome);
        return 0;
    }
    case WM_CHAR:
        // The edit undoes Ctrl+Z by itself; taken here through the one undo that is watched.
        if (logBox && wParam == kCtrlZ) {
            SendMessageW(box, WM_UNDO, 0, 0);
            return 0;
        }
        break;
    case WM_UNDO:
    case EM_UNDO:
        if (logBox) {
            return undoShowingAWholeTextFromItsStart(box, message, wParam, lParam);
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(box, boxProcedure, subclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

} // namespace

bool extendLogBox(HWND logBox, PasteReceiver& receiver) noexcept
{
    return SetWindowSubclass(logBox, boxProcedure, kLogBoxSubclassId, reinterpret_cast<DWORD_PTR>(&receiver)) != FALSE;
}

bool extendTextBox(HWND box, PasteReceiver& receiver) noexcept
{
    return SetWindowSubclass(box, boxProcedure, kTextBoxSubclassId, reinterpret_cast<DWORD_PTR>(&receiver)) != FALSE;
}

} // namespace app
