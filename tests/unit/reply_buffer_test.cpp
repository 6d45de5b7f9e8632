// The guarded reply buffer: what the library sees, and how far past it a library wrote.

#include "upload/reply_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using upload::ReplyBuffer;

const std::string kFreshBuffer = std::string(upload::kReplyLength, ' ') + '\0';

TEST(ReplyBufferTest, HoldsSpacesAndANulAtEveryPrepare)
{
    ReplyBuffer buffer;
    char* reply = buffer.prepare();
    EXPECT_EQ(std::string(reply, kFreshBuffer.size()), kFreshBuffer);
    std::memset(reply, 'x', kFreshBuffer.size());
    EXPECT_EQ(buffer.takeBytesWrittenPast(), 0U) << "the NUL is the library's to overwrite";
    EXPECT_EQ(std::string(buffer.prepare(), kFreshBuffer.size()), kFreshBuffer);
}

struct Overrun {
    std::size_t offsetPastBuffer;
    std::size_t length;
    std::size_t counted;
};

class ReplyBufferOverrunTest : public ::testing::TestWithParam<Overrun> {};

TEST_P(ReplyBufferOverrunTest, CountsToTheLastByteChangedAndIsWholeAgainAfterwards)
{
    ReplyBuffer buffer;
    for (int round = 0; round < 2; ++round) {
        char* const pastBuffer = buffer.prepare() + kFreshBuffer.size();
        std::memset(pastBuffer + GetParam().offsetPastBuffer, 0, GetParam().length);
        EXPECT_EQ(buffer.takeBytesWrittenPast(), GetParam().counted) << "round " << round;
        EXPECT_EQ(buffer.takeBytesWrittenPast(), 0U) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, ReplyBufferOverrunTest,
                         ::testing::Values(Overrun{0, 1, 1}, Overrun{0, 4000, 4000},
                                           // Only the far end of a page, and across pages.
                                           Overrun{9000, 1, 9001}, Overrun{3000, 6000, 9000},
                                           Overrun{0, ReplyBuffer::kSlackLength, ReplyBuffer::kSlackLength},
                                           Overrun{ReplyBuffer::kSlackLength - 1, 1, ReplyBuffer::kSlackLength}));

// A library that writes past the buffer the very bytes that lie there changes nothing that can be
// told: nothing is counted, whichever page of the slack it wrote.
TEST(ReplyBufferTest, AWriteThatChangesNoByteIsNotCounted)
{
    ReplyBuffer buffer;
    char* const pastBuffer = buffer.prepare() + kFreshBuffer.size();
    for (const std::size_t offset : {std::size_t{10}, std::size_t{9000}, ReplyBuffer::kSlackLength - 1}) {
        volatile char* const at = pastBuffer + offset;
        *at = *at;
    }
    EXPECT_EQ(buffer.takeBytesWrittenPast(), 0U);
}

// Where the region of the buffer and its slack begins.
void* slackRegionBase(ReplyBuffer& buffer)
{
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(buffer.prepare(), &region, sizeof region);
    return region.AllocationBase;
}

TEST(ReplyBufferTest, BehindTheSlackLiesAPageThatCannotBeTouched)
{
    ReplyBuffer buffer;
    const char* const end = buffer.prepare() + kFreshBuffer.size() + ReplyBuffer::kSlackLength;
    MEMORY_BASIC_INFORMATION guard{};
    ASSERT_NE(VirtualQuery(end, &guard, sizeof guard), 0U);
    // Reserved with the buffer and never committed: nothing else can be placed there, as could be
    // in a free page, and a write there faults.
    EXPECT_EQ(guard.State, static_cast<DWORD>(MEM_RESERVE)) << "protection " << guard.Protect;
    EXPECT_EQ(guard.AllocationBase, slackRegionBase(buffer)) << "the guard page is the buffer's own";
    MEMORY_BASIC_INFORMATION slack{};
    ASSERT_NE(VirtualQuery(end - 1, &slack, sizeof slack), 0U);
    EXPECT_EQ(slack.Protect, static_cast<DWORD>(PAGE_READWRITE));
}

} // namespace
