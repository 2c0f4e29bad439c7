#pragma once
// One touch event: the touches it delivers are handed beside it; allTouches
// names every touch the screen knows at that moment, the delivered ones
// included. A touch that was lost without ending is missing from it.

#include "Platform/UIKit/UIView.h"

#include <utility>

namespace uikit
{
class UIEvent
{
public:
    UIEvent(double timestamp, UITouchSet allTouches) : m_Timestamp(timestamp), m_AllTouches(std::move(allTouches)) {}
    double timestamp() const { return m_Timestamp; }
    const UITouchSet& allTouches() const { return m_AllTouches; }

private:
    double m_Timestamp;
    UITouchSet m_AllTouches;
};
} // namespace uikit
