#include "upload/crash_report.h"

#include "messages/messages.h"
#include "upload/exception_description.h"
#include "upload/zelk_library.h"
#include "win32/fixed_text.h"

#include <windows.h>

#include <atomic>

namespace upload {
namespace {

// What the thread that overflows its stack keeps back for the report's start.
constexpr ULONG kStackKeptForTheReport = 64 * 1024;
// How long the report may take to reach the screen, and the report thread to start, before the
// program gives up on it: the crash may have left a lock held that the report needs.
constexpr DWORD kMostMillisecondsToShowTheReport = 10000;

// The unhandled-exception filter is the process's, so what it reads is too.
const wchar_t* reportCaption = L"";
std::atomic<bool> libraryCallUnderway{false};
// The thread that crashed first, and the one that shows its report.
std::atomic<DWORD> crashedThread{0};
std::atomic<DWORD> reportThreadId{0};
HANDLE reportThread = nullptr;
// Set by the filter when the prepared report thread is to show the report.
HANDLE crashEvent = nullptr;
// Static rather than on the stack: the crash may be a stack overflow.
EXCEPTION_RECORD crash;
win32::FixedText report;
// Chosen when the report is prepared: choosing asks the system for the user's languages, which
// may take the heap.
LANGID reportLanguage = 0;

bool isLibraryModule(HMODULE module) noexcept
{
    return module != nullptr && module == GetModuleHandleW(kZelkLibraryFileName);
}

void composeReport(const EXCEPTION_RECORD& record) noexcept
{
    const bool libraryFailed = libraryCallUnderway || isLibraryModule(moduleAt(record.ExceptionAddress));
    // A crash before the first press, which prepares the report: the language is chosen now.
    if (reportLanguage == 0) {
        reportLanguage = messages::userLanguage();
    }
    if (libraryFailed) {
        messages::appendText(report, reportLanguage, IDS_CRASH_IN_LIBRARY, {kZelkLibraryFileName});
    } else {
        messages::appendText(report, reportLanguage, IDS_CRASH_IN_PROGRAM, {reportCaption});
    }
    report << L"\n\n";
    describeException(record, reportLanguage, report);
    if (libraryFailed) {
        report << L"\n\n";
        messages::appendText(report, reportLanguage, IDS_CRASH_CHECK_ACCOUNT);
    }
    report << L"\n\n";
    messages::appendText(report, reportLanguage, IDS_CRASH_CLOSES, {reportCaption});
}

DWORD WINAPI showReport(void*) noexcept
{
    reportThreadId = GetCurrentThreadId();
    composeReport(crash);
    // No owner: a window of another thread's would have to answer the box's messages, and Form1's
    // thread stops at its next message, or is the one that crashed.
    MessageBoxW(nullptr, report.c_str(), reportCaption, MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    return 0;
}

DWORD WINAPI waitToShowReport(void* ready) noexcept
{
    reportThreadId = GetCurrentThreadId();
    // Made a thread that can show windows now, not at the crash.
    IsGUIThread(TRUE);
    SetEvent(ready);
    WaitForSingleObject(crashEvent, INFINITE);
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
    EnumThreadWindows(reportThreadId, findVisibleWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Waits until the report has been dismissed, or until it has not reached the screen in time.
void waitForReport(HANDLE thread) noexcept
{
    for (DWORD waited = 0; waited < kMostMillisecondsToShowTheReport; waited += 10) {
        if (WaitForSingleObject(thread, 10) == WAIT_OBJECT_0) {
            return;
        }
        if (reportIsOnScreen()) {
            WaitForSingleObject(thread, INFINITE);
            return;
        }
    }
}

LONG WINAPI reportAndEnd(EXCEPTION_POINTERS* exception) noexcept
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    DWORD firstCrash = 0;
    if (!crashedThread.compare_exchange_strong(firstCrash, GetCurrentThreadId())) {
        // A report is on the way; where it is the report that failed, end without one.
        if (firstCrash == GetCurrentThreadId() || reportThreadId == GetCurrentThreadId()) {
            TerminateProcess(GetCurrentProcess(), code);
        }
        Sleep(INFINITE);
    }
    // From now on Form1's thread stops where it next comes to the program's code (see
    // stopIfCrashed): not held still from here, for it may hold a lock that the report needs.
    crash = *exception->ExceptionRecord;
    if (reportThread != nullptr) {
        SetEvent(crashEvent);
        waitForReport(reportThread);
    } else {
        // Made now, with a fresh stack: the crash may have used this thread's up.
        const HANDLE thread = CreateThread(nullptr, 0, showReport, nullptr, 0, nullptr);
        if (thread != nullptr) {
            waitForReport(thread);
        }
    }
    // Nothing else runs: not the libraries' detach code, nor the runtime's exit handlers, for
    // they may touch what the crash broke.
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void installCrashReport(const wchar_t* applicationName) noexcept
{
    reportCaption = applicationName;
    SetUnhandledExceptionFilter(reportAndEnd);
    // After a stack overflow the system hands the exception to the filter on what is left of the
    // window thread's stack; this keeps room there. (64-bit Wine 8 ends the thread regardless.)
    // The library's own threads are its business.
    ULONG reserve = kStackKeptForTheReport;
    SetThreadStackGuarantee(&reserve);
}

void prepareCrashReport() noexcept
{
    if (reportThread != nullptr) {
        return;
    }
    reportLanguage = messages::userLanguage();
    crashEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (crashEvent == nullptr || ready == nullptr) {
        return;
    }
    reportThread = CreateThread(nullptr, 0, waitToShowReport, ready, 0, nullptr);
    // A thread that is not ready in time may still be later; its event stays open for it.
    if (reportThread == nullptr || WaitForSingleObject(ready, kMostMillisecondsToShowTheReport) == WAIT_OBJECT_0) {
        CloseHandle(ready);
    }
}

void stopIfCrashed() noexcept
{
    if (crashedThread != 0 && crashedThread != GetCurrentThreadId()) {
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
    libraryCallUnderway = true;
}

LibraryCallUnderway::~LibraryCallUnderway()
{
    // A thread of the library's may have crashed during the call: no reply follows its report.
    stopIfCrashed();
    libraryCallUnderway = false;
    reclaimCrashReport();
}

} // namespace upload
