#pragma once

namespace crash {

// The crash report is the whole process's: installed at start, prepared before the upload library
// loads, and consulted by the message loop and around the library's call.

// Makes an exception that nothing handles, on any thread, end the program with a report to the
// user instead of a silent exit: what failed, where, and what it means for the upload. From the
// moment it happens Form1 takes no input, and once the report is dismissed the program ends with
// the exception's code as its exit code. An exception that the library raises and handles itself
// shows nothing. applicationName, which must outlive the program's run, is the report's caption.
// Called on the window's thread.
void installCrashReport(const wchar_t* applicationName) noexcept;

// Readies the thread that shows the report, before the upload library is loaded: a thread made at
// crash time would first run every library's thread-attach code, under the loader's lock, which
// the crash may hold. Without it the report still comes, on a thread made then. A crash in the
// module of libraryFileName, which must outlive the program's run, is reported as the library's.
void prepareCrashReport(const wchar_t* libraryFileName) noexcept;

// Where a crash on another thread is being reported, stops the calling thread for good: the
// program then takes no input, shows no reply and does not close until the report is dismissed
// and the program ends with the exception's code. The window's thread calls it before it handles
// each message and after the library's call.
void stopIfCrashed() noexcept;

// Makes the program's report the one that a crash gets again, where the library has set a filter
// of its own, as some runtimes and crash reporters do when they load or run.
void reclaimCrashReport() noexcept;

// While one exists, a crash is reported as the upload library's, wherever in the process it
// happens: inside the call, the library also runs the system's code and the runtime's. Its end
// reclaims the report, and the stack's room for it after an overflow. Made on the window's thread.
class LibraryCallUnderway {
public:
    LibraryCallUnderway() noexcept;
    LibraryCallUnderway(const LibraryCallUnderway&) = delete;
    LibraryCallUnderway& operator=(const LibraryCallUnderway&) = delete;
    ~LibraryCallUnderway();
};

} // namespace crash
