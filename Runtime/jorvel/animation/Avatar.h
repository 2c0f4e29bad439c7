#pragma once
// The per-character runtime that turns the blended animation result into a
// skeleton pose: root-motion delta with the foot pivot, body transform,
// retargeting with foot IK, full-body IK and the final local pose. The
// animator owns one constant, input, memory, workspace and output per
// animated object and calls the five stages in their order on an animation
// job worker; the stages allocate nothing.

#include "Runtime/Math/Simd/affineX.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/jorvel/memory/Allocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

namespace jorvel
{
namespace human
{
struct Human;
}

namespace animation
{
// Read-only, relocatable.
struct AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    // The end stage starts the output pose from it; the animator takes
    // unanimated bones from it.
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    // Null for a generic character.
    OffsetPtr<human::Human> m_Human;
    // Per human skeleton bone, the same bone of the avatar skeleton (-1 none).
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    // Per avatar bone, the human skeleton bone or -1.
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    math::trsX m_RootMotionBoneX;
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    // Per root-motion skeleton bone, its avatar bone.
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    // Registers the stored records' earlier field names; main thread, at start-up.
    static void InitializeClass();

    bool IsHuman() const;
};

// Written by the animator each step.
struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    // -1: no match target.
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    // Scales the foot-pivot correction.
    float m_PivotFactor = 1.0f;
    uint8_t m_StabilizeFeet = 0;
    // The animator's choice of retarget mode.
    uint8_t m_RetargetPose = 0;
    uint8_t m_LinearVelocityBlending = 0;
    uint8_t m_IKOnFeet = 0;
};

// Carried from step to step and saved with the character.
struct AvatarMemory
{
    math::trsX m_AvatarX;
    math::trsX m_LeftFootX;
    math::trsX m_RightFootX;
    math::float4 m_Pivot;
    float m_PivotWeight = 0.5f;
    uint8_t m_FirstEval = 1;
    uint8_t m_SkeletonPoseOutputReady = 0;

    // For the blob writer and its size pass.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct AvatarWorkspace
{
    // Over the human skeleton; null unless the avatar has a human with
    // bones and a skeleton with bones.
    skeleton::SkeletonPose* m_BodySkeletonPoseWs = nullptr;
    skeleton::SkeletonPose* m_BodySkeletonPoseWsA = nullptr;
    skeleton::SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    // The body transform the step's delta leads to.
    math::trsX m_AvatarX;
    // Set by the animator: ask the IK stage for the goals' hint positions,
    // run the IK stage at all, and write the pose into the transforms.
    uint8_t m_IKHints = 0;
    uint8_t m_IKPass = 0;
    uint8_t m_WritePending = 0;
};

struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr;
    ValueArrayMask* m_DynamicValuesMask = nullptr;
    skeleton::SkeletonPose* m_SkeletonPoseOutput = nullptr;
    skeleton::SkeletonPoseAffine* m_SkeletonPoseGlobalOutput = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    human::HumanPose* m_HumanPoseBaseOutput = nullptr;
    // The retarget result; also carries the IK goals, hints and look-at.
    human::HumanPose* m_HumanPoseOutput = nullptr;
};

// Every Create returns null when an allocation fails; every Destroy ignores null.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* avatarSkeletonPose, skeleton::SkeletonPose* defaultPose,
                                     human::Human* human, skeleton::Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const math::trsX& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);

// Without fullSkeletonPose (a character without its transform hierarchy) the
// local and global pose of a skeleton with bones; with it only the local
// pose, and only for a humanoid. motionOutput is not read: the bindings
// allocate the motion output.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool fullSkeletonPose, bool motionOutput, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
// The motion output (only with root motion) and the bound values and mask.
void AllocateAvatarOuputForBindings(AvatarOutput* output, bool hasRootMotion, const ValueArrayConstant* constant, memory::Allocator& allocator);
void DeallocateAvatarOuputForBindings(AvatarOutput* output, memory::Allocator& allocator);

// m_FirstEval stays set only while every step so far had a delta of exactly 0.
void UpdateAvatarMemoryFirstEvalFlag(AvatarMemory& memory, float deltaTime);

// The stages in the animator's order. All but EvaluateAvatarX do nothing for
// an avatar without a human or with an empty human skeleton.
void EvaluateAvatarDX(const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                      AvatarOutput* output);
void EvaluateAvatarX(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                     AvatarWorkspace* workspace);
void EvaluateAvatarRetarget(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                            AvatarWorkspace* workspace, bool retargetFromTarget);
void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                      AvatarWorkspace* workspace, bool hints);
void EvaluateAvatarEnd(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                       AvatarWorkspace* workspace);

// Foot IK of the retarget stage: the foot goal at full weight, shifted
// sideways by the feet spacing, and with stabilised feet held where the
// remembered foot is as far as the body's motion allows.
void SetIKOnFeet(bool left, const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                 AvatarOutput* output);

} // namespace animation
} // namespace jorvel
