// The program's reading of UTF-8 log files, for a decoder that is not the program's to check:
//   utf8-readings.exe FOLDER
// first writes the log corpus's files that start with a UTF-8 mark, whole and broken, into FOLDER
// as corpus.NAME.in; then reads every FILE.in of FOLDER as the program reads a dropped or pasted
// log, and writes beside it FILE.out: the text in UTF-16 LE, or "refused: not text" or "refused:
// empty". tests/support/utf8_oracle.py writes the other .in files and checks the .out ones.

#include "tests/support/log_corpus.h"
#include "tests/support/test_support.h"
#include "win32/text_file.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNoLimit = 1'000'000'000;

std::string readingOf(const std::filesystem::path& path)
{
    try {
        const std::wstring text = win32::readTextFile(path.wstring(), kNoLimit);
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    } catch (const win32::TextFileError& error) {
        switch (error.reason()) {
        case win32::TextFileError::Reason::NotText:
            return "refused: not text";
        case win32::TextFileError::Reason::Empty:
            return "refused: empty";
        default:
            return "refused: unreadable or too large";
        }
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: utf8-readings.exe FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<zelk_test::LogFile> logs = zelk_test::logCorpus();
    for (zelk_test::LogFile& broken : zelk_test::brokenLogs(10)) {
        logs.push_back(std::move(broken));
    }
    for (const zelk_test::LogFile& log : logs) {
        if (log.bytes.starts_with("\xEF\xBB\xBF")) {
            zelk_test::writeFile(folder / ("corpus." + log.name + ".in"), log.bytes);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".in") {
            std::filesystem::path out = entry.path();
            zelk_test::writeFile(out.replace_extension(".out"), readingOf(entry.path()));
        }
    }
    return 0;
}
