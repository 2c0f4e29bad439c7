/*
 * Turns touches into control events. touchesBegan starts tracking, and the later touch methods act
 * only while m_Tracking is set, so a touch the button did not accept sends nothing. Each outcome
 * goes through sendActionsForControlEvents, which matches event masks against the stored targets.
 */
#include "Platform/UIKit/UIButton.h"

#include "Platform/UIKit/UITouch.h"

namespace uikit
{
UIButton::UIButton(int buttonType, const CGRect& frame) : UIView(frame), m_Type(buttonType) {}

void UIButton::setTitle(const std::string& title, UIControlState state)
{
    m_Titles[state] = title;
}

std::string UIButton::titleForState(UIControlState state) const
{
    // With only a normal title "Play", asking for the highlighted state misses key 1, falls back
    // to key 0 and returns "Play". With no normal title either, the result is empty.
    auto it = m_Titles.find(state);
    if (it == m_Titles.end())
        it = m_Titles.find(UIControlStateNormal);
    return it != m_Titles.end() ? it->second : std::string();
}

void UIButton::addTarget(UIControlAction action, UIControlEvents events)
{
    // An empty std::function would throw when called, and a zero mask could never match, so
    // neither is stored.
    if (action && events != 0)
        m_Targets.push_back(Target{std::move(action), events});
}

void UIButton::sendActionsForControlEvents(UIControlEvents events)
{
    // An action may add or drop targets: send to the ones there now.
    const std::vector<Target> targets = m_Targets;
    for (const Target& target : targets)
        if ((target.events & events) != 0)
            target.action(this);
}

void UIButton::touchesBegan(const UITouchSet& touches, const UIEvent&)
{
    // Being disabled is checked only here: a touch already tracked still finishes with its up or
    // cancel event.
    if (!m_Enabled || touches.empty())
        return;
    m_Tracking = true;
    m_Highlighted = true;
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIButton::touchesMoved(const UITouchSet& touches, const UIEvent&)
{
    if (m_Tracking && !touches.empty())
        m_Highlighted = pointInside(touches.front()->locationInView(this));
}

void UIButton::touchesEnded(const UITouchSet& touches, const UIEvent&)
{
    if (!m_Tracking || touches.empty())
        return;
    // Tracking and highlight are cleared before the actions run, so an action sees the button at
    // rest.
    m_Tracking = false;
    m_Highlighted = false;
    const bool inside = pointInside(touches.front()->locationInView(this));
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIButton::touchesCancelled(const UITouchSet&, const UIEvent&)
{
    if (!m_Tracking)
        return;
    m_Tracking = false;
    m_Highlighted = false;
    sendActionsForControlEvents(UIControlEventTouchCancel);
}
} // namespace uikit
