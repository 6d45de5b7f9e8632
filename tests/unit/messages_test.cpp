// The program's messages where a table cannot give one: read from this test program's own copy of
// the tables, as the program reads them from its image.

#include "messages/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// No message has this number.
constexpr UINT kNoSuchMessage = 9999;

TEST(MessagesTest, AMessageThatALanguageLacksIsReadInEnglish)
{
    // Swedish has no table of the program's.
    win32::FixedText text;
    EXPECT_TRUE(messages::appendText(text, MAKELANGID(LANG_SWEDISH, SUBLANG_DEFAULT), IDS_CRASH_CLOSES, {L"Zelk Upload"}));
    EXPECT_EQ(std::wstring(text.c_str()), L"Zelk Upload closes now.");
}

TEST(MessagesTest, AMessageThatNoTableGivesIsToldByItsNumberAndInserts)
{
    win32::FixedText text;
    EXPECT_FALSE(messages::appendText(text, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), kNoSuchMessage, {L"a", L"b"}));
    EXPECT_EQ(std::wstring(text.c_str()), L"[9999] a b");
    EXPECT_EQ(messages::text(kNoSuchMessage), L"[9999]") << "never an empty message";
}

} // namespace
