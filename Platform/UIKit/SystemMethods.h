#pragma once
// The methods of the platform that a system only offers from some version on.
// A system older than a method lacks it: its slot is null, and calling the
// method does nothing (or answers zero). The shell fills in fallbacks for what
// is missing at start-up, as the platform's run time lets an application add
// methods to its classes. Main thread only.

#include "Platform/UIKit/UIGeometry.h"

namespace uikit
{
class DisplayLink;
class UIScreen;
class UIView;

struct SystemMethods
{
    // From 10.0.
    void (*displayLinkSetPreferredFramesPerSecond)(DisplayLink& link, int framesPerSecond);
    // From 8.0.
    double (*screenNativeScale)(const UIScreen& screen);
    // From 10.3.
    int (*screenMaximumFramesPerSecond)(const UIScreen& screen);
    // From 11.0.
    UIEdgeInsets (*viewSafeAreaInsets)(const UIView& view);
};

SystemMethods& GetSystemMethods();
// The methods of a system of that version ("10.3", "9.3.5"); null or "": the
// newest system, which has them all. Forgets any fallback filled in before.
void SetSystemVersion(const char* version);
} // namespace uikit
