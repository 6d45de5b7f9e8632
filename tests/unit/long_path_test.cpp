// A dropped file opens however long its path: through the form of the path that has no length
// limit.

#include "win32/long_path.h"

#include <gtest/gtest.h>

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

} // namespace
