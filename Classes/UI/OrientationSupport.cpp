#include "Classes/UI/OrientationSupport.h"

#include "Platform/Foundation/AssertionHandler.h"
#include "Runtime/Logging/LogAssert.h"

#include <cmath>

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

    const float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    const int rotDeg = static_cast<int>(std::round(static_cast<float>(radians * 57.29577951308232)));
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
    return kTurned[orientation - kPortrait][column];
}
