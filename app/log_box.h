#pragma once

#include "app/whole_paste.h"

#include <windows.h>

namespace app {

// Where a paste into one of the boxes goes once the box has done its part: copied files to open,
// or a refusal to show (the box's own paste runs where the clipboard held nothing for it).
class PasteReceiver {
public:
    virtual void finishPaste(HWND box, const BoxOutcome& outcome) noexcept = 0;

protected:
    PasteReceiver() = default;
    PasteReceiver(const PasteReceiver&) = default;
    PasteReceiver& operator=(const PasteReceiver&) = default;
    PasteReceiver(PasteReceiver&&) = default;
    PasteReceiver& operator=(PasteReceiver&&) = default;
    ~PasteReceiver() = default;
};

// Gives the log box what a log needs of it beyond the edit's own: a paste taken whole (see
// pasteWhole), and an undo (Ctrl+Z, or Undo in its menu) that brings back a whole text, as the
// undo of a drop does, shown as a drop shows it: with the caret and the view at its start. An
// undo of a part of the text keeps the edit's own answer, the part selected. receiver must outlive
// the box. False where the system could not extend the box.
bool extendLogBox(HWND logBox, PasteReceiver& receiver) noexcept;

// Gives the call sign or the password box a paste that keeps the edit's rule, its first line
// alone, and says what it could not take (see pasteWhole). receiver must outlive the box. False
// where the system could not extend the box.
bool extendTextBox(HWND box, PasteReceiver& receiver) noexcept;

} // namespace app
