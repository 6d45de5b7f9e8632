#pragma once

// The record that the scripted test library keeps of what happened to it, and how tests read it.
// Each event is its kind byte, a count of fields, and each field as a 32-bit length and bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace zelk_test {

enum class LibraryEventKind : char {
    Loaded = 'L',   // fields: the library's own path
    Unloaded = 'U', // freed by the program, not at process end
    Called = 'C',   // fields: adif, callsign, password, reply buffer, cursor, handle count, apartment,
                    // x87 control word, MXCSR
    DpiChanged = 'D', // fields: the log box's font height and the message font's, before and after
    Pumped = 'P',     // fields: whether Form1 was enabled during the call, and whether the loop got WM_QUIT
    DropTaken = 'T',  // fields: the cursor while Form1's thread took a drop, and once it was back in a
                      // message loop (kWaitCursorShown or kOtherCursorShown)
    SecondCrash = 'S', // a thread of the library's crashes next, while the report of the first shows
    Returning = 'R',   // the call returns to the program now, after a thread of the library's crashed during it
};

// The Called event's fields. The first three hold the bytes before their NUL; the reply buffer
// holds all 1001 bytes as the library found them.
enum CallField : std::size_t {
    kAdif,
    kCallsign,
    kPassword,
    kReplyBuffer,
    kCursor,
    kHandleCount,
    kApartment,      // "STA", "MTA", "NA" or "none": the COM apartment of the caller
    kX87ControlWord, // the caller's floating-point control state, in hex
    kMxcsr,
};

// The cursor field: whether the wait cursor was showing while the library ran.
inline constexpr char kWaitCursorShown[] = "wait";
inline constexpr char kOtherCursorShown[] = "other";

struct LibraryEvent {
    LibraryEventKind kind;
    std::vector<std::string> fields;
};

// Environment variables that script the library. They are read at every call.
inline constexpr wchar_t kRecordVariable[] = L"ZELK_TEST_RECORD";       // file to append events to
inline constexpr wchar_t kReplyVariable[] = L"ZELK_TEST_REPLY";         // file of reply bytes
inline constexpr wchar_t kScribbleVariable[] = L"ZELK_TEST_SCRIBBLE";   // set: overwrite inputs
inline constexpr wchar_t kDelayVariable[] = L"ZELK_TEST_DELAY_MS";      // milliseconds to wait
// Counts the process's open kernel handles at the first call and every Nth after it; the handle
// count field is empty at other calls. Counting takes thousands of calls to the system.
inline constexpr wchar_t kCountHandlesVariable[] = L"ZELK_TEST_COUNT_HANDLES_EVERY";
// Tells Form1, from inside its process, that its monitor's dpi has changed to this value and
// suggests the rectangle kSuggestedRectAfterDpiChange for it.
inline constexpr wchar_t kChangeDpiVariable[] = L"ZELK_TEST_CHANGE_DPI";
inline constexpr long kSuggestedRectAfterDpiChange[] = {40, 30, 40 + 1100, 30 + 330};
// Unmasks the invalid-operation, zero-divide and overflow exceptions in the x87 control word and
// in MXCSR at every call, and leaves them so, as some language runtimes do.
inline constexpr wchar_t kUnmaskFloatingPointVariable[] = L"ZELK_TEST_UNMASK_FLOATING_POINT";
// Makes the library fail in one of the ways below.
inline constexpr wchar_t kCrashVariable[] = L"ZELK_TEST_CRASH";
inline constexpr wchar_t kCrashByNullWrite[] = L"null-write";
inline constexpr wchar_t kCrashByNullCall[] = L"null-call";
// Followed by a space and a number, the library first takes that many bytes of stack: where in a
// page the stack runs out then differs.
inline constexpr wchar_t kCrashByStackOverflow[] = L"stack-overflow";
// The first call overflows the stack and catches the overflow itself, as a Delphi library's
// EStackOverflow handler or a Visual C++ __except does, and returns; every later call overflows
// and does not.
inline constexpr wchar_t kCrashByCaughtStackOverflow[] = L"caught-stack-overflow";
// Followed by a space and 8192 or 65536: the stack runs out in frames of that many bytes, each
// taken in one step as Visual C++'s code takes it (tests/libraries/visual_cpp_frames.h).
inline constexpr wchar_t kCrashByLargeFrames[] = L"large-frames";
inline constexpr wchar_t kCrashByForeignException[] = L"foreign-exception";
// Throws a C++ exception and catches it itself: nothing must show of it.
inline constexpr wchar_t kCrashHandledInside[] = L"handled-exception";
// The call returns; a thread of the library's then writes through a null pointer, or runs the
// program's image as code, once the test sets kLibraryThreadGoEvent.
inline constexpr wchar_t kCrashOnLibraryThread[] = L"library-thread";
inline constexpr wchar_t kCrashInProgramOnLibraryThread[] = L"program-thread";
// The call starts a thread that writes through a null pointer at once, and the call itself
// returns only 3 seconds later: the window's thread is inside the call when the crash comes.
inline constexpr wchar_t kCrashOnLibraryThreadDuringCall[] = L"library-thread-during-call";
// As kCrashOnLibraryThread, holding a lock of the library's that its thread-attach code then waits
// for, as a runtime's may: a thread made after the crash never starts.
inline constexpr wchar_t kCrashBlockingThreadAttach[] = L"thread-attach-lock";
// As kCrashOnLibraryThread, holding the process heap's lock.
inline constexpr wchar_t kCrashHoldingHeapLock[] = L"heap-lock";
// As kCrashOnLibraryThread, having made every other thread of the process but the caller's stop
// for good once it has made a dialog's window, before the window shows: the crash report's box
// then exists and never comes on screen.
inline constexpr wchar_t kCrashHoldingTheReportsWindow[] = L"report-window-held";
// The call writes through a null pointer, and a thread of the library's does so too once the
// crash report shows, recording a SecondCrash event first.
inline constexpr wchar_t kCrashTwice[] = L"twice";
// The call writes through a null pointer, and once the crash report shows, a thread of the
// library's makes the report's own window fail with kReportFailureCode, as a hook of a library's
// in every window of the process may.
inline constexpr wchar_t kCrashInTheReport[] = L"in-the-report";
inline constexpr unsigned long kReportFailureCode = 0xC000001D; // EXCEPTION_ILLEGAL_INSTRUCTION
// Set: the library sets an unhandled-exception filter of its own when it loads and at each call,
// as some runtimes and crash reporters do; it ends the process with kLibraryFilterExitCode.
inline constexpr wchar_t kOwnFilterVariable[] = L"ZELK_TEST_OWN_FILTER";
inline constexpr unsigned long kLibraryFilterExitCode = 0x5EAF;
// During its call the library posts Form1 a click of Command1, and a WM_CLOSE too where the value
// is kPumpAndClose, then runs a message loop of its own for a while, as libraries with a progress
// window do; it records a Pumped event.
inline constexpr wchar_t kPumpVariable[] = L"ZELK_TEST_PUMP";
inline constexpr wchar_t kPumpAndClose[] = L"close";
inline constexpr wchar_t kPumpOnly[] = L"click";
// What a test sets when the library's thread is to act, once the call has returned.
inline constexpr wchar_t kLibraryThreadGoEvent[] = L"ZelkTestLibraryThreadGo";
// A file of paths, in UTF-8, one a line: if it holds any, the call returns and a thread of the
// library's then drops them on Form1, with WM_DROPFILES and a real HDROP, once the test sets
// kLibraryThreadGoEvent.
inline constexpr wchar_t kDropListVariable[] = L"ZELK_TEST_DROP_LIST";
// The code of the foreign exception: Visual C++'s own, which a library of it raises for a throw.
inline constexpr unsigned long kVisualCppExceptionCode = 0xE06D7363;

} // namespace zelk_test
