// Two thousand presses in one run, each dismissed, leave nothing behind: no windows, no handles,
// no memory beyond what the platform's own message box leaves. Wine answers the usual counters
// (GetProcessHandleCount, GetGuiResources, GetProcessMemoryInfo) with zeros, so the figures come
// from elsewhere: the program's windows from the window manager, its open handles from the
// scripted library inside it, and its memory from the Linux process under it, or, on Windows,
// from the system.

#include "bench/bare_reply.h"
#include "tests/e2e/upload_program.h"
#include "tests/support/linux_process.h"
#include "win32/unique_handle.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zelk_test {
namespace {

constexpr unsigned kPresses = 2000;

BOOL CALLBACK countWindow(HWND window, LPARAM parameter)
{
    auto& count = *reinterpret_cast<std::pair<DWORD, std::size_t>*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == count.first) {
        ++count.second;
        EnumChildWindows(window, countWindow, parameter);
    }
    return TRUE;
}

std::size_t windowCount(DWORD processId)
{
    std::pair<DWORD, std::size_t> count{processId, 0};
    EnumWindows(countWindow, reinterpret_cast<LPARAM>(&count));
    return count.second;
}

struct Figures {
    std::size_t windows;
    long residentKb;
    // What a leak grows: Linux's anonymous memory of the process, Windows' private bytes.
    long anonymousKb;
};

// Under Wine, from the Linux process (linuxProcess); elsewhere from the system.
Figures figures(const UploadProgram& program, const std::filesystem::path& linuxProcess)
{
    const std::size_t windows = windowCount(program.processId());
    if (!linuxProcess.empty()) {
        return {windows, linuxStatusKilobytes(linuxProcess, "VmRSS"), linuxStatusKilobytes(linuxProcess, "RssAnon")};
    }
    const win32::UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, program.processId()));
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!process || !GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                          sizeof counters)) {
        throw std::runtime_error("the program's memory cannot be read: error " + std::to_string(GetLastError()));
    }
    return {windows, static_cast<long>(counters.WorkingSetSize / 1024), static_cast<long>(counters.PrivateUsage / 1024)};
}

// What kPresses presses, each read and dismissed, leave behind.
struct PressRun {
    MessageBoxView firstBox;
    Figures before;
    Figures after;
    long long millisecondsAPress;
    [[nodiscard]] long anonymousGrowthKb() const { return after.anonymousKb - before.anonymousKb; }
};

PressRun pressRepeatedly(const UploadProgram& program)
{
    std::filesystem::path process;
    if (runsUnderWine()) {
        process = linuxProcessFolder("zelk-upload.exe", program.folder().filename().string());
        if (process.empty()) {
            throw std::runtime_error("the program's Linux process is not in Z:\\proc");
        }
    }
    // The first press loads what every later one reuses: the library, the message box's class.
    PressRun run{program.pressAndReadReply(), figures(program, process), {}, 0};
    const auto start = std::chrono::steady_clock::now();
    for (unsigned press = 0; press < kPresses; ++press) {
        const MessageBoxView box = program.pressAndReadReply();
        if (box.text != run.firstBox.text) {
            throw std::runtime_error("press " + std::to_string(press) + " shows another text");
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    run.after = figures(program, process);
    run.millisecondsAPress =
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / kPresses / 1000;
    return run;
}

void printRun(const char* what, const PressRun& run)
{
    std::printf("  %s: %lld ms a press; windows %zu -> %zu; resident %ld kB -> %ld kB; anonymous %ld kB -> %ld kB\n",
                what, run.millisecondsAPress, run.before.windows, run.after.windows, run.before.residentKb,
                run.after.residentKb, run.before.anonymousKb, run.after.anonymousKb);
}

struct LongUseCase {
    const char* name;
    bool libraryPresent;
};

void PrintTo(const LongUseCase& longUseCase, std::ostream* out)
{
    *out << longUseCase.name;
}

class LongUseTest : public ::testing::TestWithParam<LongUseCase> {};

TEST_P(LongUseTest, TwoThousandPressesLeaveNothingBehind)
{
    ProgramSetup setup;
    if (!GetParam().libraryPresent) {
        setup.libraryBesideProgram.clear();
    }
    setup.libraryCountsHandlesEvery = kPresses;
    const UploadProgram program(setup);
    program.setLibraryReply(std::string("Upload accepted\0", 16));
    const PressRun ours = pressRepeatedly(program);

    // The platform's own share, in the same run: the bare Form1, whose press shows the same box
    // and does nothing else. Heaps grow in steps and the platform's caches settle as it likes.
    ProgramSetup bareSetup;
    bareSetup.program = buildOutputFolder() / L"bare-form1.exe";
    bareSetup.libraryBesideProgram.clear();
    const ScopedEnvironmentVariable bareText(kBareReplyTextVariable, ours.firstBox.text);
    const ScopedEnvironmentVariable bareIcon(kBareReplyIconVariable,
                                             ours.firstBox.showsIcon ? std::to_wstring(MB_ICONERROR) : L"");
    const UploadProgram bare(bareSetup);
    const PressRun platform = pressRepeatedly(bare);
    ASSERT_EQ(platform.firstBox.text, ours.firstBox.text);
    ASSERT_EQ(platform.firstBox.showsIcon, ours.firstBox.showsIcon);

    std::printf("long use, %s, %u presses:\n", GetParam().name, kPresses);
    printRun("the program", ours);
    printRun("the bare Form1", platform);
    EXPECT_EQ(ours.after.windows, ours.before.windows);
    // Beyond the platform's own growth, a failed press has been measured to grow 84 to 132 kB over
    // the presses under Wine 8 and 10 (docs/reliability.md), a reply -32 to 48 kB. A leak of 103
    // bytes a press would show as more than 200 kB.
    EXPECT_LT(ours.anonymousGrowthKb() - platform.anonymousGrowthKb(), 200)
        << "anonymous memory grows more than the platform's own";
    if (GetParam().libraryPresent) {
        const auto calls = program.libraryCalls();
        ASSERT_EQ(calls.size(), kPresses + 1);
        const std::string& handlesBefore = calls.front().fields[kHandleCount];
        const std::string& handlesAfter = calls.back().fields[kHandleCount];
        std::printf("  open handles %s -> %s\n", handlesBefore.c_str(), handlesAfter.c_str());
        EXPECT_EQ(handlesAfter, handlesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Presses, LongUseTest,
                         ::testing::Values(LongUseCase{"Replied", true}, LongUseCase{"LibraryMissing", false}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zelk_test
