// The crash report holds: from the crash on, Form1 takes no input whichever thread crashed and
// wherever the window's thread is; the report comes though the crash holds a lock that a new
// thread would wait for, and a second crash changes nothing; the program ends by itself where the
// report cannot come; a library's own crash filter does not replace it. And Form1 takes no input during the library's call.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace zelk_test {
namespace {

using app::ControlId;

// Presses once; the library's thread crashes once the reply is dismissed. Returns the report.
MessageBoxView crashAfterTheCall(const UploadProgram& program)
{
    program.pressAndReadReply();
    program.letLibraryThreadGo();
    const MessageBoxView report = program.waitForMessageBox();
    EXPECT_TRUE(report.showsIcon);
    EXPECT_NE(report.text.find(L"The upload library zelk.DLL failed while sending."), std::wstring::npos)
        << testing::PrintToString(report.text);
    return report;
}

TEST(CrashHoldTest, WhileTheReportShowsForm1TakesNoPressAndNoClose)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashOnLibraryThread;
    const UploadProgram program(setup);
    const MessageBoxView report = crashAfterTheCall(program);

    // Sent, not posted: each has been handled when its send returns, or Form1's thread is held at it
    // when its send times out, which the crash does to it: either way it has had its chance.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(program.control(ControlId::Command1), BM_CLICK, 0, 0, SMTO_NORMAL, 3000, &result);
    SendMessageTimeoutW(program.form(), WM_CLOSE, 0, 0, SMTO_NORMAL, 3000, &result);
    ASSERT_TRUE(program.isRunning()) << "closing Form1 must not end the program under the report";
    EXPECT_TRUE(IsWindow(program.form())) << "Form1 closed under the report";
    EXPECT_TRUE(IsWindow(report.window));
    EXPECT_EQ(program.openMessageBoxCount(), 1U);
    EXPECT_EQ(program.libraryCalls().size(), 1U) << "nothing is sent a second time";

    program.dismiss(report);
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// A second crash while the first one's report shows, on another thread of the library's: the
// report stays, alone, until it is dismissed, and the program ends with the first crash's code.
TEST(CrashHoldTest, ASecondCrashWhileTheReportShowsChangesNothing)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashTwice;
    const UploadProgram program(setup);
    program.press();
    const MessageBoxView box = program.waitForMessageBox();
    EXPECT_NE(box.text.find(L"The upload library zelk.DLL failed while sending."), std::wstring::npos)
        << testing::PrintToString(box.text);
    ASSERT_TRUE(zelk_test::waitUntil([&] {
        const std::vector<LibraryEvent> events = program.libraryEvents();
        return std::any_of(events.begin(), events.end(),
                           [](const LibraryEvent& event) { return event.kind == LibraryEventKind::SecondCrash; });
    })) << "the library's second thread did not crash";
    // What a second report or an end of the process would take, given time to.
    EXPECT_FALSE(zelk_test::waitUntil([&] { return !program.isRunning() || program.openMessageBoxCount() != 1; },
                                      std::chrono::seconds(2)));
    program.dismiss(box);
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// The report itself fails, in its own window: nothing is left to say it, and the program ends at
// once with that failure's code rather than wait for a report that cannot come.
TEST(CrashHoldTest, AReportThatFailsEndsTheProgramWithItsCode)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashInTheReport;
    const UploadProgram program(setup);
    program.press();
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(kReportFailureCode));
}

TEST(CrashHoldTest, AWindowThreadInsideTheCallShowsNoReplyAfterTheCrash)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashOnLibraryThreadDuringCall;
    const UploadProgram program(setup);
    program.press();
    const MessageBoxView report = program.waitForMessageBox();
    EXPECT_TRUE(report.showsIcon);
    ASSERT_TRUE(zelk_test::waitUntil(
        [&] {
            const std::vector<LibraryEvent> events = program.libraryEvents();
            return std::any_of(events.begin(), events.end(),
                               [](const LibraryEvent& event) { return event.kind == LibraryEventKind::Returning; });
        },
        std::chrono::seconds(30)))
        << "the library's call did not return";
    // Back from the call, Form1's thread is held: it answers nothing, where a reply's box would.
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutW(program.form(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result), 0)
        << "Form1's thread went on after the call";
    EXPECT_EQ(program.openMessageBoxCount(), 1U);
    program.dismiss(report);
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(CrashHoldTest, TheReportComesThoughTheLibrarysThreadAttachCodeWaitsForeverAfterTheCrash)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashBlockingThreadAttach;
    const UploadProgram program(setup);
    program.dismiss(crashAfterTheCall(program));
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// A report that never comes on screen: its box needs the heap, which the crashed thread holds; or
// its box was made, and its thread then stopped before the box showed, which the crashed thread
// must not take for a box on screen. Either way the program ends with the crash's code.
struct UnshownReport {
    const char* name;
    const wchar_t* crash;
};

void PrintTo(const UnshownReport& report, std::ostream* out)
{
    *out << report.name;
}

class UnshownReportTest : public ::testing::TestWithParam<UnshownReport> {};

TEST_P(UnshownReportTest, AReportThatCannotShowEndsTheProgramWithTheCodeAllTheSame)
{
    ProgramSetup setup;
    setup.libraryCrash = GetParam().crash;
    const UploadProgram program(setup);
    program.pressAndReadReply();
    program.letLibraryThreadGo();
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

INSTANTIATE_TEST_SUITE_P(Reports, UnshownReportTest,
                         ::testing::Values(UnshownReport{"HeapHeldByTheCrash", kCrashHoldingHeapLock},
                                           UnshownReport{"BoxMadeButNeverShown", kCrashHoldingTheReportsWindow}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CrashHoldTest, ALibrarysOwnCrashFilterDoesNotReplaceTheReport)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashOnLibraryThread;
    setup.libraryOwnFilter = true;
    const UploadProgram program(setup);
    program.dismiss(crashAfterTheCall(program));
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION))
        << "not the library's filter's " << kLibraryFilterExitCode;
}

std::vector<LibraryEvent> pumpedEvents(const UploadProgram& program)
{
    std::vector<LibraryEvent> pumped;
    for (const LibraryEvent& event : program.libraryEvents()) {
        if (event.kind == LibraryEventKind::Pumped) {
            pumped.push_back(event);
        }
    }
    return pumped;
}

TEST(CallHoldTest, ACloseDuringTheCallWaitsUntilTheReplyIsDismissed)
{
    ProgramSetup setup;
    setup.libraryPumps = kPumpAndClose;
    const UploadProgram program(setup);
    program.setLibraryReply(std::string("accepted\0", 9));
    program.press();
    const MessageBoxView reply = program.waitForMessageBox();
    EXPECT_EQ(reply.text, L"accepted");
    ASSERT_TRUE(program.isRunning());
    const auto pumped = pumpedEvents(program);
    ASSERT_EQ(pumped.size(), 1U);
    EXPECT_EQ(pumped[0].fields, (std::vector<std::string>{"disabled", "no quit"}));
    EXPECT_EQ(program.libraryCalls().size(), 1U) << "the click during the call is not a second press";

    program.dismiss(reply);
    EXPECT_EQ(program.waitForExitCode(), 0U) << "the close is carried out once the press is over";
}

TEST(CallHoldTest, AfterTheCallForm1TakesInputAgainWithTheFocusWhereItWas)
{
    ProgramSetup setup;
    setup.libraryPumps = kPumpOnly;
    const UploadProgram program(setup);
    // Pressed with the keyboard, as a user would: Tab to the button, then Space.
    ASSERT_TRUE(SetForegroundWindow(program.form()));
    pressKey(VK_TAB);
    ASSERT_TRUE(waitUntil([&] { return program.focusedWindow() == program.control(ControlId::Command1); }));
    pressKey(VK_SPACE);
    program.dismiss(program.waitForMessageBox());
    EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(program.form()) != FALSE; }));
    EXPECT_TRUE(waitUntil([&] { return program.focusedWindow() == program.control(ControlId::Command1); }));
    EXPECT_EQ(program.libraryCalls().size(), 1U);
    const auto pumped = pumpedEvents(program);
    ASSERT_EQ(pumped.size(), 1U);
    EXPECT_EQ(pumped[0].fields[0], "disabled");
}

} // namespace
} // namespace zelk_test
