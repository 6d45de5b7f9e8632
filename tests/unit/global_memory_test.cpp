// Text in global memory, as the clipboard and drag and drop hand it over: a block that cannot be
// read gives no text, and says so, rather than what lies beyond it.

#include "tests/support/offered_data.h"
#include "win32/global_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalMemoryTest, ABlockThatTheSystemHasDiscardedGivesNoText)
{
    // Movable with no bytes: a block that the system has discarded.
    const HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(discarded, nullptr);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "UTF-16" : "ANSI");
        EXPECT_FALSE(win32::globalTextLength(discarded, wide).has_value());
        EXPECT_EQ(win32::globalText(discarded, wide), L"");
    }
    GlobalFree(discarded);
}

// A block that could not be locked holds nothing for whoever reads it all the same.
TEST(GlobalMemoryTest, AScopeThatCouldNotLockGivesNoBytes)
{
    const HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(discarded, nullptr);
    {
        const win32::GlobalLockScope locked(discarded);
        EXPECT_EQ(locked.data(), nullptr);
        EXPECT_EQ(locked.size(), 0U);
        EXPECT_TRUE(locked.wideText().empty());
    }
    GlobalFree(discarded);
}

TEST(GlobalMemoryTest, AnEmptyTextIsNoText)
{
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "UTF-16" : "ANSI");
        const HGLOBAL empty = wide ? zelk_test::globalTextOf(std::wstring()) : zelk_test::globalTextOf(std::string());
        EXPECT_EQ(win32::globalTextLength(empty, wide), 0U);
        EXPECT_EQ(win32::globalText(empty, wide), L"");
        GlobalFree(empty);
    }
}

} // namespace
