#include "Runtime/jorvel/human/SkeletonValues.h"

using math::float4;

namespace jorvel
{
namespace animation
{
namespace
{
uint32_t PoseBones(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* a, const skeleton::SkeletonPose* b)
{
    uint32_t n = skeleton->m_Count;
    n = a->m_Count < n ? a->m_Count : n;
    return b->m_Count < n ? b->m_Count : n;
}

const float4* Slot(const OffsetPtr<float4>& values, uint32_t count, uint32_t index)
{
    return index < count ? values.Get() + index : nullptr;
}

void PartsFromValues(const ValueArray& values, const SkeletonTQSMap& map, const math::trsX& defaults, math::trsX& x)
{
    const float4* t = Slot(values.m_PositionValues, values.m_PositionCount, map.m_TIndex);
    const float4* q = Slot(values.m_QuaternionValues, values.m_QuaternionCount, map.m_QIndex);
    const float4* s = Slot(values.m_ScaleValues, values.m_ScaleCount, map.m_SIndex);
    x.t = t ? *t : defaults.t;
    x.q = q ? *q : defaults.q;
    x.s = s ? *s : defaults.s;
}

void PartsToValues(const math::trsX& x, const SkeletonTQSMap& map, ValueArray& values)
{
    if (map.m_TIndex < values.m_PositionCount)
        values.m_PositionValues.Get()[map.m_TIndex] = x.t;
    if (map.m_QIndex < values.m_QuaternionCount)
        values.m_QuaternionValues.Get()[map.m_QIndex] = x.q;
    if (map.m_SIndex < values.m_ScaleCount)
        values.m_ScaleValues.Get()[map.m_SIndex] = x.s;
}

// fn(bone) for the chain from bone up to stopBone or a root, parents first.
// A parent that does not precede its child ends the chain: a damaged
// skeleton could otherwise loop.
template<class Fn>
void ForChain(const skeleton::Skeleton* skeleton, int32_t bone, int32_t stopBone, uint32_t bones, Fn fn)
{
    if (bone < 0 || bone == stopBone || uint32_t(bone) >= bones)
        return;
    const int32_t parent = skeleton->m_Node.Get()[bone].m_ParentId;
    if (parent < bone)
        ForChain(skeleton, parent, stopBone, bones, fn);
    fn(bone);
}
} // namespace

void SkeletonPoseFromValue(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, skeleton::SkeletonPose* pose, const int32_t* humanIndex, int32_t firstBone)
{
    const uint32_t bones = PoseBones(skeleton, defaultPose, pose);
    for (uint32_t b = firstBone > 0 ? uint32_t(firstBone) : 0; b < bones; ++b)
        if (humanIndex == nullptr || humanIndex[b] == -1)
            PartsFromValues(values, map[b], defaultPose->m_X.Get()[b], pose->m_X.Get()[b]);
}

void SkeletonPoseFromValueRecursive(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* defaultPose,
                                    const ValueArray& values, const SkeletonTQSMap* map, const int32_t* index,
                                    skeleton::SkeletonPose* pose, int32_t bone, int32_t stopBone)
{
    const uint32_t bones = PoseBones(skeleton, pose, pose);
    ForChain(skeleton, bone, stopBone, bones, [&](int32_t b) {
        const int32_t m = index[b];
        if (m >= 0 && uint32_t(m) < defaultPose->m_Count)
            PartsFromValues(values, map[m], defaultPose->m_X.Get()[m], pose->m_X.Get()[b]);
    });
}

void ValueFromSkeletonPose(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* pose, const SkeletonTQSMap* map,
                           ValueArray& values)
{
    const uint32_t bones = PoseBones(skeleton, pose, pose);
    for (uint32_t b = 0; b < bones; ++b)
        PartsToValues(pose->m_X.Get()[b], map[b], values);
}

void ValueFromSkeletonPoseRecursive(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* pose, const SkeletonTQSMap* map,
                                    const int32_t* index, ValueArray& values, int32_t bone, int32_t stopBone)
{
    const uint32_t bones = PoseBones(skeleton, pose, pose);
    ForChain(skeleton, bone, stopBone, bones, [&](int32_t b) {
        if (index[b] >= 0)
            PartsToValues(pose->m_X.Get()[b], map[index[b]], values);
    });
}
} // namespace animation
} // namespace jorvel
