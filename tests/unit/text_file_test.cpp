// A log file read as the program reads a dropped or pasted one, in bulk: logs as loggers write
// them, and the same broken in the ways that files really break. Each is decoded whole by the
// README's rules, or refused for the right reason, and none crashes or hangs the reading.

#include "tests/support/log_corpus.h"
#include "tests/support/test_support.h"
#include "win32/text_file.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using zelk_test::ExpectedReading;
using Refusal = zelk_test::ExpectedReading::Refusal;
using Reason = win32::TextFileError::Reason;

ExpectedReading readAsTheProgramDoes(const std::filesystem::path& path)
{
    ExpectedReading reading;
    try {
        reading.text = win32::readTextFile(path.wstring());
    } catch (const win32::TextFileError& error) {
        EXPECT_TRUE(error.reason() == Reason::NotText || error.reason() == Reason::Empty)
            << "refused as unreadable or too large: " << static_cast<int>(error.reason());
        reading.refusal = error.reason() == Reason::Empty ? Refusal::Empty : Refusal::NotText;
    }
    return reading;
}

void expectReadByTheRules(const zelk_test::TempFolder& folder, const zelk_test::LogFile& log)
{
    SCOPED_TRACE(log.name);
    const auto path = folder.path() / (log.name + ".adi");
    zelk_test::writeFile(path, log.bytes);
    const ExpectedReading expected = zelk_test::expectedReading(log.bytes);
    const ExpectedReading read = readAsTheProgramDoes(path);
    EXPECT_EQ(static_cast<int>(read.refusal), static_cast<int>(expected.refusal));
    EXPECT_TRUE(read.text == expected.text) << "decoded otherwise than the rules say";
}

TEST(TextFileTest, LogsAsLoggersWriteThemAreReadWhole)
{
    const zelk_test::TempFolder folder;
    for (const zelk_test::LogFile& log : zelk_test::logCorpus()) {
        const ExpectedReading expected = zelk_test::expectedReading(log.bytes);
        ASSERT_EQ(expected.refusal, Refusal::None) << log.name;
        EXPECT_NE(expected.text.find(L"<EOH>"), std::wstring::npos) << log.name;
        expectReadByTheRules(folder, log);
    }
}

TEST(TextFileTest, BrokenLogsAreDecodedByTheRulesOrRefusedForTheRightReason)
{
    const zelk_test::TempFolder folder;
    const std::vector<zelk_test::LogFile> broken = zelk_test::brokenLogs(10);
    ASSERT_GE(broken.size(), 300U);
    std::size_t refused = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const zelk_test::LogFile& log : broken) {
        expectReadByTheRules(folder, log);
        refused += zelk_test::expectedReading(log.bytes).refusal != Refusal::None ? 1 : 0;
    }
    EXPECT_GT(refused, 0U) << "the stray NULs are refused";
    EXPECT_LT(refused, broken.size() / 2) << "most broken logs still read";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "no reading hangs";
}

struct EmptyCase {
    const char* name;
    std::string bytes;
};

TEST(TextFileTest, AFileOfNoTextIsRefusedAsEmpty)
{
    const zelk_test::TempFolder folder;
    const EmptyCase cases[] = {{"no-bytes", ""},
                               {"utf8-mark", "\xEF\xBB\xBF"},
                               {"utf16le-mark", "\xFF\xFE"},
                               {"utf16be-mark", "\xFE\xFF"},
                               {"utf16le-mark-and-an-odd-byte", "\xFF\xFE\x41"}};
    for (const EmptyCase& empty : cases) {
        SCOPED_TRACE(empty.name);
        const auto path = folder.path() / (std::string(empty.name) + ".adi");
        zelk_test::writeFile(path, empty.bytes);
        EXPECT_EQ(readAsTheProgramDoes(path).refusal, Refusal::Empty);
    }
}

} // namespace
