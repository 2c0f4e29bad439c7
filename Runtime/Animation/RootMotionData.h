#pragma once
// The argument of "OnAnimatorMoveBuiltin": the motion the animator would apply
// itself. A receiver that moves the object (a physics body) sets applied, and
// the animator then leaves the transform alone.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class RootMotionData
{
public:
    Vector3f deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // The avatar's new root rotation, normalized.
    Quaternionf targetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    float gravityWeight = 0.0f;
    bool didApply = false;
};
