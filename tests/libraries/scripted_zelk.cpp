// A zelk.DLL for tests: it does what the environment tells it and records what it was given.

#include "app/form1_controls.h"
#include "tests/support/library_record.h"
#include "upload/zelk_library.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using zelk_test::LibraryEventKind;

constexpr std::size_t kReplyCapacity = 1001;

HMODULE thisLibrary = nullptr;

std::wstring environmentValue(const wchar_t* name)
{
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

void appendUint32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void record(LibraryEventKind kind, const std::vector<std::string_view>& fields)
{
    const std::wstring path = environmentValue(zelk_test::kRecordVariable);
    if (path.empty()) {
        return;
    }
    std::string event(1, static_cast<char>(kind));
    appendUint32(event, static_cast<std::uint32_t>(fields.size()));
    for (const std::string_view field : fields) {
        appendUint32(event, static_cast<std::uint32_t>(field.size()));
        event.append(field);
    }
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, event.data(), static_cast<DWORD>(event.size()), &written, nullptr);
    CloseHandle(file);
}

std::string fileBytes(const std::wstring& path)
{
    std::string bytes;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        bytes.append(chunk, read);
    }
    CloseHandle(file);
    return bytes;
}

// Wine, like Windows, numbers a process's handles in steps of four from 4; GetHandleInformation
// tells an open one from a free one. (Wine answers GetProcessHandleCount with zero.)
std::string openHandleCount()
{
    constexpr std::uintptr_t kHighestHandle = 0x10000;
    unsigned count = 0;
    for (std::uintptr_t value = 4; value <= kHighestHandle; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
        }
    }
    return std::to_string(count);
}

std::string handleCountAtCall(unsigned call)
{
    const std::wstring every = environmentValue(zelk_test::kCountHandlesVariable);
    if (every.empty() || (call - 1) % std::stoul(every) != 0) {
        return {};
    }
    return openHandleCount();
}

BOOL CALLBACK findForm1(HWND window, LPARAM result)
{
    wchar_t caption[16] = {};
    GetWindowTextW(window, caption, 16);
    if (std::wstring_view(caption) == L"Form1") {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

// The library runs on the window's thread, so Form1 is among the thread's windows.
HWND form1()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findForm1, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The height of the log box's font, and of the system's message font at the given dpi.
std::vector<std::string> fontHeights(HWND form, UINT dpi)
{
    LOGFONTW used{};
    const auto font = reinterpret_cast<HFONT>(
        SendMessageW(GetDlgItem(form, static_cast<int>(app::ControlId::txtADIF)), WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof used, &used);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    return {std::to_string(used.lfHeight), std::to_string(metrics.lfMessageFont.lfHeight)};
}

void changeDpi(UINT dpi)
{
    const HWND form = form1();
    std::vector<std::string> heights = fontHeights(form, GetDpiForWindow(form));
    const auto& suggestion = zelk_test::kSuggestedRectAfterDpiChange;
    RECT suggested{suggestion[0], suggestion[1], suggestion[2], suggestion[3]};
    SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (std::string& height : fontHeights(form, dpi)) {
        heights.push_back(std::move(height));
    }
    record(LibraryEventKind::DpiChanged, {heights.begin(), heights.end()});
}

std::string modulePath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(thisLibrary, path, MAX_PATH);
    return std::string(path, length);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        thisLibrary = instance;
        record(LibraryEventKind::Loaded, {modulePath()});
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        record(LibraryEventKind::Unloaded, {});
    }
    return TRUE;
}

extern "C" void __stdcall SendZELK(char* adif, char* callsign, char* password, char* reply)
{
    const std::wstring delay = environmentValue(zelk_test::kDelayVariable);
    if (!delay.empty()) {
        Sleep(static_cast<DWORD>(std::stoul(delay)));
    }
    static unsigned calls = 0;
    const bool waitCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    record(LibraryEventKind::Called,
           {adif, callsign, password, std::string_view(reply, kReplyCapacity),
            waitCursor ? zelk_test::kWaitCursorShown : zelk_test::kOtherCursorShown,
            handleCountAtCall(++calls)});

    if (!environmentValue(zelk_test::kScribbleVariable).empty()) {
        for (char* text : {adif, callsign, password}) {
            std::memset(text, '#', std::strlen(text));
        }
    }
    const std::wstring dpi = environmentValue(zelk_test::kChangeDpiVariable);
    if (!dpi.empty()) {
        changeDpi(static_cast<UINT>(std::stoul(dpi)));
    }
    const std::wstring replyFile = environmentValue(zelk_test::kReplyVariable);
    if (!replyFile.empty()) {
        const std::string bytes = fileBytes(replyFile);
        std::memcpy(reply, bytes.data(), bytes.size() < kReplyCapacity ? bytes.size() : kReplyCapacity);
    }
}

static_assert(std::is_same_v<decltype(&SendZELK), upload::SendZelkEntry>);
