// The torture run's judge of what the user was told, with a small table of its own: each way in
// which a message can be wrong is seen, and the program's real messages pass.

#include "tests/faults/message_words.h"

#include <gtest/gtest.h>

namespace {

using zelk_torture::MadeFailure;

constexpr UINT kNotOpened = 1;
constexpr UINT kNotRead = 2;
constexpr UINT kSystemError = 3;
constexpr UINT kUnknown = 4;
constexpr UINT kTooLong = 5;

zelk_torture::MessageSources sources()
{
    zelk_torture::MessageSources made;
    made.table = {{kNotOpened, L"The window could not be opened."},
                  {kNotRead, L"The log %1 could not be read."},
                  {kSystemError, L"%1 (error %2)"},
                  {kUnknown, L"Unknown error."},
                  {kTooLong, L"%1 holds %2 characters, and the most is %3."}};
    made.systemText = [](DWORD error) -> std::optional<std::wstring> {
        switch (error) {
        case ERROR_SUCCESS:
            return L"Success.";
        case ERROR_ACCESS_DENIED:
            return L"Access denied.";
        case ERROR_NOT_ENOUGH_MEMORY:
            return L"Not enough memory.";
        case ERROR_BAD_EXE_FORMAT:
            return L"%1 is not a valid application.";
        default:
            return std::nullopt;
        }
    };
    made.systemErrorId = kSystemError;
    made.unknownErrorId = kUnknown;
    return made;
}

TEST(MessageWordsTest, ErrorCodesAreReadFromTheirParagraphs)
{
    EXPECT_EQ(zelk_torture::errorCodesIn(sources(), L"The log a could not be read.\n\nAccess denied. (error 5)\n\n"
                                                    L"Unknown error. (error 0x80004005)"),
              (std::vector<DWORD>{5, 0x80004005}));
    EXPECT_TRUE(zelk_torture::errorCodesIn(sources(), L"The window could not be opened.").empty());
}

TEST(MessageWordsTest, InsertsAreFilledEachWithOneCharacterOrMore)
{
    EXPECT_EQ(zelk_torture::insertsOf(L"%1 (error %2)", L"Access denied. (error 5)"),
              (std::vector<std::wstring>{L"Access denied.", L"5"}));
    EXPECT_EQ(zelk_torture::insertsOf(L"%1 holds %2 characters, and the most is %3.",
                                      L"a b holds 3 characters, and the most is 2."),
              (std::vector<std::wstring>{L"a b", L"3", L"2"}));
    EXPECT_FALSE(zelk_torture::insertsOf(L"The log %1 could not be read.", L"The log  could not be read."));
    EXPECT_FALSE(zelk_torture::insertsOf(L"The log %1 could not be read.", L"The log x could not be opened."));
    EXPECT_FALSE(zelk_torture::insertsOf(L"The window could not be opened.", L"The window could not be opened."))
        << "a text without inserts has no filling, only itself";
}

struct WordsCase {
    const char* name;
    const wchar_t* message;
    zelk_torture::MadeFailure made;
    // A part of why the message is wrong; null where it is right.
    const char* wrong;
};

void PrintTo(const WordsCase& words, std::ostream* out)
{
    *out << words.name;
}

class MessageWordsCaseTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(MessageWordsCaseTest, JudgesTheMessage)
{
    const std::optional<std::string> wrong = zelk_torture::wrongWords(sources(), GetParam().message, GetParam().made);
    if (GetParam().wrong == nullptr) {
        EXPECT_FALSE(wrong.has_value()) << *wrong;
    } else {
        ASSERT_TRUE(wrong.has_value());
        EXPECT_NE(wrong->find(GetParam().wrong), std::string::npos) << *wrong;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageWordsCaseTest,
    ::testing::Values(
        WordsCase{"StartUpWithTheFailuresText", L"The window could not be opened.\n\nAccess denied.", MadeFailure{ERROR_ACCESS_DENIED},
                  nullptr},
        WordsCase{"StartUpWithErrorZerosText", L"The window could not be opened.\n\nSuccess.", MadeFailure{ERROR_ACCESS_DENIED},
                  "error 0"},
        WordsCase{"StartUpWithAnotherErrorsText", L"The window could not be opened.\n\nNot enough memory.",
                  MadeFailure{ERROR_ACCESS_DENIED}, "nor the system's text of the failure"},
        WordsCase{"AllocationFailedAndNoMemoryTold", L"The window could not be opened.\n\nNot enough memory.",
                  MadeFailure{std::nullopt}, nullptr},
        WordsCase{"ErrorCodeAndItsText", L"The log C:\\a.adi could not be read.\n\nAccess denied. (error 5)",
                  MadeFailure{ERROR_ACCESS_DENIED}, nullptr},
        WordsCase{"ErrorCodeZero", L"The log C:\\a.adi could not be read.\n\nSuccess. (error 0)", MadeFailure{std::nullopt},
                  "error 0"},
        WordsCase{"ErrorCodeOfAnotherFailure", L"The log C:\\a.adi could not be read.\n\nAccess denied. (error 5)",
                  MadeFailure{ERROR_NOT_ENOUGH_MEMORY}, "where the failed call set 8"},
        WordsCase{"ErrorCodeWithAnotherCodesText", L"The log C:\\a.adi could not be read.\n\nNot enough memory. (error 5)",
                  MadeFailure{ERROR_ACCESS_DENIED}, "is not the system's text for error 5"},
        WordsCase{"SystemTextWithItsInsertFilled", L"zelk.DLL is not a valid application. (error 193)",
                  MadeFailure{ERROR_BAD_EXE_FORMAT}, nullptr},
        WordsCase{"UnknownErrorForACodeWithoutText", L"The log a could not be read.\n\nUnknown error. (error 0x80004005)",
                  MadeFailure{0x80004005}, nullptr},
        WordsCase{"AnInsertLeftEmpty", L"The log  could not be read.", MadeFailure{std::nullopt}, "none of the program's messages"},
        WordsCase{"WordsOfNoMessage", L"The window could not be opened.\n\nSomething happened.", MadeFailure{std::nullopt},
                  "none of the program's messages"},
        WordsCase{"AMessagesNumberWhereItsResourceCouldNotBeRead", L"[2] C:\\a.adi\n\nAccess denied. (error 5)",
                  MadeFailure{ERROR_ACCESS_DENIED, true}, nullptr},
        WordsCase{"AMessagesNumberWhereNothingKeptItFromBeingRead", L"[2] C:\\a.adi", MadeFailure{ERROR_ACCESS_DENIED},
                  "none of the program's messages"},
        WordsCase{"TheStepsOwnErrorWhereALaterCallFailed", L"The log a could not be read.\n\nAccess denied. (error 5)",
                  MadeFailure{ERROR_RESOURCE_LANG_NOT_FOUND, true, false, {ERROR_ACCESS_DENIED}}, nullptr},
        WordsCase{"UnknownErrorWhereTheSystemsTextsCouldNotBeRead",
                  L"The log a could not be read.\n\nUnknown error. (error 5)",
                  MadeFailure{ERROR_NOT_ENOUGH_MEMORY, false, true, {ERROR_ACCESS_DENIED}}, nullptr},
        WordsCase{"TheSecondFailuresErrorWhereTwoWereMade",
                  L"The log a could not be read.\n\nAccess denied. (error 5)",
                  MadeFailure{ERROR_PROC_NOT_FOUND, false, false, {}, ERROR_ACCESS_DENIED}, nullptr},
        WordsCase{"AnotherErrorWhereTwoFailuresWereMade",
                  L"The log a could not be read.\n\nAccess denied. (error 5)",
                  MadeFailure{ERROR_PROC_NOT_FOUND, false, false, {}, ERROR_NOT_ENOUGH_MEMORY}, "where the failed call set 127"},
        WordsCase{"NothingSaid", L"", MadeFailure{std::nullopt}, "says nothing"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
