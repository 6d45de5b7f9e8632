// A dropped file opens however long its path: through the form of the path that has no length
// limit.

#include "win32/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
    const wchar_t* given;
    const wchar_t* extended;
};

class LongPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(LongPathTest, GivesTheFullCleanPathWithTheExtendedPrefix)
{
    EXPECT_EQ(win32::extendedLengthPath(GetParam().given), GetParam().extended);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LongPathTest,
    ::testing::Values(PathCase{L"C:\\logs\\log.adi", L"\\\\?\\C:\\logs\\log.adi"},
                      // The prefix turns off the system's clean-up, so it is done first.
                      PathCase{L"C:/logs/./old/../log.adi", L"\\\\?\\C:\\logs\\log.adi"},
                      PathCase{L"\\\\server\\share\\log.adi", L"\\\\?\\UNC\\server\\share\\log.adi"},
                      PathCase{L"\\\\?\\C:\\logs\\log.adi", L"\\\\?\\C:\\logs\\log.adi"},
                      PathCase{L"\\\\.\\COM1", L"\\\\.\\COM1"}, PathCase{L"", L""},
                      // With forward slashes the prefixes come out of the clean-up itself.
                      PathCase{L"//?/C:/logs/log.adi", L"\\\\?\\C:\\logs\\log.adi"},
                      PathCase{L"//./COM1", L"\\\\.\\COM1"}));

// The system says how long the full path is where it does not fit: a path longer than twice the
// first room is made whole in one more call, not cut.
TEST(ExtendedLengthPathTest, APathOfMoreThanTwiceMaxPathCharactersIsGivenWhole)
{
    const std::wstring folder(3 * MAX_PATH, L'd');
    EXPECT_EQ(win32::extendedLengthPath(L"C:\\" + folder + L"\\.\\log.adi"), L"\\\\?\\C:\\" + folder + L"\\log.adi");
}

} // namespace
