// A zelk.DLL for tests: it does what the environment tells it and records what it was given.

#include "app/form1_controls.h"
#include "tests/support/file_drop.h"
#include "tests/libraries/visual_cpp_frames.h"
#include "tests/support/library_record.h"
#include "tests/support/overflow_return.h"
#include "upload/zelk_library.h"
#include "win32/floating_point_control.h"

#include <objbase.h>
#include <windows.h>

#include <tlhelp32.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using zelk_test::LibraryEventKind;

constexpr std::size_t kReplyCapacity = 1001;

HMODULE thisLibrary = nullptr;

std::wstring environmentValue(const wchar_t* name)
{
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

void appendUint32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void record(LibraryEventKind kind, const std::vector<std::string_view>& fields)
{
    const std::wstring path = environmentValue(zelk_test::kRecordVariable);
    if (path.empty()) {
        return;
    }
    std::string event(1, static_cast<char>(kind));
    appendUint32(event, static_cast<std::uint32_t>(fields.size()));
    for (const std::string_view field : fields) {
        appendUint32(event, static_cast<std::uint32_t>(field.size()));
        event.append(field);
    }
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, event.data(), static_cast<DWORD>(event.size()), &written, nullptr);
    CloseHandle(file);
}

std::string fileBytes(const std::wstring& path)
{
    std::string bytes;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return bytes;
}

// Wine, like Windows, numbers a process's handles in steps of four from 4; GetHandleInformation
// tells an open one from a free one. (Wine answers GetProcessHandleCount with zero.)
std::string openHandleCount()
{
    constexpr std::uintptr_t kHighestHandle = 0x10000;
    unsigned count = 0;
    for (std::uintptr_t value = 4; value <= kHighestHandle; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
        }
    }
    return std::to_string(count);
}

std::string handleCountAtCall(unsigned call)
{
    const std::wstring every = environmentValue(zelk_test::kCountHandlesVariable);
    if (every.empty() || (call - 1) % std::stoul(every) != 0) {
        return {};
    }
    return openHandleCount();
}

BOOL CALLBACK findForm1(HWND window, LPARAM result)
{
    wchar_t caption[16] = {};
    GetWindowTextW(window, caption, 16);
    if (std::wstring_view(caption) == L"Form1") {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

// The library runs on the window's thread, so Form1 is among the thread's windows.
HWND form1()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findForm1, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The height of the log box's font, and of the system's message font at the given dpi.
std::vector<std::string> fontHeights(HWND form, UINT dpi)
{
    LOGFONTW used{};
    const auto font = reinterpret_cast<HFONT>(
        SendMessageW(GetDlgItem(form, static_cast<int>(app::ControlId::txtADIF)), WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof used, &used);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    return {std::to_string(used.lfHeight), std::to_string(metrics.lfMessageFont.lfHeight)};
}

void changeDpi(UINT dpi)
{
    const HWND form = form1();
    std::vector<std::string> heights = fontHeights(form, GetDpiForWindow(form));
    const auto& suggestion = zelk_test::kSuggestedRectAfterDpiChange;
    RECT suggested{suggestion[0], suggestion[1], suggestion[2], suggestion[3]};
    SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (std::string& height : fontHeights(form, dpi)) {
        heights.push_back(std::move(height));
    }
    record(LibraryEventKind::DpiChanged, {heights.begin(), heights.end()});
}

std::string apartment()
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier))) {
        return "none";
    }
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA: // the first single-threaded apartment of the process
        return "STA";
    case APTTYPE_MTA:
        return "MTA";
    default:
        return "NA";
    }
}

std::string hex(unsigned long value)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "%lX", value);
    return text;
}

void unmaskFloatingPointExceptions()
{
    constexpr std::uint16_t kX87Masks = 0x01 | 0x04 | 0x08;   // invalid, zero-divide, overflow
    constexpr std::uint32_t kSseMasks = 0x0080 | 0x0200 | 0x0400;
    win32::FloatingPointControl state = win32::FloatingPointControl::current();
    state.x87ControlWord = static_cast<std::uint16_t>(state.x87ControlWord & ~kX87Masks);
    state.mxcsr &= ~kSseMasks;
    state.apply();
}

// Recurses until the stack runs out; the volatile array keeps each frame from being optimised away.
// It is written, not cleared: Clang clears it with the runtime's memset, and the stack would run
// out there, in msvcrt.dll, as often as in the library's own code.
unsigned overflowStack(unsigned depth)
{
    volatile unsigned char frame[256];
    const std::size_t at = depth % sizeof frame;
    frame[at] = static_cast<unsigned char>(depth);
    // No stack is deep enough to reach the end.
    return depth == UINT_MAX ? 0 : overflowStack(depth + 1) + frame[at];
}

unsigned overflowStackAfterTaking(std::size_t bytes)
{
    volatile unsigned char* const taken = static_cast<volatile unsigned char*>(__builtin_alloca(bytes + 1));
    taken[bytes] = 0;
    return overflowStack(0) + taken[bytes];
}

// The first call's overflow is caught and the call goes on; later calls' are not.
#if defined(_MSC_VER)
void overflowStackAndCatchIt()
{
    __try {
        overflowStack(0);
    } __except (GetExceptionCode() == EXCEPTION_STACK_OVERFLOW ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH) {
    }
}
#else
zelk_test::BeforeOverflow beforeOverflow;
DWORD catchingThread = 0;

LONG CALLBACK catchOwnOverflow(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW && GetCurrentThreadId() == catchingThread) {
        return zelk_test::goBackBeforeOverflow(beforeOverflow, exception);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void overflowStackAndCatchIt()
{
    catchingThread = GetCurrentThreadId();
    void* const handler = AddVectoredExceptionHandler(1, catchOwnOverflow);
    ZELK_BEFORE_OVERFLOW(beforeOverflow)
    {
        overflowStack(0);
    }
    RemoveVectoredExceptionHandler(handler);
    catchingThread = 0;
}
#endif

void writeThroughNull()
{
    *static_cast<volatile int*>(nullptr) = 1;
}

// Until the test says go; the event is the test's, and outlives this process.
void waitForTheTest()
{
    const HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, zelk_test::kLibraryThreadGoEvent);
    WaitForSingleObject(go, INFINITE);
    CloseHandle(go);
}

enum class LaterCrash {
    InLibrary,
    InProgram,
    BlockingThreadAttach,
    HoldingHeapLock,
    HoldingTheReportsWindow,
    AtOnce,
    WhileTheReportShows,
    InTheReport
};

BOOL CALLBACK findShownMessageBox(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16]{};
    GetClassNameW(window, name, 16);
    if (process != GetCurrentProcessId() || std::wstring(name) != L"#32770" || !IsWindowVisible(window)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Once the process shows one: the crash report.
HWND waitForShownMessageBox()
{
    for (;;) {
        HWND found = nullptr;
        EnumWindows(findShownMessageBox, reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) {
            return found;
        }
        Sleep(10);
    }
}

LRESULT CALLBACK failingWindowProcedure(HWND, UINT, WPARAM, LPARAM)
{
    RaiseException(zelk_test::kReportFailureCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}

// The box's next message runs on the report's own thread, in a procedure that fails.
void failInsideTheReport()
{
    const HWND box = waitForShownMessageBox();
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(failingWindowProcedure));
    PostMessageW(box, WM_APP, 0, 0);
}

// The thread that called the library, Form1's.
std::atomic<DWORD> callingThread{0};

// Holds the thread for good once it has made a dialog's window, before the window shows: at the
// dialog's first message of its own, which comes before it is shown.
LRESULT CALLBACK holdAtDialogCreation(int code, WPARAM sent, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG) {
        Sleep(INFINITE);
    }
    return CallNextHookEx(nullptr, code, sent, lParam);
}

// Every thread of the process but this one and the caller's stops at its next dialog's window.
void holdEveryOtherThreadsDialogs()
{
    const HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(threads, &thread); more; more = Thread32Next(threads, &thread)) {
        if (thread.th32OwnerProcessID == GetCurrentProcessId() && thread.th32ThreadID != GetCurrentThreadId() &&
            thread.th32ThreadID != callingThread) {
            SetWindowsHookExW(WH_CALLWNDPROC, holdAtDialogCreation, thisLibrary, thread.th32ThreadID);
        }
    }
    CloseHandle(threads);
}

// A lock of the library's, as a runtime has, that its thread-attach code takes once told to.
CRITICAL_SECTION libraryLock;
std::atomic<bool> threadAttachTakesTheLock{false};

DWORD WINAPI crashLater(void* how)
{
    const auto crash = static_cast<LaterCrash>(reinterpret_cast<std::uintptr_t>(how));
    if (crash == LaterCrash::InTheReport) {
        failInsideTheReport();
        return 0;
    }
    if (crash == LaterCrash::WhileTheReportShows) {
        waitForShownMessageBox();
        record(LibraryEventKind::SecondCrash, {});
    } else if (crash != LaterCrash::AtOnce) {
        waitForTheTest();
    }
    if (crash == LaterCrash::InProgram) {
        // The program's image header, which is not code: the program's module takes the crash.
        reinterpret_cast<void (*)()>(reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)))();
    } else if (crash == LaterCrash::BlockingThreadAttach) {
        EnterCriticalSection(&libraryLock);
        threadAttachTakesTheLock = true;
    } else if (crash == LaterCrash::HoldingHeapLock) {
        HeapLock(GetProcessHeap());
    } else if (crash == LaterCrash::HoldingTheReportsWindow) {
        holdEveryOtherThreadsDialogs();
    }
    writeThroughNull();
    return 0;
}

void crashOnThread(LaterCrash how)
{
    CloseHandle(CreateThread(nullptr, 0, crashLater, reinterpret_cast<void*>(static_cast<std::uintptr_t>(how)), 0,
                             nullptr));
}

LONG WINAPI libraryFilter(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), zelk_test::kLibraryFilterExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void setOwnFilterIfTold()
{
    if (!environmentValue(zelk_test::kOwnFilterVariable).empty()) {
        SetUnhandledExceptionFilter(libraryFilter);
    }
}

// Posts Form1 what the test asked for and runs a loop of its own for a while.
void pumpAsTold(const std::wstring& how)
{
    const HWND form = form1();
    const bool enabled = IsWindowEnabled(form) != FALSE;
    PostMessageW(GetDlgItem(form, static_cast<int>(app::ControlId::Command1)), BM_CLICK, 0, 0);
    if (how == zelk_test::kPumpAndClose) {
        PostMessageW(form, WM_CLOSE, 0, 0);
    }
    bool quit = false;
    const ULONGLONG until = GetTickCount64() + 500;
    while (GetTickCount64() < until) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Swallowed, as careless loops do.
            quit = quit || message.message == WM_QUIT;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    record(LibraryEventKind::Pumped, {enabled ? "enabled" : "disabled", quit ? "quit" : "no quit"});
}

void crashAsTold(const std::wstring& how)
{
    if (how == zelk_test::kCrashByNullWrite) {
        writeThroughNull();
    } else if (how == zelk_test::kCrashByNullCall) {
        void (*volatile nowhere)() = nullptr;
        nowhere();
    } else if (how.rfind(zelk_test::kCrashByStackOverflow, 0) == 0) {
        const std::wstring_view bytes = std::wstring_view(how).substr(std::size(zelk_test::kCrashByStackOverflow) - 1);
        overflowStackAfterTaking(bytes.empty() ? 0 : std::wcstoul(std::wstring(bytes).c_str(), nullptr, 10));
    } else if (how == zelk_test::kCrashByCaughtStackOverflow) {
        static bool caughtOnce = false;
        if (caughtOnce) {
            overflowStack(0);
        }
        caughtOnce = true;
        overflowStackAndCatchIt();
    } else if (how.rfind(zelk_test::kCrashByLargeFrames, 0) == 0) {
        const std::wstring bytes(std::wstring_view(how).substr(std::size(zelk_test::kCrashByLargeFrames) - 1));
        zelk_test::overflowInVisualCppFrames(std::wcstoul(bytes.c_str(), nullptr, 10));
    } else if (how == zelk_test::kCrashByForeignException) {
        RaiseException(zelk_test::kVisualCppExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else if (how == zelk_test::kCrashHandledInside) {
        try {
            throw std::runtime_error("handled by the library itself");
        } catch (const std::runtime_error&) {
        }
    } else if (how == zelk_test::kCrashOnLibraryThread) {
        crashOnThread(LaterCrash::InLibrary);
    } else if (how == zelk_test::kCrashInProgramOnLibraryThread) {
        crashOnThread(LaterCrash::InProgram);
    } else if (how == zelk_test::kCrashBlockingThreadAttach) {
        crashOnThread(LaterCrash::BlockingThreadAttach);
    } else if (how == zelk_test::kCrashHoldingHeapLock) {
        crashOnThread(LaterCrash::HoldingHeapLock);
    } else if (how == zelk_test::kCrashHoldingTheReportsWindow) {
        crashOnThread(LaterCrash::HoldingTheReportsWindow);
    } else if (how == zelk_test::kCrashTwice) {
        crashOnThread(LaterCrash::WhileTheReportShows);
        writeThroughNull();
    } else if (how == zelk_test::kCrashInTheReport) {
        crashOnThread(LaterCrash::InTheReport);
        writeThroughNull();
    } else if (how == zelk_test::kCrashOnLibraryThreadDuringCall) {
        crashOnThread(LaterCrash::AtOnce);
        Sleep(3000);
        record(LibraryEventKind::Returning, {});
    }
}

struct Drop {
    HWND form;
    std::vector<std::wstring> paths;
};

bool showsWaitCursor() noexcept
{
    // The cursor of the thread that has the foreground, Form1's: this thread's own is another.
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    return GetCursorInfo(&cursor) && cursor.hCursor == LoadCursorW(nullptr, IDC_WAIT);
}

// Which cursor shows while Form1's thread is busy with the drop, and which once it takes messages
// again (in its own loop or a message box's); nothing is recorded of a drop taken at once.
void recordCursorsOfTheDrop(HWND form)
{
    bool busy = false;
    bool waitShown = false;
    const ULONGLONG started = GetTickCount64();
    while (GetTickCount64() - started < (busy ? 120'000U : 10'000U)) {
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 20, &result) != 0;
        if (answered && busy) {
            const char* after = showsWaitCursor() ? zelk_test::kWaitCursorShown : zelk_test::kOtherCursorShown;
            record(LibraryEventKind::DropTaken,
                   {waitShown ? zelk_test::kWaitCursorShown : zelk_test::kOtherCursorShown, after});
            return;
        }
        if (!answered) {
            busy = true;
            waitShown = waitShown || showsWaitCursor();
        } else {
            // A drop worth recording holds the thread far longer than this; probing without a
            // pause would have Form1 answer thousands of messages that no user sends it.
            Sleep(10);
        }
    }
}

DWORD WINAPI dropLater(void* parameter)
{
    const std::unique_ptr<Drop> drop(static_cast<Drop*>(parameter));
    waitForTheTest();
    // The program owns the drop from here and gives it back with DragFinish.
    PostMessageW(drop->form, WM_DROPFILES, reinterpret_cast<WPARAM>(zelk_test::fileDropOf(drop->paths)), 0);
    recordCursorsOfTheDrop(drop->form);
    return 0;
}

void dropAsTold(const std::wstring& listFile)
{
    const std::string list = fileBytes(listFile);
    auto drop = std::make_unique<Drop>(Drop{form1(), {}});
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        end = end == std::string::npos ? list.size() : end;
        std::wstring path(end - start, L'\0');
        path.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, list.data() + start,
                                                                  static_cast<int>(end - start), path.data(),
                                                                  static_cast<int>(path.size()))));
        drop->paths.push_back(path);
        start = end + 1;
    }
    if (!drop->paths.empty()) {
        CloseHandle(CreateThread(nullptr, 0, dropLater, drop.release(), 0, nullptr));
    }
}

std::string modulePath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(thisLibrary, path, MAX_PATH);
    return std::string(path, length);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        thisLibrary = instance;
        InitializeCriticalSection(&libraryLock);
        record(LibraryEventKind::Loaded, {modulePath()});
        setOwnFilterIfTold();
    } else if (reason == DLL_THREAD_ATTACH && threadAttachTakesTheLock) {
        EnterCriticalSection(&libraryLock);
        LeaveCriticalSection(&libraryLock);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        record(LibraryEventKind::Unloaded, {});
    }
    return TRUE;
}

// Built stdcall and exported by the undecorated name as the program expects, unless the build
// asks for one of the other ways that libraries of this kind come.
#if defined(ZELK_TEST_CDECL_ENTRY)
#define ZELK_TEST_ENTRY_CONVENTION __cdecl
#else
#define ZELK_TEST_ENTRY_CONVENTION __stdcall
#endif
#if defined(ZELK_TEST_EXPORT_ENTRY)
#define ZELK_TEST_ENTRY_EXPORT __declspec(dllexport)
#else
#define ZELK_TEST_ENTRY_EXPORT
#endif

extern "C" ZELK_TEST_ENTRY_EXPORT void ZELK_TEST_ENTRY_CONVENTION SendZELK(char* adif, char* callsign, char* password,
                                                                          char* reply)
{
    const std::wstring delay = environmentValue(zelk_test::kDelayVariable);
    if (!delay.empty()) {
        Sleep(static_cast<DWORD>(std::stoul(delay)));
    }
    static unsigned calls = 0;
    callingThread = GetCurrentThreadId();
    const bool waitCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    const win32::FloatingPointControl floatingPoint = win32::FloatingPointControl::current();
    record(LibraryEventKind::Called,
           {adif, callsign, password, std::string_view(reply, kReplyCapacity),
            waitCursor ? zelk_test::kWaitCursorShown : zelk_test::kOtherCursorShown,
            handleCountAtCall(++calls), apartment(), hex(floatingPoint.x87ControlWord), hex(floatingPoint.mxcsr)});
    if (!environmentValue(zelk_test::kUnmaskFloatingPointVariable).empty()) {
        unmaskFloatingPointExceptions();
    }
    setOwnFilterIfTold();
    if (const std::wstring pump = environmentValue(zelk_test::kPumpVariable); !pump.empty()) {
        pumpAsTold(pump);
    }
    crashAsTold(environmentValue(zelk_test::kCrashVariable));
    if (const std::wstring dropList = environmentValue(zelk_test::kDropListVariable); !dropList.empty()) {
        dropAsTold(dropList);
    }

    if (!environmentValue(zelk_test::kScribbleVariable).empty()) {
        for (char* text : {adif, callsign, password}) {
            std::memset(text, '#', std::strlen(text));
        }
    }
    const std::wstring dpi = environmentValue(zelk_test::kChangeDpiVariable);
    if (!dpi.empty()) {
        changeDpi(static_cast<UINT>(std::stoul(dpi)));
    }
    const std::wstring replyFile = environmentValue(zelk_test::kReplyVariable);
    if (!replyFile.empty()) {
        const std::string bytes = fileBytes(replyFile);
        // Whole, as a careless library copies a reply longer than the buffer.
        std::memcpy(reply, bytes.data(), bytes.size());
    }
}

#if !defined(ZELK_TEST_CDECL_ENTRY)
static_assert(std::is_same_v<decltype(&SendZELK), upload::SendZelkEntry>);
#endif
