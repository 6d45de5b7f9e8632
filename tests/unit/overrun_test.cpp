// An overrun that the stack protector or a fortified copy finds ends the process at once, with
// the code that Windows gives such a failure: no handler of the program's runs on, and no box
// waits for a user.

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(OverrunTest, AnOverrunFrameOrCopyEndsTheProcessAtOnceWithTheSystemsCode)
{
    const std::wstring probe = (zelk_test::buildOutputFolder() / L"overrun-probe.exe").wstring();
    for (const wchar_t* overrun : {L"frame", L"copy"}) {
        SCOPED_TRACE(testing::Message() << overrun);
        EXPECT_EQ(zelk_test::exitCodeOfRun(L"\"" + probe + L"\" " + overrun, std::chrono::seconds(20)),
                  static_cast<DWORD>(STATUS_STACK_BUFFER_OVERRUN));
    }
    // The probe itself, asked for no overrun, ends as a program does.
    EXPECT_EQ(zelk_test::exitCodeOfRun(L"\"" + probe + L"\"", std::chrono::seconds(20)), DWORD{2});
}

} // namespace
