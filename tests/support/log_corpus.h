#pragma once

// Logs as loggers write them, and the same broken in the ways that files really break, with what
// the program's reading of a log file must make of each: the rules of the README, written out
// here once more, apart from the program's code.

#include <optional>
#include <string>
#include <vector>

namespace zelk_test {

struct LogFile {
    std::string name;
    std::string bytes;
};

// Five logs: UTF-8 with and without a mark, UTF-16 LE and BE with a mark, and the system's code
// page; with LF and CRLF breaks, and a header line before <EOH>.
std::vector<LogFile> logCorpus();

// Each log of the corpus broken, perLog times in each way, from a fixed random start: a truncated
// multi-byte sequence at the end, a UTF-16 file of odd length, an unpaired surrogate, a mark
// followed by invalid bytes, a stray NUL, bytes over 0x7F in a file without a mark, and nothing
// left but the mark (or, for the code page, nothing at all).
std::vector<LogFile> brokenLogs(unsigned perLog);

// What reading the file must give: its text, or why it is refused.
struct ExpectedReading {
    enum class Refusal { None, NotText, Empty };
    Refusal refusal = Refusal::None;
    std::wstring text;
};

ExpectedReading expectedReading(const std::string& bytes);

} // namespace zelk_test
