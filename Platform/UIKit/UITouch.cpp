/*
 * Keeps a finger's current and previous positions in the top-most view's coordinates and converts
 * them to a view's own only when asked.
 */
#include "Platform/UIKit/UITouch.h"

#include "Platform/UIKit/UIView.h"

namespace uikit
{
CGPoint UITouch::locationInView(const UIView* view) const
{
    return view ? view->convertPointFromView(m_Location, nullptr) : m_Location;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    return view ? view->convertPointFromView(m_PreviousLocation, nullptr) : m_PreviousLocation;
}

void UITouch::MoveTo(const CGPoint& windowLocation)
{
    m_PreviousLocation = m_Location;
    m_Location = windowLocation;
}

void UITouch::StartAt(const CGPoint& windowLocation)
{
    // With both points equal, a new touch shows no movement.
    m_PreviousLocation = windowLocation;
    m_Location = windowLocation;
}
} // namespace uikit
