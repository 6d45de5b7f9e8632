// Libraries that behave as closed libraries of the classic Windows era do: a reply longer than
// the buffer, a crash, a cdecl entry, a decorated export name, COM without initialising it, and
// a changed floating-point state. Each against the real program, through its windows.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

using app::ControlId;

constexpr bool kIs32BitBuild = sizeof(void*) == 4;
const std::string kFreshReplyBuffer = std::string(1000, ' ') + '\0';

std::string alphabetOfLength(std::size_t length)
{
    std::string bytes;
    while (bytes.size() < length) {
        bytes.push_back(static_cast<char>('a' + bytes.size() % 26));
    }
    return bytes;
}

void expectContains(const std::wstring& text, const std::wstring& part)
{
    EXPECT_NE(text.find(part), std::wstring::npos)
        << testing::PrintToString(text) << "\nshould say " << testing::PrintToString(part);
}

TEST(ReplyPastTheBufferTest, ShowsTheFirstThousandBytesAndSaysHowFarTheLibraryWrote)
{
    const UploadProgram program;
    program.setText(ControlId::txtADIF, L"<CALL:4>Q1AB <EOR>");
    const std::string errorPage = alphabetOfLength(5000) + '\0';
    program.setLibraryReply(errorPage);

    const MessageBoxView box = program.pressAndReadReply();
    EXPECT_EQ(box.text, wideFromAnsi(errorPage.substr(0, 1000)) +
                            L"\n\nThe upload library zelk.DLL wrote 4,000 bytes past the end of its 1,001-byte "
                            L"reply buffer. Only the first 1,000 are shown above. Please tell the library's maker.");
    ASSERT_TRUE(program.isRunning());
    EXPECT_EQ(program.text(ControlId::txtADIF), L"<CALL:4>Q1AB <EOR>");

    // The next press finds a fresh buffer, and a reply within it shows with no note.
    program.setLibraryReply(std::string("accepted\0", 9));
    EXPECT_EQ(program.pressAndReadReply().text, L"accepted");
    program.setLibraryReply(std::string(1000, 'x') + '\0' + "tail");
    EXPECT_NE(program.pressAndReadReply().text.find(L"wrote 4 bytes past"), std::wstring::npos);
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 3U);
    for (const LibraryEvent& call : calls) {
        EXPECT_EQ(call.fields[kReplyBuffer], kFreshReplyBuffer);
    }
}

struct CrashCase {
    std::string name;
    std::wstring howTheLibraryFails;
    DWORD exceptionCode;
    std::vector<std::wstring> reportParts;
    // A reply longer than the slack behind the buffer, if set.
    std::size_t replyLength = 0;
};

void PrintTo(const CrashCase& crashCase, std::ostream* out)
{
    *out << crashCase.name;
}

const std::wstring kLibraryFailed = L"The upload library zelk.DLL failed while sending.\n\n";
const std::wstring kCheckYourAccount =
    L"Nobody knows whether your log reached the Zelk service. Check your account before you send it again.";
const std::wstring kClosesNow = L"Zelk Upload closes now.";

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, ExplainsTheCrashThenEndsWithItsCode)
{
    ProgramSetup setup;
    setup.libraryCrash = GetParam().howTheLibraryFails;
    const UploadProgram program(setup);
    program.setText(ControlId::txtPassword, L"Secret-42");
    if (GetParam().replyLength > 0) {
        program.setLibraryReply(alphabetOfLength(GetParam().replyLength));
    }
    program.press();
    MessageBoxView box = program.waitForMessageBox();
    if (!box.showsIcon) {
        // The library's call returned; its thread crashes once the reply is dismissed.
        program.dismiss(box);
        program.letLibraryThreadGo();
        box = program.waitForMessageBox();
    }
    EXPECT_EQ(box.caption, L"Zelk Upload");
    EXPECT_TRUE(box.showsIcon);
    EXPECT_EQ(box.buttonIds, std::vector<int>{IDOK});
    for (const std::wstring& part : GetParam().reportParts) {
        expectContains(box.text, part);
    }
    expectContains(box.text, kClosesNow);
    EXPECT_EQ(box.text.find(L"Secret-42"), std::wstring::npos);

    program.dismiss(box);
    EXPECT_EQ(program.waitForExitCode(), GetParam().exceptionCode);
}

std::wstring codeText(DWORD code)
{
    wchar_t text[16] = {};
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(code));
    return L"Exception " + std::wstring(text) + L": ";
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(
        CrashCase{"NullWrite", kCrashByNullWrite, EXCEPTION_ACCESS_VIOLATION,
                  {kLibraryFailed, codeText(EXCEPTION_ACCESS_VIOLATION) + L"an access violation",
                   L"(writing 0x00000000", L"It happened in zelk.DLL at offset 0x", kCheckYourAccount}},
        CrashCase{"CallThroughNull", kCrashByNullCall, EXCEPTION_ACCESS_VIOLATION,
                  {kLibraryFailed, L"It happened outside every module, at address 0x0", kCheckYourAccount}},
        CrashCase{"PastTheSlack", {}, EXCEPTION_ACCESS_VIOLATION,
                  {kLibraryFailed, codeText(EXCEPTION_ACCESS_VIOLATION), L"(writing 0x", kCheckYourAccount},
                  1001 + 64 * 1024 + 4096},
        CrashCase{"ForeignCppException", kCrashByForeignException, kVisualCppExceptionCode,
                  {kLibraryFailed, codeText(kVisualCppExceptionCode) + L"a Visual C++ exception that nothing caught",
                   kCheckYourAccount}},
        CrashCase{"OnALibraryThreadLater", kCrashOnLibraryThread, EXCEPTION_ACCESS_VIOLATION,
                  {kLibraryFailed, L"It happened in zelk.DLL at offset 0x", kCheckYourAccount}},
        CrashCase{"InTheProgram", kCrashInProgramOnLibraryThread, EXCEPTION_ACCESS_VIOLATION,
                  {L"Zelk Upload met an error that it cannot recover from.\n\n",
                   codeText(EXCEPTION_ACCESS_VIOLATION) + L"an access violation (running code at 0x",
                   L"It happened in zelk-upload.exe at offset 0x00000000."}}),
    [](const auto& test) { return test.param.name; });

// A crash before the first press, on a thread that runs no module of the program's or of a
// library's: reported as the program's own, in the user's language, which is chosen at the crash
// where no press chose it before.
TEST(CrashReportTest, ACrashBeforeAnyPressIsReportedAsTheProgramsOwn)
{
    const UploadProgram program;
    program.startThreadAstray();
    const MessageBoxView box = program.waitForMessageBox();
    EXPECT_TRUE(box.showsIcon);
    expectContains(box.text, L"Zelk Upload met an error that it cannot recover from.\n\n");
    expectContains(box.text, codeText(EXCEPTION_ACCESS_VIOLATION));
    expectContains(box.text, kClosesNow);
    EXPECT_EQ(box.text.find(kCheckYourAccount), std::wstring::npos) << "no library was called";
    program.dismiss(box);
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// A stack overflow in the library, reported as the library's.
CrashCase stackOverflowCase(std::string name, std::wstring howTheLibraryFails)
{
    return CrashCase{std::move(name), std::move(howTheLibraryFails), EXCEPTION_STACK_OVERFLOW,
                     {kLibraryFailed, codeText(EXCEPTION_STACK_OVERFLOW) + L"a stack overflow",
                      L"It happened in zelk.DLL at offset 0x", kCheckYourAccount}};
}

// The handlers get what is left of the stack when it runs out, and where in its last pages that
// happens depends on how deep the press already was: a system that keeps too little back fails
// at some of these and not at others.
std::vector<CrashCase> stackOverflowsAcrossAPage()
{
    std::vector<CrashCase> cases;
    for (unsigned taken = 0; taken < 4096; taken += 512) {
        cases.push_back(stackOverflowCase("After" + std::to_string(taken) + "Bytes",
                                          std::wstring(kCrashByStackOverflow) + L" " + std::to_wstring(taken)));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(StackOverflows, CrashReportTest, ::testing::ValuesIn(stackOverflowsAcrossAPage()),
                         [](const auto& test) { return test.param.name; });

// Frames of more than a page, each taken in one step, whose pages are touched only below the
// thread's recorded stack limit, as Visual C++'s code touches them.
INSTANTIATE_TEST_SUITE_P(StackOverflowsInLargeFrames, CrashReportTest,
                         ::testing::Values(stackOverflowCase("Of8KB", std::wstring(kCrashByLargeFrames) + L" 8192"),
                                           stackOverflowCase("Of64KB", std::wstring(kCrashByLargeFrames) + L" 65536")),
                         [](const auto& test) { return test.param.name; });

// The first overflow uses up the room that the stack keeps for the report; the library catches
// it itself and replies. The second, at the next press, must still be reported.
TEST(CrashReportTest, AnOverflowAfterOneThatTheLibraryCaughtItselfIsReportedToo)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashByCaughtStackOverflow;
    const UploadProgram program(setup);
    program.setLibraryReply(std::string("caught it\0", 10));
    EXPECT_EQ(program.pressAndReadReply().text, L"caught it");

    program.press();
    const MessageBoxView box = program.waitForMessageBox();
    EXPECT_TRUE(box.showsIcon);
    for (const std::wstring& part :
         {kLibraryFailed, codeText(EXCEPTION_STACK_OVERFLOW) + L"a stack overflow", kCheckYourAccount, kClosesNow}) {
        expectContains(box.text, part);
    }
    program.dismiss(box);
    EXPECT_EQ(program.waitForExitCode(), EXCEPTION_STACK_OVERFLOW);
}

TEST(CrashReportTest, AnExceptionThatTheLibraryHandlesItselfShowsNothing)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashHandledInside;
    const UploadProgram program(setup);
    program.setLibraryReply(std::string("fine\0", 5));
    EXPECT_EQ(program.pressAndReadReply().text, L"fine");
    EXPECT_EQ(program.pressAndReadReply().text, L"fine");
    EXPECT_TRUE(program.isRunning());
}

struct EntryBuild {
    const char* name;
    const wchar_t* library;
    // Where false, the press says that the library has no entry.
    bool found;
};

void PrintTo(const EntryBuild& build, std::ostream* out)
{
    *out << build.name;
}

class EntryBuildTest : public ::testing::TestWithParam<EntryBuild> {};

TEST_P(EntryBuildTest, IsCalledAndLeavesTheProgramSound)
{
    const auto library = buildOutputFolder() / GetParam().library;
    if (!std::filesystem::exists(library)) {
        GTEST_SKIP() << library << " is not built for this bitness";
    }
    ProgramSetup setup;
    setup.libraryBesideProgram = library;
    const UploadProgram program(setup);
    program.setText(ControlId::txtCallsign, L"Q1AB");
    program.setLibraryReply(std::string("accepted\0", 9));
    for (int press = 0; press < 3; ++press) {
        const MessageBoxView box = program.pressAndReadReply();
        if (GetParam().found) {
            EXPECT_EQ(box.text, L"accepted");
        } else {
            expectContains(box.text, L"has no entry SendZELK");
        }
        ASSERT_TRUE(program.isRunning());
    }
    EXPECT_EQ(program.text(ControlId::txtCallsign), L"Q1AB");
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), GetParam().found ? 3U : 0U);
    for (const LibraryEvent& call : calls) {
        EXPECT_EQ(call.fields[kCallsign], "Q1AB");
        EXPECT_EQ(call.fields[kReplyBuffer], kFreshReplyBuffer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, EntryBuildTest,
    ::testing::Values(EntryBuild{"Stdcall", L"test-zelk-scripted.dll", true},
                      EntryBuild{"Cdecl", L"test-zelk-cdecl.dll", true},
                      // x64 decorates nothing, so this build exports the plain name there.
                      EntryBuild{"DecoratedByMinGW", L"test-zelk-decorated.dll", true},
                      EntryBuild{"DecoratedByVisualCpp", L"test-zelk-underscore-decorated.dll", kIs32BitBuild}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LibraryHostTest, TheLibraryRunsInASingleThreadedApartment)
{
    const UploadProgram program;
    program.pressAndReadReply();
    program.pressAndReadReply();
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 2U);
    for (const LibraryEvent& call : calls) {
        EXPECT_EQ(call.fields[kApartment], "STA");
    }
}

TEST(LibraryHostTest, AChangedFloatingPointStateIsUndoneAfterEachCall)
{
    ProgramSetup setup;
    setup.libraryUnmasksFloatingPoint = true;
    const UploadProgram program(setup);
    for (int press = 0; press < 3; ++press) {
        program.pressAndReadReply();
    }
    ASSERT_TRUE(program.isRunning());
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 3U);
    for (std::size_t call = 1; call < calls.size(); ++call) {
        EXPECT_EQ(calls[call].fields[kX87ControlWord], calls[0].fields[kX87ControlWord]) << "call " << call;
        EXPECT_EQ(calls[call].fields[kMxcsr], calls[0].fields[kMxcsr]) << "call " << call;
    }
}

} // namespace
} // namespace zelk_test
