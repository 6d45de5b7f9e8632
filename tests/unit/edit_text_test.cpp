// A box that takes less than it was given, as an edit that cannot allocate for a change does
// (EN_ERRSPACE), gets its text and selection of before back by its own undo, and the caller hears
// of it; a replacement that it takes whole is undone by the user's Ctrl+Z, as a paste of the
// edit's own is. An edit held to a few characters with EM_SETLIMITTEXT stands in for one that
// memory runs out in.

#include "app/whole_paste.h"
#include "win32/edit_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using win32::Replacement;

struct ReplacementCase {
    const char* name;
    const wchar_t* before;
    DWORD selectionStart;
    DWORD selectionEnd;
    const wchar_t* text;
    // What the edit takes; it takes less above it.
    UINT limit;
    Replacement outcome;
    const wchar_t* after;
};

void PrintTo(const ReplacementCase& replacement, std::ostream* out)
{
    *out << replacement.name;
}

std::wstring textOf(HWND edit)
{
    wchar_t text[64]{};
    GetWindowTextW(edit, text, 64);
    return text;
}

HWND makeEdit(const wchar_t* text, UINT limit)
{
    const HWND edit = CreateWindowExW(0, L"EDIT", text, WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 20, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, limit, 0);
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    return edit;
}

class EditTextTest : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(EditTextTest, TheEditHoldsTheWholeTextUndoablyOrWhatItHeldBefore)
{
    const ReplacementCase& replacement = GetParam();
    const HWND edit = makeEdit(replacement.before, replacement.limit);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, EM_SETSEL, replacement.selectionStart, static_cast<LPARAM>(replacement.selectionEnd));

    EXPECT_EQ(win32::replaceSelection(edit, replacement.text), replacement.outcome);

    EXPECT_EQ(textOf(edit), replacement.after);
    if (replacement.outcome == Replacement::Whole) {
        SendMessageW(edit, EM_UNDO, 0, 0);
        EXPECT_EQ(textOf(edit), replacement.before) << "Ctrl+Z gives back what the edit held";
    } else {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, replacement.selectionStart) << "the selection of before";
        EXPECT_EQ(end, replacement.selectionEnd);
        SendMessageW(edit, EM_UNDO, 0, 0);
        EXPECT_EQ(textOf(edit), replacement.after) << "Ctrl+Z does not bring back the part that the edit took";
    }
    DestroyWindow(edit);
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, EditTextTest,
    ::testing::Values(ReplacementCase{"Fits", L"abc", 1, 2, L"XYZ", 10, Replacement::Whole, L"aXYZc"},
                      ReplacementCase{"FitsExactly", L"abc", 0, 3, L"123456", 6, Replacement::Whole, L"123456"},
                      ReplacementCase{"EmptyText", L"abc", 1, 2, L"", 10, Replacement::Whole, L"ac"},
                      ReplacementCase{"AllReplacedByTooMuch", L"abc", 0, 3, L"1234567", 6, Replacement::PutBack, L"abc"},
                      ReplacementCase{"InsertedAtTheEndPastTheLimit", L"abc", 3, 3, L"xyzw", 6, Replacement::PutBack,
                                      L"abc"},
                      ReplacementCase{"PartReplacedPastTheLimit", L"abcdef", 2, 4, L"1234", 6, Replacement::PutBack,
                                      L"abcdef"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EditTextUndoTest, AReplacementThatTookNothingLeavesTheUsersLastChangeToUndo)
{
    const HWND edit = makeEdit(L"ab", 3);
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"c"));
    ASSERT_EQ(textOf(edit), L"abc");

    EXPECT_EQ(win32::replaceSelection(edit, L"x"), Replacement::PutBack);
    EXPECT_EQ(textOf(edit), L"abc");
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(textOf(edit), L"ab") << "the undo is still the user's typing";
    DestroyWindow(edit);
}

// An edit whose undo does nothing, as where it could not keep what it replaced.
LRESULT CALLBACK refuseUndo(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(edit, L"original"));
    if (message == EM_UNDO) {
        return FALSE;
    }
    return CallWindowProcW(original, edit, message, wParam, lParam);
}

// An edit of "abc" that takes 6 characters, its caret at the end, whose undo does nothing.
HWND makeEditThatCannotUndo()
{
    const HWND edit = makeEdit(L"abc", 6);
    SetPropW(edit, L"original", reinterpret_cast<HANDLE>(GetWindowLongPtrW(edit, GWLP_WNDPROC)));
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(refuseUndo));
    SendMessageW(edit, EM_SETSEL, 3, 3);
    return edit;
}

void destroyEditThatCannotUndo(HWND edit)
{
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropW(edit, L"original")));
    RemovePropW(edit, L"original");
    DestroyWindow(edit);
}

TEST(EditTextUndoTest, AnEditThatKeptPartAndCannotUndoSaysSo)
{
    const HWND edit = makeEditThatCannotUndo();
    EXPECT_EQ(win32::replaceSelection(edit, L"xyzw"), Replacement::Partly);
    EXPECT_EQ(textOf(edit), L"abcxyz");
    destroyEditThatCannotUndo(edit);
}

// The paste of a box, into such an edit: the user hears that it holds only part of the text.
TEST(EditTextUndoTest, APasteThatAnEditKeptInPartAndCannotUndoIsSaidToBeTakenInPart)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::wstring pasted = L"xyzw";
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    std::memcpy(GlobalLock(memory), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();

    const HWND edit = makeEditThatCannotUndo();
    const app::BoxOutcome outcome = app::pasteWhole(edit, app::PastedLines::All);
    const auto* refusal = std::get_if<app::Refusal>(&outcome);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->reason, app::Refusal::Reason::TakenInPart);
    EXPECT_EQ(textOf(edit), L"abcxyz");
    destroyEditThatCannotUndo(edit);
}

} // namespace
