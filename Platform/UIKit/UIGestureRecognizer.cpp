/*
 * Implements the recognizer state machine and the single tap built on it. Touch methods move the
 * state through setState, which marks actions as pending instead of calling them;
 * TakePendingActions hands that mark over once, and ResetIfFinished makes the recognizer ready for
 * another gesture.
 */
#include "Platform/UIKit/UIGestureRecognizer.h"

#include "Platform/UIKit/EventSourceInternal.h"
#include "Platform/UIKit/UITouch.h"

#include <cmath>

namespace uikit
{
namespace
{
constexpr double kTapSlopPoints = 10.0;

bool IsFinished(UIGestureRecognizerState state)
{
    return state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled ||
           state == UIGestureRecognizerStateFailed;
}
} // namespace

UIGestureRecognizer::UIGestureRecognizer(UIGestureRecognizerAction action)
{
    if (action)
        m_Actions.push_back(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer()
{
    // Detaches from the view and then tells the event source, so neither goes on using a deleted
    // recognizer.
    if (m_View != nullptr)
        m_View->removeGestureRecognizer(this);
    detail::RecognizerDestroyed(this);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    m_State = state;
    if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged ||
        state == UIGestureRecognizerStateEnded)
        m_ActionsPending = true;
}

bool UIGestureRecognizer::TakePendingActions()
{
    const bool pending = m_ActionsPending;
    m_ActionsPending = false;
    return pending;
}

void UIGestureRecognizer::ResetIfFinished()
{
    if (!IsFinished(m_State))
        return;
    m_State = UIGestureRecognizerStatePossible;
    // Drops a mark nobody has taken, so TakePendingActions must come first or an ended gesture
    // loses its actions.
    m_ActionsPending = false;
    reset();
}

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, const UIEvent&)
{
    if (state() != UIGestureRecognizerStatePossible || touches.empty())
        return;
    if (m_Tracking)
    {
        // A second finger is no single tap.
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    m_Tracking = true;
    m_Start = touches.front()->windowLocation();
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, const UIEvent&)
{
    if (!m_Tracking || state() != UIGestureRecognizerStatePossible || touches.empty())
        return;
    const CGPoint at = touches.front()->windowLocation();
    // Distance is a straight line from the landing point in window coordinates: 6 across and 8
    // down is exactly 10 and still a tap, while 6 and 9 is about 10.8 and fails.
    if (std::hypot(at.x - m_Start.x, at.y - m_Start.y) > kTapSlopPoints)
        setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, const UIEvent& event)
{
    // The lifting position gets the same distance check, so a finger that lifts too far away fails
    // before the tap can end.
    touchesMoved(touches, event);
    if (m_Tracking && state() == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateEnded);
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, const UIEvent&)
{
    if (m_Tracking && state() == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateFailed);
}
} // namespace uikit
