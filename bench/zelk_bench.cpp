// Benchmarks of start-up, the send path and its memory, each against the platform's own floor in
// the same run. It prints figures and never fails on a slow machine.

#include "app/form1_controls.h"
#include "app/log_file.h"
#include "upload/library_arguments.h"
#include "upload/send_command.h"
#include "upload/zelk_library.h"
#include "tests/support/linux_process.h"
#include "tests/support/test_support.h"
#include "win32/unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path ownFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- Start-up -------------------------------------------------------------------------------

// From process start until ready says of the started process that it is ready; -1 if it does
// not start, or never is within 30 seconds.
template <typename Ready>
double millisecondsUntilReady(const std::filesystem::path& program, Ready ready)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    const auto start = Clock::now();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    const win32::UniqueKernelHandle processHandle(process.hProcess);
    const win32::UniqueKernelHandle threadHandle(process.hThread);
    const double elapsed = ready(process.hProcess)
                               ? std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                               : -1;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 30000);
    return elapsed;
}

// From process start until its first window is shown and the program waits for input.
double startUpMilliseconds(const std::filesystem::path& program)
{
    return millisecondsUntilReady(program,
                                  [](HANDLE process) { return WaitForInputIdle(process, 30000) == 0; });
}

// Rounds of the program, the bare Form1 and the empty window started back to back: the machine
// drifts by a fifth or more between runs, so only ratios within a round are compared.
void benchmarkStartUp()
{
    constexpr int kRounds = 30;
    const std::filesystem::path programs[] = {ownFolder() / L"zelk-upload.exe", ownFolder() / L"bare-form1.exe",
                                              ownFolder() / L"bare-window.exe"};
    for (const auto& program : programs) {
        startUpMilliseconds(program); // the first start of a program warms Wine's caches
    }
    std::vector<double> program;
    std::vector<double> bareForm1;
    std::vector<double> emptyWindow;
    std::vector<double> overBareForm1;
    std::vector<double> overEmptyWindow;
    for (int round = 0; round < kRounds; ++round) {
        program.push_back(startUpMilliseconds(programs[0]));
        bareForm1.push_back(startUpMilliseconds(programs[1]));
        emptyWindow.push_back(startUpMilliseconds(programs[2]));
        overBareForm1.push_back(program.back() / bareForm1.back());
        overEmptyWindow.push_back(program.back() / emptyWindow.back());
    }
    std::printf("| start-up, median of %d rounds | %.1f ms | %.1f ms (bare Form1) | %.2f | at most 1.03 |\n", kRounds,
                median(program), median(bareForm1), median(overBareForm1));
    std::printf("| start-up, the same rounds | %.1f ms | %.1f ms (empty window) | %.2f | (for information) |\n",
                median(program), median(emptyWindow), median(overEmptyWindow));
}

// From process start until Form1 takes a drop: it registers as a drop target once it has first
// gone idle, which Wine marks with the window's OleDropTargetInterface property.
double dropReadyMilliseconds(const std::filesystem::path& program)
{
    return millisecondsUntilReady(program, [](HANDLE) {
        return zelk_test::waitUntil(
            [] {
                const HWND form = FindWindowW(L"ZelkUpload.Form1", nullptr);
                return form != nullptr && GetPropW(form, L"OleDropTargetInterface") != nullptr;
            },
            std::chrono::seconds(30));
    });
}

void benchmarkDropReady()
{
    std::vector<double> ready;
    for (int round = 0; round < 10; ++round) {
        ready.push_back(dropReadyMilliseconds(ownFolder() / L"zelk-upload.exe"));
    }
    std::printf("| takes a drop after start, median of 10 | %.1f ms | | | (for information) |\n", median(ready));
}

// --- The send path --------------------------------------------------------------------------

// Three real edit controls, read as Form1 reads its boxes.
class BenchForm final : public upload::UploadForm {
public:
    BenchForm()
    {
        window_.reset(CreateWindowW(L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                    nullptr, nullptr));
        for (HWND& box : boxes_) {
            box = CreateWindowW(L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 50, 20, window_.get(), nullptr,
                                nullptr, nullptr);
            SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
        }
        SetWindowTextW(boxes_[1], L"Q9ZX");
        SetWindowTextW(boxes_[2], L"xxxxx");
    }

    void setAdif(const std::wstring& text) const { SetWindowTextW(boxes_[0], text.c_str()); }
    // On screen with the log box focused, as Form1 is when a log is dropped on it.
    void show() const
    {
        ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
        for (HWND box : boxes_) {
            ShowWindow(box, SW_SHOWNOACTIVATE);
        }
        SetFocus(boxes_[0]);
    }
    [[nodiscard]] HWND box(std::size_t index) const { return boxes_[index]; }

    [[nodiscard]] std::wstring boxText(upload::Box box) const override
    {
        const HWND edit = boxes_[static_cast<std::size_t>(box)];
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)), L'\0');
        if (!text.empty()) {
            text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size() + 1))));
        }
        return text;
    }

    void showMessage(const wchar_t*, upload::MessageKind) override {}

private:
    win32::UniqueWindow window_;
    HWND boxes_[3] = {};
};

// A press without the library's work and the message box: the boxes read, the four texts
// converted, a call that returns at once, and the reply converted back.
std::size_t sendPath(const BenchForm& form, upload::ZelkLibrary& noop)
{
    upload::LibraryArguments arguments(form, noop.replyBuffer());
    arguments.passTo(noop.entry());
    static_cast<void>(noop.replyBuffer().takeBytesWrittenPast());
    return arguments.reply().length;
}

// The same platform calls that a press makes, with nothing of the program's around them.
void platformFloor(const BenchForm& form)
{
    std::wstring texts[4];
    for (std::size_t index = 0; index < 3; ++index) {
        texts[index].resize(static_cast<std::size_t>(GetWindowTextLengthW(form.box(index))));
        GetWindowTextW(form.box(index), texts[index].data(), static_cast<int>(texts[index].size() + 1));
    }
    texts[3].assign(upload::kReplyLength, L' ');
    std::string bytes[4];
    for (std::size_t index = 0; index < 4; ++index) {
        const int length = static_cast<int>(texts[index].size());
        bytes[index].resize(static_cast<std::size_t>(
            WideCharToMultiByte(CP_ACP, 0, texts[index].data(), length, nullptr, 0, nullptr, nullptr)));
        WideCharToMultiByte(CP_ACP, 0, texts[index].data(), length, bytes[index].data(),
                            static_cast<int>(bytes[index].size()), nullptr, nullptr);
    }
    std::wstring reply(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, bytes[3].data(), 1000, nullptr, 0)),
                       L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes[3].data(), 1000, reply.data(), static_cast<int>(reply.size()));
}

std::wstring adifOfLength(std::size_t length)
{
    std::wstring log = L"<ADIF_VER:4>1.00 <EOH>\r\n";
    while (log.size() < length) {
        log += L"<CALL:5>Q7ARB <BAND:3>30M <MODE:3>SSB <QSO_DATE:8>20010503 <TIME_ON:6>122500 <EOR>\r\n";
    }
    log.resize(length);
    return log;
}

upload::ZelkLibrary& noopLibrary()
{
    static upload::ZelkLibrary library((ownFolder() / L"bench-zelk-noop.dll").wstring());
    static_cast<void>(library.entry());
    return library;
}

// Prints the send path's figures for the log against the platform's calls alone; returns the
// send path's median.
double benchmarkSendOf(const BenchForm& form, upload::ZelkLibrary& noop, const char* label, const std::wstring& adif)
{
    form.setAdif(adif);
    const std::string bytes = zelk_test::ansiFromWide(adif);
    std::string copy(bytes.size(), '\0');
    const int rounds = adif.size() >= 10'000'000 ? 15 : adif.size() >= 1'000'000 ? 51 : 201;
    std::vector<double> send;
    std::vector<double> floor;
    std::vector<double> copying;
    for (int round = 0; round < rounds; ++round) {
        send.push_back(millisecondsOf([&] { sendPath(form, noop); }));
        floor.push_back(millisecondsOf([&] { platformFloor(form); }));
        copying.push_back(millisecondsOf([&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); }));
    }
    const double sendMedian = median(send);
    const double floorMedian = median(floor);
    std::printf("| send path, %s | %.3f ms | %.3f ms (platform calls); memcpy %.3f ms | %.2f | at most 1.5 |\n", label,
                sendMedian, floorMedian, median(copying), sendMedian / floorMedian);
    return sendMedian;
}

void benchmarkSendPath()
{
    BenchForm form;
    upload::ZelkLibrary& noop = noopLibrary();
    benchmarkSendOf(form, noop, "1 KB", adifOfLength(1'000U));
    benchmarkSendOf(form, noop, "100 KB", adifOfLength(100'000U));
    const double oneMegabyte = benchmarkSendOf(form, noop, "1 MB", adifOfLength(1'000'000U));
    const double tenMegabytes = benchmarkSendOf(form, noop, "10 MB, held whole by the code page",
                                                adifOfLength(10'000'000U));
    std::printf("| send path, 10 MB over 1 MB | %.3f ms | %.3f ms | %.2f | 8 to 12 |\n", tenMegabytes, oneMegabyte,
                tenMegabytes / oneMegabyte);
    // "ł" is in no code page of the benchmark's but UTF-8: the press then finds what changed.
    std::wstring lossy = adifOfLength(10'000'000U - 1);
    lossy += L'\u0142';
    benchmarkSendOf(form, noop, "10 MB, its last character not in the code page", lossy);
}

// --- A dropped log ------------------------------------------------------------------------

// Reading the file, one decoding and setting a box's text of the same length, alone.
void dropFloor(HWND box, const std::filesystem::path& path)
{
    const win32::UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
    DWORD read = 0;
    ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    const int byteLength = static_cast<int>(bytes.size());
    std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), byteLength, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), byteLength, text.data(), static_cast<int>(text.size()));
    SetWindowTextW(box, text.c_str());
}

void benchmarkLogDrop()
{
    BenchForm form;
    form.show();
    const HWND box = form.box(0);
    const zelk_test::TempFolder folder;
    const auto path = folder.path() / L"log.adi";
    const std::wstring log = adifOfLength(10'000'000U);
    zelk_test::writeFile(path, zelk_test::ansiFromWide(log));
    std::vector<double> drop;
    std::vector<double> floor;
    // Setting a box's text of 10 million characters takes Wine seconds, so few rounds.
    for (int round = 0; round < 7; ++round) {
        // Each starts from the sample, as a first drop does.
        SetWindowTextW(box, app::kSampleAdif);
        drop.push_back(millisecondsOf([&] { app::openLogFile(box, {path.wstring()}); }));
        SetWindowTextW(box, app::kSampleAdif);
        floor.push_back(millisecondsOf([&] { dropFloor(box, path); }));
    }
    std::printf("| a dropped log of %zu characters in the box | %.3f ms | %.3f ms (read, decode, set the text) | %.2f | "
                "at most 1.2 |\n",
                log.size(), median(drop), median(floor), median(drop) / median(floor));
}

constexpr wchar_t kMemoryMode[] = L"--memory";

// Run in a process of its own, so that no earlier press has left the heap grown: peak resident
// memory during one 10 MB press, over the figure just before it. Writing 5 to clear_refs sets
// the peak back to what is resident now.
int measureMemory()
{
    BenchForm form;
    upload::ZelkLibrary& noop = noopLibrary();
    const std::wstring adif = adifOfLength(10'000'000U);
    form.setAdif(adif);
    const auto process = zelk_test::linuxProcessFolder("zelk_bench.exe", "--memory");
    std::ofstream(process / L"clear_refs") << "5";
    const long idle = zelk_test::linuxStatusKilobytes(process, "VmRSS");
    sendPath(form, noop);
    const long peak = zelk_test::linuxStatusKilobytes(process, "VmHWM");
    std::printf("| memory, 10 MB press (peak resident over idle) | %ld kB | %zu characters | %.2f bytes a character | at most 4 |\n",
                peak - idle, adif.size(), static_cast<double>(peak - idle) * 1024.0 / static_cast<double>(adif.size()));
    return 0;
}

void benchmarkMemory()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto self = ownFolder() / L"zelk_bench.exe";
    std::wstring commandLine = L"\"" + self.wstring() + L"\" " + kMemoryMode;
    if (CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        const win32::UniqueKernelHandle processHandle(process.hProcess);
        const win32::UniqueKernelHandle threadHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
}

BOOL CALLBACK addStringTableOfLanguage(HMODULE image, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR total) noexcept
{
    if (const HRSRC table = FindResourceExW(image, type, name, language)) {
        *reinterpret_cast<unsigned long long*>(total) += SizeofResource(image, table);
    }
    return TRUE;
}

BOOL CALLBACK addStringTable(HMODULE image, LPCWSTR type, LPWSTR name, LONG_PTR total) noexcept
{
    EnumResourceLanguagesW(image, type, name, addStringTableOfLanguage, total);
    return TRUE;
}

// The program's size, and how much of it the messages' string tables, in every language, take.
void reportSize()
{
    const auto program = ownFolder() / L"zelk-upload.exe";
    unsigned long long tables = 0;
    if (const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
        EnumResourceNamesW(image, RT_STRING, addStringTable, reinterpret_cast<LONG_PTR>(&tables));
        FreeLibrary(image);
    }
    std::printf("| size of zelk-upload.exe (%d-bit) | %llu bytes | the messages' string tables: %llu bytes of it | | |\n",
                static_cast<int>(sizeof(void*) * 8), static_cast<unsigned long long>(std::filesystem::file_size(program)),
                tables);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wstring(argv[1]) == kMemoryMode) {
        return measureMemory();
    }
    std::printf("| what | measured | floor | ratio | goal |\n|---|---|---|---|---|\n");
    std::fflush(stdout);
    benchmarkStartUp();
    benchmarkDropReady();
    benchmarkSendPath();
    benchmarkLogDrop();
    std::fflush(stdout);
    benchmarkMemory();
    reportSize();
    return 0;
}
