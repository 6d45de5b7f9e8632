#pragma once

#include "win32/unique_handle.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace win32 {

// The paths of the files that a drop, or a copy in a file manager, names. The shell's functions
// are loaded at the first call, not at start: the shell's library takes long to load. Throws
// std::system_error if they cannot be had, or cannot read the drop.
std::vector<std::wstring> droppedFilePaths(HDROP drop);

// Gives back what a drop of WM_DROPFILES holds; a copy on the clipboard stays the clipboard's.
void finishDrop(HDROP drop) noexcept;

using UniqueDrop = UniqueHandle<HDROP, finishDrop>;

} // namespace win32
