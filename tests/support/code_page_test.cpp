// Each run of a suite is meant for one ANSI code page; this says whether it got it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(CodePageTest, RunsUnderTheCodePageItIsMeantFor)
{
    const char* expected = std::getenv("ZELK_EXPECTED_CODE_PAGE");
    if (expected == nullptr) {
        GTEST_SKIP() << "run outside ctest: code page " << GetACP();
    }
    EXPECT_EQ(std::to_string(GetACP()), expected);
}

} // namespace
