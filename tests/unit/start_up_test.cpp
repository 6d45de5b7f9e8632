// Where Form1 cannot be opened, or the system can no longer hand it its messages, the program
// says so in a box that stays until it is dismissed, and ends with 1. The failures are made real:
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

// The window's owner lost at the first message (Form1::kOwnerLost, as the window procedure says
// it), with allocation N of the run and every one after it refused: wherever N falls, in the
// window's making or after it, the run ends in one box of the program's own words and 1. They
// are composed with the system's reason where memory allows, and from the messages alone where
// it does not.
TEST(StartUpTest, EndsInItsOwnWordsWhereverMemoryRunsOut)
{
    const std::wstring notOpened = messages::text(IDS_WINDOW_NOT_OPENED);
    const std::wstring notOpenedWithoutMemory = messages::textWithoutHeap(IDS_WINDOW_NOT_OPENED_NO_MEMORY);
    const std::wstring cannotGoOn = messages::text(IDS_CRASH_IN_PROGRAM, {app::kAppName});
    const std::wstring cannotGoOnWithoutMemory =
        messages::textWithoutHeap({{IDS_CRASH_IN_PROGRAM, {app::kAppName}}, {IDS_CRASH_CLOSES, {app::kAppName}}});
    zelk_test::MessageBoxReader reader(GetCurrentThreadId());
    std::size_t refused = 0;
    std::size_t first = 0;
    do {
        SCOPED_TRACE("allocation " + std::to_string(first) + " and every one after it refused");
        PostThreadMessageW(GetCurrentThreadId(), app::Form1::kOwnerLost, ERROR_INVALID_WINDOW_HANDLE, 0);
        int exitCode = 0;
        {
            const zelk_test::FailingAllocations failing(first++, zelk_test::Refusal::FromThenOn);
            exitCode = app::runForm1(GetModuleHandleW(nullptr), SW_SHOWNORMAL, win32::DpiFunctions::ofThisSystem());
            refused = failing.refused();
        }
        // Left where the window was never made.
        MSG message{};
        PeekMessageW(&message, nullptr, app::Form1::kOwnerLost, app::Form1::kOwnerLost, PM_REMOVE);
        const std::vector<std::wstring> said = reader.take();
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(said.size(), 1U) << testing::PrintToString(said);
        const std::wstring& text = said[0];
        const bool ownWords = text.starts_with(notOpened) || text == notOpenedWithoutMemory ||
                              text.starts_with(cannotGoOn) || text == cannotGoOnWithoutMemory;
        EXPECT_TRUE(ownWords) << testing::PrintToString(text);
        if (refused == 0) {
            EXPECT_TRUE(text.starts_with(cannotGoOn)) << "with memory enough: " << testing::PrintToString(text);
        }
    } while (refused > 0 && first < 10000);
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
