#pragma once

#include <string>

namespace win32 {

// The path in the form that opens a file however long its path is: "\\?\C:\..." or
// "\\?\UNC\server\share\...". Before Windows 10's long-path setting, which few systems have on,
// a path of more than 260 characters opens only so. The prefix turns off the system's clean-up of
// the path, so the path is made full and clean first. Throws std::bad_alloc.
std::wstring extendedLengthPath(const std::wstring& path);

} // namespace win32
