/*
 * Builds and frees the records an avatar needs for evaluation: the constant with its skeleton
 * index maps, then the input, memory, workspace and output. The workspace and output take their
 * sizes from the constant, so the constant has to be built first. A Create function that fails
 * partway hands its half-built record to the matching Destroy and returns null. Each record must
 * be destroyed with the allocator that made it. Value arrays and the motion output are attached to
 * an existing output in a separate step and can be released without destroying it.
 */
#include "Runtime/jorvel/animation/Avatar.h"

#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/jorvel/human/Human.h"

namespace jorvel
{
namespace animation
{
using skeleton::Skeleton;
using skeleton::SkeletonPose;

void AvatarConstant::InitializeClass()
{
    // Data that names these fields m_Skeleton and m_SkeletonPose is read into the members on the
    // right; without the pairs those names would match no member.
    SafeBinaryRead::RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    SafeBinaryRead::RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// A human without a skeleton, or with a skeleton of 0 nodes, does not count as human.
bool AvatarConstant::IsHuman() const
{
    const human::Human* human = m_Human.Get();
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
}

namespace
{
// count entries built by fill, or null (and no allocation) for none.
template<class Fill>
bool BuildIndexArray(uint32_t count, uint32_t& storedCount, OffsetPtr<int32_t>& stored, memory::Allocator& allocator, Fill fill)
{
    // An empty array is a success, so false means only that the allocation failed. The fill is not
    // run, which lets callers pass the count of a null skeleton.
    if (count == 0)
        return true;
    int32_t* array = allocator.Construct<int32_t>(count);
    if (array == nullptr)
        return false;
    fill(array);
    // Count and pointer are stored together after the fill, so a failure leaves both as they were.
    storedCount = count;
    stored.Set(array);
    return true;
}

uint32_t NodeCount(const Skeleton* skeleton) { return skeleton == nullptr ? 0 : skeleton->m_Count; }
} // namespace

// The constant keeps the pointers it is given and owns only its index arrays. The skeletons, poses
// and human stay with the caller, also when this returns null.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, human::Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const math::trsX& rootMotionBoneX,
                                     memory::Allocator& allocator)
{
    AvatarConstant* constant = allocator.Construct<AvatarConstant>();
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);

    bool built = true;
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        // The forward map has one entry per human skeleton node, the reverse map one per avatar
        // skeleton node: with 25 and 60 nodes they hold 25 and 60 entries.
        built = BuildIndexArray(NodeCount(humanSkeleton), constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray, allocator,
                                [&](int32_t* out) { skeleton::SkeletonBuildIndexArray(out, humanSkeleton, skeleton); });
        // The reverse fill reads the forward array, so it must run second and is skipped when the
        // first allocation failed.
        built = built && BuildIndexArray(NodeCount(skeleton), constant->m_HumanSkeletonReverseIndexCount, constant->m_HumanSkeletonReverseIndexArray,
                                         allocator, [&](int32_t* out) {
                                             skeleton::SkeletonBuildReverseIndexArray(out, constant->m_HumanSkeletonIndexArray.Get(), humanSkeleton,
                                                                                      skeleton);
                                         });
    }
    else if (rootMotionBoneIndex != -1)
    {
        // Only an avatar with no human gets this map; a bone index of -1 means no root motion bone
        // and no map.
        built = BuildIndexArray(NodeCount(rootMotionSkeleton), constant->m_RootMotionSkeletonIndexCount, constant->m_RootMotionSkeletonIndexArray,
                                allocator, [&](int32_t* out) { skeleton::SkeletonBuildIndexArray(out, rootMotionSkeleton, skeleton); });
    }
    if (!built)
    {
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Arrays that were never built are null and are skipped, so this also cleans up a partly built
    // constant.
    for (OffsetPtr<int32_t>* array :
         {&constant->m_HumanSkeletonIndexArray, &constant->m_HumanSkeletonReverseIndexArray, &constant->m_RootMotionSkeletonIndexArray})
        if (!array->IsNull())
            allocator.Deallocate(array->Get());
    allocator.Deallocate(constant);
}

AvatarInput* CreateAvatarInput(memory::Allocator& allocator) { return allocator.Construct<AvatarInput>(); }

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator) { return allocator.Construct<AvatarMemory>(); }

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = allocator.Construct<AvatarWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    // Other avatars get a workspace whose three poses are not allocated.
    if (constant->IsHuman() && NodeCount(constant->m_AvatarSkeleton.Get()) > 0)
    {
        const Skeleton* humanSkeleton = constant->m_Human->m_Skeleton.Get();
        // Looping over the members' addresses stores each pose in the workspace at once, so a
        // failure on the third still lets the destroy call free the first two.
        for (SkeletonPose** pose : {&workspace->m_BodySkeletonPoseWs, &workspace->m_BodySkeletonPoseWsA, &workspace->m_BodySkeletonPoseWsB})
        {
            *pose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, allocator);
            if (*pose == nullptr)
            {
                DestroyAvatarWorkspace(workspace, allocator);
                return nullptr;
            }
        }
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseWs, allocator);
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseWsA, allocator);
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseWsB, allocator);
    allocator.Deallocate(workspace);
}

// With a non-empty skeleton, fullSkeletonPose false gives a local and a global pose; true gives a
// human the local pose only and any other avatar neither. The unnamed flag has no effect.
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool fullSkeletonPose, bool, memory::Allocator& allocator)
{
    AvatarOutput* output = allocator.Construct<AvatarOutput>();
    if (output == nullptr)
        return nullptr;
    const Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    const bool human = constant->IsHuman();
    bool created = true;
    if (NodeCount(skeleton) > 0 && (!fullSkeletonPose || human))
    {
        output->m_SkeletonPoseOutput = skeleton::CreateSkeletonPose<math::trsX>(skeleton, allocator);
        created = output->m_SkeletonPoseOutput != nullptr;
        if (!fullSkeletonPose)
        {
            output->m_SkeletonPoseGlobalOutput = skeleton::CreateSkeletonPose<math::affineX>(skeleton, allocator);
            created = created && output->m_SkeletonPoseGlobalOutput != nullptr;
        }
    }
    if (human)
    {
        output->m_HumanPoseBaseOutput = allocator.Construct<human::HumanPose>();
        output->m_HumanPoseOutput = allocator.Construct<human::HumanPose>();
        // Keeps an earlier failure, so the single check below covers every allocation above.
        created = created && output->m_HumanPoseBaseOutput != nullptr && output->m_HumanPoseOutput != nullptr;
    }
    if (!created)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // Must come before the record itself is freed, since it reads the binding pointers from it.
    DeallocateAvatarOuputForBindings(output, allocator);
    skeleton::DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    skeleton::DestroySkeletonPose(output->m_SkeletonPoseGlobalOutput, allocator);
    for (human::HumanPose* pose : {output->m_HumanPoseBaseOutput, output->m_HumanPoseOutput})
        if (pose != nullptr)
            allocator.Deallocate(pose);
    allocator.Deallocate(output);
}

// Overwrites the three pointers without freeing them, so release earlier bindings first. A null
// constant leaves the values and mask untouched. Nothing is returned: a failed allocation shows
// only as a null member.
void AllocateAvatarOuputForBindings(AvatarOutput* output, bool hasRootMotion, const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (hasRootMotion)
        output->m_MotionOutput = allocator.Construct<MotionOutput>();
    if (constant != nullptr)
    {
        output->m_DynamicValuesOutput = CreateValueArray(*constant, allocator);
        output->m_DynamicValuesMask = CreateValueArrayMask(*constant, allocator);
    }
}

void DeallocateAvatarOuputForBindings(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output->m_MotionOutput != nullptr)
        allocator.Deallocate(output->m_MotionOutput);
    DestroyValueArray(output->m_DynamicValuesOutput, allocator);
    DestroyValueArrayMask(output->m_DynamicValuesMask, allocator);
    // Clearing the pointers allows repeated calls, such as a release followed by
    // DestroyAvatarOutput.
    output->m_MotionOutput = nullptr;
    output->m_DynamicValuesOutput = nullptr;
    output->m_DynamicValuesMask = nullptr;
}

// The flag survives steps of zero time and drops at the first other step; nothing here raises it
// again. Starting true, steps of 0, 0.02 and 0 give true, false, false.
void UpdateAvatarMemoryFirstEvalFlag(AvatarMemory& memory, float deltaTime) { memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f; }

} // namespace animation
} // namespace jorvel
