// Drags from a real X11 toolkit onto the running program, as a Linux file manager, a browser or
// an editor drags: a GTK 3 window (tests/drag/gtk_drag.py) offers the data, and real X input
// (xdotool) presses, moves and releases the mouse. In Wine's virtual desktop, as the tests run,
// and with Wine's plain X11 windows. A machine without GTK fails these tests: they do not skip.

#include "tests/e2e/upload_program.h"
#include "tests/support/offered_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zelk_test {
namespace {

using app::ControlId;

const std::wstring kTypedLog = L"<CALL:4>Q1AB <EOR>";
// Q7ÄRB worked on 20 m, with a line break of each kind.
const std::wstring kLog = L"<CALL:5>Q7\u00C4RB <BAND:3>20M <EOR>\r\n<CALL:4>Q1AB <EOR>\n";

struct DragMode {
    const char* name;
    // Where empty, the virtual desktop that the tests run in.
    const wchar_t* desktop;
};

void PrintTo(const DragMode& mode, std::ostream* out)
{
    *out << mode.name;
}

class RealDragTest : public ::testing::TestWithParam<DragMode> {
protected:
    void SetUp() override
    {
        if (!runsUnderWine()) {
            GTEST_SKIP() << "the drag's source is a GTK window on the X display that Wine draws on; on Windows, "
                            "LogDropTest drags from inside";
        }
        ProgramSetup setup;
        setup.desktop = GetParam().desktop;
        program_.emplace(setup);
        program().setText(ControlId::txtADIF, kTypedLog);
        // The drop target is registered once the window has first gone idle.
        ASSERT_TRUE(waitUntil([&] { return GetPropW(program().form(), kOleDropTargetProperty) != nullptr; }))
            << "Form1 never became a drop target";
    }

    [[nodiscard]] const UploadProgram& program() const { return *program_; }

    [[nodiscard]] std::filesystem::path file(const std::wstring& name, const std::string& bytes) const
    {
        const auto path = program().folder() / name;
        writeFile(path, bytes);
        return path;
    }

    // Drags what the arguments name from the GTK window onto the middle of the log box.
    void dragOntoTheLogBox(const std::vector<std::string>& what) const
    {
        RECT box{};
        GetWindowRect(program().control(ControlId::txtADIF), &box);
        const TempFolder results;
        const auto result = results.path() / L"result";
        std::wstring commandLine = L"/usr/bin/python3 " + widen(unixPath(sourceFolder() / L"tests/drag/gtk_drag.py")) +
                                   L" " + std::to_wstring((box.left + box.right) / 2) + L" " +
                                   std::to_wstring((box.top + box.bottom) / 2) + L" " +
                                   widen(GetParam().desktop[0] == L'\0' ? "--desktop" : "--plain") + L" " +
                                   widen(unixPath(result));
        for (const std::string& argument : what) {
            commandLine += L" \"" + widen(argument) + L"\"";
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // Wine runs a Linux program that a Windows program starts.
        ASSERT_TRUE(CreateProcessW(L"Z:\\usr\\bin\\python3", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process))
            << "no /usr/bin/python3 (Debian's python3-gi and gir1.2-gtk-3.0 are needed)";
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(result); }, std::chrono::seconds(40)))
            << "the GTK drag source did not run: are python3-gi, gir1.2-gtk-3.0 and xdotool installed?";
        EXPECT_EQ(readFile(result), "dragged") << "what the GTK drag source says of its drag";
    }

    static std::wstring widen(const std::string& text) { return wideFromUtf8(text); }

    static std::filesystem::path sourceFolder() { return ZELK_SOURCE_FOLDER; }

private:
    std::optional<UploadProgram> program_;
};

TEST_P(RealDragTest, AUtf8LogWhoseNameHasASpaceOpensAndReachesTheLibraryByteForByte)
{
    const auto log = file(L"station log \u00C4.adi", utf8FromWide(kLog));
    dragOntoTheLogBox({"--files", unixPath(log)});
    EXPECT_TRUE(waitUntil([&] { return program().text(ControlId::txtADIF) == kLog; }))
        << testing::PrintToString(program().text(ControlId::txtADIF));
    const std::optional<MessageBoxView> complaint = program().openMessageBox();
    ASSERT_FALSE(complaint.has_value()) << "the drop is taken once, and without a complaint: "
                                        << utf8FromWide(complaint ? complaint->text : L"");

    program().pressAndReadReply();
    const auto calls = program().libraryCalls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[kAdif], ansiFromWide(kLog));
}

TEST_P(RealDragTest, TwoFilesAreRefusedWithTheMessage)
{
    const auto one = file(L"one.adi", "<EOR>");
    const auto two = file(L"two.adi", "<EOR>");
    dragOntoTheLogBox({"--files", unixPath(one), unixPath(two)});
    const MessageBoxView box = program().waitForMessageBox();
    EXPECT_NE(box.text.find(L"Drop one log at a time."), std::wstring::npos) << testing::PrintToString(box.text);
    program().dismiss(box);
    EXPECT_EQ(program().text(ControlId::txtADIF), kTypedLog);
    EXPECT_FALSE(program().openMessageBox().has_value()) << "refused once";
}

TEST_P(RealDragTest, ADraggedTextReplacesTheLog)
{
    const std::wstring text = L"<CALL:5>Q7\u00C4RB <EOR> <CALL:4>Q1AB <EOR>";
    dragOntoTheLogBox({"--text", utf8FromWide(text)});
    EXPECT_TRUE(waitUntil([&] { return program().text(ControlId::txtADIF) == text; }))
        << testing::PrintToString(program().text(ControlId::txtADIF));
    SendMessageW(program().control(ControlId::txtADIF), WM_UNDO, 0, 0);
    EXPECT_EQ(program().text(ControlId::txtADIF), kTypedLog) << "Ctrl+Z brings the typed log back";
}

TEST_P(RealDragTest, ATextThatTheLogBoxTakesOnlyInPartIsRefusedAndTheBoxKeepsItsText)
{
    SendMessageW(program().control(ControlId::txtADIF), EM_SETLIMITTEXT, kTypedLog.size() + 3, 0);
    dragOntoTheLogBox({"--text", utf8FromWide(kLog)});
    const MessageBoxView box = program().waitForMessageBox();
    EXPECT_NE(box.text.find(kNotTakenWhole), std::wstring::npos) << testing::PrintToString(box.text);
    program().dismiss(box);
    EXPECT_EQ(program().text(ControlId::txtADIF), kTypedLog);
}

TEST_P(RealDragTest, AnEmptyTextIsRefusedWithTheMessage)
{
    dragOntoTheLogBox({"--text", ""});
    const MessageBoxView box = program().waitForMessageBox();
    EXPECT_NE(box.text.find(L"The dropped text is empty."), std::wstring::npos) << testing::PrintToString(box.text);
    program().dismiss(box);
    EXPECT_EQ(program().text(ControlId::txtADIF), kTypedLog);
    EXPECT_FALSE(program().openMessageBox().has_value()) << "refused once";
}

INSTANTIATE_TEST_SUITE_P(Desktops, RealDragTest,
                         ::testing::Values(DragMode{"VirtualDesktop", L""}, DragMode{"PlainX11Windows", L"Plain"}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zelk_test
