// Form1 as the user finds it and handles it: its controls, keyboard and resizing.

#include "tests/e2e/expected_form1.h"
#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

using app::ControlId;

constexpr wchar_t kSampleAdif[] =
    L"<ADIF_VER:4>1.00 <EOH> <BAND:3:C>30M - <CALL:5:C>Q7ARB <MODE:3:C>SSB <QSO_DATE:8:D>20010503 "
    L"<RST_RCVD:2:C>52 <RST_SENT:2:C>59 - <TIME_ON:6:C>122500 <EOR>";

::testing::AssertionResult sameRect(const RECT& actual, const RECT& expected)
{
    if (EqualRect(&actual, &expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "{" << actual.left << "," << actual.top << "," << actual.right << ","
                                         << actual.bottom << "} instead of {" << expected.left << "," << expected.top
                                         << "," << expected.right << "," << expected.bottom << "}";
}

class Form1Test : public ::testing::Test {
protected:
    UploadProgram program;
};

TEST_F(Form1Test, OpensWithItsCaptionSizeAndSampleTexts)
{
    ASSERT_EQ(GetDpiForWindow(program.form()), 96U) << "the test prefix runs at 96 dpi";
    wchar_t caption[32] = {};
    GetWindowTextW(program.form(), caption, 32);
    EXPECT_STREQ(caption, L"Form1");
    RECT client{};
    GetClientRect(program.form(), &client);
    EXPECT_EQ(client.right, 700) << "10500 twips at 96 dpi";
    EXPECT_EQ(client.bottom, 192) << "2880 twips at 96 dpi";
    const auto style = static_cast<DWORD>(GetWindowLongW(program.form(), GWL_STYLE));
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));

    EXPECT_EQ(program.text(ControlId::txtADIF), kSampleAdif);
    EXPECT_EQ(program.text(ControlId::txtCallsign), L"Q9ZX");
    EXPECT_EQ(program.text(ControlId::Command1), L"Send to Zelk");
    EXPECT_EQ(program.text(ControlId::Label1), L"Zelk Call");
    EXPECT_EQ(program.text(ControlId::Label3), L"Zelk Password");
    EXPECT_EQ(program.text(ControlId::Label2), L"ADIF");
    // A password box does not give its text to another process; its length it does give.
    EXPECT_EQ(SendMessageW(program.control(ControlId::txtPassword), EM_LINELENGTH, 0, 0), 5);
    EXPECT_EQ(SendMessageW(program.control(ControlId::txtPassword), EM_GETPASSWORDCHAR, 0, 0), L'*');
}

TEST_F(Form1Test, ControlsStandAtTheirPlacesEachLabelJustBeforeTheBoxItNames)
{
    std::vector<int> zOrder;
    for (HWND child = GetWindow(program.form(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        zOrder.push_back(GetDlgCtrlID(child));
    }
    // A screen reader names a box after the label just before it in z-order; Tab skips labels.
    std::vector<int> expectedOrder;
    for (const ControlId id : {ControlId::Label2, ControlId::txtADIF, ControlId::Command1, ControlId::Label1,
                               ControlId::txtCallsign, ControlId::Label3, ControlId::txtPassword}) {
        expectedOrder.push_back(static_cast<int>(id));
    }
    for (const ExpectedControl& expected : kExpectedControls) {
        SCOPED_TRACE(static_cast<int>(expected.id));
        const HWND control = program.control(expected.id);
        ASSERT_NE(control, nullptr);
        wchar_t windowClass[32] = {};
        GetClassNameW(control, windowClass, 32);
        EXPECT_STREQ(windowClass, expected.windowClass);
        EXPECT_TRUE(sameRect(program.controlRect(expected.id), expectedRect(expected, 96)));
        const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        EXPECT_EQ((style & WS_TABSTOP) != 0, expected.tabStop);
        if (expected.windowClass == std::wstring(L"Edit")) {
            EXPECT_EQ(style & ES_MULTILINE, 0U) << "every box is single-line";
            EXPECT_EQ(style & ES_READONLY, 0U);
            EXPECT_EQ(SendMessageW(control, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "no box limits its text";
        }
        if (expected.id == ControlId::Command1) {
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << "not a default button";
        }
    }
    EXPECT_EQ(zOrder, expectedOrder);
}

TEST_F(Form1Test, StartsWithTheFocusAtTheStartOfTheLog)
{
    const HWND adif = program.control(ControlId::txtADIF);
    EXPECT_EQ(program.focusedWindow(), adif);
    DWORD start = 1;
    DWORD end = 1;
    SendMessageW(adif, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0U);
    EXPECT_EQ(end, 0U);
    // For a single-line edit this is the first character in view.
    EXPECT_EQ(SendMessageW(adif, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(Form1Test, TabCyclesThroughTheBoxesAndTheButton)
{
    ASSERT_TRUE(SetForegroundWindow(program.form()));
    const ControlId cycle[] = {ControlId::Command1, ControlId::txtCallsign, ControlId::txtPassword,
                               ControlId::txtADIF, ControlId::Command1};
    for (const ControlId next : cycle) {
        pressKey(VK_TAB);
        EXPECT_TRUE(waitUntil([&] { return program.focusedWindow() == program.control(next); }))
            << "Tab should reach control " << static_cast<int>(next);
    }
}

TEST_F(Form1Test, EnterAndEscInABoxNeitherSendNorClose)
{
    ASSERT_TRUE(SetForegroundWindow(program.form()));
    const auto tabTo = [&](ControlId next) {
        pressKey(VK_TAB);
        return waitUntil([&] { return program.focusedWindow() == program.control(next); });
    };
    const auto pressEnterAndEsc = [] {
        pressKey(VK_RETURN);
        pressKey(VK_ESCAPE);
    };
    pressEnterAndEsc(); // in txtADIF, which has the focus at start
    ASSERT_TRUE(tabTo(ControlId::Command1));
    ASSERT_TRUE(tabTo(ControlId::txtCallsign));
    pressEnterAndEsc();
    ASSERT_TRUE(tabTo(ControlId::txtPassword));
    pressEnterAndEsc();
    ASSERT_TRUE(tabTo(ControlId::txtADIF));
    ASSERT_TRUE(tabTo(ControlId::Command1));
    // Keys arrive in order: had any Enter or Esc pressed the button, its message box would have
    // taken the focus before the Tabs above could move it. Space on the button presses it now.
    pressKey(VK_SPACE);
    const MessageBoxView box = program.waitForMessageBox();
    program.dismiss(box);
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(IsWindowVisible(program.form()));
    EXPECT_EQ(program.libraryCalls().size(), 1U);
    EXPECT_FALSE(program.openMessageBox().has_value());
}

// Only the button's click sends: not its other notifications (a button with BS_NOTIFY sends its
// focus and double clicks), nor a command of another id, such as the dialog manager's IDOK.
TEST_F(Form1Test, OnlyAClickOfTheButtonSends)
{
    const HWND button = program.control(ControlId::Command1);
    const int buttonId = static_cast<int>(ControlId::Command1);
    for (const WPARAM command : {MAKEWPARAM(buttonId, BN_SETFOCUS), MAKEWPARAM(buttonId, BN_DOUBLECLICKED),
                                 MAKEWPARAM(buttonId, BN_KILLFOCUS), MAKEWPARAM(IDOK, BN_CLICKED)}) {
        // Handled as a press, the command would not return before its reply's box were dismissed.
        DWORD_PTR result = 0;
        ASSERT_NE(SendMessageTimeoutW(program.form(), WM_COMMAND, command, reinterpret_cast<LPARAM>(button),
                                      SMTO_NORMAL, 30000, &result),
                  0)
            << "command " << HIWORD(command) << " of control " << LOWORD(command) << " was not handled";
    }
    EXPECT_TRUE(program.libraryCalls().empty());
    EXPECT_FALSE(program.openMessageBox().has_value());
    program.pressAndReadReply();
    EXPECT_EQ(program.libraryCalls().size(), 1U);
}

// The call sign and password boxes take what is typed, and give back what they held by their own
// undo, Ctrl+Z or Undo in their menu, as edits do: the paste that the program takes over in them
// leaves the rest of the edit's work to the edit.
TEST_F(Form1Test, TheCallSignAndPasswordBoxesTakeTypingAndUndoIt)
{
    ASSERT_TRUE(SetForegroundWindow(program.form()));
    const struct {
        ControlId box;
        void (*undo)(const UploadProgram&, ControlId);
    } boxes[] = {
        {ControlId::txtCallsign, [](const UploadProgram&, ControlId) { pressControlKey('Z'); }},
        // What Undo in the box's menu sends.
        {ControlId::txtPassword,
         [](const UploadProgram& form, ControlId box) { SendMessageW(form.control(box), WM_UNDO, 0, 0); }},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(static_cast<int>(box.box));
        const std::wstring before = program.text(box.box);
        // Tab selects the whole of the box that it reaches; what is typed replaces it.
        const auto focused = [&] { return program.focusedWindow() == program.control(box.box); };
        for (int tabs = 0; tabs < 4 && !focused(); ++tabs) {
            pressKey(VK_TAB);
            waitUntil(focused, std::chrono::milliseconds(500));
        }
        ASSERT_TRUE(focused());
        pressKey('5');
        pressKey('7');
        EXPECT_TRUE(waitUntil([&] { return program.text(box.box) == L"57"; })) << utf8FromWide(program.text(box.box));
        box.undo(program, box.box);
        EXPECT_TRUE(waitUntil([&] { return program.text(box.box) == before; })) << utf8FromWide(program.text(box.box));
    }
}

TEST_F(Form1Test, ResizingAndMaximisingLeaveEveryControlInPlace)
{
    const auto controlRects = [&] {
        std::vector<RECT> rects;
        for (const ExpectedControl& expected : kExpectedControls) {
            rects.push_back(program.controlRect(expected.id));
        }
        return rects;
    };
    SetWindowPos(program.form(), nullptr, 0, 0, 1200, 700, SWP_NOMOVE | SWP_NOZORDER);
    const auto resized = controlRects();
    SetWindowPos(program.form(), nullptr, 0, 0, 300, 120, SWP_NOMOVE | SWP_NOZORDER);
    const auto shrunk = controlRects();
    ShowWindow(program.form(), SW_MAXIMIZE);
    const auto maximised = controlRects();
    for (std::size_t index = 0; index < std::size(kExpectedControls); ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(sameRect(resized[index], expectedRect(kExpectedControls[index], 96)));
        EXPECT_TRUE(sameRect(shrunk[index], expectedRect(kExpectedControls[index], 96)));
        EXPECT_TRUE(sameRect(maximised[index], expectedRect(kExpectedControls[index], 96)));
    }
}

// Without them Wine draws the title bar's buttons as letters, and the Western message font
// falls back to a wider one.
TEST(FontTest, TheTitleBarsAndTheMessageFontsAreThere)
{
    const HDC screen = GetDC(nullptr);
    for (const std::wstring face : {L"Marlett", L"Tahoma"}) {
        LOGFONTW asked{};
        asked.lfHeight = -12;
        asked.lfCharSet = DEFAULT_CHARSET;
        face.copy(asked.lfFaceName, LF_FACESIZE - 1);
        const win32::UniqueFont font(CreateFontIndirectW(&asked));
        const HGDIOBJ previous = SelectObject(screen, font.get());
        wchar_t matched[LF_FACESIZE] = {};
        GetTextFaceW(screen, LF_FACESIZE, matched);
        SelectObject(screen, previous);
        EXPECT_EQ(std::wstring(matched), face) << "the system has no font " << testing::PrintToString(face);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(Form1Test, EditsSurvivePressesAndOnlyClosingEndsTheProgram)
{
    program.setText(ControlId::txtADIF, L"<CALL:4>Q1AB <EOR>");
    program.setText(ControlId::txtCallsign, L"Q2CD");
    program.setLibraryReply(std::string("Thanks", 7));
    for (int press = 0; press < 3; ++press) {
        program.pressAndReadReply();
        EXPECT_EQ(program.text(ControlId::txtADIF), L"<CALL:4>Q1AB <EOR>");
        EXPECT_EQ(program.text(ControlId::txtCallsign), L"Q2CD");
    }
    EXPECT_TRUE(program.isRunning());
    PostMessageW(program.form(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return !program.isRunning(); })) << "closing Form1 ends the program";
}

} // namespace
} // namespace zelk_test
