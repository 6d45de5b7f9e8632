#pragma once

namespace win32 {

enum class Elevation { Standard, Elevated };

// Elevated where the process runs elevated ("Run as administrator") and the desktop's shell, the
// file manager that files are dragged from, at a lower integrity level: UIPI then stands between
// the two. Standard where either is not so, or the system cannot say. (Under Wine every process
// counts as elevated, the shell too, and there is no UIPI.)
[[nodiscard]] Elevation processElevation() noexcept;

} // namespace win32
