#include "tests/support/log_corpus.h"

#include "tests/support/test_support.h"

#include <windows.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace zelk_test {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// A header line before <EOH>, and contacts with names in several scripts.
std::wstring logText(const wchar_t* lineBreak)
{
    const std::wstring br = lineBreak;
    return L"Exported by Q7ARB's logger" + br + L"<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger <EOH>" + br +
           L"<CALL:5>Q7\u00C4RB <NAME:6>Micha\u0142 <QTH:2>\u6771\u4EAC <BAND:3>20M <EOR>" + br +
           L"<CALL:4>Q1AB <NAME:4>Jos\u00E9 <COMMENT:2>\U0001F4E1 <EOR>" + br;
}

// Western names only: what a code page other than UTF-8 has the best chance to hold.
std::wstring codePageLogText()
{
    return L"<ADIF_VER:5>3.1.4 <EOH>\r\n<CALL:5>Q7ARB <NAME:4>Ren\u00E9 <QTH:4>S\u00E8te <EOR>\r\n";
}

std::string utf16Bytes(const std::wstring& text, bool bigEndian)
{
    std::string bytes(bigEndian ? kUtf16BeMark : kUtf16LeMark);
    for (const wchar_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

bool isUtf16(const std::string& bytes)
{
    return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark);
}

std::size_t markLength(const std::string& bytes)
{
    return bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : isUtf16(bytes) ? 2 : 0;
}

// A UTF-16 code unit in the file's byte order.
std::string unit(const std::string& bytes, std::uint16_t value)
{
    const auto high = static_cast<char>(value >> 8);
    const auto low = static_cast<char>(value & 0xFF);
    return bytes.starts_with(kUtf16BeMark) ? std::string{high, low} : std::string{low, high};
}

class Breaker {
public:
    explicit Breaker(std::uint32_t start) : random_(start) {}

    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

    // A place after the mark; on a code unit's boundary in UTF-16.
    std::size_t place(const std::string& bytes)
    {
        const std::size_t mark = markLength(bytes);
        std::size_t at = mark + below(bytes.size() - mark + 1);
        if (isUtf16(bytes)) {
            at -= (at - mark) % 2;
        }
        return at;
    }

    char highByte() { return static_cast<char>(0x80 + below(0x80)); }

    std::string truncatedSequence(std::string bytes)
    {
        if (isUtf16(bytes)) {
            // The first half of a surrogate pair, with the file's end where its second should be.
            return bytes + unit(bytes, static_cast<std::uint16_t>(0xD800 + below(0x400)));
        }
        // The lead bytes of a two-, three- or four-byte sequence, without the last.
        static const std::string_view sequences[] = {"\xC3\xA4", "\xE6\x9D\xB1", "\xF0\x9F\x93\xA1"};
        const std::string_view sequence = sequences[below(std::size(sequences))];
        return bytes + std::string(sequence.substr(0, 1 + below(sequence.size() - 1)));
    }

    std::string oddLength(std::string bytes)
    {
        if (!isUtf16(bytes)) {
            // Made UTF-16 first: its odd length is the break.
            bytes = utf16Bytes(wideFromUtf8(bytes.substr(markLength(bytes))), below(2) == 1);
        }
        if (below(2) == 0) {
            bytes.pop_back();
        } else {
            bytes.push_back(highByte());
        }
        return bytes;
    }

    std::string unpairedSurrogate(std::string bytes)
    {
        const std::size_t at = place(bytes);
        const bool high = below(2) == 0;
        if (isUtf16(bytes)) {
            return bytes.insert(at, unit(bytes, static_cast<std::uint16_t>((high ? 0xD800 : 0xDC00) + below(0x400))));
        }
        // As CESU-8 writes one: a surrogate encoded as if it were a character, which UTF-8 forbids.
        return bytes.insert(at, high ? "\xED\xA0\x80" : "\xED\xB3\xBF");
    }

    std::string markThenInvalid(std::string bytes)
    {
        const std::size_t mark = markLength(bytes);
        if (isUtf16(bytes)) {
            return bytes.insert(mark, unit(bytes, static_cast<std::uint16_t>(0xDC00 + below(0x400))));
        }
        static const char invalid[] = {'\x80', '\xBF', '\xC0', '\xC1', '\xF5', '\xFE', '\xFF'};
        std::string broken(kUtf8Mark);
        for (std::size_t count = 1 + below(3); count > 0; --count) {
            broken += invalid[below(std::size(invalid))];
        }
        return broken + bytes.substr(mark);
    }

    std::string strayNul(std::string bytes)
    {
        // A NUL byte anywhere, or a whole NUL character.
        if (isUtf16(bytes) && below(2) == 0) {
            return bytes.insert(place(bytes), std::string(2, '\0'));
        }
        return bytes.insert(markLength(bytes) + below(bytes.size() - markLength(bytes) + 1), 1, '\0');
    }

    // An export that failed: nothing but the mark, in UTF-16 perhaps with an odd byte after it.
    std::string emptied(std::string bytes)
    {
        bytes.resize(markLength(bytes));
        if (isUtf16(bytes) && below(2) == 0) {
            bytes.push_back(highByte());
        }
        return bytes;
    }

    std::string highBytesWithoutMark(std::string bytes)
    {
        if (isUtf16(bytes)) {
            bytes = utf8FromWide(wideFromUtf16(bytes));
        }
        bytes.erase(0, markLength(bytes));
        for (std::size_t count = 1 + below(4); count > 0; --count) {
            bytes.insert(below(bytes.size() + 1), 1, highByte());
        }
        return bytes;
    }

private:
    static std::wstring wideFromUtf16(const std::string& bytes)
    {
        std::wstring text;
        const bool bigEndian = bytes.starts_with(kUtf16BeMark);
        for (std::size_t index = 2; index + 1 < bytes.size(); index += 2) {
            const auto first = static_cast<unsigned char>(bytes[index]);
            const auto second = static_cast<unsigned char>(bytes[index + 1]);
            text.push_back(static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
        }
        return text;
    }

    std::mt19937 random_;
};

// The UTF-16 of well-formed UTF-8 (Unicode's table 3-7), or nothing where it is not well formed.
std::optional<std::wstring> strictUtf8(std::string_view bytes)
{
    std::wstring text;
    for (std::size_t index = 0; index < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        std::size_t length = 0;
        std::uint32_t lowest = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            lowest = 0x80;
            value = lead & 0x1FU;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            lowest = 0x800;
            value = lead & 0x0FU;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            lowest = 0x10000;
            value = lead & 0x07U;
        } else {
            return std::nullopt;
        }
        if (index + length > bytes.size()) {
            return std::nullopt;
        }
        for (std::size_t next = 1; next < length; ++next) {
            const auto continuation = static_cast<unsigned char>(bytes[index + next]);
            if ((continuation & 0xC0) != 0x80) {
                return std::nullopt;
            }
            value = (value << 6) | (continuation & 0x3FU);
        }
        if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        if (value >= 0x10000) {
            text.push_back(static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<wchar_t>(value));
        }
        index += length;
    }
    return text;
}

// UTF-8 after a mark, as the README's rule has it: each well-formed sequence is its character, and
// each maximal part of an ill-formed one (a lead byte and as many of the continuation bytes that
// its sequence allows as follow it) becomes one U+FFFD, as Unicode recommends; a byte that starts
// no sequence is one such part. Unicode's table 3-7 gives the ranges.
std::wstring utf8WithReplacements(std::string_view bytes)
{
    struct Sequence {
        unsigned char lowestLead;
        unsigned char highestLead;
        std::size_t length;
        // The range of the byte after the lead; those after it are always 0x80 to 0xBF.
        unsigned char secondLowest;
        unsigned char secondHighest;
    };
    // Table 3-7, row by row.
    static constexpr Sequence kWellFormed[] = {
        {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
        {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
        {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    const auto sequenceOf = [](unsigned char lead) -> std::optional<Sequence> {
        for (const Sequence& sequence : kWellFormed) {
            if (lead >= sequence.lowestLead && lead <= sequence.highestLead) {
                return sequence;
            }
        }
        return std::nullopt;
    };
    std::wstring text;
    for (std::size_t index = 0; index < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            text.push_back(static_cast<wchar_t>(lead));
            ++index;
            continue;
        }
        const std::optional<Sequence> sequence = sequenceOf(lead);
        if (!sequence) {
            text.push_back(L'\xFFFD');
            ++index;
            continue;
        }
        std::size_t taken = 1;
        while (taken < sequence->length && index + taken < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[index + taken]);
            const unsigned char lowest = taken == 1 ? sequence->secondLowest : 0x80;
            const unsigned char highest = taken == 1 ? sequence->secondHighest : 0xBF;
            if (next < lowest || next > highest) {
                break;
            }
            ++taken;
        }
        if (taken < sequence->length) {
            text.push_back(L'\xFFFD');
        } else {
            text += *strictUtf8(bytes.substr(index, taken));
        }
        index += taken;
    }
    return text;
}

// UTF-16 after a mark, by code points: two bytes a unit in the mark's order, an odd last byte no
// character, a high surrogate and the low one after it a single code point, and a lone surrogate
// a code point of its own. The text is those code points, in UTF-16 again.
std::wstring utf16ByCodePoints(std::string_view bytes, bool bigEndian)
{
    std::vector<std::uint32_t> units;
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        const auto first = static_cast<unsigned char>(bytes[index]);
        const auto second = static_cast<unsigned char>(bytes[index + 1]);
        units.push_back(bigEndian ? (std::uint32_t{first} << 8) | second : (std::uint32_t{second} << 8) | first);
    }
    std::vector<std::uint32_t> codePoints;
    for (std::size_t index = 0; index < units.size(); ++index) {
        const bool high = units[index] >= 0xD800 && units[index] <= 0xDBFF;
        const bool lowFollows = index + 1 < units.size() && units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF;
        if (high && lowFollows) {
            codePoints.push_back(0x10000 + ((units[index] - 0xD800) << 10) + (units[index + 1] - 0xDC00));
            ++index;
        } else {
            codePoints.push_back(units[index]);
        }
    }
    std::wstring text;
    for (const std::uint32_t codePoint : codePoints) {
        if (codePoint >= 0x10000) {
            text.push_back(static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<wchar_t>(codePoint));
        }
    }
    return text;
}

} // namespace

std::vector<LogFile> logCorpus()
{
    return {
        {"utf8-mark-crlf", std::string(kUtf8Mark) + utf8FromWide(logText(L"\r\n"))},
        {"utf8-lf", utf8FromWide(logText(L"\n"))},
        {"utf16le-crlf", utf16Bytes(logText(L"\r\n"), false)},
        {"utf16be-lf", utf16Bytes(logText(L"\n"), true)},
        {"code-page-crlf", ansiFromWide(codePageLogText())},
    };
}

std::vector<LogFile> brokenLogs(unsigned perLog)
{
    Breaker breaker(20261224);
    using Break = std::string (Breaker::*)(std::string);
    const struct {
        const char* name;
        Break apply;
    } breaks[] = {
        {"truncated-sequence", &Breaker::truncatedSequence},
        {"odd-length", &Breaker::oddLength},
        {"unpaired-surrogate", &Breaker::unpairedSurrogate},
        {"mark-then-invalid", &Breaker::markThenInvalid},
        {"stray-nul", &Breaker::strayNul},
        {"high-bytes-without-mark", &Breaker::highBytesWithoutMark},
        {"emptied", &Breaker::emptied},
    };
    std::vector<LogFile> broken;
    for (const LogFile& log : logCorpus()) {
        for (const auto& way : breaks) {
            for (unsigned count = 0; count < perLog; ++count) {
                broken.push_back({log.name + "." + way.name + "." + std::to_string(count),
                                  (breaker.*way.apply)(log.bytes)});
            }
        }
    }
    return broken;
}

ExpectedReading expectedReading(const std::string& bytes)
{
    using Refusal = ExpectedReading::Refusal;
    ExpectedReading reading;
    if (bytes.starts_with(kUtf8Mark)) {
        const std::string_view rest = std::string_view(bytes).substr(kUtf8Mark.size());
        reading.text = utf8WithReplacements(rest);
    } else if (isUtf16(bytes)) {
        reading.text = utf16ByCodePoints(std::string_view(bytes).substr(2), bytes.starts_with(kUtf16BeMark));
    } else if (const std::optional<std::wstring> strict = strictUtf8(bytes)) {
        reading.text = *strict;
    } else {
        reading.text = wideFromAnsi(bytes);
    }
    if (reading.text.empty()) {
        reading.refusal = Refusal::Empty;
    } else if (reading.text.find(L'\0') != std::wstring::npos) {
        reading.refusal = Refusal::NotText;
    }
    if (reading.refusal != Refusal::None) {
        reading.text.clear();
    }
    return reading;
}

} // namespace zelk_test
