/*
 * Checks the text that a run showed after a failure, paragraph by paragraph, and says in words
 * what is wrong with the first bad one. wrongWords splits the message at blank lines and hands the
 * pieces to wrongParagraph, which tries the accepted forms in turn. Those checks rest on
 * insertsOf, which matches a text backwards against a message pattern: literalsOf cuts the pattern
 * into its fixed parts and fillFrom searches for them in the text. errorCodesIn splits and matches
 * the same way, but collects the codes instead of judging them. Nothing is kept between calls; the
 * tables and the system's texts come in through MessageSources.
 */
#include "tests/faults/message_words.h"

#include "tests/support/test_support.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace zelk_torture {
namespace {

// The pattern's literal parts, one more than its inserts: "%1 (error %2)" is "", " (error ", ")".
std::vector<std::wstring_view> literalsOf(std::wstring_view pattern)
{
    // The views point into pattern, so they are good only as long as its characters are. The
    // numbers of the inserts are dropped: what counts later is their place from left to right.
    std::vector<std::wstring_view> literals;
    std::size_t start = 0;
    for (std::size_t at = 0; at + 1 < pattern.size(); ++at) {
        if (pattern[at] != L'%' || std::iswdigit(pattern[at + 1]) == 0 || pattern[at + 1] == L'0') {
            continue;
        }
        literals.push_back(pattern.substr(start, at - start));
        std::size_t after = at + 2;
        // A second digit belongs to the same insert, so "%12" is insert 12 and not insert 1
        // followed by "2".
        if (after < pattern.size() && std::iswdigit(pattern[after]) != 0) {
            ++after;
        }
        start = after;
        // The loop's own increment then lands on the first character after the insert.
        at = after - 1;
    }
    literals.push_back(pattern.substr(start));
    return literals;
}

// Fills the inserts from literal index on, text being what follows the literal before it.
bool fillFrom(const std::vector<std::wstring_view>& literals, std::size_t index, std::wstring_view text,
              std::vector<std::wstring>& inserts)
{
    const std::wstring_view literal = literals[index];
    if (index + 1 == literals.size()) {
        // The last literal must end the text, with at least one character left before it for the
        // insert. The size is compared first, so that the subtraction cannot wrap below zero.
        if (text.size() <= literal.size() || text.substr(text.size() - literal.size()) != literal) {
            return false;
        }
        inserts.emplace_back(text.substr(0, text.size() - literal.size()));
        return true;
    }
    // Each place where the next literal may start, the insert before it one character or more.
    for (std::size_t at = text.find(literal, 1); at != std::wstring_view::npos; at = text.find(literal, at + 1)) {
        inserts.emplace_back(text.substr(0, at));
        if (fillFrom(literals, index + 1, text.substr(at + literal.size()), inserts)) {
            return true;
        }
        // Takes back the trial insert before a later place is tried, so a call that returns false
        // leaves inserts as it found them. Earlier places come first: of several fillings, the one
        // with the shorter early insert wins.
        inserts.pop_back();
        // Two inserts side by side have an empty literal between them. The first takes one
        // character; giving it more cannot help, as the next insert could have taken those
        // characters itself.
        if (literal.empty()) {
            break;
        }
    }
    return false;
}

// Reads decimal digits, or "0x" with digits and capital A to F: "0x1F" gives 1 * 16 + 15 = 31.
// Lower-case hex letters, signs and spaces give none.
std::optional<DWORD> codeOf(std::wstring_view text)
{
    // Ten characters hold both the largest DWORD in decimal, 4294967295, and "0x" with eight hex
    // digits.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    const bool hex = text.size() > 2 && text.substr(0, 2) == L"0x";
    DWORD code = 0;
    for (const wchar_t digit : hex ? text.substr(2) : text) {
        const int value = std::iswdigit(digit) != 0                   ? digit - L'0'
                          : hex && digit >= L'A' && digit <= L'F' ? digit - L'A' + 10
                                                                  : -1;
        if (value < 0) {
            return std::nullopt;
        }
        code = code * (hex ? 16 : 10) + static_cast<DWORD>(value);
    }
    return code;
}

// Whether text is the system's text for the error, its inserts filled by whatever the program put.
bool isSystemTextOf(const MessageSources& sources, DWORD error, std::wstring_view text)
{
    const std::optional<std::wstring> system = sources.systemText(error);
    if (!system) {
        const auto unknown = sources.table.find(sources.unknownErrorId);
        return unknown != sources.table.end() && text == unknown->second;
    }
    // The plain comparison is needed for system texts without inserts, for which insertsOf gives
    // none even when the two are equal.
    return text == *system || insertsOf(*system, text).has_value();
}

// The codes that the program gives for a failure that sets none: no memory, for an allocation;
// ERROR_INVALID_FUNCTION and ERROR_INVALID_DATA, where the system failed and gave no reason.
constexpr std::array<DWORD, 3> kChosenCodes{ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_FUNCTION, ERROR_INVALID_DATA};

std::string inQuotes(std::wstring_view text)
{
    std::string quoted(1, '"');
    quoted.append(zelk_test::utf8FromWide(text)).push_back('"');
    return quoted;
}

// Why a paragraph that gives an error's code and text is wrong; none where it is right.
std::optional<std::string> wrongSystemError(const MessageSources& sources, const std::vector<std::wstring>& inserts,
                                            const MadeFailure& failure)
{
    const MadeError& made = failure.error;
    // The pattern must have two inserts with the system's text to the left of the code, since
    // inserts are counted by place: inserts[0] is the text, inserts[1] the code.
    const std::optional<DWORD> code = codeOf(inserts[1]);
    if (!code) {
        return "an error code that is no number: " + inQuotes(inserts[1]);
    }
    if (*code == ERROR_SUCCESS) {
        return "error 0, which is no failure";
    }
    const bool toldBefore = std::find(failure.toldWithoutFailure.begin(), failure.toldWithoutFailure.end(), *code) !=
                            failure.toldWithoutFailure.end();
    const bool setBySecond = failure.alsoError && *code == *failure.alsoError;
    // Where the failure set no code, any code but 0 passes here, and still has to stand beside its
    // own text below.
    if (made && *code != *made && !toldBefore && !setBySecond) {
        return "error " + zelk_test::utf8FromWide(inserts[1]) + ", where the failed call set " + std::to_string(*made);
    }
    const auto unknown = sources.table.find(sources.unknownErrorId);
    const bool standsIn = failure.systemTextsUnread && unknown != sources.table.end() && inserts[0] == unknown->second;
    if (!standsIn && !isSystemTextOf(sources, *code, inserts[0])) {
        return inQuotes(inserts[0]) + " is not the system's text for error " + zelk_test::utf8FromWide(inserts[1]);
    }
    return std::nullopt;
}

// Whether the paragraph is a message's number, as it stands in for a message that could not be
// read, with its inserts: "[130]", "[132] C:\\log.adi".
bool isStandIn(const MessageSources& sources, std::wstring_view paragraph)
{
    const std::size_t close = paragraph.find(L']');
    if (paragraph.size() < 3 || paragraph[0] != L'[' || close == std::wstring_view::npos) {
        return false;
    }
    // For "[130]" close is 4, and the three characters from 1 on are the id. What follows the
    // space after the bracket is not checked.
    const std::optional<DWORD> id = codeOf(paragraph.substr(1, close - 1));
    return id && sources.table.contains(static_cast<UINT>(*id)) &&
           (close + 1 == paragraph.size() || paragraph[close + 1] == L' ');
}

// Why one paragraph is wrong; none where it is one of the program's messages or the system's
// text of the failure.
std::optional<std::string> wrongParagraph(const MessageSources& sources, std::wstring_view paragraph,
                                          const MadeFailure& failure)
{
    const MadeError& made = failure.error;
    if (failure.resourcesUnread && isStandIn(sources, paragraph)) {
        return std::nullopt;
    }
    // Comes before the search of the table, so that a pattern loose enough to fit this text cannot
    // let it pass.
    if (isSystemTextOf(sources, ERROR_SUCCESS, paragraph)) {
        return "the system's text for error 0, which is no failure: " + inQuotes(paragraph);
    }
    if (const auto systemError = sources.table.find(sources.systemErrorId); systemError != sources.table.end()) {
        if (const std::optional<std::vector<std::wstring>> inserts = insertsOf(systemError->second, paragraph)) {
            // The verdict is final either way: a paragraph that gives a code must not be accepted
            // below for fitting some other message.
            return wrongSystemError(sources, *inserts, failure);
        }
    }
    for (const auto& [id, pattern] : sources.table) {
        if (paragraph == pattern || (id != sources.systemErrorId && insertsOf(pattern, paragraph))) {
            return std::nullopt;
        }
    }
    // A system text that stands alone, without its code, is held to the failure's own error; the
    // codes told before and that of a second failure are not considered here.
    if (made) {
        if (isSystemTextOf(sources, *made, paragraph)) {
            return std::nullopt;
        }
    } else {
        for (const DWORD code : kChosenCodes) {
            if (isSystemTextOf(sources, code, paragraph)) {
                return std::nullopt;
            }
        }
    }
    return "a paragraph that is none of the program's messages, nor the system's text of the failure: " +
           inQuotes(paragraph);
}

} // namespace

std::vector<DWORD> errorCodesIn(const MessageSources& sources, std::wstring_view message)
{
    std::vector<DWORD> codes;
    const auto systemError = sources.table.find(sources.systemErrorId);
    constexpr std::wstring_view kBetweenParagraphs = L"\n\n";
    // Without the system error message in the table there is nothing to match, and the list stays
    // empty.
    for (std::size_t start = 0; systemError != sources.table.end() && start <= message.size();) {
        const std::size_t end = std::min(message.find(kBetweenParagraphs, start), message.size());
        if (const auto inserts = insertsOf(systemError->second, message.substr(start, end - start))) {
            // A paragraph whose second insert is no number is passed over; a code given twice is
            // listed twice.
            if (const std::optional<DWORD> code = codeOf((*inserts)[1])) {
                codes.push_back(*code);
            }
        }
        start = end + kBetweenParagraphs.size();
    }
    return codes;
}

std::optional<std::vector<std::wstring>> insertsOf(std::wstring_view pattern, std::wstring_view text)
{
    const std::vector<std::wstring_view> literals = literalsOf(pattern);
    // A pattern without inserts has one literal and gives none, so callers compare such texts
    // themselves. For "%1 (error %2)" and "Access is denied. (error 5)", the first literal is
    // empty and fits, " (error " is found at 17, and the inserts are "Access is denied." and "5".
    if (literals.size() == 1 || text.substr(0, literals[0].size()) != literals[0]) {
        return std::nullopt;
    }
    std::vector<std::wstring> inserts;
    if (!fillFrom(literals, 1, text.substr(literals[0].size()), inserts)) {
        return std::nullopt;
    }
    return inserts;
}

std::optional<std::string> wrongWords(const MessageSources& sources, std::wstring_view message, const MadeFailure& made)
{
    if (message.empty()) {
        return "a message that says nothing";
    }
    constexpr std::wstring_view kBetweenParagraphs = L"\n\n";
    // The last paragraph ends at the message's size, which puts start beyond it and ends the loop.
    // A message that closes with a blank line leaves start equal to the size, so the empty
    // paragraph after it is judged too.
    for (std::size_t start = 0; start <= message.size();) {
        const std::size_t end = std::min(message.find(kBetweenParagraphs, start), message.size());
        if (std::optional<std::string> wrong = wrongParagraph(sources, message.substr(start, end - start), made)) {
            return wrong;
        }
        start = end + kBetweenParagraphs.size();
    }
    return std::nullopt;
}

} // namespace zelk_torture
