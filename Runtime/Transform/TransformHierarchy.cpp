/*
 * Keeps the nodes of a transform hierarchy in parallel arrays inside one block, and computes
 * world-space values from the local ones. nextIndices and prevIndices thread the live nodes so
 * that a subtree is a run of deepChildCount entries starting at its root, the root included; free
 * slots are chained through the same two arrays from firstFree. Copying, cutting, inserting and
 * freeing work on such runs, while parent links and deep child counts are separate steps left to
 * the caller. Forward queries climb parentIndices from the node to the root, and inverse point,
 * rotation and direction queries recurse to the root first and undo the levels on the way down.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
// Handles given up by nodes of any hierarchy, shared by the whole process. There is no lock around
// the list, so uses of it must not overlap.
dynamic_array<int32_t> sFreeTransformHandles(kMemTransform);

// Tolerance for comparing scale components when a node is classified: 1.00005 still counts as 1,
// 1.001 does not.
const float kScaleEpsilon = 1e-4f;
const float kInverseScaleEpsilon = 1e-9f;

// A component too close to zero gives 0 instead of infinity, so inverting through a flattened axis
// yields 0 on that axis and keeps the other two usable. A scale of 0.5 gives 2, a scale of 0 gives
// 0.
inline float SafeReciprocal(float v)
{
    return std::fabs(v) < kInverseScaleEpsilon ? 0.0f : 1.0f / v;
}

inline Vector3f SafeReciprocal(const Vector3f& v)
{
    return Vector3f(SafeReciprocal(v.x), SafeReciprocal(v.y), SafeReciprocal(v.z));
}

// Equals m * diag(s): the scale acts before the rotation, as in a level's T * R * S.
inline Matrix3x3f ScaleColumns(const Matrix3x3f& m, const Vector3f& s)
{
    Matrix3x3f r = m;
    r.SetColumn(0, m.GetColumn(0) * s.x);
    r.SetColumn(1, m.GetColumn(1) * s.y);
    r.SetColumn(2, m.GetColumn(2) * s.z);
    return r;
}

// Equals diag(s) * m: the scale acts after the rotation, which is the order an inverted level
// needs.
inline Matrix3x3f ScaleRows(const Matrix3x3f& m, const Vector3f& s)
{
    Matrix3x3f r = m;
    for (int c = 0; c < 3; ++c)
    {
        r.Get(0, c) *= s.x;
        r.Get(1, c) *= s.y;
        r.Get(2, c) *= s.z;
    }
    return r;
}

inline Matrix3x3f Transposed(const Matrix3x3f& m)
{
    Matrix3x3f r = m;
    r.Transpose();
    return r;
}

// Negates the components whose matching scale component is below 0.
inline Vector3f FlipByNegativeScale(const Vector3f& v, const Vector3f& s)
{
    return Vector3f(s.x < 0.0f ? -v.x : v.x, s.y < 0.0f ? -v.y : v.y, s.z < 0.0f ? -v.z : v.z);
}

// A per-node array placed inside the block, addressed by its field's offset.
void AllocateArray(BatchAllocator& batch, size_t fieldOffset, size_t elementSize, uint32_t count, size_t alignment)
{
    batch.AllocateInternal(reinterpret_cast<void**>(fieldOffset), 0, elementSize, count, alignment);
}

// 4x4 affine helpers: columns 0-2 the basis, column 3 the translation.
inline Matrix4x4f MakeAffine(const Matrix3x3f& m, const Vector3f& t)
{
    Matrix4x4f r;
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = m.Get(row, c);
        r.Get(3, c) = 0.0f;
    }
    r.Get(0, 3) = t.x;
    r.Get(1, 3) = t.y;
    r.Get(2, 3) = t.z;
    r.Get(3, 3) = 1.0f;
    return r;
}

// Both inputs must have 0 0 0 1 as their last row, because the product is formed as 3x4.
Matrix4x4f MultiplyAffine(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices3x4(a, b, r);
    return r;
}

// Inverse of one level: S^-1 * R(q*) * T(-t).
Matrix4x4f LevelInverse(const TransformTRS& trs)
{
    // For a unit quaternion the conjugate is the inverse rotation. Its rows are scaled because
    // S^-1 stands on the left, and the translation then has to pass through the same 3x3.
    const Matrix3x3f rs = ScaleRows(QuaternionToMatrix3(Conjugate(trs.q)), SafeReciprocal(trs.s));
    return MakeAffine(rs, rs.MultiplyVector3(-trs.t));
}

// Copies one node's data but not parentIndices or the thread links, so the caller sets the
// parents. The Transform pointer is taken over as it is, so a clone still refers to the source's
// object on return. Nothing is queued with the change dispatcher here either.
void CopyNode(const TransformHierarchy& src, uint32_t s, TransformHierarchy& dst, uint32_t d, uint64_t interestMask,
              uint64_t extraChangedBits, uint32_t hierarchyInterestMask, bool isClone)
{
    dst.localTransforms[d] = src.localTransforms[s];
    dst.transformTypes[d] = src.transformTypes[s];
    dst.deepChildCount[d] = src.deepChildCount[s];
    dst.transforms[d] = src.transforms[s];
    const uint64_t interested = src.interestedSystems[s];
    // Changed bits are cut down to the interested systems, so a system gets no bit for a node it
    // does not watch. With interested 0110, changed 0001 and extra 0010, the node ends up with
    // 0010.
    const uint64_t changed = extraChangedBits | src.changedSystems[s];
    if (isClone)
    {
        dst.interestedSystems[d] = interestMask & interested;
        dst.changedSystems[d] = interestMask & interested & changed;
        dst.hierarchyInterests[d] = hierarchyInterestMask & src.hierarchyInterests[s];
        // A handle belongs to one node, so a clone starts without one. A move carries the handle
        // over and leaves the source's entry in place; calling FreeTransformHandles on the source
        // afterwards would release a handle the moved node still uses.
        dst.transformHandles[d] = -1;
    }
    else
    {
        dst.interestedSystems[d] = interested;
        dst.changedSystems[d] = interested & changed;
        dst.hierarchyInterests[d] = src.hierarchyInterests[s];
        dst.transformHandles[d] = src.transformHandles[s];
    }
    // Keeps the hierarchy-wide mask covering the bits just written; it only gains bits here.
    dst.combinedChangedSystems |= dst.changedSystems[d];
}

// Takes a world position into the node's local space. The parent call comes first because p must
// already be in the parent's space before this level's translation, rotation and scale are undone,
// in that order. Recursion is as deep as the node's chain of ancestors.
void InvertPositionRecursive(const TransformHierarchy& h, int32_t node, Vector3f& p)
{
    const int32_t parent = h.parentIndices[node];
    if (parent >= 0)
        InvertPositionRecursive(h, parent, p);
    const TransformTRS& trs = h.localTransforms[node];
    p = Scale(RotateVectorByQuat(Conjugate(trs.q), p - trs.t), SafeReciprocal(trs.s));
}

void InvertRotationRecursive(const TransformHierarchy& h, int32_t node, Quaternionf& r)
{
    const int32_t parent = h.parentIndices[node];
    if (parent >= 0)
        InvertRotationRecursive(h, parent, r);
    const TransformTRS& trs = h.localTransforms[node];
    // Undoes r = q * mirror(local): the conjugate removes q, and the mirroring, being its own
    // inverse, is simply applied again.
    r = MirrorRotationByScale(Conjugate(trs.q) * r, trs.s);
}

void InvertPositionAndRotationRecursive(const TransformHierarchy& h, int32_t node, Vector3f& p, Quaternionf& r)
{
    const int32_t parent = h.parentIndices[node];
    if (parent >= 0)
        InvertPositionAndRotationRecursive(h, parent, p, r);
    const TransformTRS& trs = h.localTransforms[node];
    const Quaternionf inverse = Conjugate(trs.q);
    p = Scale(RotateVectorByQuat(inverse, p - trs.t), SafeReciprocal(trs.s));
    r = MirrorRotationByScale(inverse * r, trs.s);
}

// Directions ignore translation and scale size; only the signs of the scale matter. Ancestors are
// called with flip set to true, so the caller's flag decides only about the starting node's own
// scale.
void InvertDirectionRecursive(const TransformHierarchy& h, int32_t node, Vector3f& d, bool flip)
{
    const int32_t parent = h.parentIndices[node];
    if (parent >= 0)
        InvertDirectionRecursive(h, parent, d, true);
    const TransformTRS& trs = h.localTransforms[node];
    d = RotateVectorByQuat(Conjugate(trs.q), d);
    if (flip)
        d = FlipByNegativeScale(d, trs.s);
}
} // namespace

// Needs a unit quaternion; any other length would also stretch the result.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v + 2w(u x v) + 2 u x (u x v), u the vector part.
    const Vector3f u(q.x, q.y, q.z);
    // The doubled cross product serves both remaining terms. For 90 degrees about z and v = (1, 0,
    // 0), c is (0, 1.414, 0), c * w is (0, 1, 0) and u x c is (-1, 0, 0), which sum to (0, 1, 0).
    const Vector3f c = Cross(u, v) * 2.0f;
    return v + c * q.w + Cross(u, c);
}

// Gives the rotation D * R * D, where D holds the signs of the scale, so a mirrored parent can be
// expressed without a matrix. A component changes sign when the other two axes differ in sign:
// scale (-1, 1, 1) keeps x and negates y and z. Two or three equal signs cancel, so (-1, -1, -1)
// changes nothing.
Quaternionf MirrorRotationByScale(const Quaternionf& q, const Vector3f& scale)
{
    const bool nx = std::signbit(scale.x), ny = std::signbit(scale.y), nz = std::signbit(scale.z);
    return Quaternionf(ny != nz ? -q.x : q.x, nx != nz ? -q.y : q.y, nx != ny ? -q.z : q.z, q.w);
}

namespace
{
// Inline where a world matrix is built, so the rotation stays in registers
// instead of going through a returned record read back wider than written.
__attribute__((always_inline)) inline Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    // Assumes unit length. For z = w = 0.7071, zz and wz are both 1, so the first column becomes
    // (0, 1, 0): the x axis turns onto y.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Matrix3x3f(1.0f - (yy + zz), xy - wz, xz + wy,
                      xy + wz, 1.0f - (xx + zz), yz - wx,
                      xz - wy, yz + wx, 1.0f - (xx + yy));
}

// MakeAffine(ScaleColumns(rotation, s), t) a column at a time: the same
// products, with no 3x3 record in between, and whole-column stores that the
// reader's wide loads can take straight from the store queue.
__attribute__((always_inline)) inline Matrix4x4f LevelMatrix(const TransformTRS& trs)
{
    const Matrix3x3f rotation = RotationMatrix(trs.q);
#if defined(__SSE2__)
    const float scale[3] = { trs.s.x, trs.s.y, trs.s.z };
    Matrix4x4f r;
    for (int c = 0; c < 3; ++c)
    {
        // The fourth lane is 0 * 0: +0 whatever the scale's sign.
        const __m128 column = _mm_setr_ps(rotation.Get(0, c), rotation.Get(1, c), rotation.Get(2, c), 0.0f);
        const __m128 factor = _mm_setr_ps(scale[c], scale[c], scale[c], 0.0f);
        _mm_storeu_ps(&r.m_Data[4 * c], _mm_mul_ps(column, factor));
    }
    // The translation column ends in 1 and the three basis columns in 0, which gives the affine
    // last row that MultiplyAffine relies on.
    _mm_storeu_ps(&r.m_Data[12], _mm_setr_ps(trs.t.x, trs.t.y, trs.t.z, 1.0f));
    return r;
#else
    return MakeAffine(ScaleColumns(rotation, trs.s), trs.t);
#endif
}
} // namespace

Matrix3x3f QuaternionToMatrix3(const Quaternionf& q)
{
    return RotationMatrix(q);
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
    }
    return r;
}

namespace TransformInternal
{
// Builds an empty hierarchy with every slot on the free list. The header and all arrays share one
// block, so a single free releases them and no array can grow alone; more room means a new
// hierarchy and a copy. Per-node data other than the links is not set here.
TransformHierarchy* CreateTransformHierarchy(uint32_t capacity, MemLabelId label)
{
    TransformHierarchy* h = nullptr;
    BatchAllocator batch;
    batch.Allocate(h, 1);
    AllocateArray(batch, offsetof(TransformHierarchy, localTransforms), sizeof(TransformTRS), capacity, 16);
    AllocateArray(batch, offsetof(TransformHierarchy, parentIndices), sizeof(int32_t), capacity, alignof(int32_t));
    AllocateArray(batch, offsetof(TransformHierarchy, deepChildCount), sizeof(uint32_t), capacity, alignof(uint32_t));
    AllocateArray(batch, offsetof(TransformHierarchy, transforms), sizeof(Transform*), capacity, alignof(Transform*));
    AllocateArray(batch, offsetof(TransformHierarchy, transformHandles), sizeof(int32_t), capacity, alignof(int32_t));
    AllocateArray(batch, offsetof(TransformHierarchy, transformTypes), sizeof(uint32_t), capacity, alignof(uint32_t));
    AllocateArray(batch, offsetof(TransformHierarchy, changedSystems), sizeof(uint64_t), capacity, alignof(uint64_t));
    AllocateArray(batch, offsetof(TransformHierarchy, interestedSystems), sizeof(uint64_t), capacity, alignof(uint64_t));
    AllocateArray(batch, offsetof(TransformHierarchy, hierarchyInterests), sizeof(uint32_t), capacity, alignof(uint32_t));
    AllocateArray(batch, offsetof(TransformHierarchy, nextIndices), sizeof(int32_t), capacity, alignof(int32_t));
    AllocateArray(batch, offsetof(TransformHierarchy, prevIndices), sizeof(int32_t), capacity, alignof(int32_t));
    // The arrays and header may be written only after this, once the block exists.
    batch.Commit(label);

    h->capacity = capacity;
    h->firstFree = capacity > 0 ? 0 : -1;
    // Chains the slots in index order: capacity 3 gives next 1, 2, -1 and prev -1, 0, 1.
    // CopyTransformSubhierarchy depends on this order.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->nextIndices[i] = i + 1 < capacity ? static_cast<int32_t>(i + 1) : -1;
        h->prevIndices[i] = static_cast<int32_t>(i) - 1;
    }
    // A negative index means the hierarchy is not in the dispatcher's queue.
    h->dispatchIndex = -1;
    h->combinedChangedSystems = 0;
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    // The hierarchy holds its own copies of these masks, taken at creation; without a dispatcher
    // they are 0.
    h->globalPositionSystems = dispatch ? dispatch->GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInGlobalPosition) : 0;
    h->globalRotationSystems = dispatch ? dispatch->GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInGlobalRotation) : 0;
    h->globalScaleSystems = dispatch ? dispatch->GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInGlobalScale) : 0;
    h->memLabel = label;
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    // Must come before the free, or the dispatcher's queue would keep a pointer to released
    // memory. Handles still held by nodes are not given back here; FreeTransformHandles does that.
    if (hierarchy->dispatchIndex >= 0 && TransformChangeDispatch::gTransformChangeDispatch != nullptr)
        TransformChangeDispatch::gTransformChangeDispatch->RemoveFromQueue(*hierarchy);
    VORLA_FREE(hierarchy->memLabel, hierarchy);
}

// Fills a newly created destination: the subtree's nodes go to slots 0 to count - 1 in thread
// order, with its root at 0. The creation-time links already chain those slots, so only the end of
// the run needs work. The destination must have at least count slots and no nodes yet.
void CopyTransformSubhierarchy(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& destination,
                               uint64_t interestMask, uint64_t extraChangedBits, uint32_t hierarchyInterestMask,
                               bool isClone)
{
    const uint32_t count = source.deepChildCount[sourceNode];
    int32_t s = static_cast<int32_t>(sourceNode);
    for (uint32_t d = 0; d < count; ++d)
    {
        CopyNode(source, s, destination, d, interestMask, extraChangedBits, hierarchyInterestMask, isClone);
        s = source.nextIndices[s];
    }
    const int32_t last = static_cast<int32_t>(count) - 1;
    // Cuts the run off the free list. With 3 nodes and capacity 5, slot 2 ends the thread and slot
    // 3 becomes the first free one; with capacity 3 the free list becomes empty, -1.
    const int32_t rest = destination.nextIndices[last];
    destination.firstFree = rest;
    if (rest >= 0)
        destination.prevIndices[rest] = -1;
    destination.nextIndices[last] = -1;
}

// Like CopyTransformSubhierarchy, but takes slots from the free list of a hierarchy that may
// already hold nodes, so the new indices need not be consecutive. The caller must make sure count
// slots are free, since running out is not checked. The run comes back detached, ready for
// InsertTransformThreadAfter.
void AddTransformSubhierarchy(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& destination,
                              uint64_t interestMask, uint64_t extraChangedBits, uint32_t hierarchyInterestMask,
                              bool isClone, int32_t& outFirst, int32_t& outLast)
{
    const uint32_t count = source.deepChildCount[sourceNode];
    int32_t s = static_cast<int32_t>(sourceNode);
    int32_t d = destination.firstFree;
    outFirst = d;
    int32_t last = -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        CopyNode(source, s, destination, d, interestMask, extraChangedBits, hierarchyInterestMask, isClone);
        s = source.nextIndices[s];
        last = d;
        // The free-list links of the taken slots stay as they are and become the thread of the new
        // nodes.
        d = destination.nextIndices[d];
    }
    destination.firstFree = d;
    if (d >= 0)
        destination.prevIndices[d] = -1;
    destination.nextIndices[last] = -1;
    outLast = last;
}

// Splices a detached run in behind a node. Inserting 7..9 after 2 in 2, 3 gives 2, 7..9, 3. The
// old successor is read first because the next write replaces it. To keep subtrees contiguous, the
// run has to go right behind its new parent or behind the last node of a sibling's subtree.
void InsertTransformThreadAfter(TransformHierarchy& h, int32_t after, int32_t first, int32_t last)
{
    const int32_t oldNext = h.nextIndices[after];
    h.nextIndices[after] = first;
    h.prevIndices[first] = after;
    h.nextIndices[last] = oldNext;
    if (oldNext != -1)
        h.prevIndices[oldNext] = last;
}

// Adds delta to the given node and each of its ancestors, so for a moved subtree pass its parent,
// with the subtree's size as delta. A negative delta works through unsigned wrap-around: 5 with -2
// gives 3.
void UpdateDeepChildCountUpwards(TransformHierarchy& h, int32_t node, int32_t delta)
{
    while (node != -1)
    {
        h.deepChildCount[node] += delta;
        node = h.parentIndices[node];
    }
}

uint32_t CalculateTransformType(const Vector3f& s)
{
    // True for an odd number of negative components, which is when the scale turns the handedness
    // around. (-1, 1, 1) and (-1, -1, -1) qualify, (-1, -1, 1) does not. The test runs first, so
    // even (-1, -1, -1) is reported as non-uniform.
    const bool mirrored = std::signbit(s.x) != (std::signbit(s.y) != std::signbit(s.z));
    if (mirrored)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    const bool nonUniform = std::fabs(s.x - s.y) > kScaleEpsilon || std::fabs(s.y - s.z) > kScaleEpsilon ||
                            std::fabs(s.z - s.x) > kScaleEpsilon;
    if (nonUniform)
        return kNonUniformScaleTransform;
    const bool notOne = std::fabs(s.x - 1.0f) > kScaleEpsilon && std::fabs(s.y - 1.0f) > kScaleEpsilon &&
                        std::fabs(s.z - 1.0f) > kScaleEpsilon;
    return notOne ? kUniformScaleTransform : kNoScaleTransform;
}

uint32_t CalculateTransformType(TransformAccessReadOnly access)
{
    return CalculateTransformType(access.hierarchy->localTransforms[access.index].s);
}

// Must follow each write to a node's local scale: CalculateHierarchyTransformType reads the stored
// type, not the scale.
void OnScaleChangedCalculateTransformType(TransformAccess access)
{
    access.hierarchy->transformTypes[access.index] = CalculateTransformType(TransformAccessReadOnly(access));
}

void FreeTransformHandles(TransformHierarchy& h, uint32_t node)
{
    const uint32_t count = h.deepChildCount[node];
    int32_t i = static_cast<int32_t>(node);
    for (uint32_t n = 0; n < count; ++n)
    {
        if (h.transformHandles[i] != -1)
        {
            sFreeTransformHandles.push_back(h.transformHandles[i]);
            // Clearing the entry keeps a second call from putting the same handle on the list
            // twice.
            h.transformHandles[i] = -1;
        }
        i = h.nextIndices[i];
    }
}

dynamic_array<int32_t>& GetFreeTransformHandles()
{
    return sFreeTransformHandles;
}

// Walks the thread, so the cost grows with the subtree, and relies on deepChildCount still
// matching the links. A node without children is its own last node.
int32_t GetLastNodeOfSubtree(const TransformHierarchy& h, uint32_t node)
{
    int32_t last = static_cast<int32_t>(node);
    for (uint32_t n = 1; n < h.deepChildCount[node]; ++n)
        last = h.nextIndices[last];
    return last;
}

// Joins the neighbours of a run and leaves the run's own outer links untouched. Call it before
// InsertTransformThreadAfter or PushThreadOntoFreeList, since those overwrite the links it reads.
// Deep child counts are not changed.
void CutThread(TransformHierarchy& h, int32_t first, int32_t last)
{
    const int32_t before = h.prevIndices[first];
    const int32_t after = h.nextIndices[last];
    if (before != -1)
        h.nextIndices[before] = after;
    if (after != -1)
        h.prevIndices[after] = before;
}

// Puts a whole cut run at the front of the free list in constant time, so its slots are the next
// to be reused. After this the list is no longer in index order.
void PushThreadOntoFreeList(TransformHierarchy& h, int32_t first, int32_t last)
{
    h.prevIndices[first] = -1;
    h.nextIndices[last] = h.firstFree;
    if (h.firstFree != -1)
        h.prevIndices[h.firstFree] = last;
    h.firstFree = first;
}
} // namespace TransformInternal

Vector3f CalculateGlobalPosition(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Vector3f p = h.localTransforms[i].t;
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
    {
        const TransformTRS& a = h.localTransforms[i];
        // Each ancestor applies scale, then rotation, then translation. A local position of (1, 0,
        // 0) under an unrotated parent at (5, 0, 0) with scale 2 gives (7, 0, 0). The node's own
        // scale and rotation play no part.
        p = a.t + RotateVectorByQuat(a.q, Scale(a.s, p));
    }
    return p;
}

Quaternionf CalculateGlobalRotation(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Quaternionf r = h.localTransforms[i].q;
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
    {
        const TransformTRS& a = h.localTransforms[i];
        // The ancestor's scale signs are applied to the rotation gathered below it before its own
        // rotation; scale sizes are ignored, so skew does not show in the result.
        r = a.q * MirrorRotationByScale(r, a.s);
    }
    return r;
}

void CalculateGlobalPositionAndRotation(TransformAccessReadOnly access, Vector3f& position, Quaternionf& rotation)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Vector3f p = h.localTransforms[i].t;
    Quaternionf r = h.localTransforms[i].q;
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
    {
        const TransformTRS& a = h.localTransforms[i];
        p = a.t + RotateVectorByQuat(a.q, Scale(a.s, p));
        r = a.q * MirrorRotationByScale(r, a.s);
    }
    position = p;
    rotation = r;
}

// Product of all rotation and scale levels without translation. Ancestors multiply from the left,
// and the skew from rotated nodes under non-uniform scale is kept.
Matrix3x3f CalculateGlobalRotationScaleMatrix(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Matrix3x3f m = ScaleColumns(QuaternionToMatrix3(h.localTransforms[i].q), h.localTransforms[i].s);
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
    {
        const TransformTRS& a = h.localTransforms[i];
        m = Multiply(ScaleColumns(QuaternionToMatrix3(a.q), a.s), m);
    }
    return m;
}

// Removes the world rotation from the rotation-scale matrix. What remains is diagonal without
// skew; otherwise the off-diagonal entries hold the skew.
Matrix3x3f CalculateGlobalScale(TransformAccessReadOnly access)
{
    const Matrix3x3f rotation = QuaternionToMatrix3(CalculateGlobalRotation(access));
    return Multiply(Transposed(rotation), CalculateGlobalRotationScaleMatrix(access));
}

Vector3f CalculateGlobalScaleLossy(TransformAccessReadOnly access)
{
    const Matrix3x3f m = CalculateGlobalScale(access);
    // Keeps the diagonal only, so any skew is dropped.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f CalculateGlobalMatrix(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Matrix4x4f m = LevelMatrix(h.localTransforms[i]);
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
        m = MultiplyAffine(LevelMatrix(h.localTransforms[i]), m);
    return m;
}

Matrix4x4f CalculateGlobalMatrixInverse(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Matrix4x4f m = LevelInverse(h.localTransforms[i]);
    // The inverse of parent * child is child^-1 * parent^-1, so ancestors are appended on the
    // right, the opposite side from CalculateGlobalMatrix.
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
        m = MultiplyAffine(m, LevelInverse(h.localTransforms[i]));
    return m;
}

// Only the basis is free of scale: the position still includes the scale of all ancestors.
Matrix4x4f CalculateGlobalMatrixNoScale(TransformAccessReadOnly access)
{
    Vector3f p;
    Quaternionf q;
    CalculateGlobalPositionAndRotation(access, p, q);
    return MakeAffine(QuaternionToMatrix3(q), p);
}

Matrix4x4f CalculateGlobalMatrixInverseNoScale(TransformAccessReadOnly access)
{
    Vector3f p;
    Quaternionf q;
    CalculateGlobalPositionAndRotation(access, p, q);
    // A pure rotation is inverted by transposing it, so no division is needed and zero scales do
    // no harm.
    const Matrix3x3f inverse = Transposed(QuaternionToMatrix3(q));
    return MakeAffine(inverse, inverse.MultiplyVector3(-p));
}

uint32_t CalculateHierarchyTransformType(TransformAccessReadOnly access)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    uint32_t type = h.transformTypes[i];
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
    {
        const uint32_t a = h.transformTypes[i];
        // Scale kinds accumulate by OR, while the mirror bit toggles by XOR: a mirrored node under
        // a mirrored parent ends up non-uniform but not mirrored.
        type = (type | (a & (kUniformScaleTransform | kNonUniformScaleTransform))) ^ (a & kOddNegativeScaleTransform);
    }
    // Non-uniform overrides uniform, so the result does not carry both bits.
    if ((type & kNonUniformScaleTransform) != 0)
        type &= ~static_cast<uint32_t>(kUniformScaleTransform);
    return type;
}

Vector3f TransformPoint(TransformAccessReadOnly access, const Vector3f& point)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f p = point;
    // Starts at the node itself, so its own scale and rotation apply too; a zero point gives the
    // same result as CalculateGlobalPosition.
    for (int32_t i = static_cast<int32_t>(access.index); i >= 0; i = h.parentIndices[i])
    {
        const TransformTRS& k = h.localTransforms[i];
        p = k.t + RotateVectorByQuat(k.q, Scale(k.s, p));
    }
    return p;
}

// Length is kept, as only rotations and sign flips are applied. The node's own scale is left out,
// while each ancestor's negative components flip the direction before that ancestor rotates it.
Vector3f TransformDirection(TransformAccessReadOnly access, const Vector3f& direction)
{
    const TransformHierarchy& h = *access.hierarchy;
    int32_t i = static_cast<int32_t>(access.index);
    Vector3f d = RotateVectorByQuat(h.localTransforms[i].q, direction);
    for (i = h.parentIndices[i]; i >= 0; i = h.parentIndices[i])
    {
        const TransformTRS& a = h.localTransforms[i];
        d = RotateVectorByQuat(a.q, FlipByNegativeScale(d, a.s));
    }
    return d;
}

void InverseTransformPosition(TransformAccessReadOnly access, Vector3f& position)
{
    InvertPositionRecursive(*access.hierarchy, static_cast<int32_t>(access.index), position);
}

void InverseTransformRotation(TransformAccessReadOnly access, Quaternionf& rotation)
{
    InvertRotationRecursive(*access.hierarchy, static_cast<int32_t>(access.index), rotation);
}

void InverseTransformPositionAndRotation(TransformAccessReadOnly access, Vector3f& position, Quaternionf& rotation)
{
    InvertPositionAndRotationRecursive(*access.hierarchy, static_cast<int32_t>(access.index), position, rotation);
}

// With flip false this undoes TransformDirection, which ignores the node's own scale signs; with
// flip true those signs are applied as well.
Vector3f InverseTransformDirection(TransformAccessReadOnly access, const Vector3f& direction, bool flip)
{
    Vector3f d = direction;
    InvertDirectionRecursive(*access.hierarchy, static_cast<int32_t>(access.index), d, flip);
    return d;
}
