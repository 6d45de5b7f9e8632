// A log file read as the program reads a dropped or pasted one, in bulk: logs as loggers write
// them, and the same broken in the ways that files really break. Each is decoded whole by the
// README's rules, or refused for the right reason, and none crashes or hangs the reading.

#include "tests/support/log_corpus.h"
#include "tests/support/test_support.h"
#include "tests/unit/failing_allocation.h"
#include "win32/text_file.h"
#include "win32/unique_handle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdint>

namespace {

using zelk_test::ExpectedReading;
using Refusal = zelk_test::ExpectedReading::Refusal;
using Reason = win32::TextFileError::Reason;

// More characters than any file here holds.
constexpr std::size_t kNoLimit = 1'000'000'000;

ExpectedReading readAsTheProgramDoes(const std::filesystem::path& path)
{
    ExpectedReading reading;
    try {
        reading.text = win32::readTextFile(path.wstring(), kNoLimit);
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

// Unicode's own worked examples of U+FFFD for the maximal subparts of ill-formed UTF-8 (chapter 3,
// section 3.9: tables 3-8 to 3-12), and the edges around them, after a UTF-8 mark. The expected
// texts are written out, not decoded.
struct ReplacementCase {
    const char* name;
    std::string bytes;
    std::wstring text;
};

TEST(TextFileTest, IllFormedUtf8IsReplacedAsUnicodesOwnExamplesShow)
{
    const zelk_test::TempFolder folder;
    const ReplacementCase cases[] = {
        {"table-3-8", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d", L"a\xFFFD\xFFFD\xFFFD" L"b\xFFFD" L"c\xFFFD\xFFFD" L"d"},
        {"table-3-9-non-shortest-forms", "\xC0\xAF\xE0\x80\xBF\xF0\x81\x82" "A",
         L"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD" L"A"},
        {"table-3-10-surrogates", "\xED\xA0\x80\xED\xBF\xBF\xED\xAF" "A",
         L"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD" L"A"},
        {"table-3-11-other", "\xF4\x91\x92\x93\xFF" "A\x80\xBF" "B",
         L"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD" L"A\xFFFD\xFFFD" L"B"},
        {"table-3-12-truncated", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF" "A", L"\xFFFD\xFFFD\xFFFD\xFFFD" L"A"},
        {"overlong-nul", "x\xC0\x80" "y", L"x\xFFFD\xFFFD" L"y"},
        {"overlong-three-and-four", "\xE0\x80\x80\xF0\x80\x80\x80", std::wstring(7, L'\xFFFD')},
        {"above-u10ffff", "\xF4\x90\x80\x80\xF5\x80\xF8\x88\x80\x80\x80", std::wstring(11, L'\xFFFD')},
        {"highest-code-point", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
        {"around-the-surrogates", "\xED\x9F\xBF\xEE\x80\x80", L"\xD7FF\xE000"},
        {"lowest-of-each-length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", L"\x0080\x0800\xD800\xDC00"},
        {"noncharacters-stay", "\xEF\xBF\xBE\xEF\xBF\xBF", L"\xFFFE\xFFFF"},
        {"truncated-at-the-end", "ok\xF0\x9F\x98", L"ok\xFFFD"},
        {"lone-continuations", "\x80\x81\xBF", L"\xFFFD\xFFFD\xFFFD"},
    };
    for (const ReplacementCase& replacement : cases) {
        SCOPED_TRACE(replacement.name);
        const auto path = folder.path() / (std::string(replacement.name) + ".adi");
        zelk_test::writeFile(path, "\xEF\xBB\xBF" + replacement.bytes);
        const ExpectedReading read = readAsTheProgramDoes(path);
        EXPECT_EQ(read.refusal, Refusal::None);
        EXPECT_TRUE(read.text == replacement.text)
            << testing::PrintToString(read.text) << "\nshould be " << testing::PrintToString(replacement.text);
    }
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

// A file over the most characters asked for, counted as UTF-16 characters whatever the file's
// encoding, and a file too large to hold so few in any encoding, refused by its size.
struct LimitCase {
    const char* name;
    std::string bytes;
    // Zero where the file is read.
    std::uint64_t refusedLength;
    Reason reason;
};

constexpr std::size_t kTenCharacters = 10;

const std::string kEuro = "\xE2\x82\xAC";
const std::string kUtf8Mark = "\xEF\xBB\xBF";

std::string repeated(const std::string& bytes, std::size_t times)
{
    std::string result;
    for (std::size_t index = 0; index < times; ++index) {
        result += bytes;
    }
    return result;
}

TEST(TextFileTest, AFileOverTheMostCharactersIsRefusedWithItsLength)
{
    const zelk_test::TempFolder folder;
    const LimitCase cases[] = {
        {"ascii-at-the-most", std::string(10, 'A'), 0, Reason::TooManyCharacters},
        {"ascii-one-over", std::string(11, 'A'), 11, Reason::TooManyCharacters},
        {"utf8-three-bytes-each-at-the-most", repeated(kEuro, 10), 0, Reason::TooManyCharacters},
        {"utf8-three-bytes-each-one-over", repeated(kEuro, 11), 11, Reason::TooManyCharacters},
        {"utf8-mark-and-three-bytes-each-at-the-most", kUtf8Mark + repeated(kEuro, 10), 0, Reason::TooManyCharacters},
        {"utf8-mark-one-over", kUtf8Mark + std::string(11, 'A'), 11, Reason::TooManyCharacters},
        // Each byte that UTF-8 cannot begin with is a U+FFFD of its own.
        {"utf8-mark-and-ill-formed-one-over", kUtf8Mark + repeated("\xFF", 11), 11, Reason::TooManyCharacters},
        {"utf8-four-bytes-make-two-characters", repeated("\xF0\x9F\x93\xBB", 6), 12, Reason::TooManyCharacters},
        {"utf16le-at-the-most", "\xFF\xFE" + repeated(std::string("A\0", 2), 10), 0, Reason::TooManyCharacters},
        {"utf16be-one-over", "\xFE\xFF" + repeated(std::string("\0A", 2), 11), 11, Reason::TooManyCharacters},
        // 0xB0 is one character in each code page of the tests ("°", a katakana, U+FFFD in UTF-8).
        {"ansi-one-over", repeated("\xB0", 11), 11, Reason::TooManyCharacters},
        {"too-big-for-any-encoding", std::string(34, 'A'), 34, Reason::TooManyBytes},
        {"too-big-with-a-mark", kUtf8Mark + repeated(kEuro, 10) + "A", 34, Reason::TooManyBytes},
    };
    for (const LimitCase& limit : cases) {
        SCOPED_TRACE(limit.name);
        const auto path = folder.path() / (std::string(limit.name) + ".adi");
        zelk_test::writeFile(path, limit.bytes);
        try {
            const std::wstring text = win32::readTextFile(path.wstring(), kTenCharacters);
            EXPECT_EQ(limit.refusedLength, 0U) << "read, " << text.size() << " characters";
            EXPECT_LE(text.size(), kTenCharacters);
        } catch (const win32::TextFileError& error) {
            EXPECT_EQ(static_cast<int>(error.reason()), static_cast<int>(limit.reason));
            EXPECT_EQ(error.count(), limit.refusedLength);
        }
    }
}

// A file of gigabytes, as a disk image or a video dropped by mistake, is refused at once: its
// size says enough, and nothing of it is read.
TEST(TextFileTest, AFileOfGigabytesIsRefusedByItsSizeWithoutBeingRead)
{
    const zelk_test::TempFolder folder;
    const auto path = folder.path() / "image.adi";
    constexpr std::uint64_t kBytes = 3'000'000'000ULL;
    zelk_test::writeFileOfSize(path, kBytes);
    PROCESS_MEMORY_COUNTERS before{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    const auto started = std::chrono::steady_clock::now();
    try {
        static_cast<void>(win32::readTextFile(path.wstring(), 100'000'000));
        ADD_FAILURE() << "read";
    } catch (const win32::TextFileError& error) {
        EXPECT_EQ(static_cast<int>(error.reason()), static_cast<int>(Reason::TooManyBytes));
        EXPECT_EQ(error.count(), kBytes);
        // What a test that it escapes prints: what failed, not the runtime's "std::exception".
        EXPECT_STREQ(error.what(), "the file could not be read as text");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    PROCESS_MEMORY_COUNTERS after{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    EXPECT_LT(after.PeakPagefileUsage - before.PeakPagefileUsage, SIZE_T{64} * 1024 * 1024)
        << "the file's bytes were not taken into memory";
}

// A logger that rewrites its log while the program reads it: the file ends sooner than its size
// said, and what it holds is read, as far as it goes.
void cutShort(void* path)
{
    const win32::UniqueKernelHandle writer(CreateFileW(static_cast<const wchar_t*>(path), GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = 18;
    SetFilePointerEx(writer.get(), end, nullptr, FILE_BEGIN);
    SetEndOfFile(writer.get());
}

TEST(TextFileTest, ALogCutShortWhileItIsReadIsReadAsFarAsItGoes)
{
    const zelk_test::TempFolder folder;
    const auto path = folder.path() / "rewritten.adi";
    const std::string log = "<CALL:4>Q1AB <EOR>" + std::string(100'000, ' ');
    zelk_test::writeFile(path, log);
    std::wstring text;
    {
        // The room for the file's bytes, as its size says.
        const zelk_test::BeforeLargeAllocation whileRoomIsMade(log.size(), cutShort,
                                                               const_cast<wchar_t*>(path.c_str()));
        text = win32::readTextFile(path.wstring(), kNoLimit);
    }
    EXPECT_EQ(text, L"<CALL:4>Q1AB <EOR>");
}

// A log of more bytes than the platform's conversions count, read with a limit of characters that
// lets it through: refused for its size. A 64-bit process reads it first (and holds it: the test
// has an entry of its own, which waits for room); a 32-bit one cannot hold it, and says so
// without a byte of it read. Beyond what the process can address at all, refused for its size.
TEST(LargeLogReadTest, ALogOfMoreBytesThanTheConversionsCountIsRefused)
{
    constexpr bool kHoldsIt = sizeof(void*) == 8;
    const struct {
        std::uint64_t bytes;
        std::size_t mostCharacters;
        Reason reason;
    } logs[] = {
        {2'500'000'000ULL, kNoLimit, kHoldsIt ? Reason::TooManyBytes : Reason::NoMemory},
        {5'000'000'000ULL, 2'000'000'000, Reason::TooManyBytes},
    };
    const zelk_test::TempFolder folder;
    for (const auto& log : logs) {
        SCOPED_TRACE(log.bytes);
        const auto path = folder.path() / ("image " + std::to_string(log.bytes) + ".adi");
        zelk_test::writeFileOfSize(path, log.bytes);
        try {
            static_cast<void>(win32::readTextFile(path.wstring(), log.mostCharacters));
            ADD_FAILURE() << "read";
        } catch (const win32::TextFileError& error) {
            EXPECT_EQ(static_cast<int>(error.reason()), static_cast<int>(log.reason));
        }
    }
}

} // namespace
