// The dpi functions of Windows 10 1607 and 8.1 are taken at run time; where the system lacks them,
// as Windows 7 does, the older ones lay Form1 out by the same rules: its client area and controls
// at the twips' sizes of the dpi, as the real program shows them in its Windows 7 run. Wine has
// every function, so the tests take them away by handing Form1 none. The process that lays Form1
// out carries the program's manifest, and so is scaled, or not, as the program is.

#include "app/form1.h"
#include "tests/e2e/expected_form1.h"
#include "tests/support/scoped_log_pixels.h"
#include "tests/support/test_support.h"
#include "win32/dpi.h"
#include "win32/exported_function.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zelk_test::environmentVariable;

constexpr wchar_t kLayoutDpiVariable[] = L"ZELK_LAYOUT_DPI";

BOOL CALLBACK findForm1(HWND window, LPARAM found)
{
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != L"ZelkUpload.Form1") {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Form1 of this thread.
HWND threadForm1()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findForm1, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(DpiFunctionsTest, WithoutThemTheOlderFunctionsGiveTheSameAtTheSystemsDpi)
{
    const win32::Dpi newest(win32::DpiFunctions::ofThisSystem());
    const win32::Dpi oldest(win32::DpiFunctions{});
    const UINT dpi = newest.system();
    EXPECT_EQ(oldest.system(), dpi);

    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
    const RECT newFrame = newest.frameFor({0, 0, 700, 192}, kStyle, 0, dpi);
    const RECT oldFrame = oldest.frameFor({0, 0, 700, 192}, kStyle, 0, dpi);
    EXPECT_EQ(oldFrame.left, newFrame.left);
    EXPECT_EQ(oldFrame.top, newFrame.top);
    EXPECT_EQ(oldFrame.right, newFrame.right);
    EXPECT_EQ(oldFrame.bottom, newFrame.bottom);

    LOGFONTW newFont{};
    LOGFONTW oldFont{};
    ASSERT_TRUE(newest.messageFont(dpi, newFont));
    ASSERT_TRUE(oldest.messageFont(dpi, oldFont));
    EXPECT_EQ(oldFont.lfHeight, newFont.lfHeight);
    EXPECT_EQ(std::wstring(oldFont.lfFaceName), newFont.lfFaceName);
    // A monitor of another dpi gets the font scaled from the system's.
    ASSERT_TRUE(oldest.messageFont(dpi * 2, oldFont));
    EXPECT_EQ(oldFont.lfHeight, newFont.lfHeight * 2);
}

// Windows 8.1 says the dpi of a window's monitor only; where a newer system cannot say a window's
// dpi (0), the monitor's is asked for too, and the system's where neither can say.
UINT WINAPI windowDpiUnknown(HWND)
{
    return 0;
}

HMONITOR askedMonitor = nullptr;
int askedType = -1;
HRESULT WINAPI monitorAt144(HMONITOR monitor, int type, UINT* dpiX, UINT* dpiY)
{
    askedMonitor = monitor;
    askedType = type;
    *dpiX = 144;
    *dpiY = 144;
    return S_OK;
}

HRESULT WINAPI monitorDpiUnknown(HMONITOR, int, UINT*, UINT*)
{
    return E_INVALIDARG;
}

TEST(DpiFunctionsTest, WithoutAWindowsDpiItsMonitorsIsTakenAndThenTheSystems)
{
    const win32::DpiFunctions newest = win32::DpiFunctions::ofThisSystem();
    ASSERT_NE(newest.getDpiForWindow, nullptr);
    const HWND window = GetDesktopWindow();
    const UINT dpi = win32::Dpi(newest).ofWindow(window);

    win32::DpiFunctions monitorOnly = newest;
    monitorOnly.getDpiForWindow = nullptr;
    monitorOnly.getDpiForMonitor =
        win32::systemFunction<decltype(monitorOnly.getDpiForMonitor)>(L"shcore.dll", "GetDpiForMonitor");
    ASSERT_NE(monitorOnly.getDpiForMonitor, nullptr);
    EXPECT_EQ(win32::Dpi(monitorOnly).ofWindow(window), dpi);

    win32::DpiFunctions windowUnknown = monitorOnly;
    windowUnknown.getDpiForWindow = windowDpiUnknown;
    windowUnknown.getDpiForMonitor = monitorAt144;
    EXPECT_EQ(win32::Dpi(windowUnknown).ofWindow(window), 144U);
    EXPECT_EQ(askedMonitor, MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    EXPECT_EQ(askedType, 0) << "not MDT_EFFECTIVE_DPI";

    windowUnknown.getDpiForMonitor = monitorDpiUnknown;
    EXPECT_EQ(win32::Dpi(windowUnknown).ofWindow(window), win32::Dpi(newest).system());
}

// A window that opens on a monitor of another dpi than the system's is sized and laid out for that
// monitor's, as the system would size its frame there.
UINT twiceTheSystemsDpi = 0;
UINT WINAPI windowAtTwiceTheSystemsDpi(HWND)
{
    return twiceTheSystemsDpi;
}

TEST(Form1DpiTest, AWindowThatOpensAtAnotherDpiThanTheSystemsIsSizedForIt)
{
    win32::DpiFunctions functions = win32::DpiFunctions::ofThisSystem();
    ASSERT_NE(functions.adjustWindowRectExForDpi, nullptr);
    twiceTheSystemsDpi = 2 * win32::Dpi(functions).system();
    const int dpi = static_cast<int>(twiceTheSystemsDpi);
    functions.getDpiForWindow = windowAtTwiceTheSystemsDpi;
    {
        const app::Form1 form(GetModuleHandleW(nullptr), functions);
        const HWND window = threadForm1();
        ASSERT_NE(window, nullptr);
        RECT frame{0, 0, zelk_test::pixels(zelk_test::kClientWidthTwips, dpi),
                   zelk_test::pixels(zelk_test::kClientHeightTwips, dpi)};
        ASSERT_TRUE(AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                                             static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), twiceTheSystemsDpi));
        RECT actual{};
        GetWindowRect(window, &actual);
        EXPECT_EQ(actual.right - actual.left, frame.right - frame.left);
        EXPECT_EQ(actual.bottom - actual.top, frame.bottom - frame.top);

        const HWND logBox = GetDlgItem(window, static_cast<int>(app::ControlId::txtADIF));
        RECT box{};
        GetWindowRect(logBox, &box);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
        const RECT wanted = zelk_test::expectedRect(zelk_test::kExpectedControls[0], dpi);
        EXPECT_EQ(box.right - box.left, wanted.right - wanted.left);
        EXPECT_EQ(box.bottom - box.top, wanted.bottom - wanted.top);
    }
    // Form1's destruction asked for the end of the message loop, which this test does not run.
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// A move to a monitor whose message font the system cannot give lays the controls out for the new
// dpi and keeps the font that they had: never a control without a font.
UINT fontFailsFromDpi = 0;
BOOL WINAPI parametersFailingFromDpi(UINT action, UINT size, void* parameter, UINT winIni, UINT dpi)
{
    if (dpi >= fontFailsFromDpi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SystemParametersInfoForDpi(action, size, parameter, winIni, dpi);
}

TEST(Form1DpiTest, AMoveToADpiWhoseFontTheSystemCannotGiveKeepsTheFontItHad)
{
    win32::DpiFunctions functions = win32::DpiFunctions::ofThisSystem();
    ASSERT_NE(functions.systemParametersInfoForDpi, nullptr);
    const UINT systemDpi = win32::Dpi(functions).system();
    fontFailsFromDpi = systemDpi + 1;
    functions.systemParametersInfoForDpi = parametersFailingFromDpi;
    {
        const app::Form1 form(GetModuleHandleW(nullptr), functions);
        const HWND window = threadForm1();
        ASSERT_NE(window, nullptr);
        const HWND logBox = GetDlgItem(window, static_cast<int>(app::ControlId::txtADIF));
        const auto fontBefore = SendMessageW(logBox, WM_GETFONT, 0, 0);
        ASSERT_NE(fontBefore, 0);

        const UINT newDpi = 2 * systemDpi;
        RECT suggested{};
        GetWindowRect(window, &suggested);
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
        for (const zelk_test::ExpectedControl& expected : zelk_test::kExpectedControls) {
            SCOPED_TRACE(static_cast<int>(expected.id));
            const HWND control = GetDlgItem(window, static_cast<int>(expected.id));
            RECT box{};
            GetWindowRect(control, &box);
            const RECT wanted = zelk_test::expectedRect(expected, static_cast<int>(newDpi));
            EXPECT_EQ(box.right - box.left, wanted.right - wanted.left);
            EXPECT_EQ(box.bottom - box.top, wanted.bottom - wanted.top);
            EXPECT_EQ(SendMessageW(control, WM_GETFONT, 0, 0), fontBefore);
        }
        LOGFONTW font{};
        EXPECT_NE(GetObjectW(reinterpret_cast<HFONT>(fontBefore), sizeof font, &font), 0) << "the font is still alive";
    }
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Run by the test below, in a process of its own that started at the dpi that it names.
TEST(DpiFallbackLayoutTest, DISABLED_Form1InThisProcess)
{
    const std::optional<std::wstring> dpiText = environmentVariable(kLayoutDpiVariable);
    ASSERT_TRUE(dpiText.has_value());
    const int dpi = std::stoi(*dpiText);
    ASSERT_EQ(win32::Dpi(win32::DpiFunctions{}).system(), static_cast<UINT>(dpi));

    const app::Form1 form(GetModuleHandleW(nullptr), win32::DpiFunctions{});
    const HWND window = threadForm1();
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, zelk_test::pixels(zelk_test::kClientWidthTwips, dpi));
    EXPECT_EQ(client.bottom, zelk_test::pixels(zelk_test::kClientHeightTwips, dpi));

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    for (const zelk_test::ExpectedControl& expected : zelk_test::kExpectedControls) {
        SCOPED_TRACE(static_cast<int>(expected.id));
        const HWND control = GetDlgItem(window, static_cast<int>(expected.id));
        RECT actual{};
        GetWindowRect(control, &actual);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&actual), 2);
        const RECT wanted = zelk_test::expectedRect(expected, dpi);
        EXPECT_EQ(actual.left, wanted.left);
        EXPECT_EQ(actual.top, wanted.top);
        EXPECT_EQ(actual.right, wanted.right);
        EXPECT_EQ(actual.bottom, wanted.bottom);
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight) << "the message font at the system's dpi";
    }
}

class DpiFallbackTest : public ::testing::TestWithParam<int> {};

TEST_P(DpiFallbackTest, Form1IsLaidOutByTheOlderFunctions)
{
    const zelk_test::ScopedLogPixels logPixels(static_cast<DWORD>(GetParam()));
    const zelk_test::ScopedEnvironmentVariable dpi(kLayoutDpiVariable, std::to_wstring(GetParam()));
    const std::wstring program = (zelk_test::buildOutputFolder() / L"unit_tests.exe").wstring();
    const DWORD exitCode = zelk_test::exitCodeOfRun(L"\"" + program +
                                                        L"\" --gtest_also_run_disabled_tests "
                                                        L"--gtest_filter=DpiFallbackLayoutTest.DISABLED_Form1InThisProcess",
                                                    std::chrono::minutes(1));
    EXPECT_EQ(exitCode, 0U) << "the layout in a process at " << GetParam() << " dpi: see its output above";
}

INSTANTIATE_TEST_SUITE_P(Dpi, DpiFallbackTest, ::testing::Values(96, 144),
                         [](const auto& test) { return std::to_string(test.param) + "Dpi"; });

} // namespace
