// The conversions to and from library text, against the platform's own in the same code page.

#include "upload/code_page_loss.h"
#include "upload/library_text.h"
#include "upload/send_failure.h"
#include "tests/support/code_page_bytes.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using upload::LibraryText;
using upload::Secrecy;
using zelk_test::ansiFromWide;

void expectBytes(const std::wstring& text, const std::string& bytes)
{
    SCOPED_TRACE(testing::PrintToString(bytes));
    LibraryText converted(text, Secrecy::Plain);
    ASSERT_EQ(converted.length(), bytes.size());
    EXPECT_EQ(std::string(converted.data(), converted.length()), bytes);
    EXPECT_EQ(converted.data()[converted.length()], '\0');
}

TEST(LibraryTextTest, HoldsTheCodePagesBytesAndANul)
{
    // ASCII is the same bytes in every ANSI code page.
    const struct {
        std::wstring text;
        std::string bytes;
    } ascii[] = {
        {L"", ""},
        {L"Q9ZX", "Q9ZX"},
        {L"line one\r\nline two\r\n", "line one\r\nline two\r\n"},
        {std::wstring(L"embedded\0nul", 12), std::string("embedded\0nul", 12)},
    };
    for (const auto& text : ascii) {
        expectBytes(text.text, text.bytes);
    }
    std::size_t checked = 0;
    for (const zelk_test::CodePageBytes& row : zelk_test::kCodePageBytes) {
        if (row.codePage == GetACP()) {
            expectBytes(row.text, row.bytes);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0U) << "no bytes written out for code page " << GetACP();
}

TEST(LibraryTextTest, SpacesAreOneByteEachInEveryCodePage)
{
    LibraryText reply(std::wstring(1000, L' '), Secrecy::Plain);
    ASSERT_EQ(reply.length(), 1000U);
    EXPECT_EQ(std::string(reply.data(), 1001), std::string(1000, ' ') + '\0');
}

TEST(LibraryTextTest, ASecretTextConvertsLikeAnyOther)
{
    LibraryText password(L"hunter2", Secrecy::Secret);
    EXPECT_STREQ(password.data(), "hunter2");
}

struct FlagsCase {
    UINT codePage;
    DWORD flags;
};

class LossReportingFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(LossReportingFlagsTest, EachCodePageGetsTheFlagsThatWindowsTakesForIt)
{
    EXPECT_EQ(upload::lossReportingFlags(GetParam().codePage), GetParam().flags);
}

// Windows refuses WC_NO_BEST_FIT_CHARS and lpUsedDefaultChar for UTF-8 with
// ERROR_INVALID_PARAMETER, which Wine does not: only this choice keeps the check of each
// character working there.
INSTANTIATE_TEST_SUITE_P(
    CodePages, LossReportingFlagsTest,
    ::testing::Values(FlagsCase{1252, WC_NO_BEST_FIT_CHARS}, FlagsCase{1251, WC_NO_BEST_FIT_CHARS},
                      FlagsCase{1250, WC_NO_BEST_FIT_CHARS}, FlagsCase{1258, WC_NO_BEST_FIT_CHARS},
                      FlagsCase{874, WC_NO_BEST_FIT_CHARS}, FlagsCase{932, WC_NO_BEST_FIT_CHARS},
                      FlagsCase{936, WC_NO_BEST_FIT_CHARS}, FlagsCase{949, WC_NO_BEST_FIT_CHARS},
                      FlagsCase{950, WC_NO_BEST_FIT_CHARS}, FlagsCase{CP_UTF8, 0}, FlagsCase{CP_UTF7, 0},
                      FlagsCase{54936, 0}, FlagsCase{50220, 0}, FlagsCase{57002, 0}, FlagsCase{57011, 0},
                      FlagsCase{42, 0}),
    [](const auto& test) { return "CodePage" + std::to_string(test.param.codePage); });

// "ł" twice, a satellite dish (a surrogate pair), "Ł" and "ź": none of them is in 1252, 1251 or
// 932.
const std::wstring kFiveChanged = L"Micha\u0142 \U0001F4E1 Micha\u0142 \u0141\u00f3d\u017a";

std::wstring sentAs(const std::wstring& character)
{
    return zelk_test::wideFromAnsi(ansiFromWide(character));
}

TEST(CodePageLossTest, CharactersWithoutAnExactFormAreSentAsThePlatformRendersThemAndCounted)
{
    LibraryText text(kFiveChanged, Secrecy::Plain);
    EXPECT_EQ(std::string(text.data(), text.length()), ansiFromWide(kFiveChanged));
    if (GetACP() == CP_UTF8) {
        EXPECT_FALSE(text.codePageLoss().has_value()) << "UTF-8 holds every character";
        return;
    }
    ASSERT_TRUE(text.codePageLoss().has_value());
    const upload::CodePageLoss& loss = *text.codePageLoss();
    // ó is in 1252 only.
    EXPECT_EQ(loss.changedCharacters, GetACP() == 1252 ? 5U : 6U);
    ASSERT_EQ(loss.examples.size(), upload::kMostChangedExamples);
    EXPECT_EQ(loss.examples[0].typed, L"\u0142");
    EXPECT_EQ(loss.examples[0].sent, sentAs(L"\u0142"));
    EXPECT_EQ(loss.examples[1].typed, L"\U0001F4E1");
    EXPECT_EQ(loss.examples[1].sent, sentAs(L"\U0001F4E1"));
    EXPECT_EQ(loss.examples[2].typed, L"\u0141");
}

TEST(CodePageLossTest, OfASecretOnlyTheCountIsKept)
{
    LibraryText password(kFiveChanged, Secrecy::Secret);
    EXPECT_EQ(std::string(password.data(), password.length()), ansiFromWide(kFiveChanged));
    if (GetACP() == CP_UTF8) {
        EXPECT_FALSE(password.codePageLoss().has_value());
        return;
    }
    ASSERT_TRUE(password.codePageLoss().has_value());
    EXPECT_EQ(password.codePageLoss()->changedCharacters, GetACP() == 1252 ? 5U : 6U);
    EXPECT_TRUE(password.codePageLoss()->examples.empty());
}

// A log is mostly ASCII, which is passed over in blocks: a changed character is found wherever it
// stands, at either end of a block or in the part after the last whole one.
TEST(CodePageLossTest, AChangedCharacterIsFoundWhereverItStandsInALongLog)
{
    constexpr std::size_t kLength = 260;
    for (const std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{200}, std::size_t{255},
                                 std::size_t{256}, kLength - 1}) {
        SCOPED_TRACE(at);
        std::wstring log(kLength, L'A');
        log[at] = L'\u0142';
        const LibraryText text(log, Secrecy::Plain);
        if (GetACP() == CP_UTF8) {
            EXPECT_FALSE(text.codePageLoss().has_value());
            continue;
        }
        ASSERT_TRUE(text.codePageLoss().has_value());
        EXPECT_EQ(text.codePageLoss()->changedCharacters, 1U);
        ASSERT_EQ(text.codePageLoss()->examples.size(), 1U);
        EXPECT_EQ(text.codePageLoss()->examples[0].typed, L"\u0142");
    }
}

// A surrogate that is not half of a pair, as a text cut in the middle of a character leaves it, is
// one changed character, whatever follows it: ASCII, a character above the surrogates (U+FFFE,
// which no code page holds, changed too), or nothing.
TEST(CodePageLossTest, ASurrogateWithoutItsOtherHalfIsOneChangedCharacter)
{
    const struct {
        std::wstring text;
        unsigned changed;
    } cases[] = {
        {L"Q7ARB \xD83D", 1}, {L"Q7ARB \xD83D" L"A", 1}, {L"Q7ARB \xD83D\xFFFE", 2}, {L"Q7ARB \xDC00", 1},
    };
    for (const auto& surrogate : cases) {
        SCOPED_TRACE(surrogate.text.size());
        const LibraryText text(surrogate.text, Secrecy::Plain);
        if (GetACP() == CP_UTF8) {
            EXPECT_FALSE(text.codePageLoss().has_value()) << "UTF-8's conversion cannot tell";
            continue;
        }
        ASSERT_TRUE(text.codePageLoss().has_value());
        EXPECT_EQ(text.codePageLoss()->changedCharacters, surrogate.changed);
        ASSERT_FALSE(text.codePageLoss()->examples.empty());
        EXPECT_EQ(text.codePageLoss()->examples[0].typed, surrogate.text.substr(6, 1));
    }
}

TEST(CodePageLossTest, TextThatTheCodePageHoldsHasNone)
{
    // What each code page holds beyond ASCII.
    const std::wstring held = GetACP() == 1252   ? L"Jos\u00e9 K\u00f8benhavn \u20ac"
                              : GetACP() == 1251 ? L"\u0416\u0443\u043a \u20ac"
                              : GetACP() == 932  ? L"\u6771\u4eac \uff76 \u221e"
                                                 : kFiveChanged;
    for (const Secrecy secrecy : {Secrecy::Plain, Secrecy::Secret}) {
        LibraryText text(L"<CALL:5>Q7ARB " + held, secrecy);
        EXPECT_FALSE(text.codePageLoss().has_value());
    }
}

struct CodePageLabelCase {
    UINT codePage;
    const wchar_t* systemName;
    const wchar_t* label;
};

TEST(CodePageLabelTest, NamesTheNumberOnceWhateverTheSystemsNameHolds)
{
    const CodePageLabelCase cases[] = {
        // As Windows names them.
        {1252, L"1252  (ANSI - Latin I)", L"1252  (ANSI - Latin I)"},
        {65001, L"65001 (UTF-8)", L"65001 (UTF-8)"},
        // As Wine names them.
        {1252, L"ANSI Latin 1", L"1252 (ANSI Latin 1)"},
        {1251, L"ANSI Cyrillic", L"1251 (ANSI Cyrillic)"},
        // A name that begins with a longer number is not the number.
        {125, L"1252 (ANSI Latin 1)", L"125 (1252 (ANSI Latin 1))"},
        {932, L"", L"932"},
    };
    for (const CodePageLabelCase& labelCase : cases) {
        EXPECT_EQ(upload::codePageLabel(labelCase.codePage, labelCase.systemName), labelCase.label)
            << testing::PrintToString(std::wstring(labelCase.systemName));
    }
}

// The conversion into room for as many characters as there are bytes, as the reply has.
std::wstring wideOf(std::string_view bytes)
{
    std::wstring wide(bytes.size(), L'#');
    wide.resize(upload::wideFromLibraryText(bytes, wide));
    return wide;
}

TEST(WideFromLibraryTextTest, ConvertsEveryByteItIsGivenNulsIncluded)
{
    const char bytes[] = "reply\0after the nul";
    EXPECT_EQ(wideOf({bytes, sizeof bytes - 1}), std::wstring(L"reply\0after the nul", sizeof bytes - 1));
}

// Each byte value alone, and all of them: no code page makes more characters than bytes.
TEST(WideFromLibraryTextTest, MatchesThePlatformForEveryByteValue)
{
    std::string bytes;
    for (int value = 1; value < 256; ++value) {
        const std::string single(1, static_cast<char>(value));
        EXPECT_EQ(wideOf(single), zelk_test::wideFromAnsi(single)) << value;
        bytes += single;
    }
    EXPECT_EQ(wideOf(bytes), zelk_test::wideFromAnsi(bytes));
}

// Too little room is a failure to convert, never a text cut short.
TEST(WideFromLibraryTextTest, TooLittleRoomIsRefused)
{
    wchar_t wide[4]{};
    try {
        static_cast<void>(upload::wideFromLibraryText("reply", wide));
        FAIL() << "converted";
    } catch (const upload::SendFailure& failure) {
        EXPECT_EQ(failure.summary(), L"The library's reply could not be converted from the system's code page.");
        EXPECT_EQ(failure.error(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // What a test that it escapes prints: what failed, not the runtime's "std::exception".
        EXPECT_STREQ(failure.what(), "the send command failed");
    }
}

// The platform's conversions count in int: more is refused before a byte is read, never cut.
TEST(WideFromLibraryTextTest, MoreBytesThanThePlatformCountsAreRefusedUnread)
{
    const char bytes[] = "reply";
    wchar_t wide[8]{};
    try {
        static_cast<void>(upload::wideFromLibraryText({bytes, static_cast<std::size_t>(INT_MAX) + 1}, wide));
        FAIL() << "converted";
    } catch (const upload::SendFailure& failure) {
        EXPECT_EQ(failure.summary(), L"The text is too long to be handed to the upload library.");
        EXPECT_EQ(failure.error(), static_cast<DWORD>(ERROR_ARITHMETIC_OVERFLOW));
    }
}

TEST(WideFromLibraryTextTest, NothingGivesNothing)
{
    EXPECT_EQ(wideOf(""), L"");
}

} // namespace
