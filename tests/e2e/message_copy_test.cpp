// A message box of the program's is copied by Ctrl+C and Ctrl+Insert as Windows' own message box
// copies it: caption, text and buttons between rules, one text that the user can paste into a report.
// The keys are real key presses into the box, under any platform's message box.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

struct CopiedBox {
    const char* name;
    // The program, started, with the box open: a reply, a failure on the window's thread, or the
    // crash report, which has a thread of its own.
    ProgramSetup setup;
    WORD key;
};

std::wstring copyOf(const MessageBoxView& box)
{
    const std::wstring rule = L"---------------------------\r\n";
    std::wstring buttons;
    for (const int id : box.buttonIds) {
        buttons += windowText(GetDlgItem(box.window, id)) + L"   ";
    }
    return rule + box.caption + L"\r\n" + rule + box.text + L"\r\n" + rule + buttons + L"\r\n" + rule;
}

void PrintTo(const CopiedBox& copied, std::ostream* out)
{
    *out << copied.name;
}

class MessageCopyTest : public ::testing::TestWithParam<CopiedBox> {};

TEST_P(MessageCopyTest, TheKeyCopiesTheBoxAsWindowsCopiesItsMessageBoxes)
{
    const UploadProgram program(GetParam().setup);
    program.press();
    const MessageBoxView box = program.waitForMessageBox();
    ASSERT_EQ(box.caption, L"Zelk Upload");
    ASSERT_FALSE(box.text.empty());
    ASSERT_EQ(box.buttonIds, std::vector<int>{IDOK});
    const std::wstring before = L"copied before the box";
    copyText(before);
    ASSERT_TRUE(SetForegroundWindow(box.window));
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == box.window; }));

    pressControlKey(GetParam().key);
    ASSERT_TRUE(waitUntil([&] { return clipboardText() != before; })) << "the key copied nothing";
    EXPECT_EQ(clipboardText(), copyOf(box));
    EXPECT_EQ(clipboardText().find(L"Secret"), std::wstring::npos);
    EXPECT_TRUE(IsWindow(box.window)) << "a copy leaves the box open";
    program.dismiss(box);
}

ProgramSetup withoutLibrary()
{
    ProgramSetup setup;
    setup.libraryBesideProgram.clear();
    return setup;
}

ProgramSetup withCrashingLibrary()
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashByNullWrite;
    return setup;
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageCopyTest,
                         ::testing::Values(CopiedBox{"Reply", {}, 'C'}, CopiedBox{"Failure", withoutLibrary(), VK_INSERT},
                                           CopiedBox{"CrashReport", withCrashingLibrary(), 'C'}),
                         [](const auto& copied) { return std::string(copied.param.name); });

} // namespace
} // namespace zelk_test
