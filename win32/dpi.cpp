#include "win32/dpi.h"

#include "win32/exported_function.h"

namespace win32 {
namespace {

// MDT_EFFECTIVE_DPI of shellscalingapi.h, which Windows 7's SDK lacks.
constexpr int kEffectiveDpi = 0;

} // namespace

DpiFunctions DpiFunctions::ofThisSystem() noexcept
{
    DpiFunctions functions;
    // The program imports from user32, so it is loaded.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 != nullptr) {
        functions.getDpiForSystem = exportedFunction<decltype(getDpiForSystem)>(user32, "GetDpiForSystem");
        functions.getDpiForWindow = exportedFunction<decltype(getDpiForWindow)>(user32, "GetDpiForWindow");
        functions.adjustWindowRectExForDpi =
            exportedFunction<decltype(adjustWindowRectExForDpi)>(user32, "AdjustWindowRectExForDpi");
        functions.systemParametersInfoForDpi =
            exportedFunction<decltype(systemParametersInfoForDpi)>(user32, "SystemParametersInfoForDpi");
    }
    if (functions.getDpiForWindow == nullptr) {
        functions.getDpiForMonitor = systemFunction<decltype(getDpiForMonitor)>(L"shcore.dll", "GetDpiForMonitor");
    }
    return functions;
}

UINT Dpi::system() const noexcept
{
    if (functions_.getDpiForSystem != nullptr) {
        return functions_.getDpiForSystem();
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

UINT Dpi::ofWindow(HWND window) const noexcept
{
    // 0 where the system cannot say: the monitor's or the system's then, never a layout of no size.
    if (functions_.getDpiForWindow != nullptr) {
        if (const UINT dpi = functions_.getDpiForWindow(window); dpi > 0) {
            return dpi;
        }
    }
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (functions_.getDpiForMonitor != nullptr &&
        SUCCEEDED(functions_.getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                                              &dpiX, &dpiY)) &&
        dpiX > 0) {
        return dpiX;
    }
    return system();
}

RECT Dpi::frameFor(RECT client, DWORD style, DWORD exStyle, UINT dpi) const noexcept
{
    if (functions_.adjustWindowRectExForDpi != nullptr) {
        functions_.adjustWindowRectExForDpi(&client, style, FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    }
    return client;
}

bool Dpi::messageFont(UINT dpi, LOGFONTW& font) const noexcept
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (functions_.systemParametersInfoForDpi != nullptr) {
        if (!functions_.systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
            return false;
        }
        font = metrics.lfMessageFont;
        return true;
    }
    // The older function gives the font at the system's dpi, scaled here to the one asked for.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return false;
    }
    font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(system()));
    return true;
}

} // namespace win32
