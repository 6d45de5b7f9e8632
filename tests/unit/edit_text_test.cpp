// A box that takes less than it was given, as an edit that cannot allocate for a change does
// (EN_ERRSPACE), gets its text and selection of before back, and the caller hears of it. An edit
// held to a few characters with EM_SETLIMITTEXT stands in for one that memory runs out in.

#include "win32/edit_text.h"
#include "win32/unique_handle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Replacement {
    const char* name;
    const wchar_t* before;
    DWORD selectionStart;
    DWORD selectionEnd;
    const wchar_t* text;
    // What the edit takes; it takes less above it.
    UINT limit;
    bool whole;
    const wchar_t* after;
};

void PrintTo(const Replacement& replacement, std::ostream* out)
{
    *out << replacement.name;
}

class EditTextTest : public ::testing::TestWithParam<Replacement> {};

TEST_P(EditTextTest, TheEditHoldsTheWholeTextOrWhatItHeldBefore)
{
    const Replacement& replacement = GetParam();
    const HWND edit = CreateWindowExW(0, L"EDIT", replacement.before, WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 20, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, replacement.limit, 0);
    SendMessageW(edit, EM_SETSEL, replacement.selectionStart, replacement.selectionEnd);

    EXPECT_EQ(win32::replaceSelectionWhole(edit, replacement.text), replacement.whole);

    wchar_t text[64]{};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::wstring(text), replacement.after);
    if (!replacement.whole) {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, replacement.selectionStart) << "the selection of before";
        EXPECT_EQ(end, replacement.selectionEnd);
    }
    DestroyWindow(edit);
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, EditTextTest,
    ::testing::Values(Replacement{"Fits", L"abc", 1, 2, L"XYZ", 10, true, L"aXYZc"},
                      Replacement{"FitsExactly", L"abc", 0, 3, L"123456", 6, true, L"123456"},
                      Replacement{"EmptyText", L"abc", 1, 2, L"", 10, true, L"ac"},
                      Replacement{"AllReplacedByTooMuch", L"abc", 0, 3, L"1234567", 6, false, L"abc"},
                      Replacement{"InsertedAtTheEndPastTheLimit", L"abc", 3, 3, L"xyzw", 6, false, L"abc"},
                      Replacement{"PartReplacedPastTheLimit", L"abcdef", 2, 4, L"1234", 6, false, L"abcdef"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
