#pragma once
// The interface's orientations and their masks (bit = 1 << orientation).
// "Landscape left" here is the engine's landscape right and the other way
// round.

#include "Platform/UIKit/UIGeometry.h"

#include <cstdint>

namespace uikit
{
enum UIInterfaceOrientation : int64_t
{
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

typedef uint64_t UIInterfaceOrientationMask;
enum : UIInterfaceOrientationMask
{
    UIInterfaceOrientationMaskPortrait = 1u << UIInterfaceOrientationPortrait,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << UIInterfaceOrientationPortraitUpsideDown,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << UIInterfaceOrientationLandscapeLeft,
    UIInterfaceOrientationMaskLandscapeRight = 1u << UIInterfaceOrientationLandscapeRight,
    UIInterfaceOrientationMaskAllButUpsideDown =
        UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight,
    UIInterfaceOrientationMaskAll = UIInterfaceOrientationMaskAllButUpsideDown | UIInterfaceOrientationMaskPortraitUpsideDown,
};

// The orientation the interface (and its status bar) is drawn in: what every
// controller reports as its interface orientation. The fixed device starts
// in portrait; a change turns the system keyboard to the new screen shape.
// Main thread.
UIInterfaceOrientation GetStatusBarOrientation();
// A change also turns the key window: it takes the screen's bounds and safe
// insets in the new orientation, and lays out again.
void SetStatusBarOrientation(UIInterfaceOrientation orientation);

// The main screen's bounds in points as the interface sees them: the sides
// swap in landscape.
CGRect InterfaceOrientedScreenBounds();
} // namespace uikit
