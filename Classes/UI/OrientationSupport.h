#pragma once
// Conversions between the engine's screen orientations and the interface's,
// and the quarter-turn transforms that carry content from one orientation to
// another. Pure functions; any thread.

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIInterfaceOrientation.h"
#include "Runtime/Graphics/ScreenManager.h"

// 0 .. 4 pass unchanged (the numbers coincide); anything else, auto-rotation
// among them, becomes portrait.
UIInterfaceOrientation ConvertToIosScreenOrientation(ScreenOrientation orientation);
ScreenOrientation ConvertToVorlaScreenOrientation(UIInterfaceOrientation orientation);

CGAffineTransform TransformForOrientation(ScreenOrientation orientation);
// Undoes the source rotation, then applies the target one.
CGAffineTransform TransformBetweenOrientations(ScreenOrientation from, ScreenOrientation to);
// The orientation content in `orientation` shows after turning by the
// transform's angle, which must be a multiple of 90 degrees.
ScreenOrientation OrientationAfterTransform(ScreenOrientation orientation, const CGAffineTransform& transform);
