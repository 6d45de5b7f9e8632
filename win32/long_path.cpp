#include "win32/long_path.h"

#include "win32/any_length_text.h"

#include <windows.h>

#include <string_view>

namespace win32 {
namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPrefix = L"\\\\";

// The full, clean form of the path; the path itself where the system cannot make one.
std::wstring fullPath(const std::wstring& path)
{
    std::wstring full = anyLengthText(
        [&path](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return full.empty() ? path : full;
}

} // namespace

std::wstring extendedLengthPath(const std::wstring& path)
{
    if (path.empty() || std::wstring_view(path).starts_with(kExtendedPrefix) ||
        std::wstring_view(path).starts_with(kDevicePrefix)) {
        return path;
    }
    std::wstring full = fullPath(path);
    // A prefix that the clean-up made of forward slashes ("//./COM1"): a device is no share.
    if (std::wstring_view(full).starts_with(kExtendedPrefix) || std::wstring_view(full).starts_with(kDevicePrefix)) {
        return full;
    }
    if (std::wstring_view(full).starts_with(kUncPrefix)) {
        return std::wstring(kExtendedUncPrefix) + full.substr(kUncPrefix.size());
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        return std::wstring(kExtendedPrefix) + full;
    }
    // Neither on a drive nor on a share: a path that the system could not make full, left as it
    // is. Wine makes every path full that Windows does, and longer ones too.
    return full; // GCOVR_EXCL_LINE
}

} // namespace win32
