#pragma once
// A push button of the view stand-in: a type, a title per control state and
// targets for control events. Touches reach it through hit-testing; a touch
// that lands in the button and lifts inside its bounds sends touch-up-inside,
// one that lifts outside touch-up-outside. Main thread only.

#include "Platform/UIKit/UIView.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uikit
{
class UIButton;

// Numerically the platform's values.
enum UIButtonType : int
{
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
};

typedef uint64_t UIControlState;
enum : UIControlState
{
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1,
    UIControlStateDisabled = 2,
};

typedef uint64_t UIControlEvents;
enum : UIControlEvents
{
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
};

typedef std::function<void(UIButton* sender)> UIControlAction;

class UIButton : public UIView
{
public:
    explicit UIButton(int buttonType = UIButtonTypeCustom, const CGRect& frame = CGRect());

    int buttonType() const { return m_Type; }

    // A state without a title of its own shows the normal one.
    void setTitle(const std::string& title, UIControlState state);
    std::string titleForState(UIControlState state) const;

    bool isEnabled() const { return m_Enabled; }
    void setEnabled(bool enabled) { m_Enabled = enabled; }
    bool isHighlighted() const { return m_Highlighted; }

    // Every event in the mask sends the action, in the order added. An
    // action may remove the button from its superview, but not delete it.
    void addTarget(UIControlAction action, UIControlEvents events);
    void removeAllTargets() { m_Targets.clear(); }
    void sendActionsForControlEvents(UIControlEvents events);

    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override;

private:
    struct Target
    {
        UIControlAction action;
        UIControlEvents events;
    };

    int m_Type;
    std::map<UIControlState, std::string> m_Titles;
    std::vector<Target> m_Targets;
    bool m_Enabled = true;
    bool m_Highlighted = false;
    bool m_Tracking = false;
};
} // namespace uikit
