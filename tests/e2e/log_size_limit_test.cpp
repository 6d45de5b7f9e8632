// How large a log each build sends, pasted and dropped: a measurement, not a check, so the test
// command leaves it out. scripts/log-limits.sh runs it for each size and build and prints the
// table that the README's limits come from.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace zelk_test {
namespace {

using app::ControlId;
using Clock = std::chrono::steady_clock;

// Long enough for a press of a log of 100 MB under Wine, which takes some 20 seconds.
constexpr auto kLongestWait = std::chrono::minutes(10);

std::size_t megabytesToMeasure()
{
    const char* named = std::getenv("ZELK_LOG_MEGABYTES");
    return named != nullptr ? std::stoul(named) : 100;
}

// ASCII records, on one line as a logging program that writes no line breaks exports them, or with
// a line break after each (ZELK_LOG_SHAPE=lines).
std::string logToMeasure(std::size_t megabytes)
{
    const char* shape = std::getenv("ZELK_LOG_SHAPE");
    const bool lines = shape != nullptr && std::string_view(shape) == "lines";
    const std::string record = std::string("<CALL:5>Q7ARB <BAND:3>20M <MODE:3>SSB <QSO_DATE:8>20010503 <TIME_ON:6>122500 <EOR>") +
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
    return utf8FromWide(text.substr(0, text.find(L'\n')));
}

void report(const char* way, std::size_t megabytes, const std::string& outcome)
{
    std::printf("limit: %s %zu MB: %s\n", way, megabytes, outcome.c_str());
}

// How a log came into the box, as the report names it.
struct Way {
    const char* name;
    const char* event;
};

// What the program shows once the box holds the log, or before: a refusal or the crash report.
std::optional<MessageBoxView> waitForTheBoxToHold(const UploadProgram& program, std::size_t length)
{
    std::optional<MessageBoxView> shown;
    waitUntil([&] { return boxLength(program) == length || (shown = program.openMessageBox()) || !program.isRunning(); },
              kLongestWait);
    return shown;
}

// Waits for the box to hold the log, presses, and reports what came of it: the library's reply
// with the log whole, a message at the way in or at the press, or the end of the program.
void pressAndReport(const UploadProgram& program, Way way, std::size_t megabytes, const std::string& log,
                    std::size_t callsBefore)
{
    if (const auto shown = waitForTheBoxToHold(program, log.size())) {
        report(way.name, megabytes, std::string("at the ") + way.event + ": " + firstLine(shown->text));
        FAIL();
    }
    const auto pressed = Clock::now();
    program.press();
    std::optional<MessageBoxView> shown;
    waitUntil([&] { return (shown = program.openMessageBox()) || !program.isRunning(); }, kLongestWait);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - pressed).count();
    if (!shown) {
        report(way.name, megabytes, program.isRunning() ? "no message within the wait" : "the program ended");
        FAIL();
    }
    const auto calls = program.libraryCalls();
    if (calls.size() == callsBefore + 1 && calls.back().fields[kAdif] == log) {
        report(way.name, megabytes, "sent whole, the press took " + std::to_string(seconds) + " s");
    } else {
        report(way.name, megabytes, "at the press: " + firstLine(shown->text));
        FAIL();
    }
}

TEST(DISABLED_LogSizeLimit, Pasted)
{
    const std::size_t megabytes = megabytesToMeasure();
    const std::string log = logToMeasure(megabytes);
    const UploadProgram program;
    program.setLibraryReply(std::string("OK\0", 3));
    program.paste(ControlId::txtADIF, std::wstring(log.begin(), log.end()));
    pressAndReport(program, {"pasted", "paste"}, megabytes, log, 0);
}

TEST(DISABLED_LogSizeLimit, Dropped)
{
    const std::size_t megabytes = megabytesToMeasure();
    const std::string log = logToMeasure(megabytes);
    const UploadProgram program;
    const auto path = program.folder() / L"log.adi";
    writeFile(path, log);
    program.setLibraryReply(std::string("OK\0", 3));
    program.dropFromInside({path});
    pressAndReport(program, {"dropped", "drop"}, megabytes, log, 1);
}

} // namespace
} // namespace zelk_test
