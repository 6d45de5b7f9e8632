// Where Form1 cannot be opened, the program says so in a box that stays until it is dismissed,
// and ends with 1. The failures are made real:
// the creation of every edit control is refused, in this process, or its allocations.

#include "app/form1.h"
#include "app/program.h"
#include "app/version.h"
#include "messages/message_ids.h"
#include "messages/messages.h"
#include "tests/support/message_box_reader.h"
#include "tests/support/test_support.h"
#include "tests/unit/failing_allocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

LRESULT CALLBACK refuseEdits(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        wchar_t name[16]{};
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
        if (std::wstring(name) == L"Edit") {
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(StartUpTest, AWindowThatCannotBeOpenedIsReportedInABoxThatStays)
{
    const HHOOK hook = SetWindowsHookExW(WH_CBT, refuseEdits, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const DWORD thisThread = GetCurrentThreadId();
    std::atomic<bool> stayed{false};
    std::wstring text;
    std::thread reader([&] {
        HWND box = nullptr;
        if (!zelk_test::waitUntil([&] { return (box = zelk_test::shownMessageBoxOf(thisThread)) != nullptr; })) {
            return;
        }
        Sleep(1000);
        stayed = IsWindow(box) && IsWindowVisible(box);
        wchar_t message[512]{};
        GetDlgItemTextW(box, 0xFFFF, message, 512);
        text = message;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    const int exitCode = app::runForm1(GetModuleHandleW(nullptr), SW_SHOWNORMAL, win32::DpiFunctions::ofThisSystem());
    reader.join();
    UnhookWindowsHookEx(hook);

    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(stayed) << "the box must stay until it is dismissed";
    EXPECT_EQ(text.rfind(L"The window could not be opened.", 0), 0U) << testing::PrintToString(text);
}

// With allocation N of the run and every one after it refused: wherever N falls, in the window's
// making or after it, the run ends in one box of the program's own words and 1, or, where the
// window opened, at the end of the loop that a quit posted before brings, without a word. The words
// are composed with the system's reason where memory allows, and from the messages alone where
// it does not.
TEST(StartUpTest, EndsInItsOwnWordsWhereverMemoryRunsOut)
{
    const std::wstring notOpened = messages::text(IDS_WINDOW_NOT_OPENED);
    const std::wstring notOpenedWithoutMemory = messages::textWithoutHeap(IDS_WINDOW_NOT_OPENED_NO_MEMORY);
    zelk_test::MessageBoxReader reader(GetCurrentThreadId());
    std::size_t refused = 0;
    std::size_t first = 0;
    std::size_t notOpenedRuns = 0;
    do {
        SCOPED_TRACE("allocation " + std::to_string(first) + " and every one after it refused");
        PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0);
        int exitCode = 0;
        {
            const zelk_test::FailingAllocations failing(first++, zelk_test::Refusal::FromThenOn);
            exitCode = app::runForm1(GetModuleHandleW(nullptr), SW_SHOWNORMAL, win32::DpiFunctions::ofThisSystem());
            refused = failing.refused();
        }
        // Left where the window was never made and no box took it.
        MSG message{};
        PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        const std::vector<std::wstring> said = reader.take();
        if (exitCode == 0) {
            EXPECT_TRUE(said.empty()) << testing::PrintToString(said);
            continue;
        }
        ++notOpenedRuns;
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(said.size(), 1U) << testing::PrintToString(said);
        EXPECT_TRUE(said[0].starts_with(notOpened) || said[0] == notOpenedWithoutMemory)
            << testing::PrintToString(said[0]);
        EXPECT_GT(refused, 0U) << "with memory enough the window opens";
    } while (refused > 0 && first < 10000);
    EXPECT_GT(notOpenedRuns, 0U) << "no refusal kept the window from opening";
}

// A message that another program posts to the window's thread is let by: the program goes on, and
// ends with the code that its loop's end brings, without a word.
TEST(StartUpTest, AThreadMessageOfAnotherProgramsIsLetBy)
{
    zelk_test::MessageBoxReader reader(GetCurrentThreadId());
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 0x3F00, 1, 2);
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 7, 0);
    EXPECT_EQ(app::runForm1(GetModuleHandleW(nullptr), SW_SHOWNORMAL, win32::DpiFunctions::ofThisSystem()), 7);
    EXPECT_TRUE(reader.take().empty());
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace
