#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstring>

namespace jorvel
{
namespace skeleton
{
namespace
{
size_t AlignUp(size_t offset, size_t alignment) { return (offset + alignment - 1) & ~(alignment - 1); }
} // namespace

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    // One block, so the blob's self-relative offsets stay valid wherever it is copied.
    size_t nodesAt = AlignUp(sizeof(Skeleton), alignof(Node));
    size_t idsAt = AlignUp(nodesAt + sizeof(Node) * nodeCount, alignof(uint32_t));
    size_t axesAt = AlignUp(idsAt + sizeof(uint32_t) * nodeCount, alignof(Axes));
    size_t size = axesAt + sizeof(Axes) * axesCount;
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, alignof(Axes)));
    if (block == nullptr)
        return nullptr;
    Skeleton* skeleton = new (block) Skeleton();
    skeleton->m_Count = nodeCount;
    skeleton->m_AxesCount = axesCount;
    Node* nodes = reinterpret_cast<Node*>(block + nodesAt);
    uint32_t* ids = reinterpret_cast<uint32_t*>(block + idsAt);
    Axes* axes = reinterpret_cast<Axes*>(block + axesAt);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        new (nodes + i) Node();
        ids[i] = 0;
    }
    for (uint32_t i = 0; i < axesCount; ++i)
        new (axes + i) Axes();
    skeleton->m_Node.Set(nodeCount ? nodes : nullptr);
    skeleton->m_ID.Set(nodeCount ? ids : nullptr);
    skeleton->m_AxesArray.Set(axesCount ? axes : nullptr);
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton != nullptr)
        allocator.Deallocate(skeleton);
}

template<class TransformType>
SkeletonPoseT<TransformType>* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    SkeletonPoseT<TransformType>* pose = allocator.Construct<SkeletonPoseT<TransformType>>();
    if (pose == nullptr)
        return nullptr;
    pose->m_Count = skeleton->m_Count;
    if (skeleton->m_Count > 0)
    {
        TransformType* x = allocator.Construct<TransformType>(skeleton->m_Count, 16);
        if (x == nullptr)
        {
            allocator.Deallocate(pose);
            return nullptr;
        }
        pose->m_X.Set(x);
    }
    return pose;
}

template<class TransformType>
void DestroySkeletonPose(SkeletonPoseT<TransformType>* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

template SkeletonPose* CreateSkeletonPose<math::trsX>(const Skeleton*, memory::Allocator&);
template SkeletonPoseAffine* CreateSkeletonPose<math::affineX>(const Skeleton*, memory::Allocator&);
template void DestroySkeletonPose<math::trsX>(SkeletonPose*, memory::Allocator&);
template void DestroySkeletonPose<math::affineX>(SkeletonPoseAffine*, memory::Allocator&);

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination)
{
    uint32_t count = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    const math::trsX* s = source->m_X.Get();
    math::trsX* d = destination->m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
        d[i] = s[i];
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPoseAffine* destination)
{
    uint32_t count = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    const math::trsX* s = source->m_X.Get();
    math::affineX* d = destination->m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
        d[i] = math::affineFromTRS(s[i]);
}

void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination, uint32_t count, const int32_t* index)
{
    const math::trsX* s = source->m_X.Get();
    math::trsX* d = destination->m_X.Get();
    // Index arrays built against another skeleton mark its missing bones -1.
    for (uint32_t i = 0; i < count; ++i)
        if (index[i] != -1)
            d[index[i]] = s[i];
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    const Node* nodes = skeleton->m_Node.Get();
    const math::trsX* l = local->m_X.Get();
    math::trsX* g = global->m_X.Get();
    if (skeleton->m_Count == 0)
        return;
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        g[i] = math::mul(g[nodes[i].m_ParentId], l[i]);
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPoseAffine* local, SkeletonPoseAffine* global)
{
    const Node* nodes = skeleton->m_Node.Get();
    const math::affineX* l = local->m_X.Get();
    math::affineX* g = global->m_X.Get();
    if (skeleton->m_Count == 0)
        return;
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        g[i] = math::mul(g[nodes[i].m_ParentId], l[i]);
}

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode)
{
    const Node* nodes = skeleton->m_Node.Get();
    int32_t parent = nodes[node].m_ParentId;
    if (parent == -1)
    {
        global->m_X[node] = local->m_X[node];
        return;
    }
    if (node != stopNode)
        SkeletonPoseComputeGlobal(skeleton, local, global, parent, stopNode);
    global->m_X[node] = math::mul(global->m_X[parent], local->m_X[node]);
}

void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode)
{
    const Node* nodes = skeleton->m_Node.Get();
    for (int32_t b = node; b != -1;)
    {
        int32_t parent = nodes[b].m_ParentId;
        if (parent == -1)
        {
            local->m_X[b] = global->m_X[b];
            return;
        }
        local->m_X[b] = math::invMul(global->m_X[parent], global->m_X[b]);
        if (b == stopNode)
            return;
        b = parent;
    }
}

void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode)
{
    const Node* nodes = skeleton->m_Node.Get();
    int32_t parent = nodes[node].m_ParentId;
    if (parent == -1)
    {
        global->m_X[node].q = local->m_X[node].q;
        return;
    }
    if (node != stopNode)
        SkeletonPoseComputeGlobalQ(skeleton, local, global, parent, stopNode);
    global->m_X[node].q = math::normalize(math::quatMul(global->m_X[parent].q, local->m_X[node].q));
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode)
{
    const Node* nodes = skeleton->m_Node.Get();
    for (int32_t b = node; b != -1;)
    {
        int32_t parent = nodes[b].m_ParentId;
        if (parent == -1)
        {
            local->m_X[b].q = global->m_X[b].q;
            return;
        }
        local->m_X[b].q = math::normalize(math::quatMul(math::quatConj(global->m_X[parent].q), global->m_X[b].q));
        if (b == stopNode)
            return;
        b = parent;
    }
}

math::float4 SkeletonGetGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t node)
{
    const Node* nodes = skeleton->m_Node.Get();
    const math::trsX* l = local->m_X.Get();
    math::float4 q = l[node].q;
    for (int32_t b = nodes[node].m_ParentId; b != -1; b = nodes[b].m_ParentId)
    {
        math::float4 s = math::sgn(l[b].s);
        q = math::float4(q.x * s.y * s.z, q.y * s.x * s.z, q.z * s.x * s.y, q.w);
        q = math::quatMul(l[b].q, q);
    }
    return q;
}

int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton->m_ID.Get();
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (ids[i] == id)
            return int32_t(i);
    return -1;
}

void SkeletonBuildIndexArray(int32_t* out, const Skeleton* source, const Skeleton* destination)
{
    const uint32_t* ids = source->m_ID.Get();
    for (uint32_t i = 0; i < source->m_Count; ++i)
        out[i] = SkeletonFindNode(destination, ids[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton* source, const Skeleton* destination)
{
    for (uint32_t i = 0; i < destination->m_Count; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < source->m_Count; ++i)
        if (index[i] != -1)
            out[index[i]] = int32_t(i);
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& allocator)
{
    SkeletonMask* mask = allocator.Construct<SkeletonMask>();
    if (mask == nullptr)
        return nullptr;
    mask->m_Count = count;
    if (count > 0)
    {
        SkeletonMaskElement* data = allocator.Construct<SkeletonMaskElement>(count);
        if (data == nullptr)
        {
            allocator.Deallocate(mask);
            return nullptr;
        }
        std::memcpy(data, elements, sizeof(SkeletonMaskElement) * count);
        mask->m_Data.Set(data);
    }
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    if (!mask->m_Data.IsNull())
        allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}

} // namespace skeleton
} // namespace jorvel
