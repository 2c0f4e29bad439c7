#pragma once
// One finger on the screen, from the moment it lands until it lifts or is
// lost. The event source creates and updates touches; a touch keeps its
// address (its identity) for its whole life and some frames beyond, so a
// touch list never mistakes a new finger for an old one. Main thread only.

#include "Platform/UIKit/UIGeometry.h"

namespace uikit
{
class UIView;

enum UITouchPhase
{
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

enum UITouchType
{
    UITouchTypeDirect = 0,
    UITouchTypeIndirect = 1,
    UITouchTypeStylus = 2,
};

class UITouch
{
public:
    // The view the touch landed in; it stays the same while the touch lives.
    UIView* view() const { return m_View; }
    // Seconds since the event source opened.
    double timestamp() const { return m_Timestamp; }
    UITouchPhase phase() const { return m_Phase; }
    int tapCount() const { return m_TapCount; }
    UITouchType type() const { return UITouchTypeDirect; }
    // The screen reports no force: both are 0.
    double force() const { return 0.0; }
    double maximumPossibleForce() const { return 0.0; }
    double majorRadius() const { return m_MajorRadius; }
    double majorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    double altitudeAngle() const { return 0.0; }
    double azimuthAngleInView(const UIView*) const { return 0.0; }

    // Locations in a view's coordinates (null: the top-most view's).
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    CGPoint preciseLocationInView(const UIView* view) const { return locationInView(view); }
    CGPoint precisePreviousLocationInView(const UIView* view) const { return previousLocationInView(view); }

    // Written by the event source. Locations are in the top-most view's
    // coordinates.
    void SetView(UIView* view) { m_View = view; }
    void SetPhase(UITouchPhase phase) { m_Phase = phase; }
    void SetTimestamp(double timestamp) { m_Timestamp = timestamp; }
    void SetTapCount(int tapCount) { m_TapCount = tapCount; }
    // The previous location becomes the current one, then the new location
    // is stored. Starting a touch sets both to the same point.
    void MoveTo(const CGPoint& windowLocation);
    void StartAt(const CGPoint& windowLocation);
    CGPoint windowLocation() const { return m_Location; }

private:
    UIView* m_View = nullptr;
    double m_Timestamp = 0.0;
    UITouchPhase m_Phase = UITouchPhaseBegan;
    int m_TapCount = 1;
    double m_MajorRadius = 20.0;
    double m_MajorRadiusTolerance = 5.0;
    CGPoint m_Location;
    CGPoint m_PreviousLocation;
};
} // namespace uikit
