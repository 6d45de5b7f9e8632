#include "tests/faults/run_judge.h"

#include <algorithm>
#include <cstdio>

namespace zelk_torture {
namespace {

using zelk_faults::FailureMode;
using zelk_faults::Resource;

std::string exitCodeText(DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

RunResult bad(std::string why)
{
    return {Outcome::bad, std::move(why)};
}

bool among(const std::vector<std::string_view>& names, std::string_view name)
{
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// The known end that a bad end is, if any: its reason; null for any other.
const char* knownReason(const RunEnd& end, const RunResult& result)
{
    for (const KnownEnd& known : knownEnds()) {
        const bool symptom = std::any_of(known.symptoms.begin(), known.symptoms.end(), [&](std::string_view part) {
            return result.why.find(part) != std::string::npos;
        });
        if (among(known.functions, end.failure.function) && (!known.mode || *known.mode == end.failure.mode) &&
            among(known.paths, end.path) && symptom) {
            return known.reason;
        }
    }
    return nullptr;
}

} // namespace

RunResult judgeStartUp(const StartUpSeen& seen)
{
    if (!seen.box) {
        if (seen.messageBoxFailed && seen.exitCode == kCouldNotGoOn) {
            return {Outcome::message, kUnshownMessage};
        }
        return bad("start-up ended without a word, exit code " + exitCodeText(seen.exitCode));
    }
    if (seen.exitCode != kCouldNotGoOn) {
        return bad("start-up said \"" + *seen.box + "\" and ended with " + exitCodeText(seen.exitCode));
    }
    if (seen.wrongWords) {
        return bad("start-up: " + *seen.wrongWords);
    }
    return {Outcome::message, *seen.box};
}

RunResult judgeToldStep(const ToldStep& told)
{
    // One of the program's own messages: it must name the box that the step was about, and leave
    // the window answering with every box as it was.
    if (!told.said && !told.messageBoxFailed) {
        return bad(told.name + ": a box changed without a message");
    }
    if (told.said && told.wrongWords) {
        return bad(told.name + ": " + *told.wrongWords);
    }
    const std::string said = told.said ? *told.said : kUnshownMessage;
    if (told.aboutAnotherBox && said.find("log box") != std::string::npos) {
        return bad(told.name + ": the message names the log box: \"" + said + "\"");
    }
    // Once the library has been called, the log may have gone: a message that says that nothing
    // was sent, or that the user can send again, would have the user send it again.
    if ((said.find("Nothing was sent.") != std::string::npos || said.find("you can send again") != std::string::npos) &&
        told.libraryCalled) {
        return bad(told.name + ": the library was called, and the message says \"" + said + "\"");
    }
    if (!told.windowAnswers) {
        return bad(told.name + ": the window does not answer after \"" + said + "\"");
    }
    if (!told.boxesAsBefore) {
        return bad(told.name + ": a box changed after \"" + said + "\"");
    }
    return {Outcome::message, said};
}

RunResult judgeEnd(const EndSeen& seen)
{
    const std::string step = seen.step.empty() ? std::string() : seen.step + ": ";
    const bool crashCode = seen.crashExitCode && seen.exitCode == *seen.crashExitCode;
    if (seen.said && seen.crashReport) {
        // The program's own end, where the system could no longer hand the window its input.
        if (seen.exitCode == kCouldNotGoOn) {
            return {Outcome::message, *seen.said};
        }
        if (!crashCode) {
            return bad(step + "the program ended with " + exitCodeText(seen.exitCode) + " after its crash report \"" +
                       *seen.said + "\"");
        }
        return {Outcome::crashReport, {}};
    }
    if (seen.said) {
        if (seen.exitCode != kCouldNotGoOn) {
            return bad(step + "the program ended with " + exitCodeText(seen.exitCode) + " after \"" + *seen.said + "\"");
        }
        if (seen.wrongWords) {
            return bad(step + "its last words: " + *seen.wrongWords);
        }
        return {Outcome::message, *seen.said};
    }
    // Where the report or the message could not be shown, the end that it would have told of.
    if (seen.messageBoxFailed && crashCode) {
        return {Outcome::crashReport, "(a crash report that the system could not show)"};
    }
    if (seen.messageBoxFailed && seen.exitCode == kCouldNotGoOn) {
        return {Outcome::message, kUnshownMessage};
    }
    return bad(step + "the program ended without a word, exit code " + exitCodeText(seen.exitCode));
}

RunResult judgeRunEnd(RunResult result, const RunEnd& end)
{
    if (end.failure.failures == 0 && !end.namedFunction.empty()) {
        result = bad("the path makes no call " + std::to_string(end.namedCall) + " of " + end.namedFunction);
    }
    if (end.alsoFailures == 0 && !end.alsoFunction.empty()) {
        result = bad("the path makes no call " + std::to_string(end.alsoCall) + " of " + end.alsoFunction);
    }
    if (end.mustEnd && result.outcome != Outcome::bad && result.outcome != *end.mustEnd) {
        result = bad("ended as without the failure, which the program must tell");
    }
    if (result.outcome == Outcome::success || result.outcome == Outcome::message) {
        // Nothing that a failed step opened may stay open beyond what the run without failures
        // kept, but what the table allows.
        auto allowed = end.balanceWithoutFailure;
        for (const AllowedLeftover& leftover : allowedLeftovers()) {
            if (end.failure.function == leftover.function) {
                allowed[static_cast<std::size_t>(leftover.resource)] += end.failure.failures;
            }
        }
        for (std::size_t resource = 0; resource < end.balance.size(); ++resource) {
            if (end.balance[resource] > allowed[resource]) {
                result = bad(std::to_string(end.balance[resource]) + " " + zelk_faults::kResourceNames[resource] +
                             " open once closed, " + std::to_string(end.balanceWithoutFailure[resource]) +
                             " without the failure" + (result.why.empty() ? "" : " (" + result.why + ")"));
            }
        }
    }
    if (result.outcome == Outcome::bad) {
        if (const char* known = knownReason(end, result)) {
            result.outcome = Outcome::known;
            result.knownReason = known;
        }
    }
    return result;
}

const std::vector<AllowedLeftover>& allowedLeftovers()
{
    static const std::vector<AllowedLeftover> leftovers = {
        // A release that failed leaves what it would have released held: the documentation of each
        // says that the object stays valid where the call fails.
        {"CloseHandle", Resource::handle, "the handle stays open"},
        {"CloseClipboard", Resource::clipboard, "the clipboard stays open"},
        {"DeleteObject", Resource::gdi, "the object stays selected or valid"},
        {"FreeLibrary", Resource::module, "the library stays loaded"},
        {"ReleaseDC", Resource::dc, "the device context stays the program's"},
        // A target that could not be revoked stays registered, and OLE keeps the reference that
        // RegisterDragDrop took: the target stays allocated.
        {"RevokeDragDrop", Resource::allocation, "OLE's reference to the drop target"},
        // Where the system cannot say whether a library is loaded or what it exports, the program
        // takes the function from another system library, which it keeps loaded as it keeps every one
        // that it takes functions from.
        {"GetModuleHandleW", Resource::module, "a system library loaded by its full path"},
        {"GetProcAddress", Resource::module, "a system library loaded by its full path"},
        // Where the crash report's thread could not say in time that it is ready, the event that it
        // would have said so with stays open for it: it may still come.
        {"SetEvent", Resource::handle, "the report thread's ready event"},
        {"WaitForSingleObject", Resource::handle, "the report thread's ready event"},
    };
    return leftovers;
}

const std::vector<KnownEnd>& knownEnds()
{
    static const std::vector<KnownEnd> ends = {
        // The emergency pool of the C++ runtime's exceptions locks a mutex that winpthreads makes
        // with the heap the first time: where allocations fail for good, locking it throws, the
        // throw finds no memory but in the pool, and the stack runs out. The crash report says so.
        {{"malloc", "calloc", "realloc"}, FailureMode::fromThenOn, {}, {"0xC00000FD"},
         "the C++ runtime's exception pool cannot make its mutex"},
        // A stack overflow comes with the room that the system kept on the thread's stack: where it
        // can keep none for good, Wine's 64-bit exception dispatch cannot run in the page or less
        // that is left, nor the unoptimised frames of the 32-bit coverage build's report, and the
        // process hangs; the program asks for the room again before each call, which mends a
        // failure that passes.
        {{"VirtualQuery", "VirtualProtect", "SetThreadStackGuarantee"}, FailureMode::fromThenOn, {},
         {"no outcome within", "the run could not go on: the program does not end"},
         "the system keeps no room on the stack for the report of an overflow"},
        // A clipboard that the system never lets the program close stays the program's: no other
        // program, the test's own copy included, can open it.
        {{"CloseClipboard"}, FailureMode::fromThenOn, {}, {"the clipboard cannot be opened"},
         "the system keeps the clipboard open for the program"},
        // The system's answer that a UTF-8 file without a byte-order mark is no UTF-8, which it never
        // gives for one that is: the program reads the file in the system's code page, as it must
        // a file that is not UTF-8, and the log box shows that reading.
        {{"MultiByteToWideChar"}, std::nullopt, {"ole-drop-one-file"},
         {"box 1 now holds \"<CALL:4>Q9ZW<NAME:5>Ren\xC3\x83\xC2\xA9"
          "e"},
         "an answer that the system never gives for UTF-8"},
    };
    return ends;
}

} // namespace zelk_torture
