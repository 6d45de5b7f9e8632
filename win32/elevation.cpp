#include "win32/elevation.h"

#include "win32/unique_handle.h"

#include <windows.h>

#include <optional>

namespace win32 {
namespace {

UniqueKernelHandle tokenOf(HANDLE process) noexcept
{
    HANDLE token = nullptr;
    return UniqueKernelHandle(OpenProcessToken(process, TOKEN_QUERY, &token) ? token : nullptr);
}

bool isElevated(HANDLE token) noexcept
{
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

// The token's mandatory integrity level, a SECURITY_MANDATORY_*_RID.
std::optional<DWORD> integrityLevel(HANDLE token) noexcept
{
    union {
        TOKEN_MANDATORY_LABEL label;
        BYTE bytes[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    } buffer{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenIntegrityLevel, &buffer, sizeof buffer, &size)) {
        return std::nullopt;
    }
    const PSID sid = buffer.label.Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    return count > 0 ? std::optional<DWORD>(*GetSidSubAuthority(sid, count - 1U)) : std::nullopt;
}

std::optional<DWORD> shellIntegrityLevel() noexcept
{
    DWORD shellProcessId = 0;
    const HWND shell = GetShellWindow();
    if (shell == nullptr || GetWindowThreadProcessId(shell, &shellProcessId) == 0) {
        return std::nullopt;
    }
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId));
    const UniqueKernelHandle token = process ? tokenOf(process.get()) : UniqueKernelHandle();
    return token ? integrityLevel(token.get()) : std::nullopt;
}

} // namespace

Elevation processElevation() noexcept
{
    const UniqueKernelHandle token = tokenOf(GetCurrentProcess());
    if (!token || !isElevated(token.get())) {
        return Elevation::Standard;
    }
    const std::optional<DWORD> own = integrityLevel(token.get());
    const std::optional<DWORD> shell = shellIntegrityLevel();
    return own && shell && *shell < *own ? Elevation::Elevated : Elevation::Standard;
}

} // namespace win32
