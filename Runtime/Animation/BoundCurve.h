#pragma once
// Reading and writing the value behind a bound curve, by its kind
// (IAnimationBinding.h). Main thread: writes reach components and script
// objects directly.

#include "Runtime/Core/Modules/IAnimationBinding.h"

class Object;

namespace VorlaEngine
{
namespace Animation
{
// Booleans and the active state are set beyond +-0.001; integers take
// floor(value + 0.5). True when the stored value changed (custom bindings
// and the active state report no change).
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
float GetBoundCurveFloatValue(const BoundCurve& bound);
// Object references: a script field gets the script object of the instance;
// true when the stored reference changed.
bool SetBoundCurveInstanceIDValue(const BoundCurve& bound, int32_t instanceID);
int32_t GetBoundCurveInstanceIDValue(const BoundCurve& bound);
// Tells the object that animation wrote into it.
void BoundCurveValueAwakeGeneric(Object& object);
} // namespace Animation
} // namespace VorlaEngine
