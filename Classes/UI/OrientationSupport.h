#pragma once
// Conversions between the engine's screen orientations and the interface's,
// the quarter-turn transforms that carry content from one orientation to
// another, and the turning of a view by them. The conversions and the
// transform arithmetic are pure; the view functions are main thread only.

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIInterfaceOrientation.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace uikit
{
class UIImageView;
class UIViewController;
}

// 0 .. 4 pass unchanged (the numbers coincide); anything else, auto-rotation
// among them, becomes portrait.
uikit::UIInterfaceOrientation ConvertToIosScreenOrientation(ScreenOrientation orientation);
ScreenOrientation ConvertToVorlaScreenOrientation(uikit::UIInterfaceOrientation orientation);
// The controller's interface orientation, 5 and above read as portrait.
uikit::UIInterfaceOrientation UIViewControllerOrientation(const uikit::UIViewController* controller);

uikit::CGAffineTransform TransformForOrientation(ScreenOrientation orientation);
// Undoes the source rotation, then applies the target one.
uikit::CGAffineTransform TransformBetweenOrientations(ScreenOrientation from, ScreenOrientation to);
// The orientation content in `orientation` shows after turning by the
// transform's angle, which must be a multiple of 90 degrees.
ScreenOrientation OrientationAfterTransform(ScreenOrientation orientation, const uikit::CGAffineTransform& transform);

// Turns the view so that it shows content in the orientation inside the
// controller's interface orientation; a quarter turn swaps the bounds' sides.
void OrientView(const uikit::UIViewController* controller, uikit::UIImageView* view, ScreenOrientation orientation);
