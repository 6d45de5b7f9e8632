// The library loader of Windows 7 SP1 as it was shipped, without update KB2533623, for the
// program's own calls: a test build of the program imports these two functions from here in
// place of kernel32's, and so meets, on any Windows or under Wine, what a station PC that was
// never updated answers. Everything else is the system's own.

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

// What Windows 7 SP1's LoadLibraryExW knows; it refuses the LOAD_LIBRARY_SEARCH_* flags, which
// came with the update, and every later one.
constexpr DWORD kWindows7Flags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                 LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_IGNORE_CODE_AUTHZ_LEVEL |
                                 LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;

// Functions that Windows 7 SP1 as shipped does not export.
constexpr const char* kNewerFunctions[] = {
    // kernel32: the update, or Windows 8.
    "AddDllDirectory", "RemoveDllDirectory", "SetDefaultDllDirectories", "GetSystemTimePreciseAsFileTime",
    // user32 of Windows 8.1 and 10.
    "GetDpiForSystem", "GetDpiForWindow", "AdjustWindowRectExForDpi", "SystemParametersInfoForDpi",
    "GetSystemMetricsForDpi", "EnableNonClientDpiScaling", "SetProcessDpiAwarenessContext",
    "SetThreadDpiAwarenessContext", "GetThreadDpiAwarenessContext", "GetWindowDpiAwarenessContext",
    "GetDpiFromDpiAwarenessContext", "AreDpiAwarenessContextsEqual", "IsValidDpiAwarenessContext",
    "LogicalToPhysicalPointForPerMonitorDPI", "PhysicalToLogicalPointForPerMonitorDPI",
    // shcore of Windows 8.1, a library that Windows 7 does not have.
    "GetDpiForMonitor", "SetProcessDpiAwareness", "GetProcessDpiAwareness"};

bool isNewer(const char* name) noexcept
{
    for (const char* newer : kNewerFunctions) {
        if (std::strcmp(name, newer) == 0) {
            return true;
        }
    }
    return false;
}

// Windows 7 has no shcore.dll, by that name or by a path to it.
bool namesShcore(const wchar_t* fileName) noexcept
{
    const wchar_t* name = fileName;
    for (const wchar_t* character = fileName; *character != L'\0'; ++character) {
        if (*character == L'\\' || *character == L'/') {
            name = character + 1;
        }
    }
    return _wcsicmp(name, L"shcore.dll") == 0 || _wcsicmp(name, L"shcore") == 0;
}

// Each call, as "flags name" in UTF-8, to the file that ZELK_WINDOWS7_LOADER_RECORD names, if
// set: what the program asked the loader for, which the tests check.
void record(const wchar_t* fileName, DWORD flags) noexcept
{
    wchar_t path[MAX_PATH]{};
    if (fileName == nullptr || GetEnvironmentVariableW(L"ZELK_WINDOWS7_LOADER_RECORD", path, MAX_PATH) == 0) {
        return;
    }
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    char line[4 * MAX_PATH + 32]{};
    int length = 0;
    for (int shift = 28; shift >= 0; shift -= 4) {
        line[length++] = "0123456789abcdef"[(flags >> shift) & 0xF];
    }
    line[length++] = ' ';
    const int name = WideCharToMultiByte(CP_UTF8, 0, fileName, -1, line + length,
                                         static_cast<int>(sizeof line) - length - 2, nullptr, nullptr);
    length += name > 0 ? name - 1 : 0;
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" HMODULE WINAPI windows7LoadLibraryExW(const wchar_t* fileName, HANDLE file, DWORD flags)
{
    record(fileName, flags);
    if ((flags & ~kWindows7Flags) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (fileName != nullptr && namesShcore(fileName)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryExW(fileName, file, flags);
}

extern "C" FARPROC WINAPI windows7GetProcAddress(HMODULE module, const char* name)
{
    // A name, not an ordinal, which stands in the low word alone.
    if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0 && isNewer(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(module, name);
}
