#pragma once
// One block per root transform: the local pose of every node below the root
// in parallel arrays, the tree as index chains, and the change bits of the
// transform change dispatch. World values are never stored; they are computed
// by walking the parent indices up to node 0.
//
// Threads: blocks are written on the main thread only. The read-only world
// functions below may run in jobs while nothing writes transforms.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Transform;

// Local pose of one node: three 16-byte vectors (position and scale padded).
struct alignas(16) TransformTRS
{
    Vector3f t;
    float tw;
    Quaternionf q;
    Vector3f s;
    float sw;
};
static_assert(sizeof(TransformTRS) == 48, "three 16-byte vectors");

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFree;
    TransformTRS* localTransforms;
    int32_t* parentIndices;
    uint32_t* deepChildCount;
    Transform** transforms;
    int32_t* transformHandles;
    int32_t dispatchIndex;
    uint64_t combinedChangedSystems;
    uint64_t globalPositionSystems;
    uint64_t globalRotationSystems;
    uint64_t globalScaleSystems;
    uint64_t* changedSystems;
    uint64_t* interestedSystems;
    uint32_t* hierarchyInterests;
    uint32_t* transformTypes;
    int32_t* nextIndices;
    int32_t* prevIndices;
    MemLabelId memLabel;
};

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;
};

// The same pair for holders that only read (job code, queries).
struct TransformAccessReadOnly
{
    const TransformHierarchy* hierarchy;
    uint32_t index;

    TransformAccessReadOnly() = default;
    TransformAccessReadOnly(const TransformHierarchy* h, uint32_t i) : hierarchy(h), index(i) {}
    TransformAccessReadOnly(const TransformAccess& a) : hierarchy(a.hierarchy), index(a.index) {}
};

namespace TransformInternal
{
// Nodes left for the caller to fill; all of them on the free chain 0, 1, ...
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity, MemLabelId label);
// Null is ignored; a queued hierarchy leaves the dispatch queue first.
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);

// Copies the subtree of the source node into a fresh destination as nodes
// 0 .. n-1 in chain order and cuts the free chain after them. Parent indices
// are left to the caller.
void CopyTransformSubhierarchy(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& destination,
                               uint64_t interestMask, uint64_t extraChangedBits, uint32_t hierarchyInterestMask,
                               bool isClone);
// The same copy into the free nodes of the destination, in free-chain order;
// the first and last node used are returned for linking into the tree chain.
void AddTransformSubhierarchy(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& destination,
                              uint64_t interestMask, uint64_t extraChangedBits, uint32_t hierarchyInterestMask,
                              bool isClone, int32_t& outFirst, int32_t& outLast);
// Links the run first..last into the chain behind the given node.
void InsertTransformThreadAfter(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last);
// Adds delta to the node's deep count and to each ancestor's; node -1 does nothing.
void UpdateDeepChildCountUpwards(TransformHierarchy& hierarchy, int32_t node, int32_t delta);

// The scale class of a scale: 0, 1, 2 or 6.
uint32_t CalculateTransformType(const Vector3f& scale);
uint32_t CalculateTransformType(TransformAccessReadOnly access);
void OnScaleChangedCalculateTransformType(TransformAccess access);

// Handles of the subtree that are not -1 go to the global free list.
void FreeTransformHandles(TransformHierarchy& hierarchy, uint32_t node);
dynamic_array<int32_t>& GetFreeTransformHandles();

// The last node of the node's subtree along the chain.
int32_t GetLastNodeOfSubtree(const TransformHierarchy& hierarchy, uint32_t node);
// Takes the run first..last out of the chain (its own links are left).
void CutThread(TransformHierarchy& hierarchy, int32_t first, int32_t last);
// Puts the run first..last in front of the free chain.
void PushThreadOntoFreeList(TransformHierarchy& hierarchy, int32_t first, int32_t last);
} // namespace TransformInternal

// World pose from the local arrays (read only; callable from jobs).
Vector3f CalculateGlobalPosition(TransformAccessReadOnly access);
Quaternionf CalculateGlobalRotation(TransformAccessReadOnly access);
void CalculateGlobalPositionAndRotation(TransformAccessReadOnly access, Vector3f& position, Quaternionf& rotation);
// World rotation-and-scale matrix (rotation and scale of every level).
Matrix3x3f CalculateGlobalRotationScaleMatrix(TransformAccessReadOnly access);
// World scale as a matrix: the world rotation taken out of the above; keeps skew.
Matrix3x3f CalculateGlobalScale(TransformAccessReadOnly access);
Vector3f CalculateGlobalScaleLossy(TransformAccessReadOnly access);
Matrix4x4f CalculateGlobalMatrix(TransformAccessReadOnly access);
// World-to-local; only the upper 3x4 part is defined. A scale component
// below 1e-9 in magnitude maps its axis to 0.
Matrix4x4f CalculateGlobalMatrixInverse(TransformAccessReadOnly access);
Matrix4x4f CalculateGlobalMatrixNoScale(TransformAccessReadOnly access);
Matrix4x4f CalculateGlobalMatrixInverseNoScale(TransformAccessReadOnly access);
// Combined scale class of the node and its ancestors.
uint32_t CalculateHierarchyTransformType(TransformAccessReadOnly access);

Vector3f TransformPoint(TransformAccessReadOnly access, const Vector3f& point);
// Rotations and the signs of the ancestors' scales only.
Vector3f TransformDirection(TransformAccessReadOnly access, const Vector3f& direction);
// World values into the node's local space, in place.
void InverseTransformPosition(TransformAccessReadOnly access, Vector3f& position);
void InverseTransformRotation(TransformAccessReadOnly access, Quaternionf& rotation);
void InverseTransformPositionAndRotation(TransformAccessReadOnly access, Vector3f& position, Quaternionf& rotation);
// flip: whether the node's own scale signs apply (false for the node a caller asks about).
Vector3f InverseTransformDirection(TransformAccessReadOnly access, const Vector3f& direction, bool flip);

// Vector helpers shared by the transform code.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);
// Negates quaternion components as a mirroring scale flips the rotation.
Quaternionf MirrorRotationByScale(const Quaternionf& q, const Vector3f& scale);
Matrix3x3f QuaternionToMatrix3(const Quaternionf& q);
Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b);
