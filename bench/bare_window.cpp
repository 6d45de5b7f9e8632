// The floor for start-up: a program of the same toolchain that opens one empty window. Built
// with the program's manifest and ZELK_BARE_COMMON_CONTROLS, it also loads Common Controls 6
// before its window, as the program does; with ZELK_BARE_CONTROLS as well, it also holds seven
// standard controls as Form1 does: the platform's share of Form1's start-up.

#include <windows.h>

#ifdef ZELK_BARE_COMMON_CONTROLS
#include <commctrl.h>
#endif

namespace {

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
#ifdef ZELK_BARE_COMMON_CONTROLS
    const INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&commonControls);
#endif
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowW(L"BareWindow", L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                      700, 230, nullptr, nullptr, instance, nullptr);
#ifdef ZELK_BARE_CONTROLS
    const wchar_t* const classes[] = {L"EDIT", L"BUTTON", L"EDIT", L"EDIT", L"STATIC", L"STATIC", L"STATIC"};
    int top = 10;
    for (const wchar_t* controlClass : classes) {
        CreateWindowW(controlClass, L"Text", WS_CHILD | WS_VISIBLE, 10, top, 120, 20, window, nullptr, instance,
                      nullptr);
        top += 24;
    }
#endif
    ShowWindow(window, showCommand);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
