/*
 * A square view whose starting side comes from its style; its centre is not stored but worked out
 * from the frame.
 */
#include "Platform/UIKit/UIActivityIndicatorView.h"

namespace uikit
{
namespace
{
double SideForStyle(int style)
{
    return style == UIActivityIndicatorViewStyleWhiteLarge ? 37.0 : 20.0;
}
} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(int style)
    : UIView(CGRectMake(0.0, 0.0, SideForStyle(style), SideForStyle(style))), m_Style(style)
{
}

void UIActivityIndicatorView::setCenter(const CGPoint& center)
{
    const CGSize size = frame().size;
    // The size stays and only the origin moves: side 37 centred on (160, 240) starts at (141.5,
    // 221.5).
    setFrame(CGRectMake(center.x - size.width / 2.0, center.y - size.height / 2.0, size.width, size.height));
}

CGPoint UIActivityIndicatorView::center() const
{
    const CGRect f = frame();
    return CGPoint{f.origin.x + f.size.width / 2.0, f.origin.y + f.size.height / 2.0};
}
} // namespace uikit
