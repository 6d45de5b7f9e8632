// Pastes into each box while another program is on the clipboard, as clipboard managers, the
// system's clipboard history and remote-desktop clients are after every copy: the paste lands
// whole once the clipboard is free, or the user hears why not; a box never takes a part of it
// unsaid.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelk_test {
namespace {

using app::ControlId;

const std::wstring kTyped = L"typed before";
const std::wstring kCopied = L"<CALL:5>Q7ARB <EOR>\r\n<CALL:5>Q8ARB <EOR>\r\n<CALL:5>Q9ARB <EOR>";

struct PastedBox {
    const char* name;
    ControlId id;
    // What a paste of kCopied leaves in the box: a log box takes every line, the others the first.
    std::wstring pasted;
};

void PrintTo(const PastedBox& box, std::ostream* out)
{
    *out << box.name;
}

// clipboard-owner.exe of the build, running as told, until the test ends it or it ends itself.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const std::wstring& arguments)
    {
        const auto ready = folder_.path() / L"ready";
        const auto program = buildOutputFolder() / L"clipboard-owner.exe";
        std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments + L" \"" + ready.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            throw std::runtime_error("clipboard-owner.exe does not start: error " + std::to_string(GetLastError()));
        }
        CloseHandle(process.hThread);
        process_.reset(process.hProcess);
        if (!waitUntil([&] { return std::filesystem::exists(ready); })) {
            throw std::runtime_error("clipboard-owner.exe did not take the clipboard");
        }
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;
    ~ClipboardOwner()
    {
        if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 5000);
        }
    }

    [[nodiscard]] bool ended(DWORD waitMs = 0) const
    {
        return WaitForSingleObject(process_.get(), waitMs) == WAIT_OBJECT_0;
    }

private:
    TempFolder folder_;
    win32::UniqueKernelHandle process_;
};

class PasteTest : public ::testing::TestWithParam<PastedBox> {
protected:
    PasteTest() { program_.setText(GetParam().id, kTyped); }

    // The box's text after a paste while another program holds the clipboard for that long.
    void pasteWhileHeldFor(unsigned milliseconds)
    {
        copyText(kCopied);
        holder_.emplace(L"hold " + std::to_wstring(milliseconds));
        program_.postPasteOfTheClipboard(GetParam().id);
    }

    const UploadProgram program_;
    std::optional<ClipboardOwner> holder_;
};

TEST_P(PasteTest, APasteWhileAnotherProgramHoldsTheClipboardForAMomentLandsWholeOnceItIsFree)
{
    // A tenth of a second against the paste's half: wide enough for a loaded machine.
    pasteWhileHeldFor(100);
    ASSERT_TRUE(waitUntil([&] { return program_.text(GetParam().id) != kTyped || program_.openMessageBox(); }));
    const std::optional<MessageBoxView> complaint = program_.openMessageBox();
    ASSERT_FALSE(complaint.has_value()) << utf8FromWide(complaint ? complaint->text : L"");
    EXPECT_EQ(program_.text(GetParam().id), GetParam().pasted);
}

TEST_P(PasteTest, APasteWhileAnotherProgramHoldsTheClipboardLongerSaysSoAndKeepsTheBox)
{
    pasteWhileHeldFor(3000);
    const MessageBoxView box = program_.waitForMessageBox();
    EXPECT_TRUE(box.showsIcon);
    EXPECT_NE(box.text.find(L"Another program is using the clipboard."), std::wstring::npos) << utf8FromWide(box.text);
    program_.dismiss(box);
    EXPECT_EQ(program_.text(GetParam().id), kTyped) << "the box takes nothing, not even the first line";

    // Once the other program has let go, the same paste is taken.
    ASSERT_TRUE(holder_->ended(10000));
    program_.postPasteOfTheClipboard(GetParam().id);
    EXPECT_TRUE(waitUntil([&] { return program_.text(GetParam().id) == GetParam().pasted; }))
        << utf8FromWide(program_.text(GetParam().id));
}

TEST_P(PasteTest, ATextThatItsOwnerNeverHandsOverIsNamedAsSuch)
{
    const ClipboardOwner owner(L"unrendered text");
    program_.postPasteOfTheClipboard(GetParam().id);
    const MessageBoxView box = program_.waitForMessageBox();
    EXPECT_NE(box.text.find(L"the program that copied it did not hand it over"), std::wstring::npos)
        << utf8FromWide(box.text);
    EXPECT_EQ(box.text.find(L"characters"), std::wstring::npos) << "the text's size is not what failed";
    program_.dismiss(box);
    EXPECT_EQ(program_.text(GetParam().id), kTyped);
}

// The program finds that the box took less than the paste, puts its text of before back and
// says so.
TEST_P(PasteTest, APasteThatTheBoxTakesOnlyInPartIsToldOfAndTheBoxKeepsItsText)
{
    SendMessageW(program_.control(GetParam().id), EM_SETLIMITTEXT, kTyped.size() + 3, 0);
    copyText(kCopied);
    program_.postPasteOfTheClipboard(GetParam().id);
    const MessageBoxView box = program_.waitForMessageBox();
    EXPECT_NE(box.text.find(kNotTakenWhole), std::wstring::npos) << utf8FromWide(box.text);
    if (GetParam().id != ControlId::txtADIF) {
        EXPECT_EQ(box.text.find(L"log"), std::wstring::npos) << utf8FromWide(box.text);
    }
    program_.dismiss(box);
    EXPECT_EQ(program_.text(GetParam().id), kTyped);
}

// A clipboard of no text, as after a copy of a picture: the program asks the clipboard's own list
// of formats before it lets the paste go by, and the box keeps its text, with no word.
TEST_P(PasteTest, AClipboardOfNoTextPastesNothingAndSaysNothing)
{
    copyNoText();
    const HWND box = program_.control(GetParam().id);
    // The caret at the end, with nothing selected: a password box's own paste of no text empties
    // its selection, as the system's password edit does.
    const auto end = static_cast<WPARAM>(kTyped.size());
    SendMessageW(box, EM_SETSEL, end, static_cast<LPARAM>(end));
    // A message box would hold the paste until dismissed.
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutW(box, WM_PASTE, 0, 0, SMTO_NORMAL, 20000, &result), 0)
        << "the paste did not end: " << utf8FromWide(program_.openMessageBox() ? program_.openMessageBox()->text : L"");
    EXPECT_FALSE(program_.openMessageBox().has_value());
    EXPECT_EQ(program_.text(GetParam().id), kTyped);
}

// Files that a file manager copied and never hands over, as one that ended since: the paste of
// the log box says that the files could not be read, and the box keeps its text.
TEST(PasteFilesTest, FilesThatTheirOwnerNeverHandsOverAreRefusedAndTheLogIsKept)
{
    const UploadProgram program;
    program.setText(ControlId::txtADIF, kTyped);
    const ClipboardOwner owner(L"unrendered files");
    program.postPasteOfTheClipboard(ControlId::txtADIF);
    const MessageBoxView box = program.waitForMessageBox();
    EXPECT_EQ(box.text.find(L"The dropped files could not be read.\n\n"), 0U) << utf8FromWide(box.text);
    program.dismiss(box);
    EXPECT_EQ(program.text(ControlId::txtADIF), kTyped);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PasteTest,
                         ::testing::Values(PastedBox{"Log", ControlId::txtADIF, kCopied},
                                           PastedBox{"Callsign", ControlId::txtCallsign, L"<CALL:5>Q7ARB <EOR>"},
                                           PastedBox{"Password", ControlId::txtPassword, L"<CALL:5>Q7ARB <EOR>"}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zelk_test
