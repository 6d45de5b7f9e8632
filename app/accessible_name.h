#pragma once

#include <windows.h>

namespace app {

// Gives a control the accessible name that a screen reader says for it. Form1's labels follow
// their boxes in tab order, so the platform's own rule, which names a control after the label
// just before it, would leave every box unnamed. Everything else that a reader asks of the
// control (role, value, state) still comes from the platform's standard object. The name must
// outlive the control.
void setAccessibleName(HWND control, const wchar_t* name) noexcept;

} // namespace app
