#include "crash/crash_report.h"

#include "messages/messages.h"
#include "crash/exception_description.h"
#include "win32/end_process.h"
#include "win32/fixed_text.h"
#include "win32/message_box.h"
#include "win32/stack_guarantee.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <cstdint>

namespace crash {
namespace {

// What the thread that overflows its stack keeps back for the report's start.
constexpr ULONG kStackKeptForTheReport = 64 * 1024;
// How long the report's thread may go without a moment of the processor on its way to the screen
// before the program gives up on it: the crash may have left a lock held that the report needs,
// and a thread that waits for one is given none.
constexpr DWORD kMostMillisecondsToShowTheReport = 20000;
// How long a press waits for the report's thread to say that it is ready: a thread starts in
// moments, and one that has not said so by then may still come, while the press goes on.
constexpr DWORD kMostMillisecondsForTheReportThread = 5000;
// And how long, by the clock, however it goes: a report that has not come in five minutes will not.
constexpr ULONGLONG kLongestWaitForTheReport = 300000;

// Everything that the report knows: the unhandled-exception filter is the process's, so what it
// reads is too.
struct CrashReport {
    const wchar_t* caption = L"";
    // Where it is known: before the first press no library is loaded.
    const wchar_t* libraryFileName = nullptr;
    std::atomic<bool> libraryCallUnderway{false};
    // The thread that crashed first, and the one that shows its report.
    std::atomic<DWORD> crashedThread{0};
    std::atomic<DWORD> reportThreadId{0};
    HANDLE reportThread = nullptr;
    // Set by the filter when the prepared report thread is to show the report.
    HANDLE crashEvent = nullptr;
    // Static rather than on the stack: the crash may be a stack overflow.
    EXCEPTION_RECORD crash{};
    // Set once crash holds the crash's record.
    std::atomic<bool> crashRecorded{false};
    win32::FixedText text;
    // Chosen when the report is prepared: choosing asks the system for the user's languages,
    // which may take the heap.
    LANGID language = 0;
    // The window thread's room for the report after a stack overflow.
    win32::StackGuarantee windowThreadStack;
};

CrashReport report;

bool isLibraryModule(HMODULE module) noexcept
{
    return module != nullptr && report.libraryFileName != nullptr && module == GetModuleHandleW(report.libraryFileName);
}

// The report where the system cannot give the program's texts (it could not read the image's
// resources): in English, the one language that needs none, with what the user must know.
void writeReportWithoutTexts(const EXCEPTION_RECORD& record, bool libraryFailed) noexcept
{
    win32::FixedText& text = report.text;
    text = {};
    if (libraryFailed) {
        text << L"The upload library " << report.libraryFileName << L" failed while sending.\n\n"
             << L"Nobody knows whether your log reached the Zelk service. Check your account before you send it "
                L"again.";
    } else {
        text << report.caption << L" met an error that it cannot recover from.";
    }
    text << L"\n\nException ";
    text.appendHex(record.ExceptionCode, 8);
    text << L" at ";
    text.appendHex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress), 2 * sizeof(void*));
    text << L".\n\n" << report.caption << L" closes now.";
}

void composeReport(const EXCEPTION_RECORD& record) noexcept
{
    const bool libraryFailed =
        report.libraryCallUnderway || isLibraryModule(moduleAt(record.ExceptionAddress));
    // A crash before the first press, which prepares the report: the language is chosen now.
    if (report.language == 0) {
        report.language = messages::userLanguage();
    }
    win32::FixedText& text = report.text;
    const bool textsRead =
        libraryFailed ? messages::appendText(text, report.language, IDS_CRASH_IN_LIBRARY, {report.libraryFileName})
                      : messages::appendText(text, report.language, IDS_CRASH_IN_PROGRAM, {report.caption});
    if (!textsRead) {
        writeReportWithoutTexts(record, libraryFailed);
        return;
    }
    text << L"\n\n";
    describeException(record, report.language, text);
    if (libraryFailed) {
        text << L"\n\n";
        messages::appendText(text, report.language, IDS_CHECK_ACCOUNT);
    }
    text << L"\n\n";
    messages::appendText(text, report.language, IDS_CRASH_CLOSES, {report.caption});
}

DWORD WINAPI showReport(void*) noexcept
{
    report.reportThreadId = GetCurrentThreadId();
    composeReport(report.crash);
    // No owner: a window of another thread's would have to answer the box's messages, and Form1's
    // thread stops at its next message, or is the one that crashed.
    win32::messageBox(nullptr, report.text.c_str(), report.caption, MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    return 0;
}

DWORD WINAPI waitToShowReport(void* ready) noexcept
{
    report.reportThreadId = GetCurrentThreadId();
    // Made a thread that can show windows now, not at the crash.
    IsGUIThread(TRUE);
    SetEvent(ready);
    // A wait that the system fails is made a pause: the report shows after a crash, never before.
    while (WaitForSingleObject(report.crashEvent, INFINITE) != WAIT_OBJECT_0 && !report.crashRecorded) {
        Sleep(50);
    }
    return showReport(nullptr);
}

BOOL CALLBACK findVisibleWindow(HWND window, LPARAM found) noexcept
{
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

// Asks without sending a message: whether the report thread shows a window.
bool reportIsOnScreen() noexcept
{
    bool found = false;
    EnumThreadWindows(report.reportThreadId, findVisibleWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The processor time that the thread has had, in units of 100 ns; none where the system cannot say.
std::optional<ULONGLONG> processorTimeOf(HANDLE thread) noexcept
{
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
        return std::nullopt;
    }
    const auto units = [](const FILETIME& time) {
        return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return units(kernel) + units(user);
}

// Waits until the report has been dismissed, or until its thread has gone without the processor
// for the most that it may on its way to the screen: one that waits for a lock that the crash holds
// is given none, where one on a busy machine is given some, however slowly it goes. A wait that the
// system fails is made a pause instead, and a thread whose time the system cannot tell is held to
// the clock: the report must not be cut short, nor be waited for for ever.
void waitForReport(HANDLE thread) noexcept
{
    const ULONGLONG start = GetTickCount64();
    ULONGLONG stalledSince = start;
    std::optional<ULONGLONG> used = processorTimeOf(thread);
    while (GetTickCount64() - stalledSince < kMostMillisecondsToShowTheReport &&
           GetTickCount64() - start < kLongestWaitForTheReport) {
        const DWORD waitResult = WaitForSingleObject(thread, 10);
        if (waitResult == WAIT_OBJECT_0) {
            return;
        }
        if (waitResult == WAIT_FAILED) {
            Sleep(10);
        }
        if (reportIsOnScreen()) {
            while (WaitForSingleObject(thread, INFINITE) == WAIT_FAILED && reportIsOnScreen()) {
                Sleep(50);
            }
            return;
        }
        const std::optional<ULONGLONG> now = processorTimeOf(thread);
        if (now && used && *now != *used) {
            stalledSince = GetTickCount64();
        }
        used = now;
    }
}

LONG WINAPI reportAndEnd(EXCEPTION_POINTERS* exception) noexcept
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    DWORD firstCrash = 0;
    if (!report.crashedThread.compare_exchange_strong(firstCrash, GetCurrentThreadId())) {
        // A report is on the way; where it is the report that failed, end without one.
        if (firstCrash == GetCurrentThreadId() || report.reportThreadId == GetCurrentThreadId()) {
            win32::endProcessNow(code);
        }
        Sleep(INFINITE);
    }
    // From now on Form1's thread stops where it next comes to the program's code (see
    // stopIfCrashed): not held still from here, for it may hold a lock that the report needs.
    report.crash = *exception->ExceptionRecord;
    report.crashRecorded = true;
    if (report.reportThread != nullptr && SetEvent(report.crashEvent)) {
        waitForReport(report.reportThread);
    } else if (const HANDLE thread = CreateThread(nullptr, 0, showReport, nullptr, 0, nullptr); thread != nullptr) {
        // Made now, with a fresh stack: the crash may have used this thread's up.
        waitForReport(thread);
    } else {
        // No thread can show it: shown from here, on what is left of this stack and past any
        // lock that the crash holds, which may not get far, but is not silent.
        showReport(nullptr);
    }
    win32::endProcessNow(code);
}

} // namespace

void installCrashReport(const wchar_t* applicationName) noexcept
{
    report.caption = applicationName;
    SetUnhandledExceptionFilter(reportAndEnd);
    // After a stack overflow the system hands the exception to the filter on what is left of the
    // window thread's stack; this keeps room there. The library's own threads are its business.
    report.windowThreadStack.keep(kStackKeptForTheReport);
}

void prepareCrashReport(const wchar_t* libraryFileName) noexcept
{
    report.libraryFileName = libraryFileName;
    // Room that the system could not keep at the start is asked for again before each call.
    if (!report.windowThreadStack.kept()) {
        report.windowThreadStack.keep(kStackKeptForTheReport);
    }
    if (report.reportThread != nullptr) {
        return;
    }
    report.language = messages::userLanguage();
    // Made once: where the thread could not be made at an earlier press, its event is kept for the
    // next try.
    if (report.crashEvent == nullptr) {
        report.crashEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (report.crashEvent == nullptr) {
        return;
    }
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ready == nullptr) {
        return;
    }
    report.reportThread = CreateThread(nullptr, 0, waitToShowReport, ready, 0, nullptr);
    // A thread that is not ready in time may still be later; its event stays open for it.
    if (report.reportThread == nullptr ||
        WaitForSingleObject(ready, kMostMillisecondsForTheReportThread) == WAIT_OBJECT_0) {
        CloseHandle(ready);
    }
}

void stopIfCrashed() noexcept
{
    if (report.crashedThread != 0 && report.crashedThread != GetCurrentThreadId()) {
        // The program ends from the crashed thread once the report is dismissed.
        Sleep(INFINITE);
    }
}

void reclaimCrashReport() noexcept
{
    SetUnhandledExceptionFilter(reportAndEnd);
}

LibraryCallUnderway::LibraryCallUnderway() noexcept
{
    report.libraryCallUnderway = true;
}

LibraryCallUnderway::~LibraryCallUnderway()
{
    // A thread of the library's may have crashed during the call: no reply follows its report.
    stopIfCrashed();
    report.libraryCallUnderway = false;
    reclaimCrashReport();
    // The library may have overflowed the stack and caught it itself, which uses the room up.
    report.windowThreadStack.rearm();
}

} // namespace crash
