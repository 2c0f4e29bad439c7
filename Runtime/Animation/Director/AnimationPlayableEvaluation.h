#pragma once
// The three records every evaluation pass of an animation playable reads or
// writes: what the animator binds (filled by it before each evaluation,
// read-only to the playables), what one pass owns (mixers hand each child a
// modified copy) and where the pass writes.

#include "Runtime/jorvel/bitset.h"

#include <cstdint>

class Animator;
class AnimationClip;
class AnimationPlayable;

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;
namespace animation
{
struct AnimationNodeState;
struct AvatarConstant;
struct AvatarInput;
struct ClipBindings;
struct ControllerBindingConstant;
struct SkeletonTQSMap;
} // namespace animation
} // namespace jorvel

namespace VorlaEngine
{
namespace Animation
{
struct GenericBinding;
}
} // namespace VorlaEngine

// One clip the animator uses, with the curves bound for it.
struct AnimationClipBindingEntry
{
    AnimationClip* clip = nullptr;
    uint32_t curveCount = 0;
    jorvel::animation::ClipBindings* bindings = nullptr;
};

// One per animator.
struct AnimationPlayableEvaluationConstant
{
    const jorvel::ValueArrayConstant* m_ValuesConstant = nullptr;
    // Written back where nothing animates.
    const jorvel::ValueArray* m_DefaultValues = nullptr;
    // Gives the value constant that layer skeleton masks are matched against.
    const jorvel::animation::ControllerBindingConstant* m_BindingConstant = nullptr;
    const jorvel::animation::AvatarConstant* m_AvatarConstant = nullptr;
    // The animator's bindings in value order.
    uint64_t m_GenericBindingCount = 0;
    const VorlaEngine::Animation::GenericBinding* m_GenericBindings = nullptr;
    const jorvel::animation::SkeletonTQSMap* m_TQSMap = nullptr;
    const AnimationClipBindingEntry* m_ClipBindingTable = nullptr;
    uint32_t m_ClipBindingCount = 0;
    // The float value whose curve drives the root-motion gravity weight; -1 none.
    int32_t m_GravityWeightIndex = -1;
    // Stride of the int values driven by object-reference curves in the clip bindings' reference table.
    uint32_t m_ObjectCurveStride = 0;
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;
    bool m_HasRootTransformValues = false;
    // Clip memory is sized from the table's curve count instead of the clip's own.
    bool m_UseTableCurveCount = false;
    // Root motion computed for a non-human avatar.
    bool m_GenericRootMotion = false;
    bool m_IsHuman = false;
    // Node states carry no second human pose.
    bool m_SingleHumanPose = false;
    // AND over the bound playables' GetApplyMotionX.
    bool m_ApplyMotionX = false;
    Animator* m_Animator = nullptr;
    uint32_t m_BoundPlayableCount = 0;
    AnimationPlayable* const* m_BoundPlayables = nullptr;
};

// Built per pass by the caller.
struct AnimationPlayableEvaluationInput
{
    // The root-motion pass also carries non-root values (curve-driven
    // controller parameters, the gravity-weight float).
    bool m_PassesExtraValues = false;
    // The values this pass owns.
    jorvel::ValueArrayMask* m_Mask = nullptr;
    jorvel::animation::AvatarInput* m_AvatarInput = nullptr;
    bool m_Additive = false;
    // The current layer's human body mask; full body by default.
    jorvel::bitset<83u>* m_HumanMask = nullptr;
    // What additive layers add to and mixers fall back to; null means the
    // constant's m_DefaultValues.
    jorvel::ValueArray* m_BaseValues = nullptr;
    // Kept by a clip that does not write defaults for the values it does not animate; may be null.
    jorvel::ValueArray* m_ReferenceValues = nullptr;
};

// The input's human body mask; the full body when it names none.
const jorvel::bitset<83u>& GetHumanMask(const AnimationPlayableEvaluationInput& input);

struct AnimationPlayableEvaluationOutput
{
    jorvel::animation::AnimationNodeState* m_NodeState = nullptr;
    // A layer asks for the IK pass.
    bool m_HumanIKPass = false;
};
