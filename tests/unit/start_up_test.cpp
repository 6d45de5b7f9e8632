// Where Form1 cannot be opened, the program says so in a box that stays until it is dismissed.
// The failure is made real: the creation of every edit control is refused, in this process.

#include "app/program.h"
#include "tests/support/test_support.h"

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

} // namespace
