#pragma once

#include <windows.h>

namespace app {

// A single-line edit keeps only the first line of what is pasted into it. Made to paste the
// clipboard's text whole, line breaks included, an edit can take a log of many records.
void pasteWhole(HWND edit) noexcept;

} // namespace app
