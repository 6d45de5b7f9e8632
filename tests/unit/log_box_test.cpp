// The log box's undo against the platform's own edit: the same steps in both leave the same text
// and selection, but where an undo brings back a whole text, which the log box shows from its
// start (the caret at 0) where the edit leaves it selected. An undo that changes nothing, or
// brings back a part, or empties the box, is the edit's own.

#include "app/form1_controls.h"
#include "app/log_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr wchar_t kLog[] = L"<CALL:5>Q7ARB <EOR> <CALL:5>Q9ZXP <EOR>";
constexpr wchar_t kCtrlZ = 0x1A;

struct Edit {
    std::wstring text;
    DWORD start = 0;
    DWORD end = 0;
};

Edit stateOf(HWND edit)
{
    Edit state;
    state.text.resize(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1);
    state.text.resize(static_cast<std::size_t>(
        GetWindowTextW(edit, state.text.data(), static_cast<int>(state.text.size()))));
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&state.start), reinterpret_cast<LPARAM>(&state.end));
    return state;
}

class NoPaste final : public app::PasteReceiver {
public:
    void finishPaste(HWND, const app::BoxOutcome&) noexcept override {}
};

enum class LogBoxEnds { AsTheEdit, FromItsStart };
// What is done to the box before its undo, and which of the ways to undo undoes it.
enum class Change { None, TypeACharacter, DeleteTheSelection };
enum class Undo { Message, EditMessage, CtrlZ };

struct UndoCase {
    const char* name;
    const wchar_t* text;
    // The selection that the change is made at: -1 for the end.
    int selectionStart;
    int selectionEnd;
    Change change;
    Undo undo;
    LogBoxEnds ends;
};

void PrintTo(const UndoCase& undoCase, std::ostream* out)
{
    *out << undoCase.name;
}

void type(HWND edit, wchar_t character)
{
    SendMessageW(edit, WM_CHAR, character, 0);
}

void changeAndUndo(HWND edit, const UndoCase& undoCase)
{
    SetWindowTextW(edit, undoCase.text);
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(undoCase.selectionStart), undoCase.selectionEnd);
    switch (undoCase.change) {
    case Change::None:
        break;
    case Change::TypeACharacter:
        type(edit, L'x');
        break;
    case Change::DeleteTheSelection:
        SendMessageW(edit, WM_CLEAR, 0, 0);
        break;
    }
    switch (undoCase.undo) {
    case Undo::Message:
        SendMessageW(edit, WM_UNDO, 0, 0);
        break;
    case Undo::EditMessage:
        SendMessageW(edit, EM_UNDO, 0, 0);
        break;
    case Undo::CtrlZ:
        type(edit, kCtrlZ);
        break;
    }
}

class LogBoxUndoTest : public ::testing::TestWithParam<UndoCase> {
protected:
    static HWND makeEdit()
    {
        const app::ControlClass textBox = app::controlClass(app::ControlKind::TextBox);
        return CreateWindowExW(textBox.exStyle, textBox.name, kLog, textBox.style | WS_POPUP, 0, 0, 300, 30, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    void TearDown() override
    {
        DestroyWindow(plainEdit_);
        DestroyWindow(logBox_);
    }

    NoPaste receiver_;
    HWND plainEdit_ = makeEdit();
    HWND logBox_ = makeEdit();
};

TEST_P(LogBoxUndoTest, EndsAsTheEditsOwnUndoButShowsAWholeTextFromItsStart)
{
    ASSERT_NE(plainEdit_, nullptr);
    ASSERT_NE(logBox_, nullptr);
    ASSERT_TRUE(app::extendLogBox(logBox_, receiver_));
    changeAndUndo(plainEdit_, GetParam());
    changeAndUndo(logBox_, GetParam());
    const Edit edit = stateOf(plainEdit_);
    const Edit logBox = stateOf(logBox_);
    EXPECT_EQ(logBox.text, edit.text);
    if (GetParam().ends == LogBoxEnds::FromItsStart) {
        ASSERT_EQ(edit.start, 0U);
        ASSERT_EQ(edit.end, edit.text.size()) << "the edit's own undo selects the whole text that it brings back";
        EXPECT_EQ(logBox.start, 0U);
        EXPECT_EQ(logBox.end, 0U);
    } else {
        EXPECT_EQ(logBox.start, edit.start);
        EXPECT_EQ(logBox.end, edit.end);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Undos, LogBoxUndoTest,
    ::testing::Values(
        UndoCase{"NothingToUndoWithTheWholeTextSelected", kLog, 0, -1, Change::None, Undo::EditMessage,
                 LogBoxEnds::AsTheEdit},
        // Windows' edit keeps the selection, Wine's puts the caret at the start.
        UndoCase{"NothingToUndoWithTheCaretAtTheStart", kLog, 0, 0, Change::None, Undo::EditMessage,
                 LogBoxEnds::AsTheEdit},
        UndoCase{"ATextTypedOverTheWholeOne", kLog, 0, -1, Change::TypeACharacter, Undo::CtrlZ,
                 LogBoxEnds::FromItsStart},
        UndoCase{"ACharacterTypedAtTheEnd", kLog, -1, -1, Change::TypeACharacter, Undo::Message,
                 LogBoxEnds::AsTheEdit},
        UndoCase{"ThePartAtTheStartDeleted", kLog, 0, 5, Change::DeleteTheSelection, Undo::CtrlZ,
                 LogBoxEnds::AsTheEdit},
        UndoCase{"ATextTypedIntoAnEmptyBox", L"", 0, 0, Change::TypeACharacter, Undo::EditMessage,
                 LogBoxEnds::AsTheEdit}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
