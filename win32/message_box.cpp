#include "win32/message_box.h"

#include "win32/clipboard.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cwchar>
#include <string_view>

namespace win32 {
namespace {

constexpr std::wstring_view kRule = L"---------------------------\r\n";
constexpr std::wstring_view kLineEnd = L"\r\n";
constexpr std::wstring_view kAfterButton = L"   ";
// A message box has at most three buttons and Help.
constexpr std::size_t kMostButtons = 4;

struct BoxParts {
    HWND text = nullptr;
    std::array<HWND, kMostButtons> buttons{};
    std::size_t buttonCount = 0;
};

bool hasClass(HWND window, const wchar_t* name) noexcept
{
    std::array<wchar_t, 8> found{};
    return GetClassNameW(window, found.data(), static_cast<int>(found.size())) != 0 && _wcsicmp(found.data(), name) == 0;
}

// The box's text and buttons, in the order that they stand: its icon is a static too, one
// without text, and a box may hold the buttons of every kind, those not its own hidden (Wine's do).
BoxParts partsOf(HWND box) noexcept
{
    BoxParts parts;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) {
            continue;
        }
        if (hasClass(child, L"Button")) {
            if (parts.buttonCount < parts.buttons.size()) {
                parts.buttons[parts.buttonCount++] = child;
            }
        } else if (parts.text == nullptr && hasClass(child, L"Static") && GetWindowTextLengthW(child) > 0) {
            parts.text = child;
        }
    }
    return parts;
}

// Writes into a block that was measured for what is written; a window's text that has grown since
// is cut at the block's end.
class TextWriter {
public:
    TextWriter(wchar_t* start, std::size_t room) noexcept : next_(start), left_(room) {}

    void write(std::wstring_view text) noexcept
    {
        const std::size_t length = text.size() < left_ ? text.size() : left_;
        wmemcpy(next_, text.data(), length);
        advance(length);
    }
    void writeTextOf(HWND window) noexcept
    {
        // GetWindowTextW's room counts the NUL, for which the block has its one character more.
        const int room = left_ < INT_MAX ? static_cast<int>(left_) + 1 : INT_MAX;
        advance(static_cast<std::size_t>(window != nullptr ? GetWindowTextW(window, next_, room) : 0));
    }
    void end() noexcept { *next_ = L'\0'; }

private:
    void advance(std::size_t length) noexcept
    {
        next_ += length;
        left_ -= length;
    }

    wchar_t* next_;
    std::size_t left_;
};

std::size_t textLength(HWND window) noexcept
{
    return window != nullptr ? static_cast<std::size_t>(GetWindowTextLengthW(window)) : 0;
}

// The box as Windows' own message box copies it. Nothing is copied where the system cannot
// hand over what it takes, as nothing is where Windows' own box cannot.
void copyBox(HWND box) noexcept
{
    const BoxParts parts = partsOf(box);
    std::size_t length = 4 * kRule.size() + textLength(box) + textLength(parts.text) + 3 * kLineEnd.size();
    for (std::size_t button = 0; button < parts.buttonCount; ++button) {
        length += textLength(parts.buttons[button]) + kAfterButton.size();
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
    if (memory == nullptr) {
        return;
    }
    if (auto* const start = static_cast<wchar_t*>(GlobalLock(memory)); start != nullptr) {
        TextWriter writer(start, length);
        writer.write(kRule);
        writer.writeTextOf(box);
        writer.write(kLineEnd);
        writer.write(kRule);
        writer.writeTextOf(parts.text);
        writer.write(kLineEnd);
        writer.write(kRule);
        for (std::size_t button = 0; button < parts.buttonCount; ++button) {
            writer.writeTextOf(parts.buttons[button]);
            writer.write(kAfterButton);
        }
        writer.write(kLineEnd);
        writer.write(kRule);
        writer.end();
        GlobalUnlock(memory);
        const OpenClipboardScope clipboard(box);
        if (clipboard && EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr) {
            // The clipboard owns it now.
            return;
        }
    }
    GlobalFree(memory);
}

bool isCopyKey(const MSG& message) noexcept
{
    return message.hwnd != nullptr && message.message == WM_KEYDOWN && (message.wParam == 'C' || message.wParam == VK_INSERT) &&
           GetKeyState(VK_CONTROL) < 0;
}

// Sees each message of a dialog's loop before the dialog does. Set only on a thread whose message
// box is open: the dialog on it whose key this is, is that box.
LRESULT CALLBACK copyKeyFilter(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == MSGF_DIALOGBOX) {
        const auto& message = *reinterpret_cast<const MSG*>(lParam);
        if (isCopyKey(message)) {
            copyBox(GetAncestor(message.hwnd, GA_ROOT));
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int messageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) noexcept
{
    // A box that cannot copy is still the box: the message matters more than its copy.
    HHOOK const filter = SetWindowsHookExW(WH_MSGFILTER, copyKeyFilter, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, text, caption, type);
    if (filter != nullptr) {
        UnhookWindowsHookEx(filter);
    }
    return answer;
}

} // namespace win32
