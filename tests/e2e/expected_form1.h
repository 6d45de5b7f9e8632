#pragma once

// Form1's layout as the window is defined, in twips, which the tests hold the real window to.

#include "app/form1_controls.h"

#include <windows.h>

namespace zelk_test {

struct ExpectedControl {
    app::ControlId id;
    const wchar_t* windowClass;
    int left, top, width, height; // twips in the client area
    bool tabStop;
};

// In tab order.
inline constexpr ExpectedControl kExpectedControls[] = {
    {app::ControlId::txtADIF, L"Edit", 720, 360, 6975, 1215, true},
    {app::ControlId::Command1, L"Button", 720, 1800, 2055, 495, true},
    {app::ControlId::txtCallsign, L"Edit", 5040, 1800, 1935, 375, true},
    {app::ControlId::txtPassword, L"Edit", 5040, 2280, 1935, 375, true},
    {app::ControlId::Label1, L"Static", 4080, 1800, 855, 255, false},
    {app::ControlId::Label3, L"Static", 3720, 2280, 1215, 375, false},
    {app::ControlId::Label2, L"Static", 120, 360, 615, 375, false},
};

inline constexpr int kClientWidthTwips = 10500;
inline constexpr int kClientHeightTwips = 2880;

inline int pixels(int twips, int dpi)
{
    return MulDiv(twips, dpi, 1440);
}

// Where the control stands at the dpi, in pixels of the client area.
inline RECT expectedRect(const ExpectedControl& control, int dpi)
{
    const int left = pixels(control.left, dpi);
    const int top = pixels(control.top, dpi);
    return {left, top, left + pixels(control.width, dpi), top + pixels(control.height, dpi)};
}

} // namespace zelk_test
