#include "app/whole_paste.h"

#include "app/log_limit.h"
#include "win32/clipboard.h"
#include "win32/dropped_files.h"
#include "win32/edit_text.h"
#include "win32/global_memory.h"
#include "win32/wait_cursor.h"

#include <new>
#include <optional>
#include <system_error>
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

// What a paste takes from the clipboard while it is open, before the box takes it once the
// clipboard is closed.
struct PastedText {
    std::wstring text;
};
using Taken = std::variant<NothingToPaste, PastedText, PastedFiles, PasteRefusal>;

PasteRefusal refusal(PasteRefusal::Reason reason, DWORD error = ERROR_SUCCESS) noexcept
{
    return {reason, 0, error};
}

Taken takeText(HWND box, PastedLines lines) noexcept
{
    SetLastError(ERROR_SUCCESS);
    const HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    // Read before the lock, which sets an error of its own for a handle that is not there.
    const DWORD notHandedOver = memory == nullptr ? GetLastError() : ERROR_SUCCESS;
    const win32::GlobalLockScope block(memory);
    if (memory == nullptr || block.data() == nullptr) {
        const DWORD error = memory == nullptr ? notHandedOver : GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
            return refusal(PasteRefusal::Reason::NotHandedOver);
        }
        return refusal(PasteRefusal::Reason::Unavailable,
                       error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // Up to the block's end where no NUL ends its text.
    std::wstring_view text = block.wideText();
    if (lines == PastedLines::First) {
        text = text.substr(0, text.find_first_of(L"\r\n"));
    }
    const std::size_t length = lengthWithPaste(box, text.size());
    if (length > kMostBoxCharacters) {
        return PasteRefusal{PasteRefusal::Reason::TooLong, length};
    }
    try {
        return PastedText{std::wstring(text)};
    } catch (const std::bad_alloc&) {
        return refusal(PasteRefusal::Reason::NoMemory);
    }
}

Taken takeFiles() noexcept
{
    // The clipboard said that it holds files: where the system cannot hand them over, the paste
    // says so rather than nothing.
    SetLastError(ERROR_SUCCESS);
    const HANDLE drop = GetClipboardData(CF_HDROP);
    if (drop == nullptr) {
        const DWORD error = GetLastError();
        return refusal(PasteRefusal::Reason::FilesNotRead,
                       error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    try {
        return PastedFiles{win32::droppedFilePaths(static_cast<HDROP>(drop))};
    } catch (const std::system_error& error) {
        return refusal(PasteRefusal::Reason::FilesNotRead, static_cast<DWORD>(error.code().value()));
    } catch (const std::bad_alloc&) {
        return refusal(PasteRefusal::Reason::FilesNotRead, ERROR_NOT_ENOUGH_MEMORY);
    }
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

Taken take(HWND box, PastedLines lines) noexcept
{
    HeldFormats held = formatsSaidAvailable(lines);
    const win32::OpenClipboardScope clipboard(box);
    if (!clipboard) {
        return held.any() ? refusal(PasteRefusal::Reason::ClipboardBusy) : Taken{NothingToPaste{}};
    }
    if (!held.any()) {
        held = formatsListed(lines);
        if (!held.any()) {
            return NothingToPaste{};
        }
    }
    return held.files ? takeFiles() : takeText(box, lines);
}

PasteOutcome putIntoTheBox(HWND box, const std::wstring& text) noexcept
{
    // A pasted log of some megabytes holds the window's thread for seconds.
    const win32::WaitCursor waitCursor;
    switch (win32::replaceSelection(box, text)) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case win32::Replacement::Whole:
        return PasteTaken{};
    case win32::Replacement::PutBack:
        return refusal(PasteRefusal::Reason::NotTakenWhole);
    case win32::Replacement::Partly:
        break;
    }
    return refusal(PasteRefusal::Reason::TakenInPart);
}

} // namespace

PasteOutcome pasteWhole(HWND box, PastedLines lines) noexcept
{
    Taken taken = take(box, lines);
    if (const auto* text = std::get_if<PastedText>(&taken)) {
        return putIntoTheBox(box, text->text);
    }
    if (auto* files = std::get_if<PastedFiles>(&taken)) {
        return std::move(*files);
    }
    if (const auto* refused = std::get_if<PasteRefusal>(&taken)) {
        return *refused;
    }
    return NothingToPaste{};
}

} // namespace app
