#pragma once

// The torture run's judgement, apart from the driving: what the driver saw of a run, held to the
// run without failures and to the failure made. Nothing here drives the program or asks Wine
// anything; tests/unit/run_judge_test.cpp holds a case for each way that a run can end badly.

#include "tests/faults/fault_control.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk_torture {

// How a run ended. Known: a bad end that is known and not mended (docs/failure-paths.md names
// each), printed, and counted on its own.
enum class Outcome { success, message, crashReport, bad, known };

struct RunResult {
    Outcome outcome = Outcome::success;
    std::string why;
    // Why a known end is known, where it is one.
    const char* knownReason = nullptr;
};

// The exit code of a program that could not open its window, or could not go on, once it has
// said so.
inline constexpr DWORD kCouldNotGoOn = 1;
// What the driver names a message by where the system could not show it.
inline constexpr char kUnshownMessage[] = "(a message that the system could not show)";

// The failure that a run made: the function whose call failed (empty where none was), in which
// mode, and how many of its calls failed.
struct RunFailure {
    std::string function;
    zelk_faults::FailureMode mode = zelk_faults::FailureMode::none;
    long failures = 0;
};

// A start-up that did not open Form1: the box that it showed, if any, how the words in it were
// judged, and the exit code.
struct StartUpSeen {
    std::optional<std::string> box;
    std::optional<std::string> wrongWords;
    DWORD exitCode = 0;
    bool messageBoxFailed = false;
};
RunResult judgeStartUp(const StartUpSeen& seen);

// A step that ended otherwise than in the run without failures, in a message: what it said (a box
// of its, or none where the system could not show it), how its words were judged, and what the
// window and the library were after it.
struct ToldStep {
    std::string name;
    // None where the step showed no box.
    std::optional<std::string> said;
    bool messageBoxFailed = false;
    std::optional<std::string> wrongWords;
    // Whether the step was about a box other than the log box.
    bool aboutAnotherBox = false;
    bool libraryCalled = false;
    bool windowAnswers = true;
    bool boxesAsBefore = true;
};
// The message outcome, with what it said, or the bad end that the message is.
RunResult judgeToldStep(const ToldStep& told);

// A program that ended in a step, or once a box of its was dismissed: what it said last (its box,
// where one showed), whether that was the crash report, how its words were judged, whether a box
// could not be shown, and its exit code, beside the crash's in the run without failures where an
// unshown box may have been the crash report.
struct EndSeen {
    std::string step;
    std::optional<std::string> said;
    bool crashReport = false;
    std::optional<std::string> wrongWords;
    bool messageBoxFailed = false;
    DWORD exitCode = 0;
    std::optional<DWORD> crashExitCode;
};
// The end told by the program's message or its crash report, or the bad end that it is.
RunResult judgeEnd(const EndSeen& seen);

// How a run ended as a whole: the path, the failure made, and what was open once it was idle
// again, beside the run without failures.
struct RunEnd {
    std::string path;
    RunFailure failure;
    // The function that the run was to fail, empty for a run that fails a call of any, and which
    // of its calls.
    std::string namedFunction;
    long namedCall = 0;
    // How a run named so must end, where it must.
    std::optional<Outcome> mustEnd;
    // The second function that the run was to fail once, which of its calls, and how many of its
    // calls were failed.
    std::string alsoFunction;
    long alsoCall = 0;
    long alsoFailures = 0;
    std::array<long, zelk_faults::kResourceCount> balance{};
    std::array<long, zelk_faults::kResourceCount> balanceWithoutFailure{};
};
// result as the driver saw it, judged once more by what holds for every run: a named call that the
// path never makes, a failure that had to be told, what stayed open, and the known ends.
RunResult judgeRunEnd(RunResult result, const RunEnd& end);

// What a failed call may leave open beyond the run without failures: by the function, the kind
// of thing and the mode, one for each failed call.
struct AllowedLeftover {
    std::string_view function;
    zelk_faults::Resource resource;
    const char* why;
};
const std::vector<AllowedLeftover>& allowedLeftovers();

// A bad end that is known and not mended: the function whose failure makes it, in which mode
// (none: either), on which paths (none: any), and the symptom that the run must show, a part of
// why it ended badly; a known end with another symptom ends badly.
struct KnownEnd {
    std::vector<std::string_view> functions;
    std::optional<zelk_faults::FailureMode> mode;
    std::vector<std::string_view> paths;
    std::vector<std::string_view> symptoms;
    const char* reason;
};
const std::vector<KnownEnd>& knownEnds();

} // namespace zelk_torture
