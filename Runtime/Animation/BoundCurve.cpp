/*
 * Moves one value between an animation curve and its bound target, with a switch on the binding's
 * kind. Plain fields are read and written through valueAddress, the active state goes through the
 * game object, and the remaining kinds are passed to the binding's handler. The setters return
 * whether a stored field changed, so a caller can tell when a target needs
 * BoundCurveValueAwakeGeneric.
 */
#include "Runtime/Animation/BoundCurve.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"

#include <cmath>

namespace VorlaEngine
{
namespace Animation
{
namespace
{
// Written by animation, as opposed to loaded or created.
constexpr AwakeFromLoadMode kAnimationAwakeFromLoad = AwakeFromLoadMode(16);

// The dead zone absorbs small interpolation errors around 0. NaN fails both comparisons and counts
// as false.
bool IsTrue(float value)
{
    return value < -0.001f || value > 0.001f;
}
} // namespace

bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.bindKind)
    {
        case kBindFloatToBool:
        {
            uint8_t& stored = *static_cast<uint8_t*>(bound.valueAddress);
            const uint8_t next = IsTrue(value) ? 1 : 0;
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case kBindFloat:
        {
            // The comparison is exact, so a NaN reports a change on every write.
            float& stored = *static_cast<float*>(bound.valueAddress);
            const bool changed = stored != value;
            stored = value;
            return changed;
        }
        case kBindFloatToInt:
        case kBindFloatToEnum:
        {
            int32_t& stored = *static_cast<int32_t*>(bound.valueAddress);
            // Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
            const int32_t next = int32_t(std::floor(value + 0.5f));
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case kBindGameObjectActive:
            static_cast<GameObject*>(bound.boundObject)->SetSelfActive(IsTrue(value));
            return false;
        default:
            // A kind without a handler is ignored on writing and reads as 0.
            if (bound.bindingHandler != nullptr)
                bound.bindingHandler->SetFloatValue(bound, value);
            return false;
    }
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.bindKind)
    {
        case kBindFloatToBool: return *static_cast<const uint8_t*>(bound.valueAddress) != 0 ? 1.0f : 0.0f;
        case kBindFloat: return *static_cast<const float*>(bound.valueAddress);
        case kBindFloatToInt:
        // Integers above 2^24 in magnitude can lose their low digits in the float.
        case kBindFloatToEnum: return float(*static_cast<const int32_t*>(bound.valueAddress));
        case kBindGameObjectActive: return static_cast<GameObject*>(bound.boundObject)->IsSelfActive() ? 1.0f : 0.0f;
        default: return bound.bindingHandler != nullptr ? bound.bindingHandler->GetFloatValue(bound) : 0.0f;
    }
}

bool SetBoundCurveInstanceIDValue(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.bindKind != kBindScriptObjectReference)
    {
        if (bound.bindingHandler != nullptr)
            bound.bindingHandler->SetPPtrValue(bound, instanceID);
        return false;
    }
    ScriptingObjectPtr& stored = *static_cast<ScriptingObjectPtr*>(bound.valueAddress);
    // Instance ID 0 stands for no object and stores null without a lookup.
    ScriptingObjectPtr next = instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
    const bool changed = stored != next;
    stored = next;
    return changed;
}

int32_t GetBoundCurveInstanceIDValue(const BoundCurve& bound)
{
    // Mirrors the setter: a script field is translated from its stored object back to an instance
    // ID, other kinds ask their handler.
    if (bound.bindKind != kBindScriptObjectReference)
        return bound.bindingHandler != nullptr ? bound.bindingHandler->GetPPtrValue(bound) : 0;
    return Scripting::GetInstanceIDFor(*static_cast<ScriptingObjectPtr*>(bound.valueAddress));
}

void BoundCurveValueAwakeGeneric(Object& object)
{
    object.AwakeFromLoad(kAnimationAwakeFromLoad);
}
} // namespace Animation
} // namespace VorlaEngine
