// A second program on the clipboard, as clipboard managers, the system's clipboard history and
// remote-desktop clients are:
//   clipboard-owner.exe hold MILLISECONDS READY   opens the clipboard, as such a program does for
//       a moment after each copy, and holds it for that long
//   clipboard-owner.exe unrendered text|files READY   owns the clipboard with a text, or copied
//       files, that it promises (delayed rendering) and never hands over, until it is ended
// Each writes the file READY once the clipboard is in that state.

#include <windows.h>

#include <cwchar>
#include <fstream>

namespace {

void sayReady(const wchar_t* path)
{
    std::ofstream(path) << "ready";
}

int holdTheClipboard(DWORD milliseconds, const wchar_t* ready)
{
    if (!OpenClipboard(nullptr)) {
        return 1;
    }
    sayReady(ready);
    Sleep(milliseconds);
    CloseClipboard();
    return 0;
}

LRESULT CALLBACK ownerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_RENDERFORMAT is left unanswered: what was promised never comes.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int promiseWhatNeverComes(UINT format, const wchar_t* ready)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ownerProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ClipboardOwner";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowW(L"ClipboardOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
    if (window == nullptr || !OpenClipboard(window)) {
        return 1;
    }
    EmptyClipboard();
    SetClipboardData(format, nullptr);
    CloseClipboard();
    sayReady(ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"hold") == 0) {
        return holdTheClipboard(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), argv[3]);
    }
    if (argc == 4 && std::wcscmp(argv[1], L"unrendered") == 0) {
        if (std::wcscmp(argv[2], L"text") == 0) {
            return promiseWhatNeverComes(CF_UNICODETEXT, argv[3]);
        }
        if (std::wcscmp(argv[2], L"files") == 0) {
            return promiseWhatNeverComes(CF_HDROP, argv[3]);
        }
    }
    return 2;
}
