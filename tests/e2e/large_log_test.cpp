// Logs of every size that a user may paste reach the library whole and byte-exact.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

// The parameter is the length asked of multiLineLog; the checks compare with the log's own size,
// which may be larger.
class LargeLogTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LargeLogTest, APastedMultiLineLogReachesTheLibraryWhole)
{
    const UploadProgram program;
    const std::wstring log = multiLineLog(GetParam());
    program.paste(app::ControlId::txtADIF, log);
    // Stops here if the box cut the paste short, so a later mismatch points to the way from box to
    // library.
    ASSERT_EQ(static_cast<std::size_t>(
                  SendMessageW(program.control(app::ControlId::txtADIF), WM_GETTEXTLENGTH, 0, 0)),
              log.size());
    program.pressAndReadReply(kLargeLogWait);

    const auto calls = program.libraryCalls();
    // Must hold before calls[0] is read.
    ASSERT_EQ(calls.size(), 1U);
    const std::string& received = calls[0].fields[kAdif];
    EXPECT_EQ(received.size(), log.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both logs, up to millions of
    // characters, on a mismatch.
    EXPECT_TRUE(received == ansiFromWide(log)) << "the log's bytes, line breaks included";
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeLogTest,
                         ::testing::Values(1'000, 1'000'000, 5'000'000, 10'000'000),
                         [](const auto& test) { return std::to_string(test.param) + "Characters"; });

} // namespace
} // namespace zelk_test
