/*
 * Maps orientations between the engine and the interface and works out the quarter turns between
 * them. TransformForOrientation holds the base angles, and TransformBetweenOrientations combines
 * two of them into one turn, which OrientView applies to a view. OrientationAfterTransform goes
 * the other way, from a matrix back to an orientation, through a table that has to agree with
 * those base angles. Nothing is remembered between calls.
 */
#include "Classes/UI/OrientationSupport.h"

#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewController.h"
#include "Runtime/Logging/LogAssert.h"

#include <cmath>

using namespace uikit;

UIInterfaceOrientation ConvertToIosScreenOrientation(ScreenOrientation orientation)
{
    if (orientation > kLandscapeRight || orientation < kScreenOrientationUnknown)
        return UIInterfaceOrientationPortrait;
    return static_cast<UIInterfaceOrientation>(orientation);
}

ScreenOrientation ConvertToVorlaScreenOrientation(UIInterfaceOrientation orientation)
{
    if (orientation > 4 || orientation < 0)
        return kPortrait;
    return static_cast<ScreenOrientation>(orientation);
}

CGAffineTransform TransformForOrientation(ScreenOrientation orientation)
{
    switch (orientation)
    {
        case kPortrait: return CGAffineTransformIdentity;
        case kPortraitUpsideDown: return CGAffineTransformMakeRotation(M_PI);
        case kLandscapeLeft: return CGAffineTransformMakeRotation(M_PI_2);
        case kLandscapeRight: return CGAffineTransformMakeRotation(-M_PI_2);
        default: return CGAffineTransformIdentity;
    }
}

CGAffineTransform TransformBetweenOrientations(ScreenOrientation from, ScreenOrientation to)
{
    // Concat applies its left operand first. From kLandscapeLeft to kPortraitUpsideDown, -90 and
    // then +180 degrees leave a turn of +90.
    return CGAffineTransformConcat(CGAffineTransformInvert(TransformForOrientation(from)), TransformForOrientation(to));
}

ScreenOrientation OrientationAfterTransform(ScreenOrientation orientation, const CGAffineTransform& transform)
{
    // Columns: +90, -90, 180 degrees.
    static const ScreenOrientation kTurned[4][3] = {
        {kLandscapeLeft, kLandscapeRight, kPortraitUpsideDown},
        {kLandscapeRight, kLandscapeLeft, kPortrait},
        {kPortraitUpsideDown, kPortrait, kLandscapeRight},
        {kPortrait, kPortraitUpsideDown, kLandscapeLeft},
    };

    // A rotation matrix keeps the cosine in a and the sine in b, so atan2(b, a) gives the angle
    // back. Rounding to whole degrees absorbs float error that would otherwise fail the exact
    // comparisons below.
    const float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    const float degrees = std::round(static_cast<float>(radians * 57.29577951308232));
    // Not a number is no angle at all (and no integer either).
    const int rotDeg = std::isfinite(degrees) ? static_cast<int>(degrees) : 1;
    if (rotDeg == 0)
        return orientation;
    int column;
    if (rotDeg == 90)
        column = 0;
    else if (rotDeg == -90)
        column = 1;
    else if (rotDeg == 180 || rotDeg == -180)
        column = 2;
    else
    {
        foundation::HandleAssertionFailure(
            "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (orientation < kPortrait || orientation > kLandscapeRight)
    {
        printf_console("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // kLandscapeLeft turned by +90 reads row 2, column 0 and becomes kPortraitUpsideDown, matching
    // 90 + 90 = 180 in TransformForOrientation.
    return kTurned[orientation - kPortrait][column];
}

UIInterfaceOrientation UIViewControllerOrientation(const UIViewController* controller)
{
    const UIInterfaceOrientation o = controller->interfaceOrientation();
    return o >= 5 ? UIInterfaceOrientationPortrait : o;
}

void OrientView(const UIViewController* controller, UIImageView* view, ScreenOrientation orientation)
{
    // Every system the shell runs on is past the one that brought
    // orientation-relative transforms.
    const CGAffineTransform target = TransformBetweenOrientations(
        static_cast<ScreenOrientation>(UIViewControllerOrientation(controller)), orientation);
    const CGSize size = view->bounds().size;
    // Measured against the view's present transform, so repeating a call with the same target
    // keeps the size. From identity to +90 the change is a = 0, b = 1, c = -1, d = 0, and 320 ×
    // 480 becomes 480 × 320; fabs drops the sign that c brings in.
    const CGAffineTransform change = CGAffineTransformConcat(CGAffineTransformInvert(view->transform()), target);
    view->setTransform(target);
    view->setBounds(CGRectMake(0.0, 0.0, std::fabs(size.width * change.a + size.height * change.c),
                               std::fabs(size.width * change.b + size.height * change.d)));
}
