// Which way Form1 takes drops: as an OLE drop target, or, in a process that UIPI separates from the
// file manager, through WM_DROPFILES alone, which the message filter lets through. Wine has no
// UIPI, so the answer to "elevated?" is given here.

#include "app/form1.h"
#include "tests/support/offered_data.h"
#include "win32/elevation.h"

#include <gtest/gtest.h>

namespace {

HWND form1Window()
{
    return FindWindowExW(nullptr, nullptr, L"ZelkUpload.Form1", nullptr);
}

class Form1DropTargetTest : public ::testing::TestWithParam<win32::Elevation> {};

TEST_P(Form1DropTargetTest, IsAnOleDropTargetOnlyWhereUipiLetsTheFileManagersDragsThrough)
{
    const bool elevated = GetParam() == win32::Elevation::Elevated;
    {
        app::Form1 form(GetModuleHandleW(nullptr), win32::DpiFunctions::ofThisSystem());
        const HWND window = form1Window();
        ASSERT_NE(window, nullptr);
        form.takeDrops(GetParam());
        EXPECT_EQ(GetPropW(window, zelk_test::kOleDropTargetProperty) != nullptr, !elevated);
        EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "WM_DROPFILES serves in any case";
    }
    EXPECT_EQ(form1Window(), nullptr) << "the window is gone with its owner";
    // Form1's destruction asked for the end of the message loop, which this test does not run.
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

INSTANTIATE_TEST_SUITE_P(Elevation, Form1DropTargetTest,
                         ::testing::Values(win32::Elevation::Standard, win32::Elevation::Elevated),
                         [](const auto& test) {
                             return test.param == win32::Elevation::Elevated ? "Elevated" : "Standard";
                         });

// UIPI keeps a file manager's drags from a program of a higher integrity level than its own: a
// program that runs at the shell's own level, elevated or not, takes them as an OLE drop target.
// Wine's desktop has no shell window; this test's window is made the shell there.
TEST(ProcessElevationTest, AProgramAtTheShellsOwnLevelCountsAsNotElevated)
{
    if (GetShellWindow() != nullptr) {
        GTEST_SKIP() << "the system's shell runs: its level is not this process's to choose";
    }
    const HWND shell =
        CreateWindowW(L"STATIC", L"shell", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(shell, nullptr);
    // user32's, which the SDK's headers do not declare: the shell itself calls it.
    using SetShellWindowFunction = BOOL(WINAPI*)(HWND);
    const auto setShellWindow = reinterpret_cast<SetShellWindowFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
    ASSERT_NE(setShellWindow, nullptr);
    ASSERT_TRUE(setShellWindow(shell));
    EXPECT_EQ(win32::processElevation(), win32::Elevation::Standard);
    DestroyWindow(shell);
}

} // namespace
