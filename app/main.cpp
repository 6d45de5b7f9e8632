#include "app/form1.h"
#include "app/version.h"
#include "win32/error_text.h"

#include <windows.h>

#include <system_error>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    try {
        app::Form1 form(instance);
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
        MessageBoxW(nullptr, text.c_str(), L"" ZELK_APP_NAME, MB_OK | MB_ICONERROR);
        return 1;
    }
}
