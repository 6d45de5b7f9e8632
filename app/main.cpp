#include "app/form1.h"
#include "app/version.h"
#include "upload/crash_report.h"
#include "win32/dpi.h"
#include "win32/error_text.h"

#include <windows.h>

#include <system_error>

namespace {

constexpr wchar_t kAppName[] = L"" ZELK_APP_NAME;

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // A corrupted heap ends the program, with the crash report, instead of letting it go on
    // with wrong data; the upload library runs in this process.
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    upload::installCrashReport(kAppName);
    try {
        app::Form1 form(instance, win32::DpiFunctions::ofThisSystem());
        form.show(showCommand);
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!form.handleDialogMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return static_cast<int>(message.wParam);
    } catch (const std::system_error& error) {
        const std::wstring text = L"The window could not be opened.\n\n" +
                                  win32::errorText(static_cast<DWORD>(error.code().value()));
        MessageBoxW(nullptr, text.c_str(), kAppName, MB_OK | MB_ICONERROR);
        return 1;
    }
}
