#include "app/program.h"

#include "app/composed_message.h"
#include "app/form1.h"
#include "app/version.h"
#include "messages/messages.h"
#include "crash/crash_report.h"
#include "win32/elevation.h"
#include "win32/message_box.h"

#include <system_error>

namespace app {
namespace {

// The window, destroyed, asked for the loop's end; a message box's own loop would take that for
// itself and close the box at once.
void dropQuitMessages() noexcept
{
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// The last words of a program that cannot go on, shown once its window is gone: composed where
// memory allows, from the messages alone where it does not.
template <typename Compose, typename WithoutHeap>
void showEndingMessage(const Compose& compose, const WithoutHeap& withoutHeap) noexcept
{
    dropQuitMessages();
    showComposed([](const wchar_t* text) { win32::messageBox(nullptr, text, kAppName, MB_OK | MB_ICONERROR); }, compose,
                 withoutHeap);
}

void showStartUpFailure(DWORD error) noexcept
{
    showEndingMessage(
        [&] { return messages::text(IDS_WINDOW_NOT_OPENED) + L"\n\n" + messages::systemText(error); },
        [] { return messages::textWithoutHeap(IDS_WINDOW_NOT_OPENED_NO_MEMORY); });
}

// Where the system can no longer hand the window its messages, the program can do nothing more:
// it says so, and ends, as after a start-up that failed.
void showMessageLoopFailure(DWORD error) noexcept
{
    showEndingMessage(
        [&] {
            return messages::text(IDS_CRASH_IN_PROGRAM, {kAppName}) + L"\n\n" + messages::systemText(error) +
                   L"\n\n" + messages::text(IDS_CRASH_CLOSES, {kAppName});
        },
        [] {
            return messages::textWithoutHeap({{IDS_CRASH_IN_PROGRAM, {kAppName}}, {IDS_CRASH_CLOSES, {kAppName}}});
        });
}

// GetMessageW's answer -1: the system could not hand over a message. A failure that passes is
// tried again; one that stays ends the loop.
constexpr int kMessageTries = 10;
constexpr DWORD kMessageRetryPauseMs = 20;

// How the message loop ended: Form1 closed, with the exit code that it asked for, or the system
// could no longer hand over messages, for the reason in error.
struct LoopEnd {
    int exitCode = 0;
    DWORD error = ERROR_SUCCESS;
};

LoopEnd runMessageLoop(Form1& form) noexcept
{
    MSG message{};
    bool wentIdle = false;
    for (;;) {
        if (!wentIdle && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            // Start-up is over: the window shows and waits for input. Wine counts a program as
            // started (WaitForInputIdle) only once its thread waits, so it waits a moment before
            // OLE and the drop target are made, which no drag can need sooner.
            wentIdle = true;
            MsgWaitForMultipleObjectsEx(0, nullptr, USER_TIMER_MINIMUM, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            form.takeDrops(win32::processElevation());
        }
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        for (int tryNumber = 1; got == -1 && tryNumber < kMessageTries; ++tryNumber) {
            Sleep(kMessageRetryPauseMs);
            got = GetMessageW(&message, nullptr, 0, 0);
        }
        if (got == -1) {
            const DWORD error = GetLastError();
            return {1, error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_INVALID_FUNCTION)};
        }
        if (got == 0) {
            return {static_cast<int>(message.wParam)};
        }
        // No press, drop, key or close once a crash is being reported.
        crash::stopIfCrashed();
        if (!form.handleDialogMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace

int runForm1(HINSTANCE instance, int showCommand, const win32::DpiFunctions& dpiFunctions) noexcept
{
    try {
        LoopEnd end;
        {
            Form1 form(instance, dpiFunctions);
            form.show(showCommand);
            end = runMessageLoop(form);
        }
        if (end.error != ERROR_SUCCESS) {
            showMessageLoopFailure(end.error);
        }
        return end.exitCode;
    } catch (const std::system_error& error) {
        showStartUpFailure(static_cast<DWORD>(error.code().value()));
        return 1;
    } catch (const std::bad_alloc&) {
        // Told without making an error of the system's kind, which takes memory of its own.
        showStartUpFailure(ERROR_NOT_ENOUGH_MEMORY);
        return 1;
    }
}

} // namespace app
