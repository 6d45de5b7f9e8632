#pragma once

#include "tests/support/library_record.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk_test {

// The folder that holds the test executables, the program and the test libraries.
std::filesystem::path buildOutputFolder();
// The stand-in library, which is built apart from the program.
std::filesystem::path standInLibrary();

// Whether the tests run under Wine rather than on Windows.
bool runsUnderWine();

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the command line (its program first, quoted if need be) to its end: its exit code. Throws
// std::runtime_error, saying which, where it does not start, or does not end within the timeout;
// it is ended then.
DWORD exitCodeOfRun(std::wstring commandLine, std::chrono::milliseconds timeout);

// The environment variable's value; none if it is not set.
std::optional<std::wstring> environmentVariable(const wchar_t* name);

// Sets an environment variable for the test process and what it starts, and restores it.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::wstring name, const std::wstring& value);
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
    ~ScopedEnvironmentVariable();

private:
    std::wstring name_;
    std::wstring previous_;
    bool hadValue_;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);
// A new file of that many bytes, none of them written: made at once, however large. Throws
// std::runtime_error where it cannot be made.
void writeFileOfSize(const std::filesystem::path& path, std::uint64_t bytes);
std::string readFile(const std::filesystem::path& path);
// The events from the byte of the record numbered from on, where an earlier read ended.
std::vector<LibraryEvent> readLibraryEvents(const std::filesystem::path& path, std::uint64_t from = 0);
std::vector<LibraryEvent> libraryCalls(const std::vector<LibraryEvent>& events);

// The platform's own conversions in the system's ANSI code page, for expected values.
std::string ansiFromWide(std::wstring_view text);
std::wstring wideFromAnsi(std::string_view bytes);
// The same in UTF-8, as files and the Linux side hold text.
std::string utf8FromWide(std::wstring_view text);
// The path on the Linux side under Wine, as a Linux program started from a test names it; empty
// where there is none (on Windows).
std::string unixPath(const std::filesystem::path& path);
std::wstring wideFromUtf8(std::string_view bytes);

// The message box that a window of the thread shows; null where none shows.
HWND shownMessageBoxOf(DWORD thread);

// An ADIF log of many records, one a line, of at least the given size in characters.
std::wstring multiLineLog(std::size_t minimumLength);

// Polls condition until it holds or the timeout passes; true if it held.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

} // namespace zelk_test
