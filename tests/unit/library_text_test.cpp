// The conversions to and from library text, against the platform's own in the same code page.

#include "upload/library_text.h"
#include "upload/send_failure.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using upload::LibraryText;
using upload::Secrecy;
using zelk_test::ansiFromWide;

class LibraryTextTest : public ::testing::TestWithParam<std::wstring> {};

TEST_P(LibraryTextTest, HoldsThePlatformsConversionAndANul)
{
    LibraryText text(GetParam(), Secrecy::Plain);
    const std::string expected = ansiFromWide(GetParam());
    ASSERT_EQ(text.length(), expected.size());
    EXPECT_EQ(std::string(text.data(), text.length()), expected);
    EXPECT_EQ(text.data()[text.length()], '\0');
}

INSTANTIATE_TEST_SUITE_P(Texts, LibraryTextTest,
                         ::testing::Values(std::wstring(), std::wstring(L"Q9ZX"), std::wstring(1000, L' '),
                                           std::wstring(L"line one\r\nline two\r\n"),
                                           std::wstring(L"caf\u00e9 \u0416\u0443\u043a \u6771\u4eac \U0001F4E1"),
                                           std::wstring(L"embedded\0nul", 12)));

TEST(LibraryTextTest, SpacesAreOneByteEachInEveryCodePage)
{
    LibraryText reply(std::wstring(1000, L' '), Secrecy::Plain);
    ASSERT_EQ(reply.length(), 1000U);
    EXPECT_EQ(std::string(reply.data(), 1001), std::string(1000, ' ') + '\0');
}

TEST(LibraryTextTest, ASecretTextIsUsableLikeAnyOther)
{
    LibraryText password(L"hunter2", Secrecy::Secret);
    EXPECT_STREQ(password.data(), "hunter2");
}

TEST(WideFromLibraryTextTest, ConvertsEveryByteItIsGivenNulsIncluded)
{
    const char bytes[] = "reply\0after the nul";
    const std::wstring text = upload::wideFromLibraryText(bytes, sizeof bytes - 1);
    EXPECT_EQ(text, std::wstring(L"reply\0after the nul", sizeof bytes - 1));
}

TEST(WideFromLibraryTextTest, MatchesThePlatformForEveryByteValue)
{
    std::string bytes;
    for (int value = 1; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    EXPECT_EQ(upload::wideFromLibraryText(bytes.data(), bytes.size()), zelk_test::wideFromAnsi(bytes));
}

TEST(WideFromLibraryTextTest, NothingGivesNothing)
{
    EXPECT_EQ(upload::wideFromLibraryText("", 0), L"");
}

} // namespace
