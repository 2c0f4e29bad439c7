#pragma once
// The animator's generic bindings: every transform, float, integer and
// object-reference slot of its animation set tied to the property it drives
// (a BoundCurve each, in the set's order), with the controller binding
// constant that evaluation writes into. Header and arrays come from one
// allocation of the animator's allocator. Main thread.

#include "Runtime/Core/Modules/IAnimationBinding.h"

#include <cstdint>

namespace jorvel { namespace animation { struct ControllerBindingConstant; } }

namespace VorlaEngine
{
namespace Animation
{
struct AnimatorGenericBindingConstant
{
    // bindKind holds the transform attribute (1 to 4); boundObject the Transform.
    uint32_t transformBindingsCount = 0;
    BoundCurve* transformBindings = nullptr;
    uint32_t genericBindingsCount = 0;
    BoundCurve* genericBindings = nullptr;
    uint32_t genericIntBindingsCount = 0;
    BoundCurve* genericIntBindings = nullptr;
    uint32_t genericPPtrBindingsCount = 0;
    BoundCurve* genericPPtrBindings = nullptr;
    // One byte per exposed transform of an optimized hierarchy; null otherwise.
    uint8_t* exposedScaleFlags = nullptr;
    jorvel::animation::ControllerBindingConstant* controllerBindingConstant = nullptr;
    bool constantTransformsMatch = false;
    // The root transform's own slots; -1 for none.
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};
} // namespace Animation
} // namespace VorlaEngine
