#include "messages/messages.h"

#include "win32/error_text.h"
#include "win32/inserts.h"
#include "win32/string_resource.h"

#include <iterator>

namespace messages {
namespace {

// The tables are in the program's own image.
HMODULE tables() noexcept
{
    return GetModuleHandleW(nullptr);
}

// Writes message `id` in `language`, or in English, which has every message, where that table
// cannot give it. Where the system gives neither (it could not read the image's resources), the
// message is still told apart: by its number and its inserts, in a line that needs no resource.
// False in that case.
template <typename Write>
bool writeMessage(UINT id, LANGID language, std::initializer_list<std::wstring_view> inserts, Write&& write)
{
    std::wstring_view pattern = win32::resourceString(tables(), id, language);
    if (pattern.empty() && language != win32::kEnglish) {
        pattern = win32::resourceString(tables(), id, win32::kEnglish);
    }
    if (!pattern.empty()) {
        win32::fillInserts(pattern, inserts, write);
        return true;
    }
    wchar_t digits[10] = {};
    std::size_t first = std::size(digits);
    for (UINT rest = id; first == std::size(digits) || rest != 0; rest /= 10) {
        digits[--first] = static_cast<wchar_t>(L'0' + rest % 10);
    }
    write(L"[");
    write(std::wstring_view(&digits[first], std::size(digits) - first));
    write(L"]");
    for (const std::wstring_view insert : inserts) {
        write(L" ");
        write(insert);
    }
    return false;
}

} // namespace

LANGID userLanguage() noexcept
{
    return win32::resourceLanguage(tables(), IDS_TEXTS_KEPT);
}

std::wstring text(UINT id, std::initializer_list<std::wstring_view> inserts)
{
    std::wstring filled;
    writeMessage(id, userLanguage(), inserts, [&filled](std::wstring_view part) { filled += part; });
    return filled;
}

bool appendText(win32::FixedText& to, LANGID language, UINT id, std::initializer_list<std::wstring_view> inserts) noexcept
{
    return writeMessage(id, language, inserts, [&to](std::wstring_view part) noexcept { to << part; });
}

const wchar_t* textWithoutHeap(std::initializer_list<Paragraph> paragraphs) noexcept
{
    // Static: a text of its own is larger than a caller's stack should have to hold.
    static win32::FixedText text;
    text = {};
    const LANGID language = userLanguage();
    for (const Paragraph& paragraph : paragraphs) {
        if (&paragraph != paragraphs.begin()) {
            text << L"\n\n";
        }
        appendText(text, language, paragraph.id, paragraph.inserts);
    }
    return text.c_str();
}

std::wstring systemText(DWORD error, std::wstring_view subject)
{
    std::wstring system = win32::errorText(error, subject);
    return system.empty() ? text(IDS_UNKNOWN_ERROR) : system;
}

std::wstring systemError(DWORD error, std::wstring_view subject)
{
    return text(IDS_SYSTEM_ERROR, {systemText(error, subject), win32::errorCode(error)});
}

} // namespace messages
