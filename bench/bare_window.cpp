// Floors for start-up: programs of the same toolchain that open one window and do nothing else.
// Built plain, the window is empty. Built as the bare Form1 (ZELK_BARE_FORM1, with the program's
// manifest), it holds Form1's seven controls with their classes, styles, starting texts, places
// and sizes, created in the same order, and nothing of the program's own: no font, icon,
// subclass or dpi work. That is the platform's share of Form1's start-up. Its press shows the
// message box that bench/bare_reply.h describes, and nothing else: the platform's share of what
// a press and its box leave behind.

#include <windows.h>

#ifdef ZELK_BARE_FORM1
#include "app/form1_controls.h"
#include "app/version.h"
#include "bench/bare_reply.h"

#include <commctrl.h>

#include <cwchar>
#include <iterator>
#endif

namespace {

#ifdef ZELK_BARE_FORM1
void showReply(HWND window)
{
    wchar_t text[4096] = {};
    GetEnvironmentVariableW(kBareReplyTextVariable, text, static_cast<DWORD>(std::size(text)));
    wchar_t icon[16] = {};
    GetEnvironmentVariableW(kBareReplyIconVariable, icon, static_cast<DWORD>(std::size(icon)));
    MessageBoxW(window, text, app::kAppName, MB_OK | MB_APPLMODAL | static_cast<UINT>(std::wcstoul(icon, nullptr, 10)));
}
#endif

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
#ifdef ZELK_BARE_FORM1
    if (message == WM_COMMAND && LOWORD(wParam) == static_cast<WORD>(app::ControlId::Command1) &&
        HIWORD(wParam) == BN_CLICKED) {
        showReply(window);
        return 0;
    }
#endif
    return DefWindowProcW(window, message, wParam, lParam);
}

#ifdef ZELK_BARE_FORM1
// At 96 dpi, without asking the window for its own.
constexpr UINT kDpi = USER_DEFAULT_SCREEN_DPI;

HWND createWindow(HINSTANCE instance)
{
    // The program imports Common Controls 6, which the manifest names, and so loads it at start.
    const INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&commonControls);
    const app::PixelRect client = app::twipsToPixels(app::kForm1ClientTwips, kDpi);
    RECT frame{0, 0, client.width, client.height};
    AdjustWindowRectEx(&frame, app::kForm1Style, FALSE, app::kForm1ExStyle);
    const HWND window = CreateWindowExW(app::kForm1ExStyle, L"BareWindow", L"Form1", app::kForm1Style, CW_USEDEFAULT,
                                        CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                        nullptr, instance, nullptr);
    for (const app::ControlId id : app::kForm1CreationOrder) {
        const app::ControlDefinition& definition = app::kForm1Controls[app::controlIndex(id)];
        const app::ControlClass kind = app::controlClass(definition.kind);
        const app::PixelRect bounds = app::twipsToPixels(definition.bounds, kDpi);
        CreateWindowExW(kind.exStyle, kind.name, definition.initialText, WS_CHILD | WS_VISIBLE | kind.style,
                        bounds.left, bounds.top, bounds.width, bounds.height, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(definition.id)), instance, nullptr);
    }
    return window;
}
#else
HWND createWindow(HINSTANCE instance)
{
    return CreateWindowW(L"BareWindow", L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 700, 230, nullptr,
                         nullptr, instance, nullptr);
}
#endif

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BareWindow";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&windowClass);
    ShowWindow(createWindow(instance), showCommand);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
