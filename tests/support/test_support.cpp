/*
 * Gives the tests their surroundings: folders and environment variables that last for a scope,
 * files written and read whole, programs run to their exit code, and text converted between
 * UTF-16, UTF-8 and the system's code page. TempFolder and ScopedEnvironmentVariable change the
 * machine in their constructors and undo it in their destructors, so their lifetime must enclose
 * whatever relies on them. readLibraryEvents parses a binary record into events, which
 * libraryCalls then filters. The one state kept between calls is TempFolder's run number and
 * serial.
 */
#include "tests/support/test_support.h"

#include "win32/unique_handle.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zelk_test {

std::filesystem::path buildOutputFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    // The call returns the count of characters without the terminating null, so the resize cuts
    // off the unused rest of the buffer.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path();
}

std::filesystem::path standInLibrary()
{
    // A sibling of the folder with the test program: for C:\build\tests\t.exe this is
    // C:\build\standin\zelk.dll.
    return buildOutputFolder().parent_path() / L"standin" / L"zelk.dll";
}

bool runsUnderWine()
{
    // Every process has ntdll loaded, so a handle without a reference is enough; Wine's own ntdll
    // exports this function, Windows' does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TempFolder::TempFolder()
{
    // Test entries that run side by side each have a Wine prefix of their own, whose process ids
    // repeat, and Linux's /proc shows the programs of all: a program is found there by its
    // folder's name (linuxProcessFolder), which the random part keeps this run's own.
    static const std::wstring run = std::to_wstring(std::random_device()());
    // Shared by all TempFolders of the process and counted up without a lock.
    static unsigned serial = 0;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false for a folder that already exists, and the next serial is
    // tried; any other failure throws, so the loop cannot spin on a folder that cannot be made.
    do {
        path_ = base / (L"zelk-test-" + run + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++serial));
    } while (!std::filesystem::create_directory(path_));
}

TempFolder::~TempFolder()
{
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do; a file still held open may therefore stay behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Takes the command line by value because CreateProcessW may write into the buffer it is given.
// The program inherits this process's environment and current folder, so a
// ScopedEnvironmentVariable alive at the call reaches it.
DWORD exitCodeOfRun(std::wstring commandLine, std::chrono::milliseconds timeout)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        throw std::runtime_error("the program does not start: error " + std::to_string(GetLastError()) + ": " +
                                 utf8FromWide(commandLine));
    }
    // Both handles are owned from here on, so the throws below close them too.
    const win32::UniqueKernelHandle thread(process.hThread);
    const win32::UniqueKernelHandle running(process.hProcess);
    const DWORD waited = WaitForSingleObject(running.get(), static_cast<DWORD>(timeout.count()));
    if (waited == WAIT_FAILED) {
        throw std::runtime_error("the program cannot be waited for: error " + std::to_string(GetLastError()) + ": " +
                                 utf8FromWide(commandLine));
    }
    if (waited != WAIT_OBJECT_0) {
        // Left running, it would hold what the next test needs.
        TerminateProcess(running.get(), 1);
        // TerminateProcess only starts the ending; the wait, of at most five seconds, lets the
        // process be gone before the test goes on.
        WaitForSingleObject(running.get(), 5000);
        throw std::runtime_error("the program did not end in time, and was ended: " + utf8FromWide(commandLine));
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(running.get(), &exitCode)) {
        throw std::runtime_error("the program's exit code cannot be read: error " + std::to_string(GetLastError()));
    }
    return exitCode;
}

std::optional<std::wstring> environmentVariable(const wchar_t* name)
{
    // The most that a variable can hold.
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // A length of zero may also mean a variable that is set but empty, so the error code is asked
    // as well.
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
    }
    // On success the length leaves out the null and is below the buffer's size; a larger figure
    // would be the size needed, with nothing usable in the buffer.
    value.resize(length < value.size() ? length : 0);
    return value;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::wstring name, const std::wstring& value)
    : name_(std::move(name)), hadValue_(false)
{
    // The old value must be read before the new one is set, or the destructor would restore the
    // new one.
    const std::optional<std::wstring> previous = environmentVariable(name_.c_str());
    hadValue_ = previous.has_value();
    previous_ = previous.value_or(L"");
    SetEnvironmentVariableW(name_.c_str(), value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    // A null value removes the variable, so one that was unset before is unset again and not left
    // empty.
    SetEnvironmentVariableW(name_.c_str(), hadValue_ ? previous_.c_str() : nullptr);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    // Binary mode keeps each LF as it is; text mode would write CRLF and change the bytes under
    // test.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Makes a file of the given size by moving its end, without writing any content, so even a huge
// size needs no buffer. CREATE_NEW refuses a path that already exists.
void writeFileOfSize(const std::filesystem::path& path, std::uint64_t bytes)
{
    const win32::UniqueKernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(bytes);
    if (file.get() == INVALID_HANDLE_VALUE || !SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(file.get())) {
        throw std::runtime_error("cannot make " + path.string() + " of " + std::to_string(bytes) + " bytes");
    }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each event is a kind byte, a count of fields, and for each field its length and bytes; the
// numbers are 32-bit, lowest byte first. So 01 01 00 00 00 02 00 00 00 41 42 is kind 1 with the
// single field "AB". The offset must fall on the start of an event, since nothing in the bytes
// marks one; at the file's end the result is empty.
std::vector<LibraryEvent> readLibraryEvents(const std::filesystem::path& path, std::uint64_t from)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    const auto take = [&](std::size_t count) {
        // The position never passes the end, so this subtraction cannot wrap, and a huge length
        // from a damaged record throws here.
        if (bytes.size() - at < count) {
            throw std::runtime_error("the library's record is cut short");
        }
        std::string taken = bytes.substr(at, count);
        at += count;
        return taken;
    };
    const auto takeUint32 = [&] {
        const std::string raw = take(4);
        std::uint32_t value = 0;
        // From the highest byte down: 2C 01 00 00 gives 0x12C, or 300. The cast to unsigned char
        // keeps bytes over 0x7F from being sign-extended.
        for (int index = 3; index >= 0; --index) {
            value = (value << 8) | static_cast<unsigned char>(raw[static_cast<std::size_t>(index)]);
        }
        return value;
    };
    std::vector<LibraryEvent> events;
    while (at < bytes.size()) {
        LibraryEvent event{static_cast<LibraryEventKind>(take(1)[0]), {}};
        for (std::uint32_t field = takeUint32(); field > 0; --field) {
            // The inner call reads the length first and moves the position on to the field's
            // bytes.
            event.fields.push_back(take(takeUint32()));
        }
        events.push_back(std::move(event));
    }
    return events;
}

std::vector<LibraryEvent> libraryCalls(const std::vector<LibraryEvent>& events)
{
    std::vector<LibraryEvent> calls;
    for (const LibraryEvent& event : events) {
        if (event.kind == LibraryEventKind::Called) {
            calls.push_back(event);
        }
    }
    return calls;
}

std::string utf8FromWide(std::wstring_view text)
{
    // Always room enough: a UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair
    // four for its two units. For empty text the call fails with 0, which leaves an empty result.
    std::string bytes(text.size() * 4, '\0');
    bytes.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                              bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                              nullptr)));
    return bytes;
}

// Asks Wine for the Linux path behind a Windows one; empty where kernel32 lacks Wine's export, as
// on Windows itself.
std::string unixPath(const std::filesystem::path& path)
{
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
    if (unixFileName == nullptr) {
        return {};
    }
    char* name = unixFileName(path.c_str());
    std::string result = name != nullptr ? name : "";
    // Wine allocates the name on the process heap and leaves it to the caller to free, so it is
    // copied into the result first.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring wideFromUtf8(std::string_view bytes)
{
    // One unit per byte is enough: even a four-byte sequence becomes only two units.
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                            text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ansiFromWide(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int wideLength = static_cast<int>(text.size());
    // The first call only measures and the second fills, as the bytes per character depend on the
    // system's code page. Characters it lacks are replaced, so the text may not survive the way
    // back through wideFromAnsi.
    std::string bytes(static_cast<std::size_t>(
                          WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr)),
                      '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, bytes.data(), static_cast<int>(bytes.size()),
                        nullptr, nullptr);
    return bytes;
}

std::wstring wideFromAnsi(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    const int byteLength = static_cast<int>(bytes.size());
    std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, text.data(), static_cast<int>(text.size()));
    return text;
}

namespace {

BOOL CALLBACK findShownMessageBox(HWND window, LPARAM found)
{
    wchar_t name[16]{};
    GetClassNameW(window, name, 16);
    // #32770 is the class of every standard dialog, not of message boxes alone. A longer class
    // name is cut to 15 characters and still cannot match.
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    // FALSE ends the enumeration, so the first match is the one kept.
    return FALSE;
}

} // namespace

HWND shownMessageBoxOf(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(thread, findShownMessageBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Whole records are added until the length is reached, so the log may run over by part of a
// record; a minimum of zero gives the header alone.
std::wstring multiLineLog(std::size_t minimumLength)
{
    std::wstring log = L"Generated log\r\n<ADIF_VER:5>3.1.4 <EOH>\r\n";
    for (unsigned record = 0; log.size() < minimumLength; ++record) {
        // Stays within 100000 to 999999, so the serial has the six digits that SRX:6 states, and Q
        // with its last five the six of CALL:6. Record 42 gives Q00042 and 100042; call signs
        // repeat after 100000 records.
        const std::wstring serial = std::to_wstring(100000 + record % 900000);
        log += L"<CALL:6>Q" + serial.substr(1) + L" <BAND:3>20M <MODE:2>CW <QSO_DATE:8>20260101 "
               L"<TIME_ON:4>1200 <SRX:6>" + serial + L" <EOR>\r\n";
    }
    return log;
}

} // namespace zelk_test
