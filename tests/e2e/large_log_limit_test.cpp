// The most characters that the log box takes, at each way in: a log of that many is sent byte for
// byte, and one of a character more is refused before it reaches the box, which keeps its text.
// Files of gigabytes are refused by their size alone. A dragged text of that size takes longer to
// cross from a GTK window than a test can wait, so the drop target's unit test holds it to the
// build's most characters instead.

#include "app/log_limit.h"
#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace zelk_test {
namespace {

using app::ControlId;
using app::kMostBoxCharacters;

const std::wstring kTypedLog = L"<CALL:4>Q1AB <EOR>";
// Long enough for a press or a paste of a hundred million characters under Wine.
constexpr auto kLongWait = std::chrono::minutes(10);

enum class Way { DroppedFile, PastedFile, PastedText };

struct WayIn {
    const char* name;
    Way way;
};

void PrintTo(const WayIn& way, std::ostream* out)
{
    *out << way.name;
}

// ASCII records with a line break after each, exactly this long.
std::string logOf(std::size_t characters)
{
    const std::wstring log = multiLineLog(characters).substr(0, characters);
    return std::string(log.begin(), log.end());
}

// The number as the program writes it under en_US, where these tests run: "30,000,000".
std::wstring englishNumber(std::size_t value)
{
    std::wstring digits = std::to_wstring(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), L",");
    }
    return digits;
}

std::size_t boxLength(const UploadProgram& program)
{
    return static_cast<std::size_t>(SendMessageW(program.control(ControlId::txtADIF), WM_GETTEXTLENGTH, 0, 0));
}

class LargeLogLimitTest : public ::testing::TestWithParam<WayIn> {
protected:
    void SetUp() override { program_.setText(ControlId::txtADIF, kTypedLog); }

    // Brings the log in by the way under test, and returns once it is handed to the program.
    void bringIn(const std::string& log) const
    {
        const auto path = program_.folder() / L"station.adi";
        switch (GetParam().way) {
        case Way::DroppedFile:
            writeFile(path, log);
            program_.dropFromInside({path});
            break;
        case Way::PastedFile:
            writeFile(path, log);
            program_.pasteFiles(ControlId::txtADIF, {path});
            break;
        case Way::PastedText:
            program_.postPaste(ControlId::txtADIF, std::wstring(log.begin(), log.end()));
            break;
        }
    }

    // The library calls that the way in made before any press of the test's own.
    [[nodiscard]] std::size_t callsOfTheWayIn() const { return GetParam().way == Way::DroppedFile ? 1 : 0; }

    const UploadProgram program_;
};

TEST_P(LargeLogLimitTest, ALogOfTheMostCharactersIsSentByteForByte)
{
    const std::string log = logOf(kMostBoxCharacters);
    bringIn(log);
    std::optional<MessageBoxView> shown;
    ASSERT_TRUE(waitUntil([&] { return boxLength(program_) == log.size() || (shown = program_.openMessageBox()); },
                          kLongWait));
    ASSERT_FALSE(shown) << "refused: " << utf8FromWide(shown->text);

    program_.press();
    ASSERT_TRUE(waitUntil([&] { return (shown = program_.openMessageBox()).has_value() || !program_.isRunning(); },
                          kLongWait));
    ASSERT_TRUE(shown) << "the program ended";
    program_.dismiss(*shown, kLongWait);
    const auto calls = program_.libraryCalls();
    ASSERT_EQ(calls.size(), callsOfTheWayIn() + 1);
    EXPECT_EQ(calls.back().fields[kAdif].size(), log.size());
    EXPECT_TRUE(calls.back().fields[kAdif] == log) << "the log arrives byte for byte";
}

TEST_P(LargeLogLimitTest, ALogOfOneCharacterMoreIsRefusedAndTheBoxKeepsItsText)
{
    const std::string log = logOf(kMostBoxCharacters + 1);
    bringIn(log);
    std::optional<MessageBoxView> shown;
    // Over as soon as the box has taken the log whole, which it must not.
    ASSERT_TRUE(waitUntil(
        [&] { return (shown = program_.openMessageBox()).has_value() || !program_.isRunning() || boxLength(program_) == log.size(); },
        kLongWait));
    ASSERT_TRUE(shown || !program_.isRunning()) << "no refusal: the box took the log, " << boxLength(program_)
                                                << " characters";
    ASSERT_TRUE(shown) << "the program ended";
    EXPECT_TRUE(shown->showsIcon);
    EXPECT_NE(shown->text.find(englishNumber(kMostBoxCharacters + 1)), std::wstring::npos)
        << "names the log's size: " << utf8FromWide(shown->text);
    EXPECT_NE(shown->text.find(englishNumber(kMostBoxCharacters) + L" characters"), std::wstring::npos)
        << "names the most that the box takes";
    EXPECT_NE(shown->text.find(L"in parts"), std::wstring::npos) << "says what to do instead";
#if !defined(_WIN64)
    EXPECT_NE(shown->text.find(L"64-bit build"), std::wstring::npos) << "names the build that takes more";
#endif
    if (GetParam().way == Way::PastedFile || GetParam().way == Way::PastedText) {
        // The refusal shows with the clipboard closed: other programs can copy and paste meanwhile.
        EXPECT_TRUE(OpenClipboard(nullptr)) << "the program holds the clipboard behind its message";
        CloseClipboard();
    }
    program_.dismiss(*shown);
    EXPECT_EQ(program_.text(ControlId::txtADIF), kTypedLog);
    EXPECT_EQ(program_.libraryCalls().size(), callsOfTheWayIn());
}

INSTANTIATE_TEST_SUITE_P(WaysIn, LargeLogLimitTest,
                         ::testing::Values(WayIn{"DroppedFile", Way::DroppedFile}, WayIn{"PastedFile", Way::PastedFile},
                                           WayIn{"PastedText", Way::PastedText}),
                         [](const auto& test) { return std::string(test.param.name); });

// The call sign and the password boxes take no more than the log box: a pasted text of a character
// more is refused before the box takes it, which would hold the program for minutes and, in the
// 32-bit build under Wine, end it while the box draws its line.
class LargeLogOtherBoxesTest : public ::testing::TestWithParam<ControlId> {};

TEST_P(LargeLogOtherBoxesTest, ATextOfOneCharacterMoreThanTheMostIsRefusedAndTheBoxKeepsItsText)
{
    const UploadProgram program;
    const std::wstring typed = L"Q1AB";
    program.setText(GetParam(), typed);
    program.postPaste(GetParam(), std::wstring(kMostBoxCharacters + 1, L'A'));
    std::optional<MessageBoxView> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = program.openMessageBox()).has_value() || !program.isRunning(); },
                          kLongWait));
    ASSERT_TRUE(shown) << "the program ended";
    EXPECT_TRUE(shown->showsIcon);
    EXPECT_NE(shown->text.find(englishNumber(kMostBoxCharacters + 1)), std::wstring::npos)
        << "names the text's size: " << utf8FromWide(shown->text);
    EXPECT_NE(shown->text.find(englishNumber(kMostBoxCharacters) + L" characters"), std::wstring::npos)
        << "names the most that a box takes";
    EXPECT_NE(shown->text.find(L"The box is unchanged."), std::wstring::npos) << utf8FromWide(shown->text);
    program.dismiss(*shown);
    EXPECT_EQ(program.text(GetParam()), typed);
    EXPECT_TRUE(program.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Boxes, LargeLogOtherBoxesTest,
                         ::testing::Values(ControlId::txtCallsign, ControlId::txtPassword), [](const auto& test) {
                             return std::string(test.param == ControlId::txtCallsign ? "Callsign" : "Password");
                         });

// A file of gigabytes dropped by mistake, a disk image say, is refused by its size without being
// read: at once, and without the memory that reading it would take.
TEST(LargeLogFileTest, ADroppedFileOfThreeGigabytesIsRefusedAtOnce)
{
    const UploadProgram program;
    program.setText(ControlId::txtADIF, kTypedLog);
    const auto path = program.folder() / L"disk image.adi";
    zelk_test::writeFileOfSize(path, 3'000'000'000ULL);
    program.dropFromInside({path});
    const auto dropped = std::chrono::steady_clock::now();
    const MessageBoxView box = program.waitForMessageBox();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dropped).count();
    std::printf("a file of 3 GB was refused %lld ms after its drop\n", static_cast<long long>(milliseconds));
    EXPECT_NE(box.text.find(L"3,000,000,000 bytes"), std::wstring::npos) << utf8FromWide(box.text);
    // Reading 3 GB takes many seconds; the bound leaves room for a slow machine.
    EXPECT_LT(milliseconds, 5000);
    program.dismiss(box);
    EXPECT_EQ(program.text(ControlId::txtADIF), kTypedLog);
}

} // namespace
} // namespace zelk_test
