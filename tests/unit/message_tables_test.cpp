// The program's own messages in every language, read from the string tables of the real
// zelk-upload.exe, and the filling of their inserts.

#include "messages/message_ids.h"
#include "tests/support/string_tables.h"
#include "tests/support/test_support.h"
#include "win32/error_text.h"
#include "win32/inserts.h"
#include "win32/locale_number.h"
#include "win32/string_resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Each table, as Windows names its language.
const std::map<LANGID, const char*> kTables = {
    {kEnglish, "en-US"},
    {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "de-DE"},
    {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), "es-ES"},
    {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "fr-FR"},
    {MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN), "it-IT"},
    {MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT), "pl-PL"},
    {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), "pt-BR"},
    {MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), "ru-RU"},
    {MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), "ja-JP"},
};

// Where a language's word is the English one.
const std::set<std::pair<LANGID, UINT>> kSameAsEnglish = {
    {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH), IDS_SYSTEM_ERROR}, // "%1 (error %2)"
};

using Table = zelk_test::StringTable;

struct ProgramTables {
    HMODULE image = nullptr;
    std::map<LANGID, Table> tables;
};

const ProgramTables& programTables()
{
    static const ProgramTables read = [] {
        ProgramTables result;
        result.image = LoadLibraryExW((zelk_test::buildOutputFolder() / L"zelk-upload.exe").c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        result.tables = zelk_test::stringTablesOf(result.image);
        return result;
    }();
    return read;
}

// A text's inserts, by number, as often as each is used: the system's own FormatMessage fills
// each with a character of its own, which are then counted.
constexpr std::size_t kMostInserts = 20;
constexpr wchar_t kFirstInsertMark = L'\xE000'; // of Unicode's private use: no message has one

std::multiset<std::size_t> insertsOf(const std::wstring& text)
{
    std::wstring marks[kMostInserts];
    DWORD_PTR arguments[kMostInserts] = {};
    for (std::size_t index = 0; index < kMostInserts; ++index) {
        marks[index] = std::wstring(1, static_cast<wchar_t>(kFirstInsertMark + index));
        arguments[index] = reinterpret_cast<DWORD_PTR>(marks[index].c_str());
    }
    wchar_t* filled = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, text.c_str(), 0, 0,
        reinterpret_cast<wchar_t*>(&filled), 0, reinterpret_cast<va_list*>(arguments));
    std::multiset<std::size_t> inserts;
    if (length == 0) {
        ADD_FAILURE() << "FormatMessage cannot read \"" << zelk_test::utf8FromWide(text) << "\"";
        return inserts;
    }
    for (const wchar_t character : std::wstring_view(filled, length)) {
        if (character >= kFirstInsertMark && character < kFirstInsertMark + kMostInserts) {
            inserts.insert(static_cast<std::size_t>(character - kFirstInsertMark) + 1);
        }
    }
    LocalFree(filled);
    return inserts;
}

TEST(MessageTablesTest, TheProgramHasATableForEachLanguageAndNoOther)
{
    std::set<LANGID> found;
    for (const auto& [language, table] : programTables().tables) {
        found.insert(language);
    }
    std::set<LANGID> expected;
    for (const auto& [language, name] : kTables) {
        expected.insert(language);
    }
    EXPECT_EQ(found, expected);
    // A message of every kind, so that a table that lost a part shows here.
    EXPECT_GE(programTables().tables.at(kEnglish).size(), 60u);
}

class TranslationTest : public testing::TestWithParam<std::pair<const LANGID, const char*>> {};

TEST_P(TranslationTest, HasEveryMessageWithTheSameInsertsAndInItsOwnWords)
{
    const Table& english = programTables().tables.at(kEnglish);
    const auto found = programTables().tables.find(GetParam().first);
    ASSERT_NE(found, programTables().tables.end());
    const Table& translation = found->second;
    for (const auto& [id, englishText] : english) {
        const auto text = translation.find(id);
        if (text == translation.end()) {
            ADD_FAILURE() << "message " << id << " is missing or empty";
            continue;
        }
        EXPECT_EQ(insertsOf(text->second), insertsOf(englishText)) << "message " << id;
        if (GetParam().first != kEnglish && !kSameAsEnglish.count({GetParam().first, id})) {
            EXPECT_NE(text->second, englishText) << "message " << id << " is not translated";
        }
    }
    for (const auto& [id, text] : translation) {
        EXPECT_TRUE(english.count(id)) << "message " << id << " is not in the English table";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationTest, testing::ValuesIn(kTables.begin(), kTables.end()),
                         [](const auto& test) {
                             std::string name = test.param.second;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

std::wstring filled(std::wstring_view pattern, std::initializer_list<std::wstring_view> inserts)
{
    std::wstring text;
    win32::fillInserts(pattern, inserts, [&text](std::wstring_view part) { text += part; });
    return text;
}

struct FillCase {
    const char* name;
    std::wstring_view pattern;
    std::wstring expected;
};

class FillInsertsTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillInsertsTest, PutsEachInsertWhereItsNumberStands)
{
    EXPECT_EQ(filled(GetParam().pattern, {L"one", L"two", L"%1"}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FillInsertsTest,
    testing::Values(FillCase{"InOrder", L"%1 and %2.", L"one and two."},
                    FillCase{"Reordered", L"%2, then %1", L"two, then one"},
                    FillCase{"Repeated", L"%1%1", L"oneone"},
                    FillCase{"AnInsertHoldingAPercentIsNotFilledAgain", L"[%3]", L"[%1]"},
                    FillCase{"PercentPercent", L"100%% of %1", L"100% of one"},
                    FillCase{"NumberWithoutInsert", L"%4 and %0", L"%4 and %0"},
                    FillCase{"TwoDigitsAreOneNumber", L"%10 and %1", L"%10 and one"},
                    FillCase{"AFormatGoesWithItsInsert", L"%2!s!: %1!d!.", L"two: one."},
                    FillCase{"AnUnendedFormatStays", L"%1!s", L"one!s"},
                    FillCase{"TrailingPercent", L"%1 %", L"one %"}, FillCase{"Empty", L"", L""},
                    // A string table's message is no NUL-ended string: what follows its last
                    // character is the next message's length, which may read as a digit.
                    FillCase{"AnInsertAtTheEndIsReadNoFurther", std::wstring_view(L"ends with %15", 12),
                             L"ends with one"}),
    [](const auto& test) { return std::string(test.param.name); });

// The system's own texts have inserts in the same grammar; each is the subject.
TEST(ErrorTextTest, PutsTheSubjectWhereTheSystemsTextHasAnInsert)
{
    const std::wstring text = win32::errorText(ERROR_BAD_EXE_FORMAT, L"zelk.DLL");
    EXPECT_NE(text.find(L"zelk.DLL"), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_EQ(text.find(L'%'), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.back(), L'\n');
}

TEST(LocaleNumberTest, WritesAWholeNumberAsTheUsersLocaleDoes)
{
    // The suites run with an English (United States) user; Wine 8's own default rendering groups
    // only the last three digits, so the expected text is written out.
    wchar_t locale[LOCALE_NAME_MAX_LENGTH];
    ASSERT_GT(GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH), 0);
    if (std::wstring(locale) != L"en-US") {
        GTEST_SKIP() << "the user's locale is not en-US";
    }
    EXPECT_EQ(win32::localeNumber(2147483647), L"2,147,483,647");
    EXPECT_EQ(win32::localeNumber(1001), L"1,001");
    EXPECT_EQ(win32::localeNumber(999), L"999");
    EXPECT_EQ(win32::localeNumber(0), L"0");
}

// A user's format that makes a number longer than the room for it: the number in plain digits,
// never cut short. The settings are the user's, and are put back.
TEST(LocaleNumberTest, ANumberLongerThanItsRoomIsWrittenInPlainDigits)
{
    struct Setting {
        LCTYPE type;
        wchar_t before[16] = {};
    } settings[] = {{LOCALE_SGROUPING}, {LOCALE_STHOUSAND}};
    for (Setting& setting : settings) {
        ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, setting.type, setting.before, 16), 0);
    }
    // Every digit a group, and each separator three characters: 20 digits make 77 characters.
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, L"1;0"));
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, L"\u2009\u2009\u2009"));
    const std::wstring grouped = win32::localeNumber(12);
    const std::wstring longest = win32::localeNumber(18446744073709551615U);
    for (const Setting& setting : settings) {
        SetLocaleInfoW(LOCALE_USER_DEFAULT, setting.type, setting.before);
    }
    EXPECT_EQ(grouped, L"1\u2009\u2009\u20092") << "the user's format was not taken";
    EXPECT_EQ(longest, L"18446744073709551615");
}

// What locales give as their grouping, as NUMBERFMT takes it: English's threes throughout, the
// Indian lakh and crore (three, then twos), one group of three and no more, and none.
TEST(LocaleNumberTest, TakesTheLocalesGroupingAsNumberFormatsGrouping)
{
    const struct {
        const wchar_t* localeGrouping;
        UINT grouping;
    } groupings[] = {{L"3;0", 3}, {L"3;2;0", 32}, {L"3", 30}, {L"3;2", 320}, {L"0", 0}, {L"", 0}};
    for (const auto& grouping : groupings) {
        EXPECT_EQ(win32::numberGrouping(grouping.localeGrouping), grouping.grouping)
            << testing::PrintToString(std::wstring(grouping.localeGrouping));
    }
}

// A table's entry that says that it is longer than its block is not there, nor any after it: the
// block of the unit tests' own resources (unit_tests.rc) is read no further than it goes.
TEST(StringResourceTest, AnEntryLongerThanItsBlockIsNotThere)
{
    const HMODULE tests = GetModuleHandleW(nullptr);
    constexpr UINT kFirstId = 63984;
    EXPECT_EQ(win32::resourceString(tests, kFirstId, win32::kEnglish), L"A");
    EXPECT_TRUE(win32::resourceString(tests, kFirstId + 1, win32::kEnglish).empty());
    EXPECT_TRUE(win32::resourceString(tests, kFirstId + 2, win32::kEnglish).empty());
}

} // namespace
