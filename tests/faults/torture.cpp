// The torture run: each path of the program, driven through the fault build as a user would, once
// to count its fallible calls and see how it ends, and then once for each of those calls with
// that call failing once, and once with its function failing from then on. Every run must end in
// the path's own success, in one of the program's messages after which the window answers and
// its boxes hold what they held before, or in the crash report with its exit code; and what the
// program opened must balance once it is idle again. However a run ends, every call of the
// library in it must have been handed the boxes' texts, byte for byte, and 1000 spaces; and every
// message shown after a failure must be the program's own, with the failed call's error in it.
//
// torture.exe --list
//   names every path, one a line.
// torture.exe PATH [--count | --full [SHARE SHARES CALLS] | --shallow SAMPLE RUNS | --run CALL once|from-then-on |
//              --fail FUNCTION CALL once|from-then-on [--also FUNCTION CALL]]
//   PATH is a path's name, or "all". --count only counts the path's fallible calls, and prints what
//   each step ended in without failures. --full, the
//   default, runs them all, or the SHARE-th (from 0) of SHARES shares of the runs of CALLS calls, a
//   count that every share is given, for runs side by side; --shallow runs RUNS of them, the ones
//   that the number SAMPLE picks; --run only the one that fails that fallible call; --fail only
//   the one that fails the CALL-th call of the named function (1 for its first), and with --also the
//   CALL-th call of a second function once beside it.
// Prints a line for each path, and one for each run that ended badly; fails if any did.

#include "tests/e2e/upload_program.h"
#include "messages/message_ids.h"
#include "tests/faults/fault_control.h"
#include "tests/faults/message_words.h"
#include "tests/faults/run_judge.h"
#include "tests/support/file_drop.h"
#include "tests/support/library_record.h"
#include "tests/support/offered_data.h"
#include "tests/support/string_tables.h"
#include "win32/unique_handle.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zelk_test;
using app::ControlId;
using zelk_faults::Control;
using zelk_faults::FailureMode;
using zelk_torture::Outcome;
using zelk_torture::RunResult;

constexpr std::array<ControlId, 3> kBoxes{ControlId::txtADIF, ControlId::txtCallsign, ControlId::txtPassword};
using BoxTexts = std::array<std::wstring, kBoxes.size()>;

// How long a step may take to show its outcome: a run that shows none by then hangs.
constexpr std::chrono::seconds kStepTime{15};

// An OLE drag that a thread of the driver's makes, as another program's would: the program's
// Drop may hold it with a message box of its own, which the driver must be free to read and
// dismiss meanwhile.
class Drag {
public:
    Drag() = default;
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;
    ~Drag() { finish(); }

    // Starts the drag of what offer puts in the data onto the log box, once the window is an OLE
    // drop target (or has not become one within a few seconds).
    void start(const UploadProgram& program, const std::function<void(OfferedData&)>& offer)
    {
        finish();
        targetRegistered_ = waitUntil([&] { return GetPropW(program.form(), kOleDropTargetProperty) != nullptr; },
                                      std::chrono::seconds(5));
        program_ = &program;
        offer_ = offer;
        effect_ = DROPEFFECT_NONE;
        thread_.reset(CreateThread(nullptr, 0, dragThread, this, 0, nullptr));
        if (!thread_) {
            throw std::runtime_error("the drag's thread cannot be made");
        }
    }
    // Whether the window was an OLE drop target when the drag began.
    [[nodiscard]] bool targetRegistered() const noexcept { return targetRegistered_; }
    // The effect that the drop ended in, once it has ended.
    [[nodiscard]] std::optional<DWORD> effect() const
    {
        if (!thread_ || WaitForSingleObject(thread_.get(), 0) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        return effect_;
    }

private:
    static DWORD WINAPI dragThread(void* parameter)
    {
        auto* drag = static_cast<Drag*>(parameter);
        OfferedData data;
        drag->offer_(data);
        try {
            drag->effect_ = drag->program_->dragOnto(ControlId::txtADIF, data);
        } catch (const std::runtime_error&) {
            // The program ended, or its window went, while the drag was over it.
            drag->effect_ = DROPEFFECT_NONE;
        }
        return 0;
    }
    // A drag whose target does not let go within a minute is given up: its program is gone by
    // then, for the run ends its program before the next starts.
    void finish() noexcept
    {
        if (thread_ && WaitForSingleObject(thread_.get(), 60'000) != WAIT_OBJECT_0) {
            TerminateThread(thread_.get(), 1);
        }
        thread_.reset();
    }

    const UploadProgram* program_ = nullptr;
    std::function<void(OfferedData&)> offer_;
    bool targetRegistered_ = false;
    DWORD effect_ = DROPEFFECT_NONE;
    win32::UniqueKernelHandle thread_;
};

// One thing that a user does: what, into which box it puts text, where it does, and whether
// that box then holds another text (a copied file pasted into a box of one line leaves it as it
// is, as the system's own edit does). An OLE drag's step keeps its drag.
struct Step {
    std::string name;
    std::function<void(const UploadProgram&)> act;
    std::optional<ControlId> box;
    bool changesText = true;
    std::shared_ptr<Drag> drag = nullptr;
};

// One run: the fallible call that fails, counting all of them, or the call of the named function;
// and, for a run named so, how it must end: a failure that the program must tell, say, which an
// end as without it would hide.
struct Run {
    LONG fallibleCall;
    FailureMode mode;
    std::string function;
    std::optional<Outcome> mustEnd = std::nullopt;
    // A second function that fails once, at its call numbered so, beside the first.
    std::string alsoFunction = {};
    LONG alsoCall = 0;
};

// A path, and the runs of it that every sample makes: those that ended badly before their mend,
// and those whose failure the program must tell, which an end as without it would hide.
struct Path {
    std::string name;
    std::function<ProgramSetup()> setup;
    std::vector<Step> steps;
    std::vector<Run> alwaysRun = {};
};

// The files that the paste and drop paths take, made once, each with letters outside ASCII as a
// logging program writes them: a decoder that takes one encoding for another shows in the box.
struct LogFiles {
    TempFolder folder;
    // In code page 1252, which is the system's under the torture run's English locale.
    std::filesystem::path one = folder.path() / L"station.adi";
    // UTF-8 with its byte-order mark, with a letter that code page 1252 lacks.
    std::filesystem::path two = folder.path() / L"other.adi";
    // UTF-8 without a byte-order mark.
    std::filesystem::path three = folder.path() / L"third \u00C4.adi";
    LogFiles()
    {
        writeFile(one, "<CALL:4>Q9ZX<NAME:5>J\xF6rgA<QSO_DATE:8>20261226<EOR>\r\n");
        writeFile(two, "\xEF\xBB\xBF<CALL:4>Q9ZY<NAME:6>\xC5\x81ukasz<QSO_DATE:8>20261227<EOR>\r\n");
        writeFile(three, "<CALL:4>Q9ZW<NAME:5>Ren\xC3\xA9" "e<QSO_DATE:8>20261228<EOR>\r\n");
    }
};

const LogFiles& logFiles()
{
    static const LogFiles files;
    return files;
}

ProgramSetup withLibrary(std::filesystem::path library, std::wstring crash = {})
{
    ProgramSetup setup;
    setup.libraryBesideProgram = std::move(library);
    setup.libraryCrash = std::move(crash);
    return setup;
}

Step press()
{
    return {"press", [](const UploadProgram& program) { program.press(); }, std::nullopt};
}

std::vector<Step> pasteIntoEachBox(bool files)
{
    std::vector<Step> steps;
    for (const ControlId box : kBoxes) {
        const std::string boxName = box == ControlId::txtADIF ? "log" : box == ControlId::txtCallsign ? "call sign" : "password";
        if (files) {
            steps.push_back({"paste of a copied file into the " + boxName + " box",
                             [box](const UploadProgram& program) { program.pasteFiles(box, {logFiles().one}); }, box,
                             box == ControlId::txtADIF});
        } else {
            steps.push_back({"paste of a text into the " + boxName + " box",
                             [box](const UploadProgram& program) { program.postPaste(box, L"Q9ZX/P\r\nsecond line"); },
                             box});
        }
    }
    return steps;
}

// A drop: a press lets the scripted library in, and once its reply is dismissed its thread drops
// the files on Form1 from inside the process.
std::vector<Step> dropOf(std::vector<std::filesystem::path> files)
{
    return {{"press before the drop",
             [files](const UploadProgram& program) {
                 program.armDropFromInside(files);
                 program.press();
             },
             std::nullopt},
            {"drop", [](const UploadProgram& program) { program.releaseDropFromInside(); }, ControlId::txtADIF}};
}

// A drag from another process, as a file manager or an editor makes one: OLE's DoDragDrop onto
// the log box, with data that offers what the offer function puts in it.
Step oleDropOf(std::string what, std::function<void(OfferedData&)> offer, bool changesText = true)
{
    auto drag = std::make_shared<Drag>();
    return {"OLE drop of " + std::move(what),
            [drag, offer = std::move(offer)](const UploadProgram& program) { drag->start(program, offer); },
            ControlId::txtADIF, changesText, drag};
}

std::function<void(OfferedData&)> offeredFiles(std::vector<std::filesystem::path> files)
{
    return [files = std::move(files)](OfferedData& data) {
        data.offer(CF_HDROP, [files] {
            std::vector<std::wstring> paths;
            for (const std::filesystem::path& file : files) {
                paths.push_back(file.wstring());
            }
            return fileDropOf(paths);
        });
    };
}

// A dragged text with a letter that code page 1252 lacks, and line breaks, as an editor drags it.
const std::wstring kDraggedText = L"<CALL:4>Q9ZV<NAME:6>\u0141ukasz<EOR>\r\n<CALL:4>Q9ZU<EOR>";

std::vector<Path> paths()
{
    const std::filesystem::path scripted = buildOutputFolder() / L"test-zelk-scripted.dll";
    return {
        // The window refused at its creation: the error told is the procedure's, not error 0. And
        // a message loop that the system can no longer serve: the program says that it cannot go on.
        // Two failures together, as a system without the newer functions meets them: the message
        // font's newer function not found and the older one failing (the window opens in the
        // system's font), and the library search's flags not found and the system folder not told
        // (ole32 is not loaded, and the window takes drops through WM_DROPFILES alone).
        {"start-up", [] { return ProgramSetup{}; }, {},
         {{1, FailureMode::once, "SetWindowSubclass", Outcome::message},
          {1, FailureMode::fromThenOn, "GetMessageW", Outcome::message},
          {4, FailureMode::once, "GetProcAddress", std::nullopt, "SystemParametersInfoW", 1},
          {5, FailureMode::once, "GetProcAddress", std::nullopt, "GetSystemDirectoryW", 1}}},
        // A box that could not be read: the press stops before the library is called.
        // And a library search that could not keep the current folder out: nothing is loaded.
        {"press-twice", [scripted] { return withLibrary(scripted); }, {press(), press()},
         {{1, FailureMode::once, "GetWindowTextLengthW", Outcome::message},
          {1, FailureMode::once, "GetWindowTextW", Outcome::message},
          {3, FailureMode::once, "GetWindowTextLengthW", Outcome::message},
          {1, FailureMode::once, "SetDllDirectoryW", Outcome::message},
          // The report's thread cannot say that it is ready: the press waited for it longer than a
          // step may take.
          {1, FailureMode::fromThenOn, "SetEvent"}}},
        {"library-missing", [] { return withLibrary({}); }, {press()}},
        {"library-start-fails", [] { return withLibrary(buildOutputFolder() / L"test-zelk-init-fails.dll"); },
         {press()}},
        {"paste-text", [] { return ProgramSetup{}; }, pasteIntoEachBox(false)},
        {"paste-file", [] { return ProgramSetup{}; }, pasteIntoEachBox(true)},
        {"drop-one-file", [scripted] { return withLibrary(scripted); }, dropOf({logFiles().one})},
        {"drop-several-files", [scripted] { return withLibrary(scripted); },
         dropOf({logFiles().one, logFiles().two})},
        {"ole-drop-one-file", [] { return ProgramSetup{}; },
         {oleDropOf("one file", offeredFiles({logFiles().three}))}},
        {"ole-drop-several-files", [] { return ProgramSetup{}; },
         {oleDropOf("several files", offeredFiles({logFiles().one, logFiles().two}))}},
        {"ole-drop-text", [] { return ProgramSetup{}; },
         {oleDropOf("a text", [](OfferedData& data) { data.offer(CF_UNICODETEXT, [] { return globalTextOf(kDraggedText); }); })}},
        // Sources that fail as IDataObject's documentation lets them: one that cannot hand its text
        // or its files over (told, with the source's error, the log box as it was), and one that
        // cannot say what it offers (nothing taken, and the drag hears so). Every OLE drag here
        // meets a source whose EnumFormatEtc is not implemented, which the documentation allows.
        {"ole-drop-text-not-handed-over", [] { return ProgramSetup{}; },
         {oleDropOf("a text that its source cannot hand over",
                    [](OfferedData& data) {
                        data.offer(CF_UNICODETEXT, [] { return globalTextOf(kDraggedText); });
                        data.failGetData(E_OUTOFMEMORY);
                    },
                    false)}},
        {"ole-drop-files-not-handed-over", [] { return ProgramSetup{}; },
         {oleDropOf("files that their source cannot hand over",
                    [](OfferedData& data) {
                        offeredFiles({logFiles().one})(data);
                        data.failGetData(STG_E_MEDIUMFULL);
                    },
                    false)}},
        {"ole-drop-offer-unknown", [] { return ProgramSetup{}; },
         {oleDropOf("data whose source cannot say what it offers",
                    [](OfferedData& data) {
                        data.offer(CF_UNICODETEXT, [] { return globalTextOf(kDraggedText); });
                        data.failQueryGetData(E_UNEXPECTED);
                    },
                    false)}},
        // A text that could not be converted: told, the log box as it was.
        {"ole-drop-ansi-text", [] { return ProgramSetup{}; },
         {oleDropOf("an ANSI text", [](OfferedData& data) {
             data.offer(CF_TEXT, [] { return globalTextOf(std::string("<CALL:4>Q9ZT<NAME:5>J\xF6rgA<EOR>")); });
         })},
         {{1, FailureMode::once, "MultiByteToWideChar", Outcome::message},
          {2, FailureMode::once, "MultiByteToWideChar", Outcome::message}}},
        {"library-crash", [scripted] { return withLibrary(scripted, kCrashByNullWrite); }, {press()}},
        {"stack-overflow",
         [scripted] { return withLibrary(scripted, std::wstring(kCrashByStackOverflow) + L" 0"); }, {press()}},
        // No report thread made before the crash, and none that can be made at it: the report is
        // shown from the crashed thread.
        {"program-crash", [] { return ProgramSetup{}; },
         {{"a thread astray", [](const UploadProgram& program) { program.startThreadAstray(); }, std::nullopt}},
         {{1, FailureMode::once, "CreateThread", Outcome::crashReport}}},
    };
}

// The shared block of one run, named in the program's environment.
class ControlBlock {
public:
    ControlBlock(const std::string& failName, LONG failAt, FailureMode mode, const std::string& alsoFailName = {},
                 LONG alsoFailAt = 0)
        : name_(L"zelk-torture-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++runs_)),
          mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Control), name_.c_str()))
    {
        if (!mapping_) {
            throw std::runtime_error("CreateFileMappingW failed");
        }
        control_ = static_cast<Control*>(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Control)));
        if (control_ == nullptr) {
            throw std::runtime_error("MapViewOfFile failed");
        }
        std::strncpy(control_->failName.data(), failName.c_str(), zelk_faults::kNameLength - 1);
        control_->failAt = failAt;
        control_->mode = mode;
        std::strncpy(control_->alsoFailName.data(), alsoFailName.c_str(), zelk_faults::kNameLength - 1);
        control_->alsoFailAt = alsoFailAt;
        control_->failedPoint = -1;
    }
    ControlBlock(const ControlBlock&) = delete;
    ControlBlock& operator=(const ControlBlock&) = delete;
    ~ControlBlock() { UnmapViewOfFile(control_); }

    [[nodiscard]] const Control& control() const noexcept { return *control_; }
    [[nodiscard]] std::pair<std::wstring, std::wstring> variable() const { return {zelk_faults::kControlVariable, name_}; }

private:
    static inline unsigned runs_ = 0;
    std::wstring name_;
    win32::UniqueKernelHandle mapping_;
    Control* control_ = nullptr;
};

// A box's text as WM_GETTEXT gives it, where its thread answers within a moment: a thread that is
// in the library's call, or stopped by a crash, answers nothing.
std::optional<std::wstring> answeredText(HWND box)
{
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) == 0) {
        return std::nullopt;
    }
    std::wstring text(length, L'\0');
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(box, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                            &copied) == 0) {
        return std::nullopt;
    }
    text.resize(copied);
    return text;
}

// The three boxes' texts; none where the window does not answer.
std::optional<BoxTexts> answeredTexts(const UploadProgram& program)
{
    BoxTexts texts;
    for (std::size_t index = 0; index < kBoxes.size(); ++index) {
        std::optional<std::wstring> text = answeredText(program.control(kBoxes[index]));
        if (!text) {
            return std::nullopt;
        }
        texts[index] = std::move(*text);
    }
    return texts;
}

// The same where the window must answer: one that does not is a fault of the run.
BoxTexts boxTexts(const UploadProgram& program)
{
    std::optional<BoxTexts> texts = answeredTexts(program);
    if (!texts) {
        throw std::runtime_error("the window does not answer");
    }
    return *texts;
}

// What a step left: the message box that it opened, if any, and the boxes' texts.
struct StepEnd {
    std::optional<MessageBoxView> box;
    BoxTexts texts;
    bool ended = false;
    // The program's message box could not be made: the failed call was MessageBoxW's.
    bool unshown = false;
};

// The function whose call was failed; empty where none was.
std::string_view failedFunction(const Control& control)
{
    if (control.failures == 0 || control.failedPoint < 0) {
        return {};
    }
    return control.names[static_cast<std::size_t>(control.failedPoint)].data();
}

bool failedFunctionIsOneOf(const Control& control, std::initializer_list<std::string_view> names)
{
    const std::string_view failed = failedFunction(control);
    return !failed.empty() && std::find(names.begin(), names.end(), failed) != names.end();
}

// Whether the failed call was the one that shows the program's messages.
bool messageBoxFailed(const Control& control)
{
    return failedFunction(control) == "MessageBoxW";
}

// What the run without failures saw at each step, which the other runs are held to.
struct Baseline {
    BoxTexts startTexts;
    std::vector<StepEnd> steps;
    std::optional<DWORD> exitCode;
    // What was left open once it had closed.
    std::array<long, zelk_faults::kResourceCount> balance{};
    LONG fallibleCalls = 0;
};

std::string utf8(const std::wstring& text)
{
    return utf8FromWide(text);
}

// The program's messages as the torture run reads them, in English, from the fault build's own
// tables, and the system's texts.
const zelk_torture::MessageSources& messageSources()
{
    static const zelk_torture::MessageSources sources = [] {
        zelk_torture::MessageSources made;
        const HMODULE image = LoadLibraryExW((buildOutputFolder() / L"faults" / L"zelk-upload.exe").c_str(), nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (image == nullptr) {
            throw std::runtime_error("the fault build's messages cannot be read");
        }
        made.table = stringTablesOf(image)[MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)];
        FreeLibrary(image);
        made.systemText = [](DWORD error) -> std::optional<std::wstring> {
            wchar_t text[2048];
            const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                                error, 0, text, static_cast<DWORD>(std::size(text)), nullptr);
            std::wstring system(text, length);
            while (!system.empty() && (system.back() == L'\n' || system.back() == L'\r' || system.back() == L' ')) {
                system.pop_back();
            }
            return system.empty() ? std::nullopt : std::optional(system);
        };
        made.systemErrorId = IDS_SYSTEM_ERROR;
        made.unknownErrorId = IDS_UNKNOWN_ERROR;
        return made;
    }();
    return sources;
}

// Why the words that the program showed after the run's failure are not its own; none where they
// are. withoutFailure is what the step showed in the run without failures, where it showed a box.
std::optional<std::string> wrongWords(const Control& control, const std::wstring& text,
                                      const std::wstring& withoutFailure = {})
{
    zelk_torture::MadeFailure made;
    if (control.failedError != 0) {
        made.error = static_cast<DWORD>(control.failedError);
    }
    if (control.alsoFailedError != 0) {
        made.alsoError = static_cast<DWORD>(control.alsoFailedError);
    }
    made.resourcesUnread =
        failedFunctionIsOneOf(control, {"FindResourceExW", "LoadResource", "LockResource", "SizeofResource"});
    made.systemTextsUnread = failedFunctionIsOneOf(control, {"FormatMessageW"});
    made.toldWithoutFailure = zelk_torture::errorCodesIn(messageSources(), withoutFailure);
    return zelk_torture::wrongWords(messageSources(), text, made);
}

bool isCrashReport(const std::wstring& text)
{
    return text.find(L"failed while sending.") != std::wstring::npos ||
           text.find(L"met an error that it cannot recover from.") != std::wstring::npos;
}

// Waits for the step's outcome: a message box, the program's end, or (where the run without
// failures showed no box) the boxes' texts that it left; in the run without failures, any change
// of the boxes' texts.
std::optional<StepEnd> waitForStepEnd(const UploadProgram& program, const Control& control, const Step& step,
                                      const StepEnd* expected, const BoxTexts& before)
{
    StepEnd end;
    const bool came = waitUntil(
        [&] {
            if ((end.box = program.openMessageBox())) {
                return true;
            }
            if (!program.isRunning()) {
                end.ended = true;
                return true;
            }
            if (messageBoxFailed(control)) {
                end.unshown = true;
                // A crash report that the system could not show ends the program with the crash's
                // code, which may come after the failed call is seen.
                if (expected != nullptr && expected->box && isCrashReport(expected->box->text)) {
                    end.ended = waitUntil([&] { return !program.isRunning(); }, kStepTime);
                }
                return true;
            }
            // A drag's step is over once the drop has returned to its source.
            if (step.drag && !step.drag->effect()) {
                return false;
            }
            const std::optional<BoxTexts> now = answeredTexts(program);
            const bool done = now && (expected != nullptr ? !expected->box && *now == expected->texts
                                                          : !step.changesText || *now != before);
            if (done) {
                // What the step's messages went on to show or end in, as late as it comes.
                static_cast<void>(program.caughtUp());
                end.box = program.openMessageBox();
                end.ended = !program.isRunning();
                return true;
            }
            return false;
        },
        kStepTime);
    if (!came) {
        return std::nullopt;
    }
    if (!end.ended) {
        // Read once the box is dismissed where the window's thread waits for it.
        const std::optional<BoxTexts> texts = answeredTexts(program);
        // A window that is gone while the program still runs: the program is on its way to its
        // last words, which are the step's outcome.
        if (!texts && !end.box) {
            waitUntil(
                [&] {
                    end.box = program.openMessageBox();
                    end.ended = !program.isRunning();
                    return end.box.has_value() || end.ended;
                },
                kStepTime);
        }
        end.texts = texts.value_or(BoxTexts{});
    }
    return end;
}

// What reached the library in the calls that a step made, from the call numbered first on: each
// call must have been handed the boxes' texts as the system's code page makes them, byte for byte,
// and a reply buffer of 1000 spaces and its NUL, however the step then ended. None where it was.
std::optional<std::string> wrongLibraryInput(const std::vector<LibraryEvent>& calls, std::size_t first,
                                             const BoxTexts& texts)
{
    constexpr std::array<const char*, kBoxes.size()> kNames{"log", "call sign", "password"};
    const std::string reply = std::string(1000, ' ') + '\0';
    for (std::size_t call = first; call < calls.size(); ++call) {
        const std::vector<std::string>& fields = calls[call].fields;
        const std::string which = "call " + std::to_string(call + 1) + " of the library";
        if (fields.size() <= kReplyBuffer) {
            return which + " left a record of " + std::to_string(fields.size()) + " fields";
        }
        for (std::size_t box = 0; box < kBoxes.size(); ++box) {
            const std::string expected = ansiFromWide(texts[box]);
            if (fields[kAdif + box] != expected) {
                // A password is told by its length alone.
                const auto shown = [box](const std::string& text) {
                    return kBoxes[box] == ControlId::txtPassword ? std::string() : ", \"" + text.substr(0, 40) + "\"";
                };
                return which + " was handed a " + kNames[box] + " of " + std::to_string(fields[kAdif + box].size()) +
                       " bytes" + shown(fields[kAdif + box]) + ", where the box held " + std::to_string(expected.size()) +
                       shown(expected);
            }
        }
        if (fields[kReplyBuffer] != reply) {
            return which + " was handed a reply buffer other than 1000 spaces and a NUL (" +
                   std::to_string(std::count(fields[kReplyBuffer].begin(), fields[kReplyBuffer].end(), ' ')) +
                   " spaces)";
        }
    }
    return std::nullopt;
}

bool windowAnswers(const UploadProgram& program)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(program.form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0;
}

std::string exitCodeText(DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// Once a box is dismissed the program may go on to say that it cannot go on, and end with its own
// exit code: the run ends there, told to the user. None where the program goes on as it should.
std::optional<RunResult> endAfterBox(const UploadProgram& program, const Control& control)
{
    if (program.caughtUp() && program.isRunning() && !program.openMessageBox()) {
        return std::nullopt;
    }
    std::optional<MessageBoxView> box;
    waitUntil([&] { return (box = program.openMessageBox()).has_value() || !program.isRunning(); }, kStepTime);
    if (box) {
        program.dismiss(*box);
    }
    zelk_torture::EndSeen seen;
    try {
        seen.exitCode = program.waitForExitCode();
    } catch (const std::runtime_error&) {
        return RunResult{Outcome::bad, "the window stopped answering and the program does not end"};
    }
    if (box) {
        seen.said = utf8(box->text);
        seen.wrongWords = wrongWords(control, box->text);
    }
    seen.messageBoxFailed = messageBoxFailed(control);
    return zelk_torture::judgeEnd(seen);
}

// A run that ends well ends with the program closing when the user closes it, with exit code 0:
// at the second close at the latest, where the failed call was the first close's.
RunResult closes(const UploadProgram& program, const Control& control, RunResult result)
{
    PostMessageW(program.form(), WM_CLOSE, 0, 0);
    std::optional<MessageBoxView> box;
    if (!waitUntil([&] { return !program.isRunning() || (box = program.openMessageBox()).has_value(); },
                   std::chrono::seconds(3))) {
        PostMessageW(program.form(), WM_CLOSE, 0, 0);
    }
    // Where the close found that the program cannot go on, it says so and ends with its own code.
    if (box) {
        if (std::optional<RunResult> ended = endAfterBox(program, control)) {
            return *ended;
        }
    }
    DWORD code = 0;
    try {
        code = program.waitForExitCode();
    } catch (const std::runtime_error&) {
        return {Outcome::bad, "the program does not end when closed" + (result.why.empty() ? "" : " after \"" + result.why + "\"")};
    }
    if (code != 0) {
        return {Outcome::bad, "the program ended with " + exitCodeText(code) + " when closed"};
    }
    return result;
}

// Runs the path once. Without a baseline it is the run without failures, which makes one.
RunResult runPath(const Path& path, const ControlBlock& block, Baseline* record, const Baseline* baseline)
{
    ProgramSetup setup = path.setup();
    setup.program = buildOutputFolder() / L"faults" / L"zelk-upload.exe";
    setup.environment.push_back(block.variable());
    setup.requiresForm1 = false;
    UploadProgram program(setup);

    if (program.form() == nullptr) {
        // Start-up failed: the program must say so and end with its own exit code. Its box may
        // come a moment after the window has gone, on a loaded machine.
        std::optional<MessageBoxView> box;
        waitUntil([&] { return (box = program.openMessageBox()).has_value() || !program.isRunning(); }, kStepTime);
        zelk_torture::StartUpSeen seen;
        seen.messageBoxFailed = messageBoxFailed(block.control());
        if (box) {
            program.dismiss(*box);
            seen.box = utf8(box->text);
            seen.wrongWords = wrongWords(block.control(), box->text);
        }
        seen.exitCode = program.waitForExitCode();
        return zelk_torture::judgeStartUp(seen);
    }
    // Form1 may open and the program then find that it cannot go on.
    const std::optional<BoxTexts> openedTexts = answeredTexts(program);
    if (!openedTexts || program.openMessageBox()) {
        if (std::optional<RunResult> ended = endAfterBox(program, block.control())) {
            return *ended;
        }
    }
    const BoxTexts startTexts = openedTexts ? *openedTexts : boxTexts(program);
    if (record != nullptr) {
        record->startTexts = startTexts;
    } else if (startTexts != baseline->startTexts) {
        return {Outcome::bad, "Form1 opened with other texts in its boxes"};
    }

    BoxTexts before = startTexts;
    std::size_t stepIndex = 0;
    for (const Step& step : path.steps) {
        const StepEnd* expected = baseline != nullptr ? &baseline->steps[stepIndex] : nullptr;
        const std::size_t callsBefore = program.libraryCalls().size();
        step.act(program);
        const std::optional<StepEnd> end = waitForStepEnd(program, block.control(), step, expected, before);
        if (const std::optional<std::string> wrong = wrongLibraryInput(program.libraryCalls(), callsBefore, before)) {
            return {Outcome::bad, step.name + ": " + *wrong};
        }
        if (!end && step.drag && !step.drag->targetRegistered() && step.drag->effect() == DWORD{DROPEFFECT_NONE} &&
            answeredTexts(program) == before && !program.openMessageBox()) {
            // The failure kept the window from becoming an OLE drop target, which the program
            // allows: it then takes drops through WM_DROPFILES alone, and the drag's source hears
            // that nothing was taken, as the user sees it.
            return closes(program, block.control(), {Outcome::success, {}});
        }
        if (!end) {
            std::string changed;
            if (const std::optional<BoxTexts> answered = program.isRunning() ? answeredTexts(program) : std::nullopt) {
                const BoxTexts& now = *answered;
                for (std::size_t index = 0; index < kBoxes.size(); ++index) {
                    if (now[index] != before[index]) {
                        changed += " box " + std::to_string(index + 1) + " now holds \"" + utf8(now[index]) + "\";";
                    }
                }
            }
            return {Outcome::bad, step.name + ": no outcome within " + std::to_string(kStepTime.count()) +
                                      " seconds: neither its result nor a message;" +
                                      (changed.empty() ? " the boxes hold what they held" : changed)};
        }
        if (end->ended) {
            zelk_torture::EndSeen seen;
            seen.step = step.name;
            seen.messageBoxFailed = messageBoxFailed(block.control());
            seen.exitCode = program.waitForExitCode();
            seen.crashExitCode = baseline != nullptr ? baseline->exitCode : std::nullopt;
            return zelk_torture::judgeEnd(seen);
        }
        if (record != nullptr) {
            record->steps.push_back(*end);
        }
        if (end->box && isCrashReport(end->box->text)) {
            program.dismiss(*end->box);
            const DWORD code = program.waitForExitCode();
            if (record != nullptr) {
                record->exitCode = code;
                return {Outcome::crashReport, {}};
            }
            zelk_torture::EndSeen seen;
            seen.step = step.name;
            seen.said = utf8(end->box->text);
            seen.crashReport = true;
            seen.exitCode = code;
            seen.crashExitCode = baseline->exitCode;
            return zelk_torture::judgeEnd(seen);
        }
        const bool asWithoutFailure = record != nullptr || (end->box.has_value() == expected->box.has_value() &&
                                                            (!end->box || end->box->text == expected->box->text) &&
                                                            end->texts == expected->texts);
        if (end->box) {
            program.dismiss(*end->box);
            if (std::optional<RunResult> ended = endAfterBox(program, block.control())) {
                return *ended;
            }
        }
        if (!asWithoutFailure) {
            zelk_torture::ToldStep told;
            told.name = step.name;
            if (end->box) {
                told.said = utf8(end->box->text);
                told.wrongWords = wrongWords(block.control(), end->box->text,
                                             expected->box ? expected->box->text : std::wstring());
            }
            told.messageBoxFailed = end->unshown;
            told.aboutAnotherBox = step.box && *step.box != ControlId::txtADIF;
            told.libraryCalled = program.libraryCalls().size() > callsBefore;
            told.windowAnswers = windowAnswers(program);
            told.boxesAsBefore = !told.windowAnswers || boxTexts(program) == before;
            const RunResult result = zelk_torture::judgeToldStep(told);
            return result.outcome == Outcome::bad ? result : closes(program, block.control(), result);
        }
        // A failure that comes once the step has ended as it should (the message loop's, say) can
        // end the program in its last words while the boxes are read.
        const std::optional<BoxTexts> after = answeredTexts(program);
        if (!after) {
            if (std::optional<RunResult> ended = endAfterBox(program, block.control())) {
                return *ended;
            }
            return {Outcome::bad, step.name + ": the window does not answer after the step"};
        }
        before = *after;
        ++stepIndex;
    }
    return closes(program, block.control(), {Outcome::success, {}});
}

// The balance once idle, which the run without failures sets.
std::array<long, zelk_faults::kResourceCount> balanceOf(const Control& control)
{
    std::array<long, zelk_faults::kResourceCount> balance{};
    std::copy(control.balance.begin(), control.balance.end(), balance.begin());
    return balance;
}

std::string describe(const Control& control, const Run& run)
{
    const std::string_view failed = failedFunction(control);
    return (failed.empty() ? std::string("no function") : std::string(failed)) + " (call " +
           std::to_string(control.failedCall) + " of it, " + std::to_string(control.failedFallibleCall) + " of all) failing " +
           (run.mode == FailureMode::once ? "once" : "from then on") +
           (run.alsoFunction.empty() ? "" : ", and " + run.alsoFunction + " (call " + std::to_string(run.alsoCall) + " of it) once");
}

const char* buildName()
{
    return sizeof(void*) == 8 ? "win64" : "win32";
}

// Which of a path's runs to make: all of them, a share of them, a sample, or one.
struct Choice {
    bool countOnly = false;
    unsigned share = 0;
    unsigned shares = 1;
    // The count that a share's runs are made of, counted once for all shares: a count can move
    // between runs (the stack overflow's by two, seen on an idle machine), and counted by each
    // share, the shares' runs would not be one path's runs.
    LONG sharedCalls = 0;
    std::optional<std::pair<unsigned, unsigned>> shallow;
    std::optional<Run> only;
};

// Runs the path without failures, then each chosen run; true if every run ended well.
bool torture(const Path& path, const Choice& choice)
{
    Baseline baseline;
    {
        const ControlBlock block("", 0, FailureMode::none);
        const RunResult result = runPath(path, block, &baseline, nullptr);
        if (result.outcome == Outcome::bad || result.outcome == Outcome::message) {
            std::printf("torture: %s %s: FAILED without any failure: %s\n", buildName(), path.name.c_str(),
                        result.why.empty() ? "a message" : result.why.c_str());
            return false;
        }
        const Control& control = block.control();
        baseline.fallibleCalls = control.fallibleCalls;
        baseline.balance = balanceOf(control);
    }
    if (choice.countOnly) {
        std::printf("torture: %s %s: %ld fallible calls\n", buildName(), path.name.c_str(),
                    static_cast<long>(baseline.fallibleCalls));
        // What each step ended in without failures, which every run is held to, a line a step.
        const auto oneLine = [](std::string text) {
            for (std::size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at)) {
                text.replace(at, 1, text[at] == '\r' ? "\\r" : "\\n");
            }
            return text;
        };
        for (std::size_t index = 0; index < baseline.steps.size(); ++index) {
            const StepEnd& end = baseline.steps[index];
            std::string shown = end.box ? "the box \"" + oneLine(utf8(end.box->text)) + "\"" : "no box";
            for (std::size_t box = 0; box < kBoxes.size(); ++box) {
                // A password is told by its length alone.
                shown += ", box " + std::to_string(box + 1) +
                         (kBoxes[box] == ControlId::txtPassword ? " of " + std::to_string(end.texts[box].size()) + " characters"
                                                                 : " \"" + oneLine(utf8(end.texts[box]).substr(0, 40)) + "\"");
            }
            std::printf("torture:   %s: %s\n", path.steps[index].name.c_str(), shown.c_str());
        }
        return true;
    }
    const LONG calls = choice.sharedCalls > 0 ? choice.sharedCalls : baseline.fallibleCalls;

    std::vector<Run> runs;
    for (LONG call = 1; call <= calls; ++call) {
        runs.push_back({call, FailureMode::once, {}});
        runs.push_back({call, FailureMode::fromThenOn, {}});
    }
    const std::size_t allRuns = runs.size();
    if (choice.only) {
        runs = {*choice.only};
    } else if (choice.shallow) {
        std::mt19937 choose(choice.shallow->first);
        std::shuffle(runs.begin(), runs.end(), choose);
        runs.resize(std::min<std::size_t>(runs.size(), choice.shallow->second));
        runs.insert(runs.end(), path.alwaysRun.begin(), path.alwaysRun.end());
    } else if (choice.shares > 1) {
        std::vector<Run> share;
        for (std::size_t index = choice.share; index < runs.size(); index += choice.shares) {
            share.push_back(runs[index]);
        }
        runs = std::move(share);
    }

    std::array<unsigned, 5> outcomes{};
    for (const Run& run : runs) {
        const ControlBlock block(run.function, run.fallibleCall, run.mode, run.alsoFunction, run.alsoCall);
        RunResult result;
        try {
            result = runPath(path, block, nullptr, &baseline);
        } catch (const std::exception& error) {
            result = {Outcome::bad, std::string("the run could not go on: ") + error.what()};
        }
        const Control& control = block.control();
        zelk_torture::RunEnd end;
        end.path = path.name;
        end.failure = {std::string(failedFunction(control)), run.mode, static_cast<long>(control.failures)};
        end.namedFunction = run.function;
        end.namedCall = static_cast<long>(run.fallibleCall);
        end.mustEnd = run.mustEnd;
        end.alsoFunction = run.alsoFunction;
        end.alsoCall = static_cast<long>(run.alsoCall);
        end.alsoFailures = static_cast<long>(control.alsoFailures);
        // Read once idle, before the program closes.
        end.balance = balanceOf(control);
        end.balanceWithoutFailure = baseline.balance;
        result = zelk_torture::judgeRunEnd(std::move(result), end);
        if (result.outcome == Outcome::known) {
            std::printf("torture: %s %s: known, not mended, with %s: %s (%s)\n", buildName(), path.name.c_str(),
                        describe(control, run).c_str(), result.knownReason, result.why.c_str());
        }
        if (result.outcome == Outcome::bad) {
            std::string callers;
            for (LONG index = 0; index < std::min<LONG>(control.failedAllocations, 16); ++index) {
                callers.append(" ").append(
                    exitCodeText(static_cast<DWORD>(control.failedAllocationCallers[static_cast<std::size_t>(index)])));
            }
            if (!callers.empty()) {
                result.why += "; the failed allocations were asked for at" + callers;
            }
            std::printf("torture: %s %s: FAILED with %s: %s\n", buildName(), path.name.c_str(),
                        describe(control, run).c_str(), result.why.c_str());
            std::fflush(stdout);
        }
        ++outcomes[static_cast<std::size_t>(result.outcome)];
        // A line for each run that ended, however it ended: what watches the run can tell a driver
        // that goes on from one whose Wine stopped answering.
        std::printf("torture-run: %s %s: run %zu of %zu ended\n", buildName(), path.name.c_str(),
                    static_cast<std::size_t>(&run - runs.data()) + 1, runs.size());
        std::fflush(stdout);
    }
    std::string kept;
    for (std::size_t resource = 0; resource < zelk_faults::kResourceCount; ++resource) {
        kept += (resource == 0 ? "" : ", ") + std::to_string(baseline.balance[resource]) + " " +
                zelk_faults::kResourceNames[resource];
    }
    const std::string share = choice.shares > 1 ? " (share " + std::to_string(choice.share + 1) + " of " +
                                                     std::to_string(choice.shares) + ")"
                                               : "";
    std::printf("torture: %s %s%s: %ld fallible calls, %zu of %zu runs: %u succeeded, %u ended in the program's "
                "message, %u in the crash report, %u badly, %u known; open at the end without failures: %s\n",
                buildName(), path.name.c_str(), share.c_str(), static_cast<long>(calls), runs.size(), allRuns,
                outcomes[0], outcomes[1], outcomes[2], outcomes[3], outcomes[4], kept.c_str());
    std::fflush(stdout);
    return outcomes[3] == 0;
}

constexpr char kUsage[] =
    "usage: torture.exe --list\n"
    "       torture.exe PATH|all [--count | --full [SHARE SHARES CALLS] | --shallow SAMPLE RUNS |\n"
    "                             --run CALL once|from-then-on |\n"
    "                             --fail FUNCTION CALL once|from-then-on [--also FUNCTION CALL]]\n"
    "  --fail fails the CALL-th call (from 1) of the named function, e.g. --fail GetWindowTextW 1 once;\n"
    "  --also fails a second function's CALL-th call once beside it\n";

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const std::wstring chosen = argv[1];
    if (argc == 2 && chosen == L"--list") {
        for (const Path& path : paths()) {
            std::printf("%s\n", path.name.c_str());
        }
        return 0;
    }
    const auto number = [](const wchar_t* text) { return static_cast<unsigned>(std::wcstoul(text, nullptr, 10)); };
    const auto mode = [](const std::wstring& text) -> std::optional<FailureMode> {
        if (text == L"once") {
            return FailureMode::once;
        }
        if (text == L"from-then-on") {
            return FailureMode::fromThenOn;
        }
        return std::nullopt;
    };
    Choice choice;
    if (argc == 3 && std::wstring(argv[2]) == L"--count") {
        choice.countOnly = true;
    } else if (argc == 5 && std::wstring(argv[2]) == L"--shallow") {
        choice.shallow = std::pair{number(argv[3]), number(argv[4])};
    } else if (argc == 5 && std::wstring(argv[2]) == L"--run" && mode(argv[4])) {
        choice.only = Run{static_cast<LONG>(number(argv[3])), *mode(argv[4]), {}};
    } else if ((argc == 6 || (argc == 9 && std::wstring(argv[6]) == L"--also" && number(argv[8]) > 0 &&
                               std::wstring(argv[7]) != argv[3])) &&
               std::wstring(argv[2]) == L"--fail" && mode(argv[5]) && number(argv[4]) > 0) {
        choice.only = Run{static_cast<LONG>(number(argv[4])), *mode(argv[5]), utf8FromWide(argv[3])};
        if (argc == 9) {
            choice.only->alsoFunction = utf8FromWide(argv[7]);
            choice.only->alsoCall = static_cast<LONG>(number(argv[8]));
        }
    } else if (argc == 6 && std::wstring(argv[2]) == L"--full") {
        choice.share = number(argv[3]);
        choice.shares = std::max(1u, number(argv[4]));
        choice.sharedCalls = static_cast<LONG>(number(argv[5]));
    } else if (argc != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    bool allWell = true;
    bool found = false;
    for (const Path& path : paths()) {
        if (chosen == L"all" || wideFromUtf8(path.name) == chosen) {
            found = true;
            try {
                allWell = torture(path, choice) && allWell;
            } catch (const std::exception& error) {
                std::printf("torture: %s %s: FAILED: %s\n", buildName(), path.name.c_str(), error.what());
                allWell = false;
            }
        }
    }
    if (!found) {
        std::fprintf(stderr, "torture: no path %ls\n", chosen.c_str());
        return 2;
    }
    return allWell ? 0 : 1;
}
