// Which way Form1 takes drops: as an OLE drop target, or, in a process that UIPI separates from the
// file manager, through WM_DROPFILES alone, which the message filter lets through. Wine has no
// UIPI, so the answer to "elevated?" is given here.

#include "app/form1.h"
#include "tests/support/message_box_reader.h"
#include "tests/support/offered_data.h"
#include "win32/elevation.h"

#include <gtest/gtest.h>

#include <string>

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
        const HANDLE target = GetPropW(window, zelk_test::kOleDropTargetProperty);
        EXPECT_EQ(target != nullptr, !elevated);
        // Asked again, it keeps the target that it has.
        form.takeDrops(GetParam());
        EXPECT_EQ(GetPropW(window, zelk_test::kOleDropTargetProperty), target);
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

// A drop is opened once OLE's loop has returned, by a message that the window posts itself. Of two
// drops that come before the window gets to the first's message, the last is opened, once, and
// the second message finds nothing left to open.
TEST(Form1DropTest, OfTwoDropsBeforeTheFirstIsOpenedTheLastIsOpenedOnce)
{
    zelk_test::MessageBoxReader reader(GetCurrentThreadId());
    {
        app::Form1 form(GetModuleHandleW(nullptr), win32::DpiFunctions::ofThisSystem());
        const HWND window = form1Window();
        ASSERT_NE(window, nullptr);
        form.takeDrops(win32::Elevation::Standard);
        auto* target = static_cast<IDropTarget*>(GetPropW(window, zelk_test::kOleDropTargetProperty));
        ASSERT_NE(target, nullptr);
        for (const std::wstring& log : {std::wstring(L"<CALL:4>Q1AB <EOR>"), std::wstring(L"<CALL:4>Q2CD <EOR>")}) {
            zelk_test::OfferedData data;
            data.offer(CF_UNICODETEXT, [&log] { return zelk_test::globalTextOf(log); });
            DWORD effect = DROPEFFECT_COPY;
            target->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect);
            effect = DROPEFFECT_COPY;
            target->Drop(&data, 0, {12, 12}, &effect);
        }
        unsigned opened = 0;
        MSG message{};
        while (PeekMessageW(&message, window, WM_APP, 0xBFFF, PM_REMOVE)) {
            DispatchMessageW(&message);
            ++opened;
        }
        EXPECT_EQ(opened, 2U) << "a message for each drop";
        EXPECT_EQ(form.boxText(upload::Box::Adif), L"<CALL:4>Q2CD <EOR>");
    }
    EXPECT_TRUE(reader.take().empty()) << "nothing to say";
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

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
