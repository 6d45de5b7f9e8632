#include <windows.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Aware of each monitor's dpi as the program is, the tests read its windows' true pixels;
    // an unaware process would be shown them scaled to 96 dpi.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
