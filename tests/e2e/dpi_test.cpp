// Form1 at the dpi of the screen: its client area and every control follow the twips of the
// layout.

#include "tests/e2e/expected_form1.h"
#include "tests/e2e/upload_program.h"
#include "tests/support/scoped_log_pixels.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

// Expected places are worked out from twips, 1440 to the inch: a pixel is 15 twips at 96 dpi, 12
// at 120 and 10 at 144. The checks are not fatal, so one run reports each control that is off.
void expectLayoutAt(const UploadProgram& program, int dpi)
{
    for (const ExpectedControl& control : kExpectedControls) {
        SCOPED_TRACE(static_cast<int>(control.id));
        const RECT actual = program.controlRect(control.id);
        const RECT expected = expectedRect(control, dpi);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
    }
}

class DpiTest : public ::testing::TestWithParam<int> {};

TEST_P(DpiTest, TheLayoutScalesWithTheDpi)
{
    const int dpi = GetParam();
    // Declared before program, so that it is constructed first and destroyed last: the program's
    // whole life falls within it.
    const ScopedLogPixels logPixels(static_cast<DWORD>(dpi));
    const UploadProgram program;
    // The geometry is the check: Wine answers GetDpiForWindow for another process's window with
    // the dpi that the asking process started with.

    RECT client{};
    GetClientRect(program.form(), &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    EXPECT_EQ(client.right, pixels(kClientWidthTwips, dpi));
    EXPECT_EQ(client.bottom, pixels(kClientHeightTwips, dpi));
    expectLayoutAt(program, dpi);
}

TEST(DpiChangeTest, AMoveToAMonitorOfAnotherDpiLaysTheWindowOutAgain)
{
    ProgramSetup setup;
    setup.libraryChangesDpiTo = 144;
    const UploadProgram program(setup);
    // The library brings about the change of dpi, so a press has to reach it before anything is
    // measured.
    program.pressAndReadReply();

    expectLayoutAt(program, 144);
    RECT window{};
    GetWindowRect(program.form(), &window);
    // Left, top, right, bottom in screen coordinates: the window must end up exactly on the
    // rectangle suggested to it.
    const auto& suggested = kSuggestedRectAfterDpiChange;
    EXPECT_EQ(window.left, suggested[0]);
    EXPECT_EQ(window.top, suggested[1]);
    EXPECT_EQ(window.right, suggested[2]);
    EXPECT_EQ(window.bottom, suggested[3]);

    std::vector<LibraryEvent> changes;
    for (const LibraryEvent& event : program.libraryEvents()) {
        if (event.kind == LibraryEventKind::DpiChanged) {
            changes.push_back(event);
        }
    }
    // Fatal, like the size check below, because the elements are indexed next.
    ASSERT_EQ(changes.size(), 1U);
    const std::vector<std::string>& heights = changes[0].fields;
    ASSERT_EQ(heights.size(), 4U);
    EXPECT_EQ(heights[0], heights[1]) << "the message font at the dpi of the start";
    EXPECT_EQ(heights[2], heights[3]) << "the message font at the new dpi";
    // Without this, two pairs that agree only because the font never changed would pass.
    EXPECT_NE(heights[0], heights[2]);
}

// The suffix names each case by its dpi, such as 96Dpi; GoogleTest needs these names to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Dpi, DpiTest, ::testing::Values(96, 120, 144, 192),
                         [](const auto& test) { return std::to_string(test.param) + "Dpi"; });

} // namespace
} // namespace zelk_test
