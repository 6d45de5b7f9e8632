#include "messages/messages.h"

#include "win32/error_text.h"
#include "win32/inserts.h"
#include "win32/string_resource.h"

namespace messages {
namespace {

// The tables are in the program's own image.
HMODULE tables() noexcept
{
    return GetModuleHandleW(nullptr);
}

} // namespace

LANGID userLanguage() noexcept
{
    return win32::resourceLanguage(tables(), IDS_TEXTS_KEPT);
}

std::wstring text(UINT id, std::initializer_list<std::wstring_view> inserts)
{
    std::wstring filled;
    win32::fillInserts(win32::resourceString(tables(), id, userLanguage()), inserts,
                       [&filled](std::wstring_view part) { filled += part; });
    return filled;
}

void appendText(win32::FixedText& to, LANGID language, UINT id, std::initializer_list<std::wstring_view> inserts) noexcept
{
    win32::fillInserts(win32::resourceString(tables(), id, language), inserts,
                       [&to](std::wstring_view part) noexcept { to << part; });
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
