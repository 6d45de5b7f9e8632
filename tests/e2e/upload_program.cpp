#include "tests/e2e/upload_program.h"

#include "tests/support/file_drop.h"

#include <ole2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <memory>
#include <stdexcept>

namespace zelk_test {
namespace {

constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring className(HWND window)
{
    std::array<wchar_t, 256> name{};
    return {name.data(), static_cast<std::size_t>(GetClassNameW(window, name.data(), static_cast<int>(name.size())))};
}

struct WindowSearch {
    DWORD processId;
    std::vector<HWND> found;
};

// Whether the window's own style says it shows. (IsWindowVisible answers false for every window
// of a desktop other than the caller's, under Wine.)
bool shows(HWND window)
{
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

BOOL CALLBACK collectVisibleWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && shows(window)) {
        search.found.push_back(window);
    }
    return TRUE;
}

// The process's visible top-level windows, on the named desktop or, where none is named, on the
// test's own.
std::vector<HWND> topLevelWindows(DWORD processId, const std::wstring& desktopName)
{
    WindowSearch search{processId, {}};
    if (desktopName.empty()) {
        EnumWindows(collectVisibleWindow, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    const HDESK desktop = OpenDesktopW(desktopName.c_str(), 0, FALSE, DESKTOP_ENUMERATE | DESKTOP_READOBJECTS);
    if (desktop != nullptr) {
        EnumDesktopWindows(desktop, collectVisibleWindow, reinterpret_cast<LPARAM>(&search));
        CloseDesktop(desktop);
    }
    return search.found;
}

std::vector<HWND> children(HWND parent)
{
    std::vector<HWND> found;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        found.push_back(child);
    }
    return found;
}

// The clipboard, opened as the program under test or a clipboard manager may have it for a moment.
class HeldClipboard {
public:
    HeldClipboard()
    {
        if (!waitUntil([] { return OpenClipboard(nullptr) != FALSE; })) {
            throw std::runtime_error("the clipboard cannot be opened");
        }
    }
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;
    ~HeldClipboard() { CloseClipboard(); }
};

// The clipboard takes the memory of each format, as one copy; what it refuses is freed here.
void putOnClipboard(const std::vector<std::pair<UINT, HGLOBAL>>& blocks)
{
    const auto freeAll = [&blocks] {
        for (const auto& block : blocks) {
            GlobalFree(block.second);
        }
    };
    if (std::any_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.second == nullptr; })) {
        freeAll();
        throw std::runtime_error("GlobalAlloc failed");
    }
    try {
        const HeldClipboard held;
        EmptyClipboard();
        for (const auto& [format, memory] : blocks) {
            if (SetClipboardData(format, memory) == nullptr) {
                GlobalFree(memory);
            }
        }
    } catch (...) {
        freeAll();
        throw;
    }
}

void putOnClipboard(UINT format, HGLOBAL memory)
{
    putOnClipboard({{format, memory}});
}

HGLOBAL globalText(const std::wstring& text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    return memory;
}

} // namespace

void copyText(const std::wstring& text)
{
    putOnClipboard(CF_UNICODETEXT, globalText(text));
}

std::wstring clipboardText()
{
    const HeldClipboard held;
    std::wstring text;
    if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT); memory != nullptr) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(memory)); locked != nullptr) {
            text.assign(locked, wcsnlen(locked, GlobalSize(memory) / sizeof(wchar_t)));
            GlobalUnlock(memory);
        }
    }
    return text;
}

void copyNoText()
{
    const std::string picture = "not a text";
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, picture.size());
    if (memory != nullptr) {
        std::memcpy(GlobalLock(memory), picture.data(), picture.size());
        GlobalUnlock(memory);
    }
    putOnClipboard(RegisterClipboardFormatW(L"Zelk test picture"), memory);
}

namespace {

// The libraries that a program built to see another Windows needs beside it; none for the build's
// own, whose folder holds the test libraries.
std::vector<std::filesystem::path> librariesBeside(const std::filesystem::path& program)
{
    std::vector<std::filesystem::path> libraries;
    if (program.parent_path() == buildOutputFolder()) {
        return libraries;
    }
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
        if (entry.path().extension() == L".dll") {
            libraries.push_back(entry.path());
        }
    }
    return libraries;
}

} // namespace

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)), L'\0');
    const auto copied = SendMessageW(window, WM_GETTEXT, text.size() + 1, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::filesystem::path testedProgram()
{
    const std::optional<std::wstring> program = environmentVariable(L"ZELK_TESTED_PROGRAM");
    return program && !program->empty() ? std::filesystem::path(*program) : buildOutputFolder() / L"zelk-upload.exe";
}

UploadProgram::UploadProgram(ProgramSetup setup)
    : record_(folder() / L"record.bin"), reply_(folder() / L"reply.bin"), dropList_(folder() / L"drop-list.txt"),
      libraryThreadGo_(CreateEventW(nullptr, TRUE, FALSE, kLibraryThreadGoEvent))
{
    // A program of an earlier test may have left it set.
    ResetEvent(libraryThreadGo_.get());
    const auto program = (setup.programFolder.empty() ? folder() : setup.programFolder) / L"zelk-upload.exe";
    if (setup.programFolder.empty()) {
        std::filesystem::copy_file(setup.program, program);
        for (const std::filesystem::path& library : librariesBeside(setup.program)) {
            std::filesystem::copy_file(library, folder() / library.filename());
        }
    }
    if (!setup.libraryBesideProgram.empty()) {
        placeLibrary(setup.libraryBesideProgram);
    }

    std::wstring path(32768, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
    if (!setup.pathFolder.empty()) {
        path = setup.pathFolder.wstring() + L";" + path;
    }
    const ScopedEnvironmentVariable pathVariable(L"PATH", path);
    const ScopedEnvironmentVariable record(kRecordVariable, record_.wstring());
    const ScopedEnvironmentVariable reply(kReplyVariable, reply_.wstring());
    const ScopedEnvironmentVariable scribble(kScribbleVariable, setup.libraryScribbles ? L"1" : L"");
    const auto numberOrEmpty = [](unsigned number) { return number > 0 ? std::to_wstring(number) : L""; };
    const ScopedEnvironmentVariable delay(kDelayVariable, numberOrEmpty(setup.libraryDelayMs));
    const ScopedEnvironmentVariable countHandles(kCountHandlesVariable,
                                                 numberOrEmpty(setup.libraryCountsHandlesEvery));
    const ScopedEnvironmentVariable changeDpi(kChangeDpiVariable, numberOrEmpty(setup.libraryChangesDpiTo));
    const ScopedEnvironmentVariable unmask(kUnmaskFloatingPointVariable, setup.libraryUnmasksFloatingPoint ? L"1" : L"");
    const ScopedEnvironmentVariable crash(kCrashVariable, setup.libraryCrash);
    const ScopedEnvironmentVariable ownFilter(kOwnFilterVariable, setup.libraryOwnFilter ? L"1" : L"");
    const ScopedEnvironmentVariable pump(kPumpVariable, setup.libraryPumps);
    const ScopedEnvironmentVariable drop(kDropListVariable, dropList_.wstring());
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> more;
    for (const auto& [name, value] : setup.environment) {
        more.push_back(std::make_unique<ScopedEnvironmentVariable>(name, value));
    }

    const std::filesystem::path workingFolder = setup.workingFolder.empty() ? folder() : setup.workingFolder;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    desktop_ = setup.desktop;
    startup.lpDesktop = desktop_.empty() ? nullptr : desktop_.data();
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    // Wine now and then fails to start a process with ERROR_INTERNAL_ERROR, through no fault of the
    // program's (docs/reliability.md). A program that cannot start for a reason of its own fails
    // every time, so another try hides nothing.
    constexpr int kStartTries = 3;
    DWORD startError = ERROR_SUCCESS;
    for (int tryNumber = 0; tryNumber < kStartTries; ++tryNumber) {
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           workingFolder.c_str(), &startup, &process_)) {
            startError = ERROR_SUCCESS;
            break;
        }
        startError = GetLastError();
        if (startError != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    if (startError != ERROR_SUCCESS) {
        throw std::runtime_error("the program does not start: error " + std::to_string(startError));
    }
    processHandle_.reset(process_.hProcess);
    threadHandle_.reset(process_.hThread);
    threadId_ = process_.dwThreadId;

    const bool opened = waitUntil([&] {
        for (HWND window : topLevelWindows(process_.dwProcessId, desktop_)) {
            if (windowText(window) == L"Form1") {
                form_ = window;
                return true;
            }
        }
        return !setup.requiresForm1 && (openMessageBox().has_value() || !isRunning());
    });
    if (setup.requiresForm1 && !opened) {
        throw std::runtime_error("Form1 does not open");
    }
    if (form_ != nullptr) {
        WaitForInputIdle(processHandle_.get(), 10000);
    }
}

UploadProgram::~UploadProgram()
{
    if (isRunning()) {
        PostMessageW(form_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(processHandle_.get(), 10000) != WAIT_OBJECT_0) {
            TerminateProcess(processHandle_.get(), 1);
            WaitForSingleObject(processHandle_.get(), 10000);
        }
    }
}

HWND UploadProgram::control(app::ControlId id) const noexcept
{
    return GetDlgItem(form_, static_cast<int>(id));
}

RECT UploadProgram::controlRect(app::ControlId id) const noexcept
{
    RECT rect{};
    GetWindowRect(control(id), &rect);
    MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool UploadProgram::isRunning() const noexcept
{
    return WaitForSingleObject(processHandle_.get(), 0) == WAIT_TIMEOUT;
}

bool UploadProgram::caughtUp(std::chrono::milliseconds wait) const
{
    // The mark is the call sign box's modified flag, which the program neither sets nor reads: a
    // message posted behind those queued sets it, and a sent one, which the thread takes before
    // any posted, reads it. Two rounds, for what the first round's messages posted.
    const HWND mark = control(app::ControlId::txtCallsign);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto ask = [&](UINT message, WPARAM wParam, DWORD_PTR& answer) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 && SendMessageTimeoutW(mark, message, wParam, 0, SMTO_NORMAL,
                                                       static_cast<UINT>(left.count()), &answer) != 0;
    };
    DWORD_PTR modified = 0;
    DWORD_PTR ignored = 0;
    if (!ask(EM_GETMODIFY, 0, modified)) {
        return false;
    }
    for (int round = 0; round < 2; ++round) {
        if (!ask(EM_SETMODIFY, FALSE, ignored) || !PostMessageW(mark, EM_SETMODIFY, TRUE, 0)) {
            return false;
        }
        DWORD_PTR set = 0;
        while (ask(EM_GETMODIFY, 0, set) && set == 0) {
            Sleep(1);
        }
        if (set == 0) {
            return false;
        }
    }
    return ask(EM_SETMODIFY, modified, ignored);
}

DWORD UploadProgram::waitForExitCode() const
{
    DWORD code = 0;
    // Longer than the crash report waits to reach the screen before the program gives up on it.
    if (WaitForSingleObject(processHandle_.get(), 60000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(processHandle_.get(), &code)) {
        throw std::runtime_error("the program does not end");
    }
    return code;
}

HWND UploadProgram::focusedWindow() const noexcept
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId_, &info) ? info.hwndFocus : nullptr;
}

std::wstring UploadProgram::text(app::ControlId id) const
{
    return windowText(control(id));
}

void UploadProgram::setText(app::ControlId id, const std::wstring& text) const
{
    SendMessageW(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void UploadProgram::paste(app::ControlId id, const std::wstring& text) const
{
    copyText(text);
    SendMessageW(control(id), EM_SETSEL, 0, -1);
    SendMessageW(control(id), WM_PASTE, 0, 0);
}

void UploadProgram::postPaste(app::ControlId id, const std::wstring& text) const
{
    copyText(text);
    postPasteOfTheClipboard(id);
}

void UploadProgram::postPasteOfTheClipboard(app::ControlId id) const
{
    SendMessageW(control(id), EM_SETSEL, 0, -1);
    PostMessageW(control(id), WM_PASTE, 0, 0);
}

void UploadProgram::pasteFiles(app::ControlId id, const std::vector<std::filesystem::path>& paths, CopiedFiles copied) const
{
    std::vector<std::wstring> list;
    std::wstring pathsAsText;
    for (const std::filesystem::path& path : paths) {
        list.push_back(path.wstring());
        pathsAsText += (pathsAsText.empty() ? L"" : L"\r\n") + path.wstring();
    }
    if (copied == CopiedFiles::WithTheirPathsAsText) {
        putOnClipboard({{CF_HDROP, fileDropOf(list)}, {CF_UNICODETEXT, globalText(pathsAsText)}});
    } else {
        putOnClipboard(CF_HDROP, fileDropOf(list));
    }
    // Posted: the paste may show a message box, which holds the program's thread until dismissed.
    PostMessageW(control(id), WM_PASTE, 0, 0);
}

void UploadProgram::setLibraryReply(std::string_view bytes) const
{
    writeFile(reply_, bytes);
}

void UploadProgram::letLibraryThreadGo() const
{
    SetEvent(libraryThreadGo_.get());
}

void UploadProgram::startThreadAstray() const
{
    constexpr std::uintptr_t kNoCode = 0x10;
    const win32::UniqueKernelHandle thread(CreateRemoteThread(
        process_.hProcess, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(kNoCode), nullptr, 0, nullptr));
    if (!thread) {
        throw std::runtime_error("no thread could be started in the program: error " + std::to_string(GetLastError()));
    }
}

void UploadProgram::dropFromInside(const std::vector<std::filesystem::path>& paths) const
{
    armDropFromInside(paths);
    pressAndReadReply();
    releaseDropFromInside();
}

void UploadProgram::armDropFromInside(const std::vector<std::filesystem::path>& paths) const
{
    std::string list;
    for (const std::filesystem::path& path : paths) {
        const std::u8string utf8 = path.u8string();
        list.append(utf8.begin(), utf8.end());
        list.push_back('\n');
    }
    writeFile(dropList_, list);
    ResetEvent(libraryThreadGo_.get());
}

void UploadProgram::releaseDropFromInside() const
{
    writeFile(dropList_, "");
    letLibraryThreadGo();
}

namespace {

// A drag's source that lets go of the button after a few of OLE's questions, once the drag has
// entered the window under the cursor and been over it.
class LettingGoSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the caller's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override
    {
        return ++questions_ < kQuestionsBeforeLettingGo ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    static constexpr int kQuestionsBeforeLettingGo = 4;
    int questions_ = 0;
};

} // namespace

DWORD UploadProgram::dragOnto(app::ControlId id, IDataObject& data) const
{
    // On the calling thread, which may be one made for the drag.
    struct OleOnThisThread {
        OleOnThisThread()
        {
            if (FAILED(OleInitialize(nullptr))) {
                throw std::runtime_error("OLE is not ready for a drag");
            }
        }
        OleOnThisThread(const OleOnThisThread&) = delete;
        OleOnThisThread& operator=(const OleOnThisThread&) = delete;
        ~OleOnThisThread() { OleUninitialize(); }
    } const ole;
    RECT bounds{};
    GetWindowRect(control(id), &bounds);
    SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    LettingGoSource source;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    if (result != DRAGDROP_S_DROP && result != DRAGDROP_S_CANCEL) {
        throw std::runtime_error("DoDragDrop failed");
    }
    return result == DRAGDROP_S_DROP ? effect : DWORD{DROPEFFECT_NONE};
}

void UploadProgram::placeLibrary(const std::filesystem::path& library) const
{
    std::filesystem::copy_file(library, folder() / L"zelk.DLL", std::filesystem::copy_options::overwrite_existing);
}

void UploadProgram::press() const
{
    PostMessageW(control(app::ControlId::Command1), BM_CLICK, 0, 0);
}

std::size_t UploadProgram::openMessageBoxCount() const
{
    std::size_t count = 0;
    for (HWND window : topLevelWindows(process_.dwProcessId, desktop_)) {
        count += className(window) == L"#32770" && shows(window) ? 1 : 0;
    }
    return count;
}

std::optional<MessageBoxView> UploadProgram::openMessageBox() const
{
    for (HWND window : topLevelWindows(process_.dwProcessId, desktop_)) {
        if (className(window) != L"#32770") {
            continue;
        }
        MessageBoxView box{window, GetWindow(window, GW_OWNER), windowText(window), {}, false, {},
                           IsWindowEnabled(form_) != FALSE};
        for (HWND child : children(window)) {
            if (!shows(child)) {
                continue;
            }
            const std::wstring kind = className(child);
            const auto style = GetWindowLongW(child, GWL_STYLE);
            if (GetDlgCtrlID(child) == kMessageBoxTextId) {
                box.text = windowText(child);
            } else if (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
                // The box keeps its icon control when it shows no icon, with no icon in it.
                box.showsIcon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
            } else if (kind == L"Button") {
                box.buttonIds.push_back(GetDlgCtrlID(child));
            }
        }
        return box;
    }
    return std::nullopt;
}

MessageBoxView UploadProgram::waitForMessageBox(std::chrono::milliseconds wait) const
{
    std::optional<MessageBoxView> box;
    if (!waitUntil([&] { return (box = openMessageBox()).has_value() || !isRunning(); }, wait) || !box) {
        throw std::runtime_error(isRunning() ? "no message box opens" : "the program has ended");
    }
    return *box;
}

void UploadProgram::dismiss(const MessageBoxView& box, std::chrono::milliseconds wait) const
{
    PostMessageW(GetDlgItem(box.window, IDOK), BM_CLICK, 0, 0);
    if (!waitUntil([&] { return !IsWindow(box.window); }, wait)) {
        throw std::runtime_error("the message box does not close");
    }
}

namespace {

// Boxes longer than this are not read before a press: the tests of the largest logs check their
// own bytes, and reading a box of hundreds of megabytes across processes takes as long again.
constexpr LRESULT kMostCharactersCheckedAtAPress = 1'000'000;

} // namespace

MessageBoxView UploadProgram::pressAndReadReply(std::chrono::milliseconds wait) const
{
    // What the library must be handed at this press: the boxes' texts as the code page makes
    // them, byte for byte, and a reply buffer of 1000 spaces and its NUL.
    constexpr std::array<app::ControlId, 3> kBoxes{app::ControlId::txtADIF, app::ControlId::txtCallsign,
                                                   app::ControlId::txtPassword};
    std::array<std::optional<std::string>, kBoxes.size()> expected;
    for (std::size_t box = 0; box < kBoxes.size(); ++box) {
        if (SendMessageW(control(kBoxes[box]), WM_GETTEXTLENGTH, 0, 0) <= kMostCharactersCheckedAtAPress) {
            expected[box] = ansiFromWide(text(kBoxes[box]));
        }
    }
    // Only what the press adds to the record is read: a run of thousands of presses would read
    // the record of all before at each.
    std::error_code noRecord;
    const std::uint64_t recordBefore = std::filesystem::file_size(record_, noRecord);
    press();
    MessageBoxView box = waitForMessageBox(wait);
    const std::vector<LibraryEvent> calls =
        zelk_test::libraryCalls(readLibraryEvents(record_, noRecord ? 0 : recordBefore));
    for (std::size_t call = 0; call < calls.size(); ++call) {
        const std::vector<std::string>& fields = calls[call].fields;
        for (std::size_t index = 0; index < kBoxes.size(); ++index) {
            if (expected[index] && (fields.size() <= index || fields[index] != *expected[index])) {
                throw std::runtime_error("the press handed the library another text than box " + std::to_string(index + 1) +
                                         " held");
            }
        }
        if (fields.size() <= kReplyBuffer || fields[kReplyBuffer] != std::string(1000, ' ') + '\0') {
            throw std::runtime_error("the press handed the library a reply buffer other than 1000 spaces and a NUL");
        }
    }
    dismiss(box, wait);
    return box;
}

std::vector<LibraryEvent> UploadProgram::libraryEvents() const
{
    return readLibraryEvents(record_);
}

std::vector<LibraryEvent> UploadProgram::libraryCalls() const
{
    return zelk_test::libraryCalls(libraryEvents());
}

namespace {

INPUT keyInput(WORD virtualKey, DWORD flags = 0)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = flags;
    return input;
}

void sendInputs(std::vector<INPUT> inputs)
{
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size()) {
        throw std::runtime_error("the system took not every key of SendInput's");
    }
}

} // namespace

void pressControlKey(WORD virtualKey)
{
    // Ctrl alone first, and waited for: sent in one batch with the key, it may reach the focused
    // window after the key, which then types the letter.
    sendInputs({keyInput(VK_CONTROL)});
    if (!waitUntil([] { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }, std::chrono::seconds(5))) {
        sendInputs({keyInput(VK_CONTROL, KEYEVENTF_KEYUP)});
        throw std::runtime_error("Ctrl did not go down");
    }
    sendInputs({keyInput(virtualKey), keyInput(virtualKey, KEYEVENTF_KEYUP), keyInput(VK_CONTROL, KEYEVENTF_KEYUP)});
}

void pressKey(WORD virtualKey)
{
    std::array<INPUT, 2> inputs{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace zelk_test
