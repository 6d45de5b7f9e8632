#pragma once

#include <windows.h>

namespace win32 {

// The dpi functions that Windows 10 1607 brought, and GetDpiForMonitor of Windows 8.1. The
// program imports none of them, so that it starts on Windows 7 SP1: each is looked up at run
// time and is null where the system has none.
struct DpiFunctions {
    UINT(WINAPI* getDpiForSystem)() = nullptr;
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT) = nullptr;
    // MONITOR_DPI_TYPE is passed as its int.
    HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;

    // Those that this system has. shcore is loaded only where user32 lacks GetDpiForWindow.
    static DpiFunctions ofThisSystem() noexcept;
};

// Dpi-dependent metrics, from the newest functions that the system has and the older ones where
// it lacks them.
class Dpi {
public:
    explicit Dpi(const DpiFunctions& functions) noexcept : functions_(functions) {}

    // The dpi that windows open at.
    [[nodiscard]] UINT system() const noexcept;
    // The dpi of the monitor that the window is on; the system's where the system cannot say.
    [[nodiscard]] UINT ofWindow(HWND window) const noexcept;
    // The window's outer rectangle for the client rectangle at the dpi. Before Windows 10 1607
    // the frame is that of the system's dpi.
    [[nodiscard]] RECT frameFor(RECT client, DWORD style, DWORD exStyle, UINT dpi) const noexcept;
    // The system's message font at the dpi; false if the system cannot say.
    [[nodiscard]] bool messageFont(UINT dpi, LOGFONTW& font) const noexcept;

private:
    DpiFunctions functions_;
};

} // namespace win32
