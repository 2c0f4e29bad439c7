#pragma once
// The screen of the fixed device the shell answers as: 375 x 812 points at
// scale 3 (1125 x 2436 pixels, portrait), refreshed at most 60 times a second.

#include "Platform/UIKit/UIGeometry.h"

namespace uikit
{
class UIScreen
{
public:
    static UIScreen& mainScreen();

    // Points, portrait.
    CGRect bounds() const { return CGRectMake(0.0, 0.0, 375.0, 812.0); }
    double scale() const { return 3.0; }
    // Pixels, portrait.
    CGRect nativeBounds() const { return CGRectMake(0.0, 0.0, 1125.0, 2436.0); }
    // Through the system's methods: 0 where the system lacks them.
    double nativeScale() const;
    int maximumFramesPerSecond() const;

    // What this system itself answers.
    static double SystemNativeScale(const UIScreen&) { return 3.0; }
    static int SystemMaximumFramesPerSecond(const UIScreen&) { return 60; }
};

// The device's safe-area insets in points for an interface orientation
// (1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right;
// anything else answers as portrait): clear of the sensor housing and the
// home indicator.
UIEdgeInsets FixedDeviceSafeAreaInsets(int interfaceOrientation);
} // namespace uikit
