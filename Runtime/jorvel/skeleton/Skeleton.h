#pragma once
// Animated hierarchies as flat, parent-before-child node lists identified by
// path hash, and poses of one transform per node. Plain arithmetic on blobs:
// nothing here allocates except through the allocator given, and any thread
// may call it on poses of its own.

#include "Runtime/Math/Simd/affineX.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/jorvel/memory/Allocator.h"

#include <cstdint>

namespace jorvel
{
namespace skeleton
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
};

// How a node's local rotation maps to three values, each -1 at the lower
// limit, 0 at rest and +1 at the upper limit.
struct Axes
{
    math::float4 m_PreQ = math::quatIdentity();
    math::float4 m_PostQ = math::quatIdentity();
    // Only the signs of x, y and z are read.
    math::float4 m_Sgn = math::float4(1.0f);
    // Radians in x, y and z: the angles of the values -1 and +1.
    math::float4 m_LimitMin;
    math::float4 m_LimitMax;
    float m_Length = 0.0f;
    // 0, 1, 2: twist and swing decompositions; 3: Euler angles.
    int32_t m_Type = 0;
};

struct Skeleton
{
    uint32_t m_Count = 0;
    // Node 0 is the root; every parent precedes its children.
    OffsetPtr<Node> m_Node;
    // CRC-32 of the node's slash-joined path below the root ("" for the root).
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

template<class TransformType>
struct SkeletonPoseT
{
    uint32_t m_Count = 0;
    OffsetPtr<TransformType> m_X;
};
typedef SkeletonPoseT<math::trsX> SkeletonPose;
typedef SkeletonPoseT<math::affineX> SkeletonPoseAffine;

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

// A skeleton of nodeCount root nodes (parents -1, no axes, IDs 0) and
// axesCount default axes records, for the caller to fill; null on failure.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);

// Every node the identity; null when the allocation fails.
template<class TransformType>
SkeletonPoseT<TransformType>* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
template<class TransformType>
void DestroySkeletonPose(SkeletonPoseT<TransformType>* pose, memory::Allocator& allocator);

// The first min(source, destination) node count nodes.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination);
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPoseAffine* destination);
// destination node index[i] receives source node i, for i below count and
// index[i] not -1.
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPose* destination, uint32_t count, const int32_t* index);

void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPoseAffine* local, SkeletonPoseAffine* global);
// The chain from node up to stopNode (or a root); stopNode's parent's global
// is taken as valid.
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode);
// Rotations only; translations and scales are not touched.
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stopNode);

// Mirrors the descendants of a node of negative scale, unlike the global pass.
math::float4 SkeletonGetGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t node);

// The first node with the ID, -1 for none.
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id);
void SkeletonBuildIndexArray(int32_t* out, const Skeleton* source, const Skeleton* destination);
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton* source, const Skeleton* destination);

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator);

} // namespace skeleton
} // namespace jorvel
