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
        const win32::GlobalLockScope locked(discarded);
        EXPECT_FALSE(win32::globalTextLength(locked, wide).has_value());
        EXPECT_FALSE(win32::globalText(locked, wide).has_value());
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
        {
            const win32::GlobalLockScope locked(empty);
            EXPECT_EQ(win32::globalTextLength(locked, wide), 0U);
            EXPECT_EQ(win32::globalText(locked, wide), L"");
        }
        GlobalFree(empty);
    }
}

// An ANSI text measures and reads as the code page converts it: a byte that the page cannot take
// is no text, and said so, never an empty one.
TEST(GlobalMemoryTest, AnAnsiTextIsMeasuredAndReadAsTheCodePageConvertsIt)
{
    const std::string bytes = "Q9ZX \xE9\xE9";
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring expected(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), expected.data(), length);
    const HGLOBAL block = zelk_test::globalTextOf(bytes);
    {
        const win32::GlobalLockScope locked(block);
        EXPECT_EQ(win32::globalTextLength(locked, false), expected.size());
        EXPECT_EQ(win32::globalText(locked, false), expected);
    }
    GlobalFree(block);
}

} // namespace
