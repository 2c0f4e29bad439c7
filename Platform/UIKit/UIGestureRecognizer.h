#pragma once
// Gesture recognizers of the view stand-in. A recognizer added to a view
// hears every touch delivered to that view or to one below it, before the
// view does; a subclass moves its state, and the began, changed and ended
// states send its actions once the recognizers have seen the touch. Once a
// recognizer has ended, been cancelled or failed, it goes back to possible
// when its touch lifts or the next one lands. Nothing cancels the view's
// own touches. Main thread only.

#include "Platform/UIKit/UIView.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace uikit
{
class UIGestureRecognizer;

// Numerically the platform's values.
enum UIGestureRecognizerState : int64_t
{
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizerDelegate
{
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // False keeps the touch from the recognizer.
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch*) { return true; }
};

// An action may delete the recognizer (and its view).
typedef std::function<void(UIGestureRecognizer* sender)> UIGestureRecognizerAction;

class UIGestureRecognizer
{
public:
    UIGestureRecognizer() = default;
    // initWithTarget:action:
    explicit UIGestureRecognizer(UIGestureRecognizerAction action);
    // Leaves its view.
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(UIGestureRecognizerAction action) { m_Actions.push_back(std::move(action)); }
    const std::vector<UIGestureRecognizerAction>& actions() const { return m_Actions; }

    UIGestureRecognizerState state() const { return m_State; }
    // Began, changed and ended mark the actions to be sent.
    void setState(UIGestureRecognizerState state);

    // The view it was added to; null when none.
    UIView* view() const { return m_View; }
    // Not owned.
    UIGestureRecognizerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(UIGestureRecognizerDelegate* delegate) { m_Delegate = delegate; }
    bool isEnabled() const { return m_Enabled; }
    void setEnabled(bool enabled) { m_Enabled = enabled; }

    bool delaysTouchesBegan() const { return m_DelaysTouchesBegan; }
    void setDelaysTouchesBegan(bool delays) { m_DelaysTouchesBegan = delays; }
    bool delaysTouchesEnded() const { return m_DelaysTouchesEnded; }
    void setDelaysTouchesEnded(bool delays) { m_DelaysTouchesEnded = delays; }

    virtual void touchesBegan(const UITouchSet&, const UIEvent&) {}
    virtual void touchesMoved(const UITouchSet&, const UIEvent&) {}
    virtual void touchesEnded(const UITouchSet&, const UIEvent&) {}
    virtual void touchesCancelled(const UITouchSet&, const UIEvent&) {}
    // Back to possible; subclasses forget their gesture.
    virtual void reset() {}

    // The event source's side: whether actions are due (clearing the mark),
    // and the return to possible once the gesture is over.
    bool TakePendingActions();
    void ResetIfFinished();

private:
    friend class UIView;

    std::vector<UIGestureRecognizerAction> m_Actions;
    UIGestureRecognizerState m_State = UIGestureRecognizerStatePossible;
    UIView* m_View = nullptr;
    UIGestureRecognizerDelegate* m_Delegate = nullptr;
    bool m_ActionsPending = false;
    bool m_Enabled = true;
    bool m_DelaysTouchesBegan = false;
    bool m_DelaysTouchesEnded = true;
};

// A single tap: the finger lands and lifts within 10 points of where it
// landed; a finger that moves further fails it.
class UITapGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override;
    void reset() override { m_Tracking = false; }

private:
    bool m_Tracking = false;
    CGPoint m_Start;
};
} // namespace uikit
