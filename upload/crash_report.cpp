#include "upload/crash_report.h"

#include "upload/zelk_library.h"
#include "win32/exception_description.h"
#include "win32/fixed_text.h"

#include <windows.h>

#include <atomic>

namespace upload {
namespace {

// What the thread that overflows its stack keeps back for the report's start.
constexpr ULONG kStackKeptForTheReport = 64 * 1024;

// The unhandled-exception filter is the process's, so what it reads is too.
const wchar_t* reportCaption = L"";
std::atomic<bool> libraryCallUnderway{false};
// The thread that crashed first, and the one that shows its report.
std::atomic<DWORD> crashedThread{0};
std::atomic<DWORD> reportThread{0};
// Static rather than on the stack: the crash may be a stack overflow.
EXCEPTION_RECORD crash;
win32::FixedText report;

bool isLibraryModule(HMODULE module) noexcept
{
    return module != nullptr && module == GetModuleHandleW(kZelkLibraryFileName);
}

void composeReport(const EXCEPTION_RECORD& record) noexcept
{
    const bool libraryFailed = libraryCallUnderway || isLibraryModule(win32::moduleAt(record.ExceptionAddress));
    if (libraryFailed) {
        report << L"The upload library " << kZelkLibraryFileName << L" failed while sending.\n\n";
    } else {
        report << reportCaption << L" met an error that it cannot recover from.\n\n";
    }
    win32::describeException(record, report);
    if (libraryFailed) {
        report << L"\n\nNobody knows whether your log reached the Zelk service. Check your account "
                  L"before you send it again.";
    }
    report << L"\n\n" << reportCaption << L" closes now.";
}

DWORD WINAPI showReport(void*) noexcept
{
    reportThread = GetCurrentThreadId();
    composeReport(crash);
    // No owner: the window's thread may be the one that crashed, and it takes no messages now.
    MessageBoxW(nullptr, report.c_str(), reportCaption, MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
    return 0;
}

LONG WINAPI reportAndEnd(EXCEPTION_POINTERS* exception) noexcept
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    DWORD firstCrash = 0;
    if (!crashedThread.compare_exchange_strong(firstCrash, GetCurrentThreadId())) {
        // A report is on the way; where it is the report that failed, end without one.
        if (firstCrash == GetCurrentThreadId() || reportThread == GetCurrentThreadId()) {
            TerminateProcess(GetCurrentProcess(), code);
        }
        Sleep(INFINITE);
    }
    // The report is made and shown on a thread of its own, with a fresh stack: the crash may
    // have used this thread's up, so that this one does as little as it can.
    crash = *exception->ExceptionRecord;
    const HANDLE thread = CreateThread(nullptr, 0, showReport, nullptr, 0, nullptr);
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
    } else {
        showReport(nullptr);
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

LibraryCallUnderway::LibraryCallUnderway() noexcept
{
    libraryCallUnderway = true;
}

LibraryCallUnderway::~LibraryCallUnderway()
{
    libraryCallUnderway = false;
}

} // namespace upload
