// A missing or broken upload library: the window opens, each press explains what failed, the
// user's texts stay, and a press after the library is mended goes through.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelk_test {
namespace {

using app::ControlId;

// Runs the real program against a zelk.DLL that is absent, unusable or in a competing folder, and
// checks what its windows then show. Each FailureCase feeds one parameterised test: it sets up the
// bad library, presses twice, reads both messages, then puts a working library in place and
// presses once more. The two search tests instead give the program loadable copies in several
// folders and read from the library's own event log which copy was loaded.
struct FailureCase {
    const char* name;
    // Placed beside the program as zelk.DLL; none if empty.
    std::filesystem::path library;
    // Each part must occur in the message of both presses; order and the text between them are not
    // checked.
    std::vector<std::wstring> messageParts;
    // Written beside the program as zelk.DLL instead, if set.
    std::optional<std::string> fileContents = std::nullopt;
    // What the line of the system's own text names, where that text is about a file.
    std::wstring systemTextNames = {};
};

// The line of the message that ends in the error's code: the system's own text for it.
std::wstring systemTextLine(const std::wstring& text)
{
    // Example: in "A\nB (error 126)" the code starts at 4 and the last line break before it is at
    // 1, so the result is the two characters "B ". Without a line break the result starts at 0;
    // without a code it is empty.
    const std::size_t code = text.find(L"(error ");
    if (code == std::wstring::npos) {
        return {};
    }
    const std::size_t start = text.rfind(L'\n', code);
    return text.substr(start == std::wstring::npos ? 0 : start + 1, code - (start == std::wstring::npos ? 0 : start + 1));
}

// Picks which build the OtherBitness message must recommend: the opposite of the one under test.
constexpr bool kIs32BitBuild = sizeof(void*) == 4;

// GoogleTest finds this by its name and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const FailureCase& failureCase, std::ostream* out)
{
    *out << failureCase.name;
}

class LibraryFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LibraryFailureTest, ExplainsTheFailureKeepsTheTextsAndTriesAgainAtTheNextPress)
{
    // An empty path is a case of its own, not a library that failed to build, so it must not skip.
    if (!GetParam().library.empty() && !std::filesystem::exists(GetParam().library)) {
        GTEST_SKIP() << GetParam().library << " is not built";
    }
    ProgramSetup setup;
    setup.libraryBesideProgram = GetParam().library;
    const UploadProgram program(setup);
    if (GetParam().fileContents) {
        // The folder is known only once the program has been started, so the file is written here,
        // still ahead of the first press.
        writeFile(program.folder() / L"zelk.DLL", *GetParam().fileContents);
    }
    program.setText(ControlId::txtADIF, L"<CALL:4>Q1AB <EOR>");
    program.setText(ControlId::txtCallsign, L"Q1AB");
    program.setText(ControlId::txtPassword, L"Secret-42");

    // The second press shows that a failure neither ends the program nor changes what the next one
    // reports.
    for (int press = 0; press < 2; ++press) {
        const MessageBoxView box = program.pressAndReadReply();
        EXPECT_EQ(box.caption, L"Zelk Upload");
        EXPECT_TRUE(box.showsIcon) << "a failure shows as an error";
        for (const std::wstring& part : GetParam().messageParts) {
            EXPECT_NE(box.text.find(part), std::wstring::npos) << "\"" << testing::PrintToString(box.text)
                                                               << "\" should say " << testing::PrintToString(part);
        }
        EXPECT_EQ(box.text.find(L"Secret-42"), std::wstring::npos);
        EXPECT_EQ(box.text.find(L"%1"), std::wstring::npos) << "an insert of the system's text reaches the user";
        // An empty systemTextNames is found at position 0, so this checks something only for cases
        // that set it.
        EXPECT_NE(systemTextLine(box.text).find(GetParam().systemTextNames), std::wstring::npos)
            << testing::PrintToString(systemTextLine(box.text));
        ASSERT_TRUE(program.isRunning());
    }
    EXPECT_EQ(program.text(ControlId::txtADIF), L"<CALL:4>Q1AB <EOR>");
    EXPECT_EQ(program.text(ControlId::txtCallsign), L"Q1AB");

    program.placeLibrary(buildOutputFolder() / L"test-zelk-scripted.dll");
    // The length 7 keeps the terminating zero: six letters and the NUL.
    program.setLibraryReply(std::string("mended\0", 7));
    EXPECT_EQ(program.pressAndReadReply().text, L"mended");
    const auto calls = program.libraryCalls();
    // One call in total: neither failed press reached a library's entry.
    ASSERT_EQ(calls.size(), 1U);
    // The password is checked through what the library received, which also shows that it outlived
    // both failures.
    EXPECT_EQ(calls[0].fields[kPassword], "Secret-42");
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LibraryFailureTest,
    ::testing::Values(
        FailureCase{"Missing", {}, {L"zelk.DLL could not be loaded", L"(error 126)", L"beside this program"}},
        FailureCase{"WithoutEntry", buildOutputFolder() / L"test-zelk-no-entry.dll",
                    {L"has no entry SendZELK", L"(error 127)"}},
        FailureCase{"StartUpFails", buildOutputFolder() / L"test-zelk-init-fails.dll",
                    {L"zelk.DLL could not be loaded", L"(error 1114)"}},
        FailureCase{"OtherBitness", ZELK_OTHER_BITNESS_LIBRARY,
                    {L"zelk.DLL could not be loaded", L"(error 193)",
                     kIs32BitBuild ? L"use the 64-bit build of this program (win64)"
                                   : L"use the 32-bit build of this program (win32)"},
                    std::nullopt, L"zelk.DLL"},
        FailureCase{"TextFile", {}, {L"zelk.DLL could not be loaded", L"is not a"}, "This is not a library.\r\n"},
        FailureCase{"EmptyFile", {}, {L"zelk.DLL could not be loaded"}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LibrarySearchTest, ALibraryPlantedInTheCurrentFolderIsNotLoaded)
{
    const TempFolder planted;
    // Both copies can be loaded, so a wrong search order shows up as a wrong path rather than as a
    // failed load.
    std::filesystem::copy_file(buildOutputFolder() / L"test-zelk-scripted.dll", planted.path() / L"zelk.DLL");
    const TempFolder onPath;
    std::filesystem::copy_file(buildOutputFolder() / L"test-zelk-scripted.dll", onPath.path() / L"zelk.DLL");

    ProgramSetup setup;
    // A library beside the program would be found first and hide the choice between the other two
    // folders.
    setup.libraryBesideProgram.clear();
    setup.workingFolder = planted.path();
    setup.pathFolder = onPath.path();
    const UploadProgram program(setup);
    program.pressAndReadReply();

    const auto events = program.libraryEvents();
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events[0].kind, LibraryEventKind::Loaded);
    const std::filesystem::path loaded(events[0].fields[0]);
    // Compares the files themselves, since one file's path can be spelled in several ways.
    EXPECT_TRUE(std::filesystem::equivalent(loaded, onPath.path() / L"zelk.DLL")) << loaded;
}

TEST(LibrarySearchTest, ALibraryBesideTheProgramComesBeforeOneOnPath)
{
    const TempFolder onPath;
    std::filesystem::copy_file(buildOutputFolder() / L"test-zelk-scripted.dll", onPath.path() / L"zelk.DLL");
    ProgramSetup setup;
    // The copy beside the program comes from the setup's default, which is left as it is here.
    setup.pathFolder = onPath.path();
    const UploadProgram program(setup);
    program.pressAndReadReply();

    const auto events = program.libraryEvents();
    ASSERT_FALSE(events.empty());
    const std::filesystem::path loaded(events[0].fields[0]);
    EXPECT_TRUE(std::filesystem::equivalent(loaded, program.folder() / L"zelk.DLL")) << loaded;
}

} // namespace
} // namespace zelk_test
