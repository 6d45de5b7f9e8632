#pragma once

namespace upload {

// Makes an exception that nothing handles, on any thread, end the program with a report to the
// user instead of a silent exit: what failed, where, and what it means for the upload. The
// program ends with the exception's code as its exit code. An exception that the library raises
// and handles itself shows nothing. applicationName, which must outlive the program's run, is
// the report's caption.
void installCrashReport(const wchar_t* applicationName) noexcept;

// While one exists, a crash is reported as the upload library's, wherever in the process it
// happens: inside the call, the library also runs the system's code and the runtime's.
class LibraryCallUnderway {
public:
    LibraryCallUnderway() noexcept;
    LibraryCallUnderway(const LibraryCallUnderway&) = delete;
    LibraryCallUnderway& operator=(const LibraryCallUnderway&) = delete;
    ~LibraryCallUnderway();
};

} // namespace upload
