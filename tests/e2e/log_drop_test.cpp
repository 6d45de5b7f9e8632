// A log opened by dropping its file on Form1, or by pasting a file copied in a file manager: how
// its text is decoded, what Ctrl+Z does, and which files are refused with the box unchanged.

#include "tests/e2e/upload_program.h"
#include "tests/support/log_corpus.h"

#include <gtest/gtest.h>


namespace zelk_test {
namespace {

using app::ControlId;

const std::wstring kTypedLog = L"<CALL:4>Q1AB <EOR>";
// Q7ÄRB worked on 20 m, with a line break of each kind.
const std::wstring kLog = L"<CALL:5>Q7\u00C4RB <BAND:3>20M <EOR>\r\n<CALL:4>Q1AB <EOR>\n";

std::string utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const wchar_t character : text) {
        const auto high = static_cast<char>(character >> 8);
        const auto low = static_cast<char>(character & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Not valid UTF-8: 0xE9 does not start a sequence that 't' can continue.
const std::string kAnsiBytes = "<NAME:4>Ren\xE9 <QTH:4>S\xE9te <EOR>";

long firstVisibleCharacter(const UploadProgram& program)
{
    return static_cast<long>(SendMessageW(program.control(ControlId::txtADIF), EM_GETFIRSTVISIBLELINE, 0, 0));
}

class LogDropTest : public ::testing::Test {
protected:
    const UploadProgram program;

    void SetUp() override
    {
        program.setText(ControlId::txtADIF, kTypedLog);
        program.setText(ControlId::txtCallsign, L"Q1AB");
    }

    [[nodiscard]] std::filesystem::path file(const std::wstring& name, std::string_view bytes) const
    {
        const auto path = program.folder() / name;
        writeFile(path, bytes);
        return path;
    }

    void expectOpened(const std::wstring& expected) const
    {
        EXPECT_TRUE(waitUntil([&] { return program.text(ControlId::txtADIF) == expected; }))
            << testing::PrintToString(program.text(ControlId::txtADIF));
        DWORD start = 1;
        DWORD end = 1;
        SendMessageW(program.control(ControlId::txtADIF), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0U) << "the caret is at the start";
        EXPECT_EQ(end, 0U);
        EXPECT_EQ(firstVisibleCharacter(program), 0);
        EXPECT_EQ(program.focusedWindow(), program.control(ControlId::txtADIF));
        EXPECT_EQ(program.text(ControlId::txtCallsign), L"Q1AB");
        EXPECT_FALSE(program.openMessageBox().has_value()) << "nothing is sent";
    }

    void expectRefused(const std::wstring& messagePart) const
    {
        const MessageBoxView box = program.waitForMessageBox();
        EXPECT_TRUE(box.showsIcon);
        EXPECT_EQ(box.caption, L"Zelk Upload");
        EXPECT_NE(box.text.find(messagePart), std::wstring::npos)
            << testing::PrintToString(box.text) << " should say " << testing::PrintToString(messagePart);
        program.dismiss(box);
        EXPECT_EQ(program.text(ControlId::txtADIF), kTypedLog);
    }
};

struct Encoding {
    const char* name;
    std::string bytes;
    // Where empty, what the platform makes of the bytes in the system's ANSI code page.
    std::wstring text;
};

void PrintTo(const Encoding& encoding, std::ostream* out)
{
    *out << encoding.name;
}

class LogDropEncodingTest : public LogDropTest, public ::testing::WithParamInterface<Encoding> {};

TEST_P(LogDropEncodingTest, PutsTheDecodedTextInTheBoxAndCtrlZBringsTheTypedOneBack)
{
    program.dropFromInside({file(L"log.adi", GetParam().bytes)});
    const std::wstring expected = GetParam().text.empty() ? wideFromAnsi(GetParam().bytes) : GetParam().text;
    expectOpened(expected);

    SendMessageW(program.control(ControlId::txtADIF), WM_UNDO, 0, 0);
    EXPECT_EQ(program.text(ControlId::txtADIF), kTypedLog);
}

INSTANTIATE_TEST_SUITE_P(Files, LogDropEncodingTest,
                         ::testing::Values(Encoding{"Utf8WithMark", "\xEF\xBB\xBF" + utf8FromWide(kLog), kLog},
                                           Encoding{"Utf8WithoutMark", utf8FromWide(kLog), kLog},
                                           Encoding{"Utf16LittleEndian", utf16(kLog, false), kLog},
                                           Encoding{"Utf16BigEndian", utf16(kLog, true), kLog},
                                           Encoding{"AnsiCodePage", kAnsiBytes, {}}),
                         [](const auto& test) { return std::string(test.param.name); });

// The cursor while Form1's thread took the last drop, and once it took messages again.
std::vector<std::string> cursorsOfTheDrop(const UploadProgram& program)
{
    std::vector<std::string> cursors;
    waitUntil([&] {
        for (const LibraryEvent& event : program.libraryEvents()) {
            if (event.kind == LibraryEventKind::DropTaken) {
                cursors = event.fields;
                return true;
            }
        }
        return false;
    });
    return cursors;
}

TEST_F(LogDropTest, ALogWiderThanTheBoxHasItsCaretAndViewAtTheStart)
{
    // The shorter one the platform's edit can still scroll (it measures the line in 16 bits).
    for (const std::size_t length : {300U, 20'000U}) {
        SCOPED_TRACE(length);
        const std::wstring log = multiLineLog(length);
        program.dropFromInside({file(L"wide.adi", utf8FromWide(log))});
        expectOpened(log);
    }
}

// What is dropped, as files made in the test's folder, and what the refusal says of it.
struct Refusal {
    const char* name;
    std::vector<std::pair<std::wstring, std::string>> files;
    std::wstring message;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class LogDropRefusalTest : public LogDropTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LogDropRefusalTest, SaysWhyAndKeepsTheBoxsText)
{
    std::vector<std::filesystem::path> dropped;
    for (const auto& [name, bytes] : GetParam().files) {
        dropped.push_back(file(name, bytes));
    }
    program.dropFromInside(dropped);
    expectRefused(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LogDropRefusalTest,
    ::testing::Values(
        Refusal{"TwoFilesAtOnce", {{L"one.adi", "<EOR>"}, {L"two.adi", "<EOR>"}}, L"Drop one log at a time."},
        Refusal{"ABinaryFile", {{L"picture.adi", std::string("GIF89a\0\x01\x02\0", 10)}}, L"is not a text file"},
        Refusal{"AnEmptyFile", {{L"empty.adi", ""}}, L"empty.adi holds no text: it is empty"},
        Refusal{"AUtf8MarkAlone", {{L"mark.adi", "\xEF\xBB\xBF"}}, L"mark.adi holds no text"},
        Refusal{"AUtf16MarkAlone", {{L"mark16.adi", "\xFF\xFE"}}, L"mark16.adi holds no text"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LogDropTest, AnUndoOfADropShowsTheTextItBringsBackFromItsStartAsADropDoes)
{
    // Wider than the box: the edit's own undo leaves it selected and scrolled to its end.
    const std::wstring typed = multiLineLog(300);
    const struct {
        const char* way;
        void (*undo)(const UploadProgram&);
    } undos[] = {
        // Ctrl+Z as the box gets it from the keyboard: the character that the program takes.
        {"Ctrl+Z", [](const UploadProgram& form) { SendMessageW(form.control(ControlId::txtADIF), WM_CHAR, 0x1A, 0); }},
        // What Undo in the box's menu sends.
        {"WM_UNDO", [](const UploadProgram& form) { SendMessageW(form.control(ControlId::txtADIF), WM_UNDO, 0, 0); }},
    };
    for (const auto& undo : undos) {
        SCOPED_TRACE(undo.way);
        program.setText(ControlId::txtADIF, typed);
        const std::wstring dropped = multiLineLog(400);
        program.dropFromInside({file(L"wide.adi", utf8FromWide(dropped))});
        expectOpened(dropped);
        undo.undo(program);
        expectOpened(typed);
        // Undone again, the dropped log comes back, as the drop showed it.
        undo.undo(program);
        expectOpened(dropped);
    }
}

// The bulk of them is read in-process (text_file_test.cpp); a handful, one of each way of breaking,
// goes through a real drop.
TEST_F(LogDropTest, BrokenLogsOpenAsTheRulesSayOrAreRefused)
{
    const std::vector<LogFile> broken = brokenLogs(1);
    for (std::size_t index = 0; index < broken.size(); index += 5) {
        const LogFile& log = broken[index];
        SCOPED_TRACE(log.name);
        program.setText(ControlId::txtADIF, kTypedLog);
        program.dropFromInside({file(wideFromUtf8(log.name) + L".adi", log.bytes)});
        const ExpectedReading expected = expectedReading(log.bytes);
        switch (expected.refusal) {
        case ExpectedReading::Refusal::None:
            expectOpened(expected.text);
            break;
        case ExpectedReading::Refusal::NotText:
            expectRefused(L"is not a text file");
            break;
        case ExpectedReading::Refusal::Empty:
            expectRefused(L"holds no text");
            break;
        }
    }
}

TEST_F(LogDropTest, ALogThatTheBoxTakesOnlyInPartIsRefusedAndTheBoxKeepsItsText)
{
    SendMessageW(program.control(ControlId::txtADIF), EM_SETLIMITTEXT, kLog.size() - 5, 0);
    program.dropFromInside({file(L"log.adi", utf8FromWide(kLog))});
    expectRefused(kNotTakenWhole);
}

TEST_F(LogDropTest, RefusesAFolder)
{
    const auto folder = program.folder() / L"logs";
    std::filesystem::create_directory(folder);
    program.dropFromInside({folder});
    expectRefused(L"logs is a folder.");
}

TEST_F(LogDropTest, RefusesAFileThatCannotBeReadWithTheSystemsWords)
{
    const auto locked = file(L"locked.adi", "<EOR>");
    // Opened with no sharing, as a program that is writing it may hold it.
    const win32::UniqueKernelHandle holder(
        CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(holder.get(), INVALID_HANDLE_VALUE);
    program.dropFromInside({locked});
    expectRefused(L"(error 32)");
    program.dropFromInside({program.folder() / L"missing.adi"});
    expectRefused(L"(error 2)");
}

TEST_F(LogDropTest, OpensAFileWhosePathIsLongerThan260Characters)
{
    // Folders added until the path is 300 characters long, wherever the temporary folder is.
    constexpr std::size_t kLength = 300;
    const std::wstring name = L"log.adi";
    std::filesystem::path folder = program.folder();
    const std::wstring logs = L"logs of the station Q7ARB";
    while (folder.wstring().size() + 1 + name.size() < kLength) {
        const std::size_t room = kLength - folder.wstring().size() - 2 - name.size();
        // The last folder fills the room left; a name that ends in a space is no name on Windows.
        folder /= room >= logs.size() ? logs : std::wstring(room > 0 ? room : 1, L'Q');
    }
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    writeFile(path, utf8FromWide(kLog));
    ASSERT_GE(path.wstring().size(), kLength);
    program.dropFromInside({path});
    expectOpened(kLog);
}

// Also where the file manager copies the file's path as a text beside it: a paste takes the file,
// as a drop of the same copy does, not its path.
TEST_F(LogDropTest, PastingACopiedFileOpensItAsADropDoes)
{
    for (const auto copied : {UploadProgram::CopiedFiles::Alone, UploadProgram::CopiedFiles::WithTheirPathsAsText}) {
        SCOPED_TRACE(copied == UploadProgram::CopiedFiles::Alone ? "the file alone" : "with its path as a text");
        program.setText(ControlId::txtADIF, kTypedLog);
        program.pasteFiles(ControlId::txtADIF, {file(L"copied.adi", utf8FromWide(kLog))}, copied);
        expectOpened(kLog);
    }
}

// A program that copies a list of files that names none: the system cannot say which files they
// are, and the paste says so, with the system's words, and keeps the box as it was.
TEST_F(LogDropTest, PastingACopiedListThatNamesNoFileIsRefusedWithTheSystemsWords)
{
    program.pasteFiles(ControlId::txtADIF, {});
    expectRefused(L"The dropped files could not be read.\n\n");
}

TEST(LargeLogDropTest, TenMegabytesOfManyLinesReachTheLibraryByteForByte)
{
    const UploadProgram program;
    // Wider than the box: selected, it would scroll the box to its end, and a line of millions of
    // characters cannot be scrolled back.
    program.setText(ControlId::txtADIF, multiLineLog(300));
    const std::wstring log = multiLineLog(10'000'000);
    const auto path = program.folder() / L"big.adi";
    writeFile(path, ansiFromWide(log));
    program.dropFromInside({path});
    const auto boxLength = [&] {
        return static_cast<std::size_t>(SendMessageW(program.control(ControlId::txtADIF), WM_GETTEXTLENGTH, 0, 0));
    };
    ASSERT_TRUE(waitUntil([&] { return boxLength() == log.size(); }, kLargeLogWait)) << boxLength() << " characters";
    EXPECT_EQ(firstVisibleCharacter(program), 0) << "the log shows from its start";
    EXPECT_EQ(cursorsOfTheDrop(program), (std::vector<std::string>{kWaitCursorShown, kOtherCursorShown}))
        << "the wait cursor while the log opens, and the pointer after";
    program.pressAndReadReply(kLargeLogWait);
    const auto calls = program.libraryCalls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_TRUE(calls[1].fields[kAdif] == ansiFromWide(log)) << "the log arrives whole";
}

TEST(LargeLogDropTest, TheWaitCursorGoesBeforeTheMessageOfALargeFileThatIsRefused)
{
    const UploadProgram program;
    const std::string typed = "<CALL:4>Q1AB <EOR>";
    program.setText(ControlId::txtADIF, wideFromUtf8(typed));
    // Large enough that reading it holds the window's thread for a while.
    const auto path = program.folder() / L"big.bin";
    writeFile(path, std::string(20'000'000, 'Q') + std::string(1, '\0'));
    program.dropFromInside({path});
    const MessageBoxView box = program.waitForMessageBox();
    EXPECT_NE(box.text.find(L"is not a text file"), std::wstring::npos) << testing::PrintToString(box.text);
    EXPECT_EQ(cursorsOfTheDrop(program), (std::vector<std::string>{kWaitCursorShown, kOtherCursorShown}))
        << "the wait cursor while the file is read, and the pointer with the message";
    program.dismiss(box);
    EXPECT_EQ(program.text(ControlId::txtADIF), wideFromUtf8(typed));
}

} // namespace
} // namespace zelk_test
