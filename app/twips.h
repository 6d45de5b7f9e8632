#pragma once

#include <windows.h>

namespace app {

// The window's layout is given in twips, 1/1440 inch: 15 to a pixel at 96 dpi.
inline constexpr int kTwipsPerInch = 1440;

// Pixels at the window's dpi for a length in twips, rounded to the nearest pixel.
inline int twipsToPixels(int twips, UINT dpi) noexcept
{
    return MulDiv(twips, static_cast<int>(dpi), kTwipsPerInch);
}

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
};

inline PixelRect twipsToPixels(const TwipsRect& twips, UINT dpi) noexcept
{
    return {twipsToPixels(twips.left, dpi), twipsToPixels(twips.top, dpi), twipsToPixels(twips.width, dpi),
            twipsToPixels(twips.height, dpi)};
}

} // namespace app
