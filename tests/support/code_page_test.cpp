// Each run of a suite is meant for one ANSI code page; this says whether it got it.

#include "tests/support/test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePageTest, RunsUnderTheCodePageItIsMeantFor)
{
    const std::optional<std::wstring> expected = zelk_test::environmentVariable(L"ZELK_EXPECTED_CODE_PAGE");
    if (!expected) {
        GTEST_SKIP() << "run outside ctest: code page " << GetACP();
    }
    EXPECT_EQ(std::to_wstring(GetACP()), *expected);
}

} // namespace
