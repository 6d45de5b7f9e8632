#pragma once

// The torture run's judge of what the user was told: a message that the program shows after a
// failure is made of its own messages and the system's texts, every insert filled, and the system
// text that it gives is that of the error that the failure set.

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk_torture {

// The inserts of text as a filling of pattern, a text with inserts %1 to %99 as the system's
// FormatMessage reads them, each filled with one character or more; none where text is no filling
// of it.
std::optional<std::vector<std::wstring>> insertsOf(std::wstring_view pattern, std::wstring_view text);

struct MessageSources {
    // The program's messages, by id, in the language that it runs in.
    std::map<UINT, std::wstring> table;
    // The system's text for an error with its inserts unfilled, none where the system has none.
    std::function<std::optional<std::wstring>(DWORD)> systemText;
    // The ids of the message that gives a system text and its code ("%1 (error %2)"), and of the one
    // that stands in for a system text that the system does not have.
    UINT systemErrorId = 0;
    UINT unknownErrorId = 0;
};

// What the failure that a run made set as the last error: the code, or none where it set none
// (an allocation, or a function whose HRESULT tells why), and the program chooses a code itself.
using MadeError = std::optional<DWORD>;

// The failure that a run made, as far as it decides what the user may be told.
struct MadeFailure {
    MadeError error;
    // The failed call was one that reads the program's own resources: a message that it could not
    // read stands in as its number, "[130]", with its inserts after it.
    bool resourcesUnread = false;
    // The failed call was the one that gives the system's texts: "Unknown error." stands in.
    bool systemTextsUnread = false;
    // The error codes that the step told of without the failure: a failure that came after the
    // step's own (the message's words could not be read, say) leaves them as they were.
    std::vector<DWORD> toldWithoutFailure = {};
    // What a second failure, made beside the first, set as the last error.
    MadeError alsoError = std::nullopt;
};

// The error codes that a message gives ("... (error 126)"), in its order.
std::vector<DWORD> errorCodesIn(const MessageSources& sources, std::wstring_view message);

// Why message, shown after the failure, is not one that the program may show; none where it is.
// Each paragraph of it must be one of the program's messages or a system text; an error code that
// it names must not be 0, and must be the made error where the failure set one, with that code's
// own system text beside it.
std::optional<std::string> wrongWords(const MessageSources& sources, std::wstring_view message, const MadeFailure& made);

} // namespace zelk_torture
