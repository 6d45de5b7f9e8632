// Presses of "Send to Zelk" against the real program and the scripted library: what reaches the
// library, byte for byte, and what the user sees of its reply.

#include "tests/e2e/upload_program.h"
#include "tests/support/code_page_bytes.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

using app::ControlId;

const std::string kFreshReplyBuffer = std::string(1000, ' ') + '\0';

struct ReplyCase {
    const char* name;
    std::string bytesWritten;
    std::wstring messageShown;
};

void PrintTo(const ReplyCase& replyCase, std::ostream* out)
{
    *out << replyCase.name;
}

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, ShowsWhatTheLibraryWroteUpToItsFirstNul)
{
    const UploadProgram program;
    program.setLibraryReply(GetParam().bytesWritten);
    const MessageBoxView box = program.pressAndReadReply();

    EXPECT_EQ(box.text, GetParam().messageShown);
    EXPECT_EQ(box.caption, L"Zelk Upload");
    EXPECT_EQ(box.buttonIds, std::vector<int>{IDOK});
    EXPECT_FALSE(box.showsIcon);
    EXPECT_EQ(box.owner, program.form());
    EXPECT_FALSE(box.formEnabled) << "the box is modal to Form1";
    EXPECT_TRUE(IsWindowEnabled(program.form())) << "Form1 takes input again once the box is dismissed";

    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kReplyBuffer], kFreshReplyBuffer);
}

std::string bytesFrom(unsigned first, unsigned last)
{
    std::string bytes;
    for (unsigned byte = first; byte <= last; ++byte) {
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

std::string repeatedAlphabet(std::size_t length)
{
    std::string bytes;
    while (bytes.size() < length) {
        bytes.push_back(static_cast<char>('A' + bytes.size() % 26));
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{"ShortWithNul", std::string("Upload accepted: 1 QSO\0spaces follow", 36), L"Upload accepted: 1 QSO"},
        ReplyCase{"NothingWritten", "", std::wstring(1000, L' ')},
        ReplyCase{"ThousandBytesWithoutNul", repeatedAlphabet(1000), wideFromAnsi(repeatedAlphabet(1000))},
        ReplyCase{"ThousandBytesAndNul", repeatedAlphabet(1000) + '\0', wideFromAnsi(repeatedAlphabet(1000))},
        ReplyCase{"NulFirst", std::string("\0hidden", 7), L""},
        ReplyCase{"HighBytes", bytesFrom(0x80, 0xFF) + '\0', wideFromAnsi(bytesFrom(0x80, 0xFF))},
        // Tokyo in Shift-JIS, the double-byte code page 932; two other characters each elsewhere.
        ReplyCase{"DoubleByteText", std::string("\x93\x8c\x8b\x9e", 5), wideFromAnsi("\x93\x8c\x8b\x9e")},
        // Byte 999 is a lead byte of code page 932, whose trail byte would be past the buffer.
        ReplyCase{"LeadByteLast", std::string(999, 'A') + '\x93', wideFromAnsi(std::string(999, 'A') + '\x93')}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SendTest, HandsTheBoxTextsToTheLibraryByteForByte)
{
    const UploadProgram program;
    program.setText(ControlId::txtCallsign, L"Q9ZX/P");
    program.setText(ControlId::txtPassword, L"s3cr3t pass");
    const std::wstring adif = program.text(ControlId::txtADIF);
    program.pressAndReadReply();

    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kAdif], ansiFromWide(adif));
    EXPECT_EQ(calls[0].fields[kAdif].size(), 153U);
    EXPECT_EQ(calls[0].fields[kCallsign], "Q9ZX/P");
    EXPECT_EQ(calls[0].fields[kPassword], "s3cr3t pass");
}

TEST(SendTest, SampleTextsReachTheLibraryAsTheWindowOpensWithThem)
{
    const UploadProgram program;
    program.pressAndReadReply();
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kAdif],
              "<ADIF_VER:4>1.00 <EOH> <BAND:3:C>30M - <CALL:5:C>Q7ARB <MODE:3:C>SSB <QSO_DATE:8:D>20010503 "
              "<RST_RCVD:2:C>52 <RST_SENT:2:C>59 - <TIME_ON:6:C>122500 <EOR>");
    EXPECT_EQ(calls[0].fields[kCallsign], "Q9ZX");
    EXPECT_EQ(calls[0].fields[kPassword].size(), 5U);
}

TEST(SendTest, EmptyBoxesAreHandedOnAsEmptyTexts)
{
    const UploadProgram program;
    for (const ControlId box : {ControlId::txtADIF, ControlId::txtCallsign, ControlId::txtPassword}) {
        program.setText(box, L"");
    }
    program.setLibraryReply(std::string("empty\0", 6));
    EXPECT_EQ(program.pressAndReadReply().text, L"empty");
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kAdif], "");
    EXPECT_EQ(calls[0].fields[kCallsign], "");
    EXPECT_EQ(calls[0].fields[kPassword], "");
    EXPECT_EQ(calls[0].fields[kReplyBuffer], kFreshReplyBuffer);
}

TEST(SendTest, CharactersOutsideTheCodePageArriveAsThePlatformConvertsThem)
{
    const UploadProgram program;
    const std::wstring adif = L"<NAME:9>Jos\u00e9 \u0141\u00f3d\u017a <QTH:6>\u6771\u4eac\u2603\u03a9\u00fc <EOR>";
    const std::wstring callsign = L"\u0416Q9ZX\u00e9";
    const std::wstring password = L"p\u00e4ss\u20ac\U0001F4E1";
    program.setText(ControlId::txtADIF, adif);
    program.setText(ControlId::txtCallsign, callsign);
    program.setText(ControlId::txtPassword, password);
    program.pressAndReadReply();

    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kAdif], ansiFromWide(adif));
    EXPECT_EQ(calls[0].fields[kCallsign], ansiFromWide(callsign));
    EXPECT_EQ(calls[0].fields[kPassword], ansiFromWide(password));
}

TEST(SendTest, EachCodePageMakesItsOwnBytesOfTheBoxes)
{
    const UploadProgram program;
    std::size_t checked = 0;
    for (const CodePageBytes& row : kCodePageBytes) {
        if (row.codePage != GetACP()) {
            continue;
        }
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        program.setText(ControlId::txtADIF, row.text);
        program.setText(ControlId::txtCallsign, row.text);
        program.pressAndReadReply();
        const auto calls = program.libraryCalls();
        ASSERT_EQ(calls.size(), ++checked);
        EXPECT_EQ(calls.back().fields[kAdif], row.bytes);
        EXPECT_EQ(calls.back().fields[kCallsign], row.bytes);
        EXPECT_EQ(calls.back().fields[kAdif], ansiFromWide(row.text));
    }
    if (checked == 0) {
        GTEST_SKIP() << "no expectations for code page " << GetACP();
    }
}

TEST(SendTest, WhatTheLibraryWritesIntoItsCopiesNeverReachesTheBoxes)
{
    ProgramSetup setup;
    setup.libraryScribbles = true;
    const UploadProgram program(setup);
    program.setText(ControlId::txtPassword, L"hunter2");
    const std::wstring adif = program.text(ControlId::txtADIF);
    program.pressAndReadReply();
    program.pressAndReadReply();

    EXPECT_EQ(program.text(ControlId::txtADIF), adif);
    EXPECT_EQ(program.text(ControlId::txtCallsign), L"Q9ZX");
    EXPECT_EQ(SendMessageW(program.control(ControlId::txtPassword), EM_LINELENGTH, 0, 0), 7);
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[1].fields[kAdif], ansiFromWide(adif)) << "the second press copies the boxes afresh";
    EXPECT_EQ(calls[1].fields[kCallsign], "Q9ZX");
    EXPECT_EQ(calls[1].fields[kPassword], "hunter2");
}

TEST(SendTest, ASecondPressGetsAFreshBufferAndDoesNotLoadTheLibraryAgain)
{
    const UploadProgram program;
    program.setLibraryReply(std::string(1000, 'X'));
    EXPECT_EQ(program.pressAndReadReply().text, std::wstring(1000, L'X'));
    program.setLibraryReply(std::string("second\0", 7));
    EXPECT_EQ(program.pressAndReadReply().text, L"second");

    const auto events = program.libraryEvents();
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].kind, LibraryEventKind::Loaded);
    EXPECT_EQ(events[1].kind, LibraryEventKind::Called);
    EXPECT_EQ(events[2].kind, LibraryEventKind::Called) << "loaded once and never unloaded";
    EXPECT_EQ(events[2].fields[kReplyBuffer], kFreshReplyBuffer);
}

TEST(SendTest, TheWaitCursorShowsWhileTheLibraryWorks)
{
    ProgramSetup setup;
    setup.libraryDelayMs = 3000;
    const UploadProgram program(setup);
    program.setLibraryReply(std::string("slow but done\0", 14));
    EXPECT_EQ(program.pressAndReadReply().text, L"slow but done");
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kCursor], kWaitCursorShown);
}

TEST(SendTest, TheStandInLibraryRepliesWithoutThePassword)
{
    ProgramSetup setup;
    setup.libraryBesideProgram = standInLibrary();
    const UploadProgram program(setup);
    program.setText(ControlId::txtPassword, L"Pw9-unique");
    const std::wstring reply = program.pressAndReadReply().text;
    EXPECT_NE(reply.find(L"1 record "), std::wstring::npos) << testing::PrintToString(reply);
    EXPECT_NE(reply.find(L"\"Q9ZX\""), std::wstring::npos);
    EXPECT_NE(reply.find(L"nothing was sent"), std::wstring::npos);
    EXPECT_EQ(reply.find(L"Pw9-unique"), std::wstring::npos);
}

} // namespace
} // namespace zelk_test
