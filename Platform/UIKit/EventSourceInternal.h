#pragma once
// Shared by the event source and its window back end.

#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UITouch.h"

#include <string>

namespace uikit
{
namespace detail
{
// Touch events in the top-most view's points, keyed by a finger number of
// the back end. Began on a live finger loses the old touch first; other
// phases for a finger that is not down are ignored. tapCount 0 applies the
// tap rule.
void TouchEvent(long long finger, UITouchPhase phase, const CGPoint& location, double timestamp, int tapCount);
// The finger vanishes: later events miss it from allTouches.
void LoseTouch(long long finger);
void DeliverKeyboardRecord(const KeyboardRecord& record);
void DeliverKeyPress(int hidUsage, bool down);
void ViewDestroyed(UIView* view);
void RecognizerDestroyed(UIGestureRecognizer* recognizer);

// The window back end; false with a reason when it cannot open.
bool HasDisplay();
bool OpenWindow(std::string& error);
bool WindowX11Handles(void*& display, unsigned long& window);
// Delivers what the window queued; true when its user closed it.
bool PumpWindow();
double WindowSeconds();
void CloseWindow();
} // namespace detail
} // namespace uikit
