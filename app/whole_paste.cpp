#include "app/whole_paste.h"

#include "app/log_limit.h"
#include "win32/clipboard.h"
#include "win32/edit_text.h"
#include "win32/global_memory.h"
#include "win32/wait_cursor.h"

#include <new>
#include <optional>
#include <variant>

namespace app {
namespace {

// How long the box's text would be once the pasted characters replace the selection.
std::size_t lengthWithPaste(HWND box, std::size_t pasted) noexcept
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(box));
    const std::size_t selected = end > start ? end - start : 0;
    return length - (selected < length ? selected : length) + pasted;
}

Refusal refusal(Refusal::Reason reason, DWORD error = ERROR_SUCCESS) noexcept
{
    return {reason, 0, error, false};
}

BoxOutcome takeText(HWND box, PastedLines lines) noexcept
{
    SetLastError(ERROR_SUCCESS);
    const HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    // Read before the lock, which sets an error of its own for a handle that is not there.
    const DWORD notHandedOver = memory == nullptr ? GetLastError() : ERROR_SUCCESS;
    const win32::GlobalLockScope block(memory);
    if (memory == nullptr || block.data() == nullptr) {
        const DWORD error = memory == nullptr ? notHandedOver : GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
            return refusal(Refusal::Reason::NotHandedOver);
        }
        return refusal(Refusal::Reason::Unavailable,
                       error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // Up to the block's end where no NUL ends its text.
    std::wstring_view text = block.wideText();
    if (lines == PastedLines::First) {
        text = text.substr(0, text.find_first_of(L"\r\n"));
    }
    const std::size_t length = lengthWithPaste(box, text.size());
    if (length > kMostBoxCharacters) {
        return Refusal{Refusal::Reason::TooLong, length};
    }
    try {
        return TextToTake{std::wstring(text)};
    } catch (const std::bad_alloc&) {
        return refusal(Refusal::Reason::NoMemory);
    }
}

BoxOutcome takeFiles() noexcept
{
    // The clipboard said that it holds files: where the system cannot hand them over, the paste
    // says so rather than nothing.
    SetLastError(ERROR_SUCCESS);
    const HANDLE drop = GetClipboardData(CF_HDROP);
    if (drop == nullptr) {
        const DWORD error = GetLastError();
        return refusal(Refusal::Reason::FilesNotRead,
                       error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    return filesOf(static_cast<HDROP>(drop));
}

// What of a paste's formats the clipboard holds, files first, as a drop takes them: a file
// manager that copies a file's path as a text beside it pastes the file, as it drops it. Files
// count where the box takes all lines.
struct HeldFormats {
    bool text = false;
    bool files = false;
    [[nodiscard]] bool any() const noexcept { return text || files; }
};

HeldFormats formatsSaidAvailable(PastedLines lines) noexcept
{
    HeldFormats held;
    held.files = lines == PastedLines::All && IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    held.text = !held.files && IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    return held;
}

// IsClipboardFormatAvailable says no alike for a format that is not there and for one that it
// could not tell, error code and all, and a text taken for none would go to the edit's own paste,
// which takes its first line alone: its no is asked again of the open clipboard's own list, which
// holds the formats that the system makes from others too.
HeldFormats formatsListed(PastedLines lines) noexcept
{
    HeldFormats held;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        held.text = held.text || format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT;
        held.files = held.files || (lines == PastedLines::All && format == CF_HDROP);
    }
    return held;
}

BoxOutcome take(HWND box, PastedLines lines) noexcept
{
    HeldFormats held = formatsSaidAvailable(lines);
    const win32::OpenClipboardScope clipboard(box);
    if (!clipboard) {
        return held.any() ? refusal(Refusal::Reason::ClipboardBusy) : BoxOutcome{NothingTaken{}};
    }
    if (!held.any()) {
        held = formatsListed(lines);
        if (!held.any()) {
            return NothingTaken{};
        }
    }
    return held.files ? takeFiles() : takeText(box, lines);
}

BoxOutcome putIntoTheBox(HWND box, const std::wstring& text) noexcept
{
    // A pasted log of some megabytes holds the window's thread for seconds.
    const win32::WaitCursor waitCursor;
    return outcomeOf(win32::replaceSelection(box, text));
}

} // namespace

BoxOutcome pasteWhole(HWND box, PastedLines lines) noexcept
{
    // The clipboard is closed before the box takes its text.
    BoxOutcome taken = take(box, lines);
    if (const auto* text = std::get_if<TextToTake>(&taken)) {
        return putIntoTheBox(box, text->text);
    }
    return taken;
}

} // namespace app
