/*
 * Keeps the view tree and does the work that walks it: converting points, hit testing, layout,
 * safe-area insets and passing touches upward. Parent and child links are bare pointers that own
 * nothing, so adding, removing and destroying a view must keep both sides in step. Geometry and
 * tree changes mark layout as needed, and layoutIfNeeded does it later, while inset changes are
 * reported at once. Callbacks may alter the tree, which is why those walks use copies.
 */
#include "Platform/UIKit/UIView.h"

#include "Platform/UIKit/EventSourceInternal.h"
#include "Platform/UIKit/SystemMethods.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIEvent.h"

#include <algorithm>

namespace uikit
{
UIView::UIView(const CGRect& frame) : m_Frame(frame), m_Bounds(CGRect{CGPoint(), frame.size}) {}

UIView::~UIView()
{
    detail::ViewDestroyed(this);
    removeFromSuperview();
    // Subviews outlive their parent and become roots of their own trees.
    for (UIView* child : m_Subviews)
        child->m_Superview = nullptr;
    for (UIGestureRecognizer* recognizer : m_GestureRecognizers)
        recognizer->m_View = nullptr;
}

void UIView::setFrame(const CGRect& frame)
{
    // Compared before the new frame is stored. A mere move asks for no layout, but it can still
    // change how much of the view the insets cover.
    const bool resized = !(frame.size == m_Frame.size);
    m_Frame = frame;
    m_Bounds.size = frame.size;
    if (resized)
        setNeedsLayout();
    UpdateSafeAreaInsets();
}

void UIView::setBounds(const CGRect& bounds)
{
    const bool resized = !(bounds.size == m_Bounds.size);
    m_Bounds = bounds;
    m_Frame.size = bounds.size;
    if (resized)
        setNeedsLayout();
    UpdateSafeAreaInsets();
}

UIEdgeInsets UIView::safeAreaInsets() const
{
    const SystemMethods& methods = GetSystemMethods();
    return methods.viewSafeAreaInsets != nullptr ? methods.viewSafeAreaInsets(*this) : UIEdgeInsets{};
}

UIEdgeInsets UIView::SystemSafeAreaInsets(const UIView& view)
{
    return view.CoveredSafeAreaInsets();
}

UIEdgeInsets UIView::CoveredSafeAreaInsets() const
{
    // Only the root's window insets count; each view below gets the part that reaches into it.
    // With 44 at the top and 34 at the bottom of a root 812 high, a view from y 20 to 120 gets 44
    // - 20 = 24 at the top, and 0 at the bottom because 120 - 778 is negative.
    const UIView* root = this;
    while (root->m_Superview)
        root = root->m_Superview;
    const UIEdgeInsets& outer = root->m_WindowSafeAreaInsets;
    if (root == this)
        return outer;
    const CGPoint topLeft = convertPointToView(m_Bounds.origin, root);
    const CGSize rootSize = root->m_Bounds.size;
    const double right = topLeft.x + m_Bounds.size.width;
    const double bottom = topLeft.y + m_Bounds.size.height;
    UIEdgeInsets insets;
    insets.top = std::clamp(outer.top - (topLeft.y - root->m_Bounds.origin.y), 0.0, m_Bounds.size.height);
    insets.left = std::clamp(outer.left - (topLeft.x - root->m_Bounds.origin.x), 0.0, m_Bounds.size.width);
    insets.bottom =
        std::clamp(bottom - (root->m_Bounds.origin.y + rootSize.height - outer.bottom), 0.0, m_Bounds.size.height);
    insets.right =
        std::clamp(right - (root->m_Bounds.origin.x + rootSize.width - outer.right), 0.0, m_Bounds.size.width);
    return insets;
}

void UIView::setWindowSafeAreaInsets(const UIEdgeInsets& insets)
{
    m_WindowSafeAreaInsets = insets;
    // Starts at the root because the insets of the whole tree derive from it.
    rootView()->UpdateSafeAreaInsets();
}

void UIView::UpdateSafeAreaInsets()
{
    const UIEdgeInsets now = safeAreaInsets();
    if (!(now == m_LastSafeAreaInsets))
    {
        // Stored before the callback, so an update started from inside it does not report the same
        // change again.
        m_LastSafeAreaInsets = now;
        safeAreaInsetsDidChange();
    }
    // A callback may rearrange the subviews: walk a copy.
    const std::vector<UIView*> children = m_Subviews;
    for (UIView* child : children)
        child->UpdateSafeAreaInsets();
}

void UIView::addSubview(UIView* view)
{
    if (!view || view == this)
        return;
    // Adding a view that is already here moves it to the end of the list, which makes it the
    // front-most for hitTest.
    view->removeFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
    setNeedsLayout();
    view->UpdateSafeAreaInsets();
}

void UIView::removeFromSuperview()
{
    if (!m_Superview)
        return;
    std::vector<UIView*>& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The old parent must be told while the pointer to it is still set.
    m_Superview->setNeedsLayout();
    m_Superview = nullptr;
    // The view is now its own root, so it and its subviews switch to its own window insets.
    UpdateSafeAreaInsets();
}

void UIView::addGestureRecognizer(UIGestureRecognizer* recognizer)
{
    if (recognizer == nullptr
        || std::find(m_GestureRecognizers.begin(), m_GestureRecognizers.end(), recognizer) != m_GestureRecognizers.end())
        return;
    // A recognizer belongs to one view at a time. Removing it clears its view, so the new one is
    // set only afterwards.
    if (recognizer->m_View != nullptr)
        recognizer->m_View->removeGestureRecognizer(recognizer);
    recognizer->m_View = this;
    m_GestureRecognizers.push_back(recognizer);
}

void UIView::removeGestureRecognizer(UIGestureRecognizer* recognizer)
{
    if (recognizer != nullptr && recognizer->m_View == this)
        recognizer->m_View = nullptr;
    m_GestureRecognizers.erase(std::remove(m_GestureRecognizers.begin(), m_GestureRecognizers.end(), recognizer),
                               m_GestureRecognizers.end());
}

UIView* UIView::rootView()
{
    UIView* root = this;
    while (root->m_Superview)
        root = root->m_Superview;
    return root;
}

void UIView::layoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared first, so a flag set again during layoutSubviews lasts until the next call.
        m_NeedsLayout = false;
        layoutSubviews();
    }
    const std::vector<UIView*> children = m_Subviews;
    for (UIView* child : children)
        child->layoutIfNeeded();
}

CGPoint UIView::convertPointToView(const CGPoint& point, const UIView* view) const
{
    // Up to the top-most view, then down into the other view.
    CGPoint p = point;
    for (const UIView* v = this; v->m_Superview; v = v->m_Superview)
    {
        // One step up takes off the bounds origin and adds the frame origin. With frame origin y
        // 20 and bounds origin y 50, a point at y 60 lands at 20 + (60 - 50) = 30. The root's own
        // frame is never applied.
        p.x = v->m_Frame.origin.x + (p.x - v->m_Bounds.origin.x);
        p.y = v->m_Frame.origin.y + (p.y - v->m_Bounds.origin.y);
    }
    if (!view)
        return p;
    return view->convertPointFromView(p, nullptr);
}

CGPoint UIView::convertPointFromView(const CGPoint& point, const UIView* view) const
{
    CGPoint p = view ? view->convertPointToView(point, nullptr) : point;
    // The parents are found from the bottom up but must be undone from the top down, so the chain
    // is gathered first and walked in reverse.
    std::vector<const UIView*> chain;
    for (const UIView* v = this; v->m_Superview; v = v->m_Superview)
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const UIView* v = *it;
        p.x = v->m_Bounds.origin.x + (p.x - v->m_Frame.origin.x);
        p.y = v->m_Bounds.origin.y + (p.y - v->m_Frame.origin.y);
    }
    return p;
}

bool UIView::pointInside(const CGPoint& point) const
{
    // The right and bottom edges are outside, so two views that share an edge never both claim a
    // point on it.
    return point.x >= m_Bounds.origin.x && point.y >= m_Bounds.origin.y &&
           point.x < m_Bounds.origin.x + m_Bounds.size.width && point.y < m_Bounds.origin.y + m_Bounds.size.height;
}

UIView* UIView::hitTest(const CGPoint& point)
{
    // A refusal here covers the whole subtree: a subview that sticks out of its parent gets no hit
    // in the part outside.
    if (m_Hidden || !m_UserInteractionEnabled || !pointInside(point))
        return nullptr;
    // Last added is front-most and is asked first.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        UIView* child = *it;
        const CGPoint inChild{child->m_Bounds.origin.x + (point.x - child->m_Frame.origin.x),
                              child->m_Bounds.origin.y + (point.y - child->m_Frame.origin.y)};
        if (UIView* hit = child->hitTest(inChild))
            return hit;
    }
    return this;
}

void UIView::touchesBegan(const UITouchSet& touches, const UIEvent& event)
{
    // By default touches climb unchanged from parent to parent and are dropped at the root. Each
    // touch still names the view it landed in.
    if (m_Superview)
        m_Superview->touchesBegan(touches, event);
}

void UIView::touchesMoved(const UITouchSet& touches, const UIEvent& event)
{
    if (m_Superview)
        m_Superview->touchesMoved(touches, event);
}

void UIView::touchesEnded(const UITouchSet& touches, const UIEvent& event)
{
    if (m_Superview)
        m_Superview->touchesEnded(touches, event);
}

void UIView::touchesCancelled(const UITouchSet& touches, const UIEvent& event)
{
    if (m_Superview)
        m_Superview->touchesCancelled(touches, event);
}
} // namespace uikit
