#pragma once
// The value array an animator's evaluation writes into, with the scene's
// values at binding time and the map from avatar skeleton nodes to their
// transform slots. Built with the animator's generic bindings.

#include "Runtime/jorvel/human/SkeletonValues.h"

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
namespace animation
{
struct AnimationSet;

struct ControllerBindingConstant
{
    ValueArrayConstant* m_DynamicValuesConstant = nullptr;
    ValueArray* m_DynamicValuesDefault = nullptr;
    // One entry per avatar skeleton node; null without a skeleton.
    SkeletonTQSMap* m_SkeletonTQSMap = nullptr;
    AnimationSet* m_AnimationSet = nullptr;
};
} // namespace animation
} // namespace jorvel
