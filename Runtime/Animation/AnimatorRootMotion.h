#pragma once
// The root transform's own bound values, written apart from the other
// transform curves: the root-motion application decides which of them reach
// the animator's transform.

#include <cstdint>

class Transform;
namespace jorvel { struct ValueArray; }

namespace VorlaEngine
{
namespace Animation
{
struct AnimatorGenericBindingConstant;

// Local position and rotation (unless skipped) and scale from the root's
// slots that are bound, without notification and with the given change
// bits; then the transform's changes are queued.
void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values, Transform& transform,
                                           bool skipPositionAndRotation, uint64_t changeMask);
} // namespace Animation
} // namespace VorlaEngine
