// How large a log each build takes, pasted and dropped: a measurement, not a check. For one way
// in, size and shape, it brings a log of ASCII records into the real program, presses, and prints
// one line of what came of it: sent whole, refused with the message's first line, or the program
// ended. scripts/log-limits.sh runs it for each build, way, size and shape (docs/large-logs.md).
// Usage: log_limits.exe (pasted | dropped) MEGABYTES (line | lines) [PROGRAM]
// PROGRAM, the zelk-upload.exe of either build with the test libraries of its build beside it, is
// this build's own if not given: the 64-bit measurement holds logs that a 32-bit one cannot.

#include "tests/e2e/upload_program.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

using app::ControlId;
using Clock = std::chrono::steady_clock;
using zelk_test::MessageBoxView;
using zelk_test::UploadProgram;

// Long enough for a press of a log of some hundred megabytes under Wine, which takes a minute.
constexpr auto kLongestWait = std::chrono::minutes(10);

// ASCII records, on one line as a logging program that writes no line breaks exports them, or with
// a line break after each.
std::string logOf(std::size_t megabytes, bool lines)
{
    const std::string record =
        std::string("<CALL:5>Q7ARB <BAND:3>20M <MODE:3>SSB <QSO_DATE:8>20010503 <TIME_ON:6>122500 <EOR>") +
        (lines ? "\r\n" : " ");
    std::string log;
    log.reserve(megabytes * 1'000'000 + record.size());
    while (log.size() < megabytes * 1'000'000) {
        log += record;
    }
    return log;
}

// Asked with a time limit: a window thread that crashed in its paint answers no sent message.
std::optional<std::size_t> boxLength(const UploadProgram& program)
{
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(program.control(ControlId::txtADIF), WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000,
                            &length) == 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(length);
}

std::string firstLine(std::wstring_view text)
{
    return zelk_test::utf8FromWide(text.substr(0, text.find(L'\n')));
}

// What the program shows once the box holds the log, or before: a refusal or the crash report.
std::optional<MessageBoxView> waitForTheBoxToHold(const UploadProgram& program, std::size_t length)
{
    std::optional<MessageBoxView> shown;
    zelk_test::waitUntil(
        [&] { return boxLength(program) == length || (shown = program.openMessageBox()) || !program.isRunning(); },
        kLongestWait);
    return shown;
}

// Waits for the box to hold the log, presses, and says what came of it.
std::string pressAndTell(const UploadProgram& program, const std::string& way, const std::string& log,
                         std::size_t callsBefore)
{
    if (const auto shown = waitForTheBoxToHold(program, log.size())) {
        return "refused at the " + way + ": " + firstLine(shown->text);
    }
    if (!program.isRunning()) {
        return "the program ended at the " + way;
    }
    const auto pressed = Clock::now();
    program.press();
    std::optional<MessageBoxView> shown;
    zelk_test::waitUntil([&] { return (shown = program.openMessageBox()) || !program.isRunning(); }, kLongestWait);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - pressed).count();
    if (!shown) {
        return program.isRunning() ? "no message within the wait" : "the program ended at the press";
    }
    const auto calls = program.libraryCalls();
    if (calls.size() == callsBefore + 1 && calls.back().fields[zelk_test::kAdif] == log) {
        return "sent whole, the press took " + std::to_string(seconds) + " s";
    }
    return "at the press: " + firstLine(shown->text);
}

std::string measure(const std::string& way, std::size_t megabytes, bool lines, const std::filesystem::path& tested)
{
    const std::string log = logOf(megabytes, lines);
    zelk_test::ProgramSetup setup;
    if (!tested.empty()) {
        setup.program = tested;
        setup.libraryBesideProgram = tested.parent_path() / L"test-zelk-scripted.dll";
    }
    const UploadProgram program(setup);
    program.setLibraryReply(std::string("OK\0", 3));
    if (way == "pasted") {
        program.postPaste(ControlId::txtADIF, std::wstring(log.begin(), log.end()));
        return pressAndTell(program, "paste", log, 0);
    }
    const auto path = program.folder() / L"log.adi";
    zelk_test::writeFile(path, log);
    program.dropFromInside({path});
    return pressAndTell(program, "drop", log, 1);
}

} // namespace

int wmain(int argumentCount, wchar_t** arguments)
{
    if (argumentCount != 4 && argumentCount != 5) {
        std::fputs("usage: log_limits.exe (pasted | dropped) MEGABYTES (line | lines) [PROGRAM]\n", stderr);
        return 2;
    }
    const std::string way = zelk_test::utf8FromWide(arguments[1]);
    const std::size_t megabytes = std::stoul(arguments[2]);
    const bool lines = std::wstring_view(arguments[3]) == L"lines";
    std::string outcome;
    try {
        outcome = measure(way, megabytes, lines, argumentCount == 5 ? std::filesystem::path(arguments[4]) : std::filesystem::path());
    } catch (const std::exception& error) {
        outcome = std::string("not measured: ") + error.what();
    }
    std::printf("limit: %s %zu MB, %s: %s\n", way.c_str(), megabytes, lines ? "a line a record" : "one line",
                outcome.c_str());
    return 0;
}
