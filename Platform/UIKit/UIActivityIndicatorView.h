#pragma once
// The spinning activity indicator of the view stand-in: a small square view
// of a style whose animation can be started and stopped. Main thread.

#include "Platform/UIKit/UIView.h"

namespace uikit
{
enum UIActivityIndicatorViewStyle : int
{
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView
{
public:
    // The large style is 37 points square, the others 20.
    explicit UIActivityIndicatorView(int style);

    int activityIndicatorViewStyle() const { return m_Style; }
    void startAnimating() { m_Animating = true; }
    void stopAnimating() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }
    // Moves the frame so that its middle lies on the point.
    void setCenter(const CGPoint& center);
    CGPoint center() const;

private:
    int m_Style;
    bool m_Animating = false;
};
} // namespace uikit
