// Two thousand presses in one run, each dismissed, leave nothing behind: no windows, no handles,
// no memory. Wine answers the usual counters (GetProcessHandleCount, GetGuiResources,
// GetProcessMemoryInfo) with zeros, so the figures come from elsewhere: the program's windows
// from the window manager, its open handles from the scripted library inside it, and its memory
// from the Linux process under it.

#include "tests/e2e/upload_program.h"
#include "tests/support/linux_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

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
    long anonymousKb;
};

Figures figures(const UploadProgram& program, const std::filesystem::path& process)
{
    return {windowCount(program.processId()), linuxStatusKilobytes(process, "VmRSS"),
            linuxStatusKilobytes(process, "RssAnon")};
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
    const std::filesystem::path process =
        linuxProcessFolder("zelk-upload.exe", program.folder().filename().string());
    ASSERT_FALSE(process.empty()) << "the program's Linux process is not in Z:\\proc";

    // The first press loads what every later one reuses: the library, the message box's class.
    const std::wstring firstText = program.pressAndReadReply().text;
    const Figures before = figures(program, process);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned press = 0; press < kPresses; ++press) {
        const MessageBoxView box = program.pressAndReadReply();
        ASSERT_EQ(box.text, firstText) << "press " << press;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const Figures after = figures(program, process);

    std::printf("long use, %s, %u presses, %lld ms a press:\n", GetParam().name, kPresses,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() /
                                       kPresses / 1000));
    std::printf("  windows %zu -> %zu; resident %ld kB -> %ld kB; anonymous %ld kB -> %ld kB\n", before.windows,
                after.windows, before.residentKb, after.residentKb, before.anonymousKb, after.anonymousKb);
    EXPECT_EQ(after.windows, before.windows);
    // Heaps grow in steps and Wine's caches settle; a leak of 128 bytes a press would show as 250 kB.
    EXPECT_LT(after.anonymousKb - before.anonymousKb, 250) << "anonymous memory grows";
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
