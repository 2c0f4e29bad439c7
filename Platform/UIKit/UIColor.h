#pragma once
// A colour of the view stand-in: red, green, blue and alpha from 0 to 1.

namespace uikit
{
struct UIColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;

    static UIColor whiteColor() { return UIColor{1.0, 1.0, 1.0, 1.0}; }
    static UIColor clearColor() { return UIColor{}; }
    static UIColor blackColor() { return UIColor{0.0, 0.0, 0.0, 1.0}; }
    bool operator==(const UIColor&) const = default;
};
} // namespace uikit
