#pragma once

#include "messages/message_ids.h"
#include "win32/fixed_text.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace messages {

// The language of the tables that the user reads now (see win32::resourceLanguage).
LANGID userLanguage() noexcept;

// Message `id` in the user's language with its inserts %1, %2, ... filled in; in English where
// that table lacks it, and its number with the inserts where the system gives no text at all.
std::wstring text(UINT id, std::initializer_list<std::wstring_view> inserts = {});

// The same in the given language, added to a text that needs no heap: for the crash report. False
// where the system could not give the message's text, and a line of its number stands in.
bool appendText(win32::FixedText& to, LANGID language, UINT id,
                std::initializer_list<std::wstring_view> inserts = {}) noexcept;

// One paragraph of a text that needs no heap: a message and its inserts.
struct Paragraph {
    UINT id = 0;
    std::initializer_list<std::wstring_view> inserts = {};
};

// The messages in the user's language, each a paragraph of its own, in a buffer that needs no
// heap: for what is shown when memory has run out. Each call overwrites the text of the one
// before.
const wchar_t* textWithoutHeap(std::initializer_list<Paragraph> paragraphs) noexcept;
inline const wchar_t* textWithoutHeap(UINT id) noexcept
{
    return textWithoutHeap({Paragraph{id}});
}

// The system's own text for an error, or that the error is unknown; subject, a file's name say,
// fills the text's inserts (see win32::errorText).
std::wstring systemText(DWORD error, std::wstring_view subject = {});

// The system's own text for an error and its code: "... (error 126)", or for an HRESULT
// "(error 0x80010106)".
std::wstring systemError(DWORD error, std::wstring_view subject = {});

} // namespace messages
