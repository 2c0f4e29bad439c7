#pragma once
// A view of the view stand-in: a rectangle in its superview, with subviews,
// a scale from points to pixels, safe-area insets and the four touch
// callbacks. Views do not own each other: whoever creates a view deletes it
// (a deleted view leaves its superview and drops its subviews). Main thread
// only.

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGeometry.h"

#include <vector>

namespace uikit
{
class UIEvent;
class UIGestureRecognizer;
class UITouch;
// Enumeration order is the order the touches were added in.
typedef std::vector<UITouch*> UITouchSet;

class UIView
{
public:
    explicit UIView(const CGRect& frame = CGRect());
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // The frame is in the superview's coordinates; the bounds keep their
    // origin and take the frame's size. A size change asks for layout.
    CGRect frame() const { return m_Frame; }
    void setFrame(const CGRect& frame);
    CGRect bounds() const { return m_Bounds; }
    void setBounds(const CGRect& bounds);

    // Pixels per point; 1 until set.
    double contentScaleFactor() const { return m_ContentScaleFactor; }
    void setContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }

    // The part of the top-most view's safe insets that this view covers,
    // through the system's methods: none where the system lacks them.
    UIEdgeInsets safeAreaInsets() const;
    static UIEdgeInsets SystemSafeAreaInsets(const UIView& view);
    // Sets the insets of a top-most view (the window); every view below
    // whose insets change hears safeAreaInsetsDidChange.
    void setWindowSafeAreaInsets(const UIEdgeInsets& insets);
    virtual void safeAreaInsetsDidChange() {}

    UIView* superview() const { return m_Superview; }
    const std::vector<UIView*>& subviews() const { return m_Subviews; }
    // Moves the view to the end of this view's subviews.
    void addSubview(UIView* view);
    void removeFromSuperview();
    // The top-most ancestor, or this view.
    UIView* rootView();

    void setNeedsLayout() { m_NeedsLayout = true; }
    bool needsLayout() const { return m_NeedsLayout; }
    // Lays out this view when asked for, then its subviews, top down.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Clear until set.
    UIColor backgroundColor() const { return m_BackgroundColor; }
    void setBackgroundColor(const UIColor& color) { m_BackgroundColor = color; }

    bool isHidden() const { return m_Hidden; }
    void setHidden(bool hidden) { m_Hidden = hidden; }
    bool isUserInteractionEnabled() const { return m_UserInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_UserInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_ExclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }
    bool isAccessibilityElement() const { return m_AccessibilityElement; }
    void setIsAccessibilityElement(bool element) { m_AccessibilityElement = element; }
    unsigned long long accessibilityTraits() const { return m_AccessibilityTraits; }
    void setAccessibilityTraits(unsigned long long traits) { m_AccessibilityTraits = traits; }

    // A point of this view in the coordinates of another view; null means
    // the top-most view's coordinates.
    CGPoint convertPointToView(const CGPoint& point, const UIView* view) const;
    CGPoint convertPointFromView(const CGPoint& point, const UIView* view) const;
    bool pointInside(const CGPoint& point) const;
    // The deepest visible, interactive view under a point of this view
    // (later subviews lie on top); null when none.
    UIView* hitTest(const CGPoint& point);

    // Touch callbacks. A view that does not handle them hands them to its
    // superview.
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent& event);

    // In the order added; not owned. Adding one twice keeps one entry; a
    // recognizer is on one view at a time.
    const std::vector<UIGestureRecognizer*>& gestureRecognizers() const { return m_GestureRecognizers; }
    void addGestureRecognizer(UIGestureRecognizer* recognizer);
    void removeGestureRecognizer(UIGestureRecognizer* recognizer);

private:
    UIEdgeInsets CoveredSafeAreaInsets() const;
    void UpdateSafeAreaInsets();

    CGRect m_Frame;
    CGRect m_Bounds;
    double m_ContentScaleFactor = 1.0;
    UIEdgeInsets m_WindowSafeAreaInsets;
    UIEdgeInsets m_LastSafeAreaInsets;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
    std::vector<UIGestureRecognizer*> m_GestureRecognizers;
    UIColor m_BackgroundColor;
    bool m_NeedsLayout = true;
    bool m_Hidden = false;
    bool m_UserInteractionEnabled = true;
    bool m_MultipleTouchEnabled = false;
    bool m_ExclusiveTouch = false;
    bool m_AccessibilityElement = false;
    unsigned long long m_AccessibilityTraits = 0;
};

// Lets direct touches reach the view's content while a screen reader runs.
constexpr unsigned long long UIAccessibilityTraitAllowsDirectInteraction = 1ull << 13;
} // namespace uikit
