#pragma once

// Drives the real zelk-upload.exe as a user would: in a folder of its own, with the library that
// a test puts beside it, through its windows.

#include "app/form1_controls.h"
#include "tests/support/test_support.h"
#include "win32/unique_handle.h"

#include <windows.h>

#include <objidl.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelk_test {

// The text of a window of any process, as WM_GETTEXT gives it.
std::wstring windowText(HWND window);

// Puts the text on the clipboard, as a copy in an editor does.
void copyText(const std::wstring& text);
// Puts a format of no text on the clipboard, as a copy of a picture does.
void copyNoText();
// The clipboard's text; empty where it holds none.
std::wstring clipboardText();

// The program that the tests drive: the build's own, or one that sees the system as another Windows
// does, which ZELK_TESTED_PROGRAM names.
std::filesystem::path testedProgram();

struct ProgramSetup {
    // Runs the program where it stands, if set, instead of a copy in a folder of its own.
    std::filesystem::path programFolder;
    // The build of the program that is copied there: the build's own, or the one that the
    // environment variable ZELK_TESTED_PROGRAM names. The libraries that stand beside the latter
    // are copied with it.
    std::filesystem::path program = testedProgram();
    // Copied beside the program as zelk.DLL; none if empty.
    std::filesystem::path libraryBesideProgram = buildOutputFolder() / L"test-zelk-scripted.dll";
    // The folder the program starts in; the program's own if empty.
    std::filesystem::path workingFolder;
    // Put in front of PATH for the program; nothing if empty.
    std::filesystem::path pathFolder;
    // Tells the scripted library to overwrite the texts it is given.
    bool libraryScribbles = false;
    // Tells the scripted library to take this long.
    unsigned libraryDelayMs = 0;
    // Tells the scripted library to count the process's handles at its first call and every Nth.
    unsigned libraryCountsHandlesEvery = 0;
    // Tells the scripted library to tell Form1 that the dpi has changed to this value.
    unsigned libraryChangesDpiTo = 0;
    // Tells the scripted library to unmask floating-point exceptions at every call.
    bool libraryUnmasksFloatingPoint = false;
    // Tells the scripted library to fail in this way of kCrashVariable's at every call.
    std::wstring libraryCrash;
    // The Wine desktop to start in, by name; the test's own if empty. One that the prefix gives no
    // size shows the program's windows as plain X11 windows.
    std::wstring desktop;
    // Tells the scripted library to set a crash filter of its own.
    bool libraryOwnFilter = false;
    // Tells the scripted library to post Form1 a click, or a click and a close, during its call
    // and to pump messages: kPumpOnly or kPumpAndClose.
    std::wstring libraryPumps;
    // More environment variables for the program: name and value.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // Whether the program must open Form1: otherwise the start is over as soon as Form1 or a
    // message box opens or the program ends, and form() may be null.
    bool requiresForm1 = true;
};

// Long enough for a log of ten million characters to open, or to be converted and handed over at
// a press, in an unoptimised build (the coverage build) on a busy 2-core machine.
inline constexpr auto kLargeLogWait = std::chrono::minutes(3);

// What a box that took less than it was given, and has its text of before back, says of it: a
// test makes the edit stop at a limit, as it stops where it finds no memory for the rest.
inline const std::wstring kNotTakenWhole = L"The box could not take the whole text: there was not enough memory for it.";

struct MessageBoxView {
    HWND window;
    HWND owner;
    std::wstring caption;
    std::wstring text;
    bool showsIcon;
    // The ids of its buttons: their captions follow the language Wine runs in.
    std::vector<int> buttonIds;
    // Whether Form1 takes input while the box is open.
    bool formEnabled;
};

class UploadProgram {
public:
    explicit UploadProgram(ProgramSetup setup = {});
    UploadProgram(const UploadProgram&) = delete;
    UploadProgram& operator=(const UploadProgram&) = delete;
    // Closes the program as a user would, or ends it if it does not close.
    ~UploadProgram();

    [[nodiscard]] HWND form() const noexcept { return form_; }
    [[nodiscard]] HWND control(app::ControlId id) const noexcept;
    // Where the control stands, in pixels of Form1's client area.
    [[nodiscard]] RECT controlRect(app::ControlId id) const noexcept;
    [[nodiscard]] DWORD threadId() const noexcept { return threadId_; }
    [[nodiscard]] DWORD processId() const noexcept { return process_.dwProcessId; }
    [[nodiscard]] const std::filesystem::path& folder() const noexcept { return folder_.path(); }
    [[nodiscard]] bool isRunning() const noexcept;
    // Waits until the window's thread has handled what was queued for it before the call, and what
    // that queued in turn: what those messages ended in has happened, or is on screen (a message
    // box's window exists once its loop handles messages). False where the window is gone or has
    // not come so far within the wait.
    [[nodiscard]] bool caughtUp(std::chrono::milliseconds wait = std::chrono::seconds(15)) const;
    // Waits for the program to end and returns its exit code; throws if it does not end.
    [[nodiscard]] DWORD waitForExitCode() const;
    [[nodiscard]] HWND focusedWindow() const noexcept;

    [[nodiscard]] std::wstring text(app::ControlId id) const;
    void setText(app::ControlId id, const std::wstring& text) const;
    // Puts text on the clipboard and pastes it into the control, as Ctrl+V does.
    void paste(app::ControlId id, const std::wstring& text) const;
    // The same, but returns without waiting for the paste to be taken: a refusal shows a message
    // box, which holds the program's thread until dismissed.
    void postPaste(app::ControlId id, const std::wstring& text) const;
    // Pastes what the clipboard holds into the control, its text selected, as Ctrl+V does; returns
    // without waiting for the paste to be taken.
    void postPasteOfTheClipboard(app::ControlId id) const;
    // Puts files on the clipboard, as a copy in a file manager does, alone or with their paths as
    // a text too, as some file managers copy them, and pastes them; returns without waiting for
    // the paste to be taken.
    enum class CopiedFiles { Alone, WithTheirPathsAsText };
    void pasteFiles(app::ControlId id, const std::vector<std::filesystem::path>& paths,
                    CopiedFiles copied = CopiedFiles::Alone) const;

    // The bytes the scripted library writes into its reply buffer at the next calls.
    void setLibraryReply(std::string_view bytes) const;
    // Lets a thread that the scripted library started at a call act: crash, or drop files.
    void letLibraryThreadGo() const;
    // Starts a thread in the program's process at an address where no code is, as a thread that
    // another program put there and that went astray: the process crashes outside every module.
    void startThreadAstray() const;
    // Drops the files on Form1 from inside its process, with a real HDROP as a file manager
    // makes it: a press lets the scripted library in, and once its reply is dismissed, the
    // library's thread posts the drop. Returns without waiting for the drop to be taken.
    void dropFromInside(const std::vector<std::filesystem::path>& paths) const;
    // The same in two halves, for a caller that presses and reads the reply itself: the first
    // tells the library which files its thread drops, the second lets the thread drop them.
    void armDropFromInside(const std::vector<std::filesystem::path>& paths) const;
    void releaseDropFromInside() const;
    // Drags the data onto the control from this process and drops it there, as a file manager in
    // another process does: OLE's own DoDragDrop, the cursor over the control, with a source that
    // lets go once the drag has been over it for a few moments and allows a copy or a move.
    // Returns the effect that the drop ended in, once the target's Drop has returned.
    DWORD dragOnto(app::ControlId id, IDataObject& data) const;
    // Places a library beside the program as zelk.DLL.
    void placeLibrary(const std::filesystem::path& library) const;

    // Clicks "Send to Zelk" and returns without waiting for what follows.
    void press() const;
    // Waits for the program's message box to open (kLargeLogWait where a press has a log of
    // millions of characters to convert and hand over).
    [[nodiscard]] MessageBoxView waitForMessageBox(std::chrono::milliseconds wait = std::chrono::seconds(20)) const;
    // A message box of the program's that is open now, if any.
    [[nodiscard]] std::optional<MessageBoxView> openMessageBox() const;
    // How many message boxes the program shows.
    [[nodiscard]] std::size_t openMessageBoxCount() const;
    // Presses the box's OK button and waits for the box to close: longer where the window beneath
    // has a log of many millions of characters to draw again.
    void dismiss(const MessageBoxView& box, std::chrono::milliseconds wait = std::chrono::seconds(20)) const;
    // Presses "Send to Zelk", reads the message box that it opens, and dismisses it.
    MessageBoxView pressAndReadReply(std::chrono::milliseconds wait = std::chrono::seconds(20)) const;

    [[nodiscard]] std::vector<LibraryEvent> libraryEvents() const;
    [[nodiscard]] std::vector<LibraryEvent> libraryCalls() const;

private:
    // The Wine desktop that the program runs in; the test's own if empty.
    std::wstring desktop_;
    TempFolder folder_;
    std::filesystem::path record_;
    std::filesystem::path reply_;
    std::filesystem::path dropList_;
    win32::UniqueKernelHandle libraryThreadGo_;
    PROCESS_INFORMATION process_{};
    win32::UniqueKernelHandle processHandle_;
    win32::UniqueKernelHandle threadHandle_;
    DWORD threadId_ = 0;
    HWND form_ = nullptr;
};

// Sends a real key press to the foreground window.
void pressKey(WORD virtualKey);
// The same with Ctrl held.
void pressControlKey(WORD virtualKey);

} // namespace zelk_test
