#include "app/program.h"

#include "app/form1.h"
#include "app/version.h"
#include "messages/messages.h"
#include "crash/crash_report.h"
#include "win32/elevation.h"

#include <system_error>

namespace app {
namespace {

void showStartUpFailure(const std::system_error& error) noexcept
{
    // The window, destroyed half made, asked for the loop's end; the box's own loop would take
    // that for itself and close the box at once.
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    try {
        const std::wstring text = messages::text(IDS_WINDOW_NOT_OPENED) + L"\n\n" +
                                  messages::systemText(static_cast<DWORD>(error.code().value()));
        MessageBoxW(nullptr, text.c_str(), kAppName, MB_OK | MB_ICONERROR);
    } catch (const std::bad_alloc&) {
        MessageBoxW(nullptr, messages::textWithoutHeap(IDS_WINDOW_NOT_OPENED_NO_MEMORY), kAppName, MB_OK | MB_ICONERROR);
    }
}

} // namespace

int runForm1(HINSTANCE instance, int showCommand, const win32::DpiFunctions& dpiFunctions) noexcept
{
    try {
        Form1 form(instance, dpiFunctions);
        form.show(showCommand);
        MSG message{};
        bool wentIdle = false;
        for (;;) {
            if (!wentIdle && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
                // Start-up is over: the window shows and waits for input. Wine counts a program
                // as started (WaitForInputIdle) only once its thread waits, so it waits a moment
                // before OLE and the drop target are made, which no drag can need sooner.
                wentIdle = true;
                MsgWaitForMultipleObjectsEx(0, nullptr, USER_TIMER_MINIMUM, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
                form.takeDrops(win32::processElevation());
            }
            if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
                break;
            }
            // No press, drop, key or close once a crash is being reported.
            crash::stopIfCrashed();
            if (!form.handleDialogMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return static_cast<int>(message.wParam);
    } catch (const std::system_error& error) {
        showStartUpFailure(error);
        return 1;
    } catch (const std::bad_alloc&) {
        showStartUpFailure(std::system_error(ERROR_NOT_ENOUGH_MEMORY, std::system_category()));
        return 1;
    }
}

} // namespace app
