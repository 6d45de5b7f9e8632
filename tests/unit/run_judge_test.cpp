// The torture run's judge of how a run ended, apart from the driving: each way in which a run can
// end badly is a case, beside the ends that are good, so that a check that goes is seen.

#include "tests/faults/run_judge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zelk_faults::FailureMode;
using zelk_faults::Resource;
using zelk_torture::Outcome;
using zelk_torture::RunResult;

constexpr DWORD kCouldNotGoOn = zelk_torture::kCouldNotGoOn;

// A judged end and what it must come to: its outcome, and a part of why.
struct Verdict {
    Outcome outcome;
    std::string why;
};

void expectVerdict(const RunResult& result, const Verdict& expected)
{
    EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(expected.outcome)) << result.why;
    EXPECT_NE(result.why.find(expected.why), std::string::npos) << result.why;
}

struct StartUpCase {
    const char* name;
    zelk_torture::StartUpSeen seen;
    Verdict verdict;
};

void PrintTo(const StartUpCase& startUp, std::ostream* out)
{
    *out << startUp.name;
}

class StartUpJudgeTest : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUpJudgeTest, AStartUpThatOpenedNoWindowMustSaySoAndEndWithItsCode)
{
    expectVerdict(zelk_torture::judgeStartUp(GetParam().seen), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StartUpJudgeTest,
    ::testing::Values(
        StartUpCase{"Told", {"The window could not be opened.", std::nullopt, kCouldNotGoOn, false},
                    {Outcome::message, "The window could not be opened."}},
        StartUpCase{"ToldByABoxThatCouldNotShow", {std::nullopt, std::nullopt, kCouldNotGoOn, true},
                    {Outcome::message, zelk_torture::kUnshownMessage}},
        StartUpCase{"WithoutAWord", {std::nullopt, std::nullopt, kCouldNotGoOn, false},
                    {Outcome::bad, "ended without a word, exit code 0x00000001"}},
        StartUpCase{"WithoutAWordAndAnotherCode", {std::nullopt, std::nullopt, 3, true},
                    {Outcome::bad, "ended without a word, exit code 0x00000003"}},
        StartUpCase{"ToldAndEndedWithAnotherCode", {"The window could not be opened.", std::nullopt, 0, false},
                    {Outcome::bad, "and ended with 0x00000000"}},
        StartUpCase{"WrongWords", {"Success.", "the system's text for error 0", kCouldNotGoOn, false},
                    {Outcome::bad, "start-up: the system's text for error 0"}}),
    [](const auto& test) { return std::string(test.param.name); });

struct ToldCase {
    const char* name;
    zelk_torture::ToldStep told;
    Verdict verdict;
};

void PrintTo(const ToldCase& told, std::ostream* out)
{
    *out << told.name;
}

zelk_torture::ToldStep told(std::optional<std::string> said)
{
    zelk_torture::ToldStep step;
    step.name = "paste into box 2";
    step.said = std::move(said);
    return step;
}

template <typename Change>
zelk_torture::ToldStep told(std::optional<std::string> said, Change change)
{
    zelk_torture::ToldStep step = told(std::move(said));
    change(step);
    return step;
}

class ToldStepJudgeTest : public ::testing::TestWithParam<ToldCase> {};

TEST_P(ToldStepJudgeTest, AStepThatEndedOtherwiseMustTellOfItsOwnBoxAndLeaveEverythingAsItWas)
{
    expectVerdict(zelk_torture::judgeToldStep(GetParam().told), GetParam().verdict);
}

const std::string kRefused = "Another program is using the clipboard.\n\nThe box is unchanged.";

INSTANTIATE_TEST_SUITE_P(
    Ends, ToldStepJudgeTest,
    ::testing::Values(
        ToldCase{"Told", told(kRefused), {Outcome::message, kRefused}},
        ToldCase{"ToldByABoxThatCouldNotShow", told(std::nullopt, [](auto& step) { step.messageBoxFailed = true; }),
                 {Outcome::message, zelk_torture::kUnshownMessage}},
        ToldCase{"ABoxChangedWithoutAMessage", told(std::nullopt),
                 {Outcome::bad, "paste into box 2: a box changed without a message"}},
        ToldCase{"WrongWords", told("Success.", [](auto& step) { step.wrongWords = "not the program's words"; }),
                 {Outcome::bad, "paste into box 2: not the program's words"}},
        ToldCase{"TheLogBoxNamedForAnother",
                 told("The log box is unchanged.", [](auto& step) { step.aboutAnotherBox = true; }),
                 {Outcome::bad, "the message names the log box"}},
        ToldCase{"TheLogBoxNamedForItself", told("The log box is unchanged."),
                 {Outcome::message, "The log box is unchanged."}},
        ToldCase{"NothingSentAfterACall",
                 told("The log could not be read. Nothing was sent.", [](auto& step) { step.libraryCalled = true; }),
                 {Outcome::bad, "the library was called, and the message says"}},
        ToldCase{"SendAgainAfterACall",
                 told("Your texts stay: you can send again.", [](auto& step) { step.libraryCalled = true; }),
                 {Outcome::bad, "the library was called, and the message says"}},
        ToldCase{"NothingSentWithoutACall", told("The log could not be read. Nothing was sent."),
                 {Outcome::message, "Nothing was sent."}},
        ToldCase{"TheWindowDoesNotAnswer", told(kRefused, [](auto& step) { step.windowAnswers = false; }),
                 {Outcome::bad, "the window does not answer after"}},
        ToldCase{"ABoxChangedAfterTheMessage", told(kRefused, [](auto& step) { step.boxesAsBefore = false; }),
                 {Outcome::bad, "a box changed after"}}),
    [](const auto& test) { return std::string(test.param.name); });

struct EndCase {
    const char* name;
    zelk_torture::EndSeen seen;
    Verdict verdict;
};

void PrintTo(const EndCase& end, std::ostream* out)
{
    *out << end.name;
}

constexpr DWORD kCrashCode = 0xC0000005;
const std::string kLastWords = "The window can no longer take input.";
const std::string kReport = "Zelk Upload met an error that it cannot recover from.";

template <typename Change>
zelk_torture::EndSeen ended(DWORD exitCode, Change change)
{
    zelk_torture::EndSeen seen;
    seen.step = "press";
    seen.exitCode = exitCode;
    change(seen);
    return seen;
}

void said(zelk_torture::EndSeen& seen)
{
    seen.said = kLastWords;
}

void reported(zelk_torture::EndSeen& seen)
{
    seen.said = kReport;
    seen.crashReport = true;
    seen.crashExitCode = kCrashCode;
}

void unshownAfterACrash(zelk_torture::EndSeen& seen)
{
    seen.messageBoxFailed = true;
    seen.crashExitCode = kCrashCode;
}

class EndJudgeTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndJudgeTest, AProgramEndsWellOnlyWithItsLastWordsAndItsCodeOrItsCrashReportAndTheCrashsCode)
{
    expectVerdict(zelk_torture::judgeEnd(GetParam().seen), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndJudgeTest,
    ::testing::Values(
        EndCase{"LastWords", ended(kCouldNotGoOn, said), {Outcome::message, kLastWords}},
        EndCase{"LastWordsAndAnotherCode", ended(0, said),
                {Outcome::bad, "press: the program ended with 0x00000000 after \"" + kLastWords}},
        EndCase{"WrongLastWords", ended(kCouldNotGoOn, [](auto& seen) {
                    said(seen);
                    seen.wrongWords = "not the program's words";
                }),
                {Outcome::bad, "press: its last words: not the program's words"}},
        EndCase{"LastWordsThatCouldNotShow", ended(kCouldNotGoOn, [](auto& seen) { seen.messageBoxFailed = true; }),
                {Outcome::message, zelk_torture::kUnshownMessage}},
        EndCase{"WithoutAWord", ended(kCouldNotGoOn, [](auto&) {}),
                {Outcome::bad, "press: the program ended without a word, exit code 0x00000001"}},
        EndCase{"WithoutAWordAfterAFailedBoxWithAnotherCode", ended(0, [](auto& seen) { seen.messageBoxFailed = true; }),
                {Outcome::bad, "the program ended without a word, exit code 0x00000000"}},
        EndCase{"TheCrashReport", ended(kCrashCode, reported), {Outcome::crashReport, ""}},
        // Unless the crash report ends in the program's own end.
        EndCase{"TheCrashReportAndTheProgramsOwnEnd", ended(kCouldNotGoOn, reported), {Outcome::message, kReport}},
        EndCase{"TheCrashReportAndAnotherCode", ended(0xC00000FD, reported),
                {Outcome::bad, "press: the program ended with 0xC00000FD after its crash report"}},
        EndCase{"TheCrashReportWithoutACrashWithoutFailures", ended(kCrashCode, [](auto& seen) {
                    reported(seen);
                    seen.crashExitCode.reset();
                }),
                {Outcome::bad, "after its crash report"}},
        EndCase{"ACrashReportThatCouldNotShow", ended(kCrashCode, unshownAfterACrash),
                {Outcome::crashReport, "(a crash report that the system could not show)"}},
        EndCase{"TheCrashsCodeWithoutAFailedBox", ended(kCrashCode, [](auto& seen) { seen.crashExitCode = kCrashCode; }),
                {Outcome::bad, "the program ended without a word, exit code 0xC0000005"}},
        EndCase{"AFailedBoxAndAnotherCrashsCode", ended(0xC00000FD, unshownAfterACrash),
                {Outcome::bad, "the program ended without a word, exit code 0xC00000FD"}}),
    [](const auto& test) { return std::string(test.param.name); });

struct RunEndCase {
    const char* name;
    RunResult seen;
    zelk_torture::RunEnd end;
    Verdict verdict;
};

void PrintTo(const RunEndCase& runEnd, std::ostream* out)
{
    *out << runEnd.name;
}

// A run of a path that failed a call of the function, in the mode, with what it left open beside
// the run without failures.
template <typename Change>
zelk_torture::RunEnd runEnd(std::string function, FailureMode mode, Change change)
{
    zelk_torture::RunEnd end;
    end.path = "paste-text";
    const long failures = function.empty() ? 0 : 1;
    end.failure = {std::move(function), mode, failures};
    end.balanceWithoutFailure[static_cast<std::size_t>(Resource::handle)] = 2;
    end.balance = end.balanceWithoutFailure;
    change(end);
    return end;
}

zelk_torture::RunEnd runEnd(std::string function, FailureMode mode)
{
    return runEnd(std::move(function), mode, [](auto&) {});
}

void oneHandleMore(zelk_torture::RunEnd& end)
{
    ++end.balance[static_cast<std::size_t>(Resource::handle)];
}

class RunEndJudgeTest : public ::testing::TestWithParam<RunEndCase> {};

TEST_P(RunEndJudgeTest, ARunEndsWellOnlyWhereEveryRuleForRunsHolds)
{
    expectVerdict(zelk_torture::judgeRunEnd(GetParam().seen, GetParam().end), GetParam().verdict);
}

const RunResult kSucceeded{Outcome::success, {}};
const RunResult kTold{Outcome::message, "The log could not be read."};

INSTANTIATE_TEST_SUITE_P(
    Ends, RunEndJudgeTest,
    ::testing::Values(
        RunEndCase{"Succeeded", kSucceeded, runEnd("GetClipboardData", FailureMode::once), {Outcome::success, ""}},
        RunEndCase{"NamedCallNeverMade", kSucceeded,
                   runEnd("", FailureMode::once,
                          [](auto& end) {
                              end.namedFunction = "GetWindowTextW";
                              end.namedCall = 3;
                          }),
                   {Outcome::bad, "the path makes no call 3 of GetWindowTextW"}},
        RunEndCase{"SecondNamedCallNeverMade", kSucceeded,
                   runEnd("GetProcAddress", FailureMode::once,
                          [](auto& end) {
                              end.namedFunction = "GetProcAddress";
                              end.namedCall = 4;
                              end.alsoFunction = "SystemParametersInfoW";
                              end.alsoCall = 1;
                          }),
                   {Outcome::bad, "the path makes no call 1 of SystemParametersInfoW"}},
        RunEndCase{"SecondNamedCallMade", kSucceeded,
                   runEnd("GetProcAddress", FailureMode::once,
                          [](auto& end) {
                              end.namedFunction = "GetProcAddress";
                              end.namedCall = 4;
                              end.alsoFunction = "SystemParametersInfoW";
                              end.alsoCall = 1;
                              end.alsoFailures = 1;
                          }),
                   {Outcome::success, ""}},
        RunEndCase{"AFailureThatMustBeToldWasNot", kSucceeded,
                   runEnd("SetDllDirectoryW", FailureMode::once, [](auto& end) { end.mustEnd = Outcome::message; }),
                   {Outcome::bad, "ended as without the failure, which the program must tell"}},
        RunEndCase{"AFailureThatMustBeToldWas", kTold,
                   runEnd("SetDllDirectoryW", FailureMode::once, [](auto& end) { end.mustEnd = Outcome::message; }),
                   {Outcome::message, "could not be read"}},
        RunEndCase{"AHandleLeftOpen", kTold, runEnd("ReadFile", FailureMode::once, oneHandleMore),
                   {Outcome::bad, "3 handles open once closed, 2 without the failure (The log could not be read.)"}},
        RunEndCase{"AHandleThatAFailedCloseKeeps", kSucceeded, runEnd("CloseHandle", FailureMode::once, oneHandleMore),
                   {Outcome::success, ""}},
        RunEndCase{"MoreHandlesThanTheFailedClosesKeep", kSucceeded,
                   runEnd("CloseHandle", FailureMode::once,
                          [](auto& end) {
                              oneHandleMore(end);
                              oneHandleMore(end);
                          }),
                   {Outcome::bad, "4 handles open once closed"}},
        RunEndCase{"ALeftoverOfAnotherKind", kSucceeded,
                   runEnd("CloseHandle", FailureMode::once,
                          [](auto& end) { ++end.balance[static_cast<std::size_t>(Resource::module)]; }),
                   {Outcome::bad, "1 libraries open once closed, 0 without the failure"}},
        RunEndCase{"AKnownEndWithItsSymptom", {Outcome::bad, "press: no outcome within 15 seconds"},
                   runEnd("VirtualQuery", FailureMode::fromThenOn), {Outcome::known, "no outcome within"}},
        RunEndCase{"AKnownFunctionWithAnotherSymptom", {Outcome::bad, "the program ended with 0xC0000005"},
                   runEnd("VirtualQuery", FailureMode::fromThenOn), {Outcome::bad, "0xC0000005"}},
        RunEndCase{"AKnownFunctionInTheOtherMode", {Outcome::bad, "press: no outcome within 15 seconds"},
                   runEnd("VirtualQuery", FailureMode::once), {Outcome::bad, "no outcome within"}},
        RunEndCase{"AKnownEndOnItsPath",
                   {Outcome::bad, "drop: box 1 now holds \"<CALL:4>Q9ZW<NAME:5>Ren\xC3\x83\xC2\xA9"
                                  "e\""},
                   runEnd("MultiByteToWideChar", FailureMode::once, [](auto& end) { end.path = "ole-drop-one-file"; }),
                   {Outcome::known, "box 1 now holds"}},
        RunEndCase{"AKnownEndsSymptomOnAnotherPath",
                   {Outcome::bad, "drop: box 1 now holds \"<CALL:4>Q9ZW<NAME:5>Ren\xC3\x83\xC2\xA9"
                                  "e\""},
                   runEnd("MultiByteToWideChar", FailureMode::once, [](auto& end) { end.path = "drop-one-file"; }),
                   {Outcome::bad, "box 1 now holds"}},
        RunEndCase{"ABadEndWithoutAFailure", {Outcome::bad, "press: no outcome within 15 seconds"},
                   runEnd("", FailureMode::fromThenOn), {Outcome::bad, "no outcome within"}},
        // The crash report ends the process: what it held is not counted, nor is a bad end's.
        RunEndCase{"ACrashReportsLeftovers", {Outcome::crashReport, {}}, runEnd("ReadFile", FailureMode::once, oneHandleMore),
                   {Outcome::crashReport, ""}},
        RunEndCase{"ABadEndsLeftovers", {Outcome::bad, "press: the window does not answer"},
                   runEnd("ReadFile", FailureMode::once, oneHandleMore), {Outcome::bad, "press: the window does not answer"}},
        // A good end is never a known one, whatever its words hold.
        RunEndCase{"AGoodEndWithAKnownEndsWords", {Outcome::message, "the clipboard cannot be opened"},
                   runEnd("CloseClipboard", FailureMode::fromThenOn), {Outcome::message, "the clipboard cannot be opened"}}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
