#include "win32/system_library.h"

#include <cwchar>
#include <iterator>

namespace win32 {
namespace {

// Windows 7 SP1 as it was shipped, without update KB2533623, refuses the LOAD_LIBRARY_SEARCH_*
// flags with ERROR_INVALID_PARAMETER. The update brought them together with AddDllDirectory, so
// kernel32's export of that function tells whether they are there.
bool knowsSearchFlags() noexcept
{
    static const bool knows = [] {
        const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        return kernel32 != nullptr && GetProcAddress(kernel32, "AddDllDirectory") != nullptr;
    }();
    return knows;
}

} // namespace

HMODULE loadSystemLibrary(const wchar_t* fileName) noexcept
{
    if (knowsSearchFlags()) {
        return LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    // The full path names the system's copy on every Windows; a bare name would be searched for.
    wchar_t path[MAX_PATH + 64]{};
    const UINT folderLength = GetSystemDirectoryW(path, MAX_PATH);
    if (folderLength == 0) {
        return nullptr;
    }
    const std::size_t nameLength = std::wcslen(fileName);
    // No system folder is that long; the check keeps the copy below within the buffer whatever
    // the system answers. GCOVR_EXCL_START
    if (folderLength >= MAX_PATH || folderLength + 1 + nameLength >= std::size(path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    // GCOVR_EXCL_STOP
    path[folderLength] = L'\\';
    std::wmemcpy(path + folderLength + 1, fileName, nameLength + 1);
    // With a full path, the altered search order looks for the library's own dependencies in its
    // folder first, the system folder, before the program's folder and PATH.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace win32
