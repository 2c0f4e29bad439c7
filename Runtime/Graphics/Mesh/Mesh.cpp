/*
 * Keeps a mesh's vertices, indices and skin in a reference-counted SharedMeshData and copies that
 * block before a write when it is shared. An edit unshares the block, gets its channels into the
 * wanted format through ResizeVertices, takes pointers and copies, then sets dirty bits and tells
 * the users. That order matters, since an unshare or resize can move the data. A small former
 * block stays as a spare, with a mask of the channels still equal in both, to save copying later.
 * Bounds, cooked collision meshes and skin caches derive from this data and must be kept in step.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char* const kMeshComponentNamePluralForError[kShaderChannelCount] = {
    "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents",
};

// The mesh ID generator's side, beside the upload that hands IDs out.
void ReleaseMeshID(uint32_t id);

namespace
{
const char* const kOutOfBoundsFormat =
    "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
constexpr size_t kFewObjectUsers = 8;

MemLabelId ThreadLabel(MemLabelId label)
{
    return GetMemoryManager().GetCorrespondingThreadLabel(label);
}

VertexChannelsLayout SingleChannelLayout(int channel, uint8_t format, uint8_t dimension)
{
    VertexChannelsLayout layout = {};
    layout.channels[channel] = VertexFormatAndDimension{ format, dimension };
    return layout;
}

struct MinMax
{
    // Starting inside out lets the first point set both bounds without a special case.
    Vector3f min{ std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity() };
    Vector3f max{ -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity() };
    // Tells an empty box from a real one: with no point added, the centre would be infinity minus
    // infinity, which is NaN.
    bool any = false;

    // A NaN coordinate stays in the box once met, so the upload's bounds
    // test sees it.
    static void Lower(float& bound, float v) { bound = (v < bound || v != v) && bound == bound ? v : bound; }
    // Once the bound is NaN, bound == bound is false and no later number replaces it. An equal
    // value also leaves the bound as it was.
    static void Raise(float& bound, float v) { bound = (v > bound || v != v) && bound == bound ? v : bound; }
    void Add(const Vector3f& p)
    {
        Lower(min.x, p.x);
        Lower(min.y, p.y);
        Lower(min.z, p.z);
        Raise(max.x, p.x);
        Raise(max.y, p.y);
        Raise(max.z, p.z);
        any = true;
    }
    // Add over the points pointAt gives (null: skipped) with the bounds held
    // in registers; a NaN coordinate makes Add run over them again, so the
    // box ends as Add alone would leave it.
    // The points lie in a vertex buffer, whose slack lets a lane form read
    // the four bytes past the last one.
    template<class PointAt>
    void AddAll(size_t n, PointAt pointAt)
    {
        // Working copies: min and max stay untouched until the end, so the second pass after a NaN
        // can start from them.
        Vector3f low = min, high = max;
        bool nan = false, added = false;
#if defined(__SSE2__)
        // Lanes x, y, z and a fourth that is read and never kept; minps and
        // maxps give the scalar comparisons' answers where no NaN is met.
        // Four quarters of the points go through four boxes at once, so the
        // loop does not wait on one box's latency; each keeps the earliest of
        // tied values (signed zeros), and the boxes are joined in order
        // keeping the earlier one's, so the box is the one-by-one pass's.
        const float inf = std::numeric_limits<float>::infinity();
        // Only box 0 starts from the current bounds; the other three start inside out, so joining
        // them adds nothing but their own points.
        __m128 low4[4] = {_mm_setr_ps(low.x, low.y, low.z, 0.0f), _mm_set1_ps(inf), _mm_set1_ps(inf), _mm_set1_ps(inf)};
        __m128 high4[4] = {_mm_setr_ps(high.x, high.y, high.z, 0.0f), _mm_set1_ps(-inf), _mm_set1_ps(-inf), _mm_set1_ps(-inf)};
        __m128 unordered = _mm_setzero_ps();
        auto add = [&](int box, size_t i) {
            const Vector3f* p = pointAt(i);
            if (p == nullptr)
                return;
            const __m128 v = _mm_loadu_ps(&p->x);
            // minps and maxps return the second operand on a tie or a NaN, so v goes first and the
            // box's own value is kept.
            low4[box] = _mm_min_ps(v, low4[box]);
            high4[box] = _mm_max_ps(v, high4[box]);
            // A lane compared with itself is unordered only for a NaN, which the min and max above
            // would drop without a trace.
            unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v, v));
            added = true;
        };
        // With n = 10, quarter is 2: the boxes take points 0-1, 2-3, 4-5 and 6-7. Points 8 and 9
        // then go to box 3, whose own points come just before them, so the order is kept.
        const size_t quarter = n / 4;
        for (size_t i = 0; i < quarter; ++i)
        {
            add(0, i);
            add(1, quarter + i);
            add(2, 2 * quarter + i);
            add(3, 3 * quarter + i);
        }
        for (size_t i = 4 * quarter; i < n; ++i)
            add(3, i);
        __m128 lowAll = low4[0], highAll = high4[0];
        for (int box = 1; box < 4; ++box)
        {
            // The joined value is the second operand, so on a tie the earlier box's value stays.
            lowAll = _mm_min_ps(low4[box], lowAll);
            highAll = _mm_max_ps(high4[box], highAll);
        }
        alignas(16) float lows[4], highs[4];
        _mm_store_ps(lows, lowAll);
        _mm_store_ps(highs, highAll);
        low = Vector3f(lows[0], lows[1], lows[2]);
        high = Vector3f(highs[0], highs[1], highs[2]);
        // Masks off the fourth lane, which holds whatever bytes follow the position and may look
        // like a NaN.
        nan = (_mm_movemask_ps(unordered) & 7) != 0;
#else
        for (size_t i = 0; i < n; ++i)
        {
            const Vector3f* p = pointAt(i);
            if (p == nullptr)
                continue;
            low.x = p->x < low.x ? p->x : low.x;
            low.y = p->y < low.y ? p->y : low.y;
            low.z = p->z < low.z ? p->z : low.z;
            high.x = p->x > high.x ? p->x : high.x;
            high.y = p->y > high.y ? p->y : high.y;
            high.z = p->z > high.z ? p->z : high.z;
            nan |= p->x != p->x || p->y != p->y || p->z != p->z;
            added = true;
        }
#endif
        if (nan)
        {
            for (size_t i = 0; i < n; ++i)
                if (const Vector3f* p = pointAt(i))
                    Add(*p);
            return;
        }
        min = low;
        max = high;
        any = any || added;
    }
    AABB ToAABB() const
    {
        if (!any)
            return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return AABB((min + max) * 0.5f, (max - min) * 0.5f);
    }
};
} // namespace

namespace
{
// count elements of kBytes each into an interleaved channel. Four a step
// with the pointers stepped: the setters of meshes rebuilt every frame spend
// their time here.
template<size_t kBytes>
void CopyStrided(uint8_t* out, size_t stride, const uint8_t* in, size_t count)
{
    // The source is tightly packed while the target steps by the vertex stride; only kBytes are
    // written at each step, so neighbouring channels keep their bytes.
    size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 4 * stride, in += 4 * kBytes)
    {
        memcpy(out, in, kBytes);
        memcpy(out + stride, in + kBytes, kBytes);
        memcpy(out + 2 * stride, in + 2 * kBytes, kBytes);
        memcpy(out + 3 * stride, in + 3 * kBytes, kBytes);
    }
    for (; i < count; ++i, out += stride, in += kBytes)
        memcpy(out, in, kBytes);
}

#if defined(__SSE2__)
// Twelve-byte elements (positions, normals): one 16-byte load each, which
// reads four bytes of the next element, so the last one goes alone; two
// stores, as the four bytes after the element belong to another channel.
template<>
void CopyStrided<12>(uint8_t* out, size_t stride, const uint8_t* in, size_t count)
{
    size_t i = 0;
    // Strictly less, so that element i + 4 exists for the last load to run into. With 8 elements
    // one step copies 0 to 3, and the loop below takes the other four.
    for (; i + 4 < count; i += 4, out += 4 * stride, in += 48)
    {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(in));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(in + 12));
        const __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(in + 24));
        const __m128 d = _mm_loadu_ps(reinterpret_cast<const float*>(in + 36));
        _mm_storel_pi(reinterpret_cast<__m64*>(out), a);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + stride), b);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * stride), c);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 3 * stride), d);
        // movehl brings lane 2, the z, down to lane 0, from where store_ss writes it alone.
        _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(a, a));
        _mm_store_ss(reinterpret_cast<float*>(out + stride + 8), _mm_movehl_ps(b, b));
        _mm_store_ss(reinterpret_cast<float*>(out + 2 * stride + 8), _mm_movehl_ps(c, c));
        _mm_store_ss(reinterpret_cast<float*>(out + 3 * stride + 8), _mm_movehl_ps(d, d));
    }
    for (; i < count; ++i, out += stride, in += 12)
        memcpy(out, in, 12);
}

// Eight-byte elements (two-float uvs): one load for two, stored as halves.
template<>
void CopyStrided<8>(uint8_t* out, size_t stride, const uint8_t* in, size_t count)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 4 * stride, in += 32)
    {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(in));
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(in + 16));
        _mm_storel_pi(reinterpret_cast<__m64*>(out), a);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + stride), a);
        _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * stride), b);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + 3 * stride), b);
    }
    for (; i < count; ++i, out += stride, in += 8)
        memcpy(out, in, 8);
}
#endif

template<class T>
void CopyInto(StrideIterator<T> out, const T* data, size_t count)
{
    if (out.IsNull())
        return;
    if (out.stride == sizeof(T))
    {
        memcpy(out.pointer, data, count * sizeof(T));
        return;
    }
    CopyStrided<sizeof(T)>(reinterpret_cast<uint8_t*>(out.pointer), out.stride, reinterpret_cast<const uint8_t*>(data),
                           count);
}

// A run of vertices of one channel, by the channel's byte size (4 to 16).
void CopyChannelRun(uint8_t bytes, uint8_t* out, size_t stride, const uint8_t* in, size_t count)
{
    if (stride == bytes)
    {
        memcpy(out, in, count * bytes);
        return;
    }
    // Turning the size into a template argument gives memcpy a constant length. Any size but 4, 8
    // and 12 goes to the 16-byte copy, so callers must pass one of these four sizes.
    switch (bytes)
    {
        case 4: CopyStrided<4>(out, stride, in, count); break;
        case 8: CopyStrided<8>(out, stride, in, count); break;
        case 12: CopyStrided<12>(out, stride, in, count); break;
        default: CopyStrided<16>(out, stride, in, count); break;
    }
}

#if defined(__SSE2__)
// Lanes a0 and a1 of a, then b0 and b1 of b.
template<int a0, int a1, int b0, int b1>
__m128 Pick(__m128 a, __m128 b)
{
    // _MM_SHUFFLE takes the highest lane first, hence the reversed arguments.
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(b1, b0, a1, a0));
}
#endif

// Channels of 12, 4 and 8 bytes filling 24-byte vertices in that order (the
// UI's position, colour and first uv), put together whole. Four vertices a
// step: the three sources' 96 bytes in six loads, shuffled into six stores.
void WriteVertices12_4_8(uint8_t* out, const uint8_t* first, const uint8_t* second, const uint8_t* third, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4, out += 96, first += 48, second += 16, third += 32)
    {
        // p0 = x0 y0 z0 x1, p1 = y1 z1 x2 y2, p2 = z2 x3 y3 z3; c = c0..c3;
        // t0 = u0 v0 u1 v1, t1 = u2 v2 u3 v3.
        const __m128 p0 = _mm_loadu_ps(reinterpret_cast<const float*>(first));
        const __m128 p1 = _mm_loadu_ps(reinterpret_cast<const float*>(first + 16));
        const __m128 p2 = _mm_loadu_ps(reinterpret_cast<const float*>(first + 32));
        const __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(second));
        const __m128 t0 = _mm_loadu_ps(reinterpret_cast<const float*>(third));
        const __m128 t1 = _mm_loadu_ps(reinterpret_cast<const float*>(third + 16));
        float* o = reinterpret_cast<float*>(out);
        // The inner Pick gathers z0 z0 c0 c0, and the outer one puts lanes 0 and 2 of it after x0
        // y0, giving x0 y0 z0 c0. Shuffles move bits without doing arithmetic on them, so colours
        // pass through float registers unchanged.
        _mm_storeu_ps(o, Pick<0, 1, 0, 2>(p0, Pick<2, 2, 0, 0>(p0, c)));
        _mm_storeu_ps(o + 4, Pick<0, 1, 0, 2>(t0, Pick<3, 3, 0, 0>(p0, p1)));
        _mm_storeu_ps(o + 8, Pick<0, 2, 2, 3>(Pick<1, 1, 1, 1>(p1, c), t0));
        _mm_storeu_ps(o + 12, Pick<2, 3, 0, 2>(p1, Pick<0, 0, 2, 2>(p2, c)));
        // Both halves lie side by side in their sources here, so one Pick is enough: u2 v2 x3 y3.
        _mm_storeu_ps(o + 16, Pick<0, 1, 1, 2>(t1, p2));
        _mm_storeu_ps(o + 20, Pick<0, 2, 2, 3>(Pick<3, 3, 3, 3>(p2, c), t1));
    }
#endif
    for (; i < count; ++i, out += 24, first += 12, second += 4, third += 8)
    {
        memcpy(out, first, 12);
        memcpy(out + 12, second, 4);
        memcpy(out + 16, third, 8);
    }
}
} // namespace

void CollisionMeshData::AwakeFromLoadThreaded(Mesh& mesh)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // Cooks only what the flags ask for and what is not there yet, so a mesh that ReadBaked has
    // already set is not cooked again.
    const int32_t flags = mesh.GetMeshUsageFlags();
    if ((flags & kMeshUsageCookTriangleMesh) != 0 && triangleMesh == nullptr)
        triangleMesh = physics->CreateNxMeshFromVorlaMesh(&mesh, false, kMeshColliderCookingAtLoad,
                                                          Matrix4x4f::identity, kNoScaleTransform, 0.0f);
    if ((flags & kMeshUsageCookConvexMesh) != 0 && convexMesh == nullptr)
        convexMesh = physics->CreateNxMeshFromVorlaMesh(&mesh, true, kMeshColliderCookingAtLoad,
                                                        Matrix4x4f::identity, kNoScaleTransform, 0.0f);
}

void CollisionMeshData::ReadBaked(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // An empty stream leaves the present mesh alone; a filled one replaces it, so the old one is
    // released first.
    if (!convex.empty())
    {
        if (convexMesh != nullptr)
            physics->ReleaseNxConvexMesh(static_cast<PhysicsModuleMesh*>(convexMesh));
        convexMesh = physics->CreateNxMeshFromNxStream(true, convex.data(), convex.size());
    }
    if (!triangles.empty())
    {
        if (triangleMesh != nullptr)
            physics->ReleaseNxTriangleMesh(static_cast<PhysicsModuleMesh*>(triangleMesh));
        triangleMesh = physics->CreateNxMeshFromNxStream(false, triangles.data(), triangles.size());
    }
}

void CollisionMeshData::Cleanup()
{
    // Without the module the kit is gone with it; nothing is left to release.
    IPhysics* physics = GetIPhysics();
    // The pointers are cleared even without a module, so a second call, such as the destructor's
    // after MainThreadCleanup, finds nothing to release.
    if (triangleMesh != nullptr && physics != nullptr)
        physics->ReleaseNxTriangleMesh(static_cast<PhysicsModuleMesh*>(triangleMesh));
    triangleMesh = nullptr;
    if (convexMesh != nullptr && physics != nullptr)
        physics->ReleaseNxConvexMesh(static_cast<PhysicsModuleMesh*>(convexMesh));
    convexMesh = nullptr;
}

void CollisionMeshData::VertexDataHasChanged()
{
    // Flags cooked meshes as out of date without cooking them again; when none is cooked, nothing
    // can go stale.
    if (convexMesh != nullptr || triangleMesh != nullptr)
        changed = true;
}

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_SharedData(nullptr), m_SpareVertices(ThreadLabel(label)),
      m_SpareIndices(ThreadLabel(label)), m_RenderData(nullptr),
      m_MeshCompression(0), m_IsReadable(true),
      m_KeepVertices(false), m_KeepIndices(false), m_StateBits(kVerticesDirty | kIndicesDirty),
      m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_BoneNameHashes(label), m_CachedBonesAABB(label),
      m_RootBoneNameHash(0), m_CachedMaxBoneIndex(-1), m_GpuSkinSourceBuffers(), m_MeshUsageFlags(0), m_MeshID(0),
      m_ObjectUsers(label), m_AssetUsers(label)
{
    const MemLabelId threadLabel = ThreadLabel(label);
    m_SharedData = CreateSharedMeshData(threadLabel);
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_RenderData = CreateSharedMeshRenderingData(threadLabel);
}

Mesh::~Mesh()
{
    // Both calls find only null pointers if MainThreadCleanup has already run, and then release
    // nothing twice.
    m_CollisionMesh.Cleanup();
    ReleaseSharedData();
}

void Mesh::ReleaseSharedData()
{
    m_SpareVertices.Deallocate();
    m_SpareIndices.clear();
    m_SpareSameChannels = 0;
    if (m_SpareData != nullptr)
    {
        m_SpareData->Release();
        m_SpareData = nullptr;
    }
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    if (m_RenderData != nullptr)
    {
        m_RenderData->Release();
        m_RenderData = nullptr;
    }
}

void Mesh::MainThreadCleanup()
{
    NotifyObjectUsers(kDidModifyMeshDelete);
    m_ObjectUsers.clear();
    // The list is copied and emptied before the calls, so a user that removes itself meanwhile
    // changes nothing under the loop.
    dynamic_array<AssetUser*> users(m_AssetUsers);
    m_AssetUsers.clear();
    for (AssetUser* user : users)
        user->OnAssetDeleted();
    m_CollisionMesh.Cleanup();
    // The device side is unloaded while m_RenderData is still held, that is, before
    // ReleaseSharedData drops it.
    if (m_RenderData != nullptr)
        UnloadFromGfxDevice();
    ReleaseSharedData();
    // 0 means the mesh holds no ID; the reset keeps a second call from giving the same ID back
    // twice.
    if (m_MeshID != 0)
    {
        ReleaseMeshID(m_MeshID);
        m_MeshID = 0;
    }
}

void Mesh::UnshareMeshData()
{
    Unshare(true);
}

void Mesh::UnshareMeshDataReplacing(ShaderChannelMask replaced)
{
    // The caller must write every vertex of the replaced channels, because a reused spare may keep
    // old bytes in them.
    Unshare(true, replaced, replaced);
}

namespace
{
constexpr size_t kMaxSpareBytes = 256 * 1024;
}

// Puts another block in m_SharedData and, if small enough, keeps the former one as the spare for
// the next write. changed names the channels about to differ, replaced those that will be written
// whole, and same those in which spare and current data already agree.
void Mesh::CopyBeforeWrite(bool contents, ShaderChannelMask changed, ShaderChannelMask replaced, ShaderChannelMask same)
{
    SharedMeshData* copy = nullptr;
    // A count of 1 means that this mesh alone holds the spare and may overwrite it; otherwise
    // another holder may still be reading it.
    if (m_SpareData != nullptr && m_SpareData->GetRefCount() == 1)
        copy = m_SpareData;
    else
    {
        if (m_SpareData != nullptr)
            m_SpareData->Release();
        copy = CreateSharedMeshData(ThreadLabel(GetMemoryLabel()));
    }
    const VertexData& vertices = m_SharedData->m_VertexData;
    // The spare the edits since left alone already holds every byte that is
    // not about to be rewritten (the padding between streams too: only the
    // setters, which write their channel alone, keep the spare's channels
    // known); the data copied whole holds them all.
    ShaderChannelMask nowSame = 0;
    // Each present channel must be either about to be replaced or already the same. With position
    // and colour present, replaced = position and same = colour, no vertex byte needs copying.
    if (contents && copy == m_SpareData && same != 0 && (vertices.GetChannelMask() & ~replaced & ~same) == 0 &&
        vertices.GetDataPtr() != nullptr && copy->m_VertexData.GetDataPtr() != nullptr &&
        copy->m_VertexData.HasLayoutOf(vertices))
    {
        copy->CopyAllButVertexBytesFrom(*m_SharedData);
        // Channels that agreed before still do, apart from those about to change.
        nowSame = same & ~changed;
    }
    else if (contents)
    {
        copy->CopyFrom(*m_SharedData);
        // After a whole copy the two blocks agree everywhere, so only the changed channels drop
        // out.
        nowSame = kAllChannels & ~changed;
    }
    else
    {
        // A UI-sized rebuild comes next: its vertex bytes are kept aside.
        if (copy->m_VertexData.GetDataSize() <= kMaxSpareBytes)
            m_SpareVertices.Swap(copy->m_VertexData);
        // With contents false the caller discards the data, as Clear does, so only the layout is
        // taken over and no channel counts as the same.
        copy->CopyLayoutFrom(*m_SharedData);
    }
    // Only UI-sized data is kept for the next copy, so a large shared mesh
    // does not hold its former bytes too.
    if (m_SharedData->m_VertexData.GetDataSize() + m_SharedData->m_IndexBuffer.size() <= kMaxSpareBytes)
        m_SpareData = m_SharedData;
    else
    {
        // At this point m_SpareData may name the block that copy has taken over, or one released
        // above, so it is cleared without another Release.
        m_SpareData = nullptr;
        m_SharedData->Release();
        nowSame = 0;
    }
    // No count changes here: a block's reference moves along with its pointer.
    m_SharedData = copy;
    m_SpareSameChannels = nowSame;
}

SharedMeshData* Mesh::AcquireSharedMeshData()
{
    // The caller owns the added reference and has to Release it. Until then CopyBeforeWrite will
    // not reuse this block as a spare.
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData()
{
    m_RenderData->AddRef();
    return m_RenderData;
}

VertexStreamsLayout Mesh::CalculateStreamsLayout() const
{
    // m_Skin and the shapes decide the streams, so they must be filled before a resize that is
    // meant to see them.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
        return VertexLayouts::kVertexStreamsSkinnedHotColdSplit;
    VertexStreamsLayout layout = m_SharedData->m_VertexData.GetStreamsLayout();
    // Streams 1 to 3 stay as they are and stream 0 takes every other channel, present or not, so a
    // channel added later lands there. If stream 1 alone holds mask 0x04, stream 0 gets 0xFB.
    layout.channelMasks[0] = ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]) & 0xFF;
    return layout;
}

void Mesh::ResizeVertices(uint32_t count, ShaderChannelMask channels)
{
    ResizeVertices(count, channels, 0, VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout());
}

void Mesh::ResizeVertices(uint32_t count, ShaderChannelMask channels, ShaderChannelMask formatChanges,
                          const VertexChannelsLayout& layout, const VertexStreamsLayout& streams)
{
    const VertexData& current = m_SharedData->m_VertexData;
    const ShaderChannelMask present = current.GetChannelMask();
    // Returning here lets the setters call this each time: a mesh refilled with the same count and
    // formats keeps its layout.
    if (count == current.GetVertexCount() && channels == present && formatChanges == 0)
        return;
    UnshareMeshData();
    // Read again, because the unshare may have replaced the block that current refers to; present
    // was copied out before it.
    VertexData& data = m_SharedData->m_VertexData;
    // Channels to make are the reformatted ones and those not yet present; channels to drop are
    // present but no longer wanted. With present 0x03, channels 0x05 and no format change, 0x04 is
    // made and 0x02 dropped.
    data.Resize(count, formatChanges | (channels & ~present), present & ~channels, streams, layout);
    if (!m_SharedData->m_Skin.empty())
    {
        const size_t old = m_SharedData->m_Skin.size();
        m_SharedData->m_Skin.resize_uninitialized(count);
        // Added vertices get zero weights and bone 0 instead of uninitialized memory.
        if (count > old)
            memset(m_SharedData->m_Skin.data() + old, 0, (count - old) * sizeof(BoneWeights4));
    }
    // Only the dirty bit is set; telling the users is left to the callers.
    m_StateBits |= kVerticesDirty;
}

void Mesh::CreateDefaultFormatChannel(int channel)
{
    const VertexData& data = m_SharedData->m_VertexData;
    if (data.HasChannel(channel))
    {
        const ChannelInfo& info = data.GetChannel(channel);
        const VertexFormatAndDimension& wanted = VertexLayouts::kVertexChannelsDefault.channels[channel];
        // A channel already in its default format stays with its contents. Otherwise the call
        // below names it in formatChanges, so it is remade even though the channel mask may not
        // change.
        if (info.format == wanted.format && info.dimension == wanted.dimension)
            return;
    }
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() | (1u << channel), 1u << channel,
                   VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout());
}

void Mesh::CreateCustomFormatChannel(int channel, uint8_t format, uint8_t dimension)
{
    const VertexData& data = m_SharedData->m_VertexData;
    if (data.HasChannel(channel) && data.GetChannel(channel).format == format &&
        data.GetChannel(channel).dimension == dimension)
        return;
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() | (1u << channel), 1u << channel,
                   SingleChannelLayout(channel, format, dimension), CalculateStreamsLayout());
}

void Mesh::RemoveChannel(int channel)
{
    const VertexData& data = m_SharedData->m_VertexData;
    // If the channel is absent the mask does not change, and ResizeVertices returns at once.
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() & ~(1u << channel));
}

void Mesh::SetChannelsDirty(ShaderChannelMask channels, bool indices)
{
    if (channels != 0)
        m_StateBits |= kVerticesDirty;
    if (indices)
        m_StateBits |= kIndicesDirty;
    // Collision meshes and bone boxes depend on positions and indices; a change of normals or uvs
    // leaves both valid.
    if (indices || (channels & (1u << kShaderChannelPosition)) != 0)
    {
        m_CollisionMesh.VertexDataHasChanged();
        m_CachedBonesAABB.clear();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

// Tells whether the submesh indices would all stay in range with count vertices. Index 10 with a
// baseVertex of 5 names vertex 15, so it needs a count of at least 16.
bool Mesh::ValidateVertexCount(uint32_t count) const
{
    const SharedMeshData& data = *m_SharedData;
    if (data.m_IndexBuffer.empty())
        return true;
    const uint32_t stride = data.GetIndexStride();
    for (const SubMesh& sub : data.m_SubMeshes)
    {
        const size_t first = sub.firstByte / stride;
        for (size_t i = 0; i < sub.indexCount && first + i < data.GetTotalIndexCount(); ++i)
            if (uint64_t(data.GetIndex(first + i)) + sub.baseVertex >= count)
                return false;
    }
    return true;
}

void Mesh::SetVertices(const Vector3f* data, size_t count)
{
    if (data == nullptr && count != 0)
    {
        ErrorStringObject("Mesh.vertices is null. The supplied vertex array is null but its count is not 0.",
                          GetInstanceID());
        return;
    }
    const uint32_t old = GetVertexCount();
    // Only a smaller count can strand an index, so growth skips the scan. The refusal comes before
    // the unshare and leaves the mesh as it was.
    if (count < old && !ValidateVertexCount(uint32_t(count)))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                          "referenced by the triangles array.",
                          GetInstanceID());
        return;
    }
    Unshare(true, 1u << kShaderChannelPosition);
    if (count != old)
    {
        const ShaderChannelMask channels = GetAvailableChannels() | (1u << kShaderChannelPosition);
        ResizeVertices(uint32_t(count), channels);
        const ShaderChannelMask others = channels & ~(1u << kShaderChannelPosition);
        // Growing from 100 to 150 clears 50 vertices from 100 on in the other channels, which
        // nothing here fills; positions are left out because they are written below.
        if (old != 0 && count > old && others != 0)
            ClearVertexDataChannels(old, count - old, others, m_SharedData->m_VertexData);
    }
    // Comes after the resize and before the pointer is taken, as a change of format lays the
    // vertex data out anew.
    CreateDefaultFormatChannel(kShaderChannelPosition);
    const size_t n = std::min<size_t>(count, GetVertexCount());
    CopyInto(m_SharedData->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition), data, n);
    m_StateBits |= kVerticesDirty;
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear();
    NotifyObjectUsers(kDidModifyMesh);
    // With an unchanged count the bounds stay as they were, so a caller that only moves vertices
    // has to update them itself.
    if (count != old)
        RecalculateBounds();
}


// The setters made here remove the channel when given no data, and otherwise want exactly one
// element per vertex, so positions must be set first. A wrong count logs an error and returns
// without a dirty bit or message. MakeChannel runs before the iterator is taken, since it can move
// the vertex data.
#define VORLA_MESH_CHANNEL_SETTER(Function, Type, Channel, MakeChannel)                       \
    void Mesh::Function(const Type* data, size_t count)                                      \
    {                                                                                        \
        Unshare(true, 1u << Channel);                                                        \
        if (data == nullptr || count == 0)                                                   \
        {                                                                                    \
            RemoveChannel(Channel);                                                          \
        }                                                                                    \
        else                                                                                 \
        {                                                                                    \
            if (count != GetVertexCount())                                                   \
            {                                                                                \
                ErrorString(Format(kOutOfBoundsFormat, kMeshComponentNamePluralForError[Channel]).c_str()); \
                return;                                                                      \
            }                                                                                \
            MakeChannel;                                                                     \
            CopyInto(m_SharedData->m_VertexData.MakeStrideIterator<Type>(Channel), data, count); \
        }                                                                                    \
        m_StateBits |= kVerticesDirty;                                                       \
        NotifyObjectUsers(kDidModifyMesh);                                                   \
    }

// Byte colours use the default format and float colours a four-float one, so switching between the
// two remakes the channel.
VORLA_MESH_CHANNEL_SETTER(SetNormals, Vector3f, kShaderChannelNormal, CreateDefaultFormatChannel(kShaderChannelNormal))
VORLA_MESH_CHANNEL_SETTER(SetTangents, Vector4f, kShaderChannelTangent, CreateDefaultFormatChannel(kShaderChannelTangent))
VORLA_MESH_CHANNEL_SETTER(SetColors, ColorRGBA32, kShaderChannelColor, CreateDefaultFormatChannel(kShaderChannelColor))
VORLA_MESH_CHANNEL_SETTER(SetColors, ColorRGBAf, kShaderChannelColor,
                          CreateCustomFormatChannel(kShaderChannelColor, kVertexFormatFloat, 4))
#undef VORLA_MESH_CHANNEL_SETTER

void Mesh::SetUv(int uvIndex, const float* data, int dimension, size_t count)
{
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    const int channel = kShaderChannelTexCoord0 + uvIndex;
    Unshare(true, 1u << channel);
    if (data == nullptr || count == 0)
    {
        RemoveChannel(channel);
        SetChannelsDirty(1u << channel, false);
        return;
    }
    if (count != GetVertexCount())
    {
        ErrorString(Format(kOutOfBoundsFormat, kMeshComponentNamePluralForError[channel]).c_str());
        return;
    }
    CreateCustomFormatChannel(channel, kVertexFormatFloat, uint8_t(dimension));
    VertexData& vd = m_SharedData->m_VertexData;
    StrideIterator<float> out = vd.MakeStrideIterator<float>(channel);
    if (!out.IsNull())
        CopyChannelRun(uint8_t(sizeof(float) * dimension), reinterpret_cast<uint8_t*>(out.pointer), out.stride,
                       reinterpret_cast<const uint8_t*>(data), count);
    SetChannelsDirty(1u << channel, false);
}

// Takes back the buffer that CopyBeforeWrite set aside when the contents were discarded, instead
// of allocating one of the same shape. Returns false, with nothing changed, unless the layouts are
// identical and the arrays will overwrite all of it.
bool Mesh::TakeSpareVertices(const MeshVertexArrays& arrays, size_t count)
{
    VertexData& current = m_SharedData->m_VertexData;
    const VertexData& spare = m_SpareVertices;
    if (spare.GetDataPtr() == nullptr || spare.GetVertexCount() != count || current.GetDataPtr() != nullptr ||
        spare.GetChannelMask() != current.GetChannelMask() ||
        memcmp(spare.GetChannels(), current.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount) != 0)
        return false;
    const StreamInfo& stream = spare.GetStream(0);
    if (stream.channelMask != current.GetStream(0).channelMask || stream.stride != current.GetStream(0).stride ||
        stream.offset != 0 || stream.channelMask != spare.GetChannelMask() ||
        spare.GetDataSize() != size_t(stream.stride) * count)
        return false;
    // Every channel there is written, in the format its setter makes: no
    // byte of the former vertices is left.
    const void* const given[kShaderChannelCount] = { arrays.positions, arrays.normals, arrays.colors, arrays.uvs[0],
                                                      arrays.uvs[1], arrays.uvs[2], arrays.uvs[3], arrays.tangents };
    uint32_t written = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = spare.GetChannel(c);
        if (info.dimension == 0)
            continue;
        VertexFormatAndDimension wanted = VertexLayouts::kVertexChannelsDefault.channels[c];
        if (c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3)
            wanted = VertexFormatAndDimension{ kVertexFormatFloat, uint8_t(arrays.uvDimensions[c - kShaderChannelTexCoord0]) };
        if (given[c] == nullptr || info.format != wanted.format || info.dimension != wanted.dimension)
            return false;
        written += GetChannelByteSize(info.format, info.dimension);
    }
    // Padding would keep former bytes, so the channel sizes must fill the stride: 12 + 4 + 8
    // passes at 24 but not at 28.
    if (written != stream.stride)
        return false;
    // After the swap m_SpareVertices holds the mesh's own data, which has no bytes, and can go.
    current.Swap(m_SpareVertices);
    m_SpareVertices.Deallocate();
    return true;
}

void Mesh::SetVertexArrays(const MeshVertexArrays& arrays, size_t count)
{
    SetVertexArraysWith(arrays, count, nullptr);
}

void Mesh::SetVertexArrays(const MeshVertexArrays& arrays, size_t count, const MeshVertexRecords& records)
{
    SetVertexArraysWith(arrays, count, &records);
}

void Mesh::SetVertexArraysWith(const MeshVertexArrays& arrays, size_t count, const MeshVertexRecords* records)
{
    const uint32_t old = GetVertexCount();
    const VertexStreamsLayout streams = GetVertexData().GetStreamsLayout();
    // The one-pass route sends no change message, leaves the skin alone and writes to stream 0
    // only, so it is taken just for meshes without users, skin, shapes or further streams. The
    // count must match or start from zero, so there is no mix of old and added vertices to clear.
    bool onePass = arrays.positions != nullptr && count != 0 && count <= std::numeric_limits<uint32_t>::max() &&
                   (old == 0 || count == old) && m_ObjectUsers.empty() && m_AssetUsers.empty() &&
                   m_SharedData->m_Skin.empty() && m_Shapes.channels.empty() &&
                   (streams.channelMasks[1] | streams.channelMasks[2] | streams.channelMasks[3]) == 0;
    for (int i = 0; i < 4; ++i)
        onePass = onePass && (arrays.uvs[i] == nullptr || (arrays.uvDimensions[i] >= 1 && arrays.uvDimensions[i] <= 4));
    if (!onePass)
    {
        // Positions go first: they set the vertex count that the other setters check theirs
        // against.
        if (arrays.positions != nullptr)
            SetVertices(arrays.positions, count);
        if (arrays.colors != nullptr)
            SetColors(arrays.colors, count);
        for (int i = 0; i < 4; ++i)
            if (arrays.uvs[i] != nullptr)
                SetUv(i, arrays.uvs[i], arrays.uvDimensions[i], count);
        if (arrays.normals != nullptr)
            SetNormals(arrays.normals, count);
        if (arrays.tangents != nullptr)
            SetTangents(arrays.tangents, count);
        return;
    }

    // The layout steps of the setters, in their order; a mesh rebuilt with
    // the same channels takes none of them.
    UnshareMeshData();
    // Only an emptied mesh can take the spare, whose channels the calls below then find in the
    // wanted format.
    if (old == 0 && TakeSpareVertices(arrays, count))
        m_StateBits |= kVerticesDirty;
    else if (count != old)
        ResizeVertices(uint32_t(count), GetAvailableChannels() | (1u << kShaderChannelPosition));
    // All layout changes are finished before add takes its pointers, since any of them can move
    // the data.
    CreateDefaultFormatChannel(kShaderChannelPosition);
    if (arrays.colors != nullptr)
        CreateDefaultFormatChannel(kShaderChannelColor);
    for (int i = 0; i < 4; ++i)
        if (arrays.uvs[i] != nullptr)
            CreateCustomFormatChannel(kShaderChannelTexCoord0 + i, kVertexFormatFloat, uint8_t(arrays.uvDimensions[i]));
    if (arrays.normals != nullptr)
        CreateDefaultFormatChannel(kShaderChannelNormal);
    if (arrays.tangents != nullptr)
        CreateDefaultFormatChannel(kShaderChannelTangent);

    // Records in the stream's layout, or the UI's vertices, whole; else
    // channel by channel over blocks of vertices small enough to stay in the
    // first-level cache, so the interleaved bytes go through it once.
    struct Source
    {
        const uint8_t* data;
        uint8_t bytes;
        uint8_t* out;
    };
    Source sources[kShaderChannelCount];
    int sourceCount = 0;
    VertexData& vd = m_SharedData->m_VertexData;
    // Collects one source for each array given. The calls run in channel order, and the layout
    // tests below rely on that to know which source is which.
    auto add = [&](int channel, const void* data) {
        StrideIterator<uint8_t> out = vd.MakeStrideIterator<uint8_t>(channel);
        const ChannelInfo& info = vd.GetChannel(channel);
        if (data != nullptr && !out.IsNull())
            sources[sourceCount++] =
                Source{ static_cast<const uint8_t*>(data), GetChannelByteSize(info.format, info.dimension), out.pointer };
    };
    add(kShaderChannelPosition, arrays.positions);
    add(kShaderChannelNormal, arrays.normals);
    add(kShaderChannelColor, arrays.colors);
    for (int i = 0; i < 4; ++i)
        add(kShaderChannelTexCoord0 + i, arrays.uvs[i]);
    add(kShaderChannelTangent, arrays.tangents);
    const size_t stride = vd.GetStream(0).stride;
    // write fills whole vertices, so it is used only when all channels are given, the uvs have two
    // floats, and stride and offsets equal those of the records.
    bool recordLayout = records != nullptr && records->write != nullptr && sourceCount == kShaderChannelCount &&
                        stride == records->stride;
    for (int i = 0; i < 4; ++i)
        recordLayout = recordLayout && arrays.uvDimensions[i] == 2;
    for (int c = 0; c < kShaderChannelCount && recordLayout; ++c)
        recordLayout = vd.GetChannel(c).stream == 0 && vd.GetChannel(c).offset == records->offsets[c];
    if (recordLayout)
    {
        records->write(sources[0].out - records->offsets[0], count, records->context);
    }
    else if (sourceCount == 3 && stride == 24 && sources[0].bytes == 12 && sources[1].bytes == 4 && sources[2].bytes == 8 &&
        sources[1].out == sources[0].out + 12 && sources[2].out == sources[0].out + 16)
    {
        // The three channels are known to fill a 24-byte vertex without a gap, 12 bytes, then 4,
        // then 8, so whole vertices can be overwritten without harm to another channel.
        WriteVertices12_4_8(sources[0].out, sources[0].data, sources[1].data, sources[2].data, count);
    }
    else
    {
        constexpr size_t kBlockBytes = 8 * 1024;
        // A stride of 32 gives blocks of 256 vertices. The inner max avoids a division by zero,
        // and the outer one keeps at least 16 vertices in a block when the stride is large.
        const size_t block = std::max<size_t>(16, kBlockBytes / std::max<size_t>(stride, 1));
        for (size_t first = 0; first < count; first += block)
        {
            const size_t n = std::min(block, count - first);
            for (int s = 0; s < sourceCount; ++s)
            {
                const Source& source = sources[s];
                CopyChannelRun(source.bytes, source.out + first * stride, stride, source.data + first * source.bytes, n);
            }
        }
    }
    // No change message is sent, as this route is taken only with both user lists empty.
    m_StateBits |= kVerticesDirty;
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear();
    // With boundsFollow set the old bounds stay, and the caller has to provide new ones.
    if (count != old && !arrays.boundsFollow)
        RecalculateBounds();
}

void Mesh::SetSkin(const BoneWeights4* weights, size_t count)
{
    if (weights == nullptr && count != 0)
    {
        ErrorStringObject("Mesh.boneWeights is null. The supplied weight array is null but its count is not 0.",
                          GetInstanceID());
        return;
    }
    UnshareMeshData();
    m_SharedData->m_Skin.assign(weights, weights + count);
    ClearSkinCache();
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyMeshBounds);
    for (AssetUser* user : m_AssetUsers)
        user->OnAssetBoundsChanged();
}

// Writes into m_SharedData and tells nobody: the callers unshare first and send one notification
// at the end.
void Mesh::RecalculateSubmeshBoundsInternal(uint32_t subMesh)
{
    SharedMeshData& data = *m_SharedData;
    SubMesh& sub = data.m_SubMeshes[subMesh];
    MinMax box;
    // Without usable positions the iterator is null, no point is added, and the submesh gets a
    // zero box.
    StrideIterator<Vector3f> positions =
        GetChannelBegin<Vector3f>(kShaderChannelPosition, kVertexFormatFloat, 3);
    const uint32_t stride = data.GetIndexStride();
    const uint32_t vertexCount = GetVertexCount();
    if (!positions.IsNull())
    {
        const size_t first = sub.firstByte / stride;
        const size_t total = data.GetTotalIndexCount();
        // Limits the range to the buffer: 30 indices from 90 on, out of 100, end at 100.
        const size_t end = first < total ? first + std::min<size_t>(sub.indexCount, total - first) : first;
        // One loop per index width, the buffer read directly.
        auto add = [&](const auto* indices) {
            box.AddAll(end - first, [&](size_t i) -> const Vector3f* {
                // Added in 64 bits so that a large index plus baseVertex does not wrap. A vertex
                // out of range comes back as null, which AddAll skips.
                const uint64_t v = uint64_t(indices[first + i]) + sub.baseVertex;
                return v < vertexCount ? &positions[size_t(v)] : nullptr;
            });
        };
        if (data.m_IndexFormat == kIndexFormatUInt32)
            add(reinterpret_cast<const uint32_t*>(data.m_IndexBuffer.data()));
        else
            add(reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data()));
    }
    sub.localAABB = box.ToAABB();
}

void Mesh::RecalculateBounds()
{
    // Only bounds change: no vertex byte.
    Unshare(true, 0);
    MinMax box;
    StrideIterator<Vector3f> positions =
        GetChannelBegin<Vector3f>(kShaderChannelPosition, kVertexFormatFloat, 3);
    const uint32_t count = GetVertexCount();
    if (count != 0 && !positions.IsNull())
    {
        box.AddAll(count, [&](size_t i) { return &positions[i]; });
        // Shape vertices are added at their full offset, so the box covers each shape applied
        // alone; the offsets of several shapes are not summed.
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < count)
                box.Add(positions[v.index] + v.vertex);
    }
    m_LocalAABB = box.ToAABB();
    // A box only moves on a strictly lower or higher value (or the first
    // NaN), so indices that meet each vertex first in vertex order give the
    // mesh's own box: a quad list over all vertices, with no shape offsets.
    if (GetSubMeshCount() == 1 && m_Shapes.vertices.empty() && !positions.IsNull() && SubMeshListsVerticesAsQuads(0))
        m_SharedData->m_SubMeshes[0].localAABB = m_LocalAABB;
    else
        for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
            RecalculateSubmeshBoundsInternal(s);
    NotifyBoundsChanged();
}

// True when the submesh reads 0 1 2 2 3 0, 4 5 6 6 7 4 and so on over all the vertices. Vertices
// are then first met in vertex order, which is what lets RecalculateBounds reuse the mesh's box.
bool Mesh::SubMeshListsVerticesAsQuads(uint32_t subMesh) const
{
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    const size_t vertices = GetVertexCount();
    if (vertices == 0 || vertices % 4 != 0 || sub.baseVertex != 0 || sub.firstByte != 0 || sub.indexCount != vertices / 4 * 6 ||
        data.GetTotalIndexCount() < sub.indexCount)
        return false;
    const size_t quads = vertices / 4;
    auto matches = [](const auto* indices, size_t quad) {
        const auto* q = indices + quad * 6;
        const size_t v = quad * 4;
        return q[0] == v && q[1] == v + 1 && q[2] == v + 2 && q[3] == v + 2 && q[4] == v + 3 && q[5] == v;
    };
    if (data.m_IndexFormat == kIndexFormatUInt32)
    {
        const uint32_t* indices = reinterpret_cast<const uint32_t*>(data.m_IndexBuffer.data());
        for (size_t quad = 0; quad < quads; ++quad)
            if (!matches(indices, quad))
                return false;
        return true;
    }
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data());
    // Past 65536 vertices the raised 16-bit pattern below would wrap to 0 and could match indices
    // that do not reach the later vertices.
    if (vertices > 65536)
        return false;
    size_t quad = 0;
#if defined(__SSE2__)
    // Four quads (24 indices) a step, against the first four's pattern
    // raised by 16 vertices each step.
    const __m128i first = _mm_setr_epi16(0, 1, 2, 2, 3, 0, 4, 5);
    const __m128i second = _mm_setr_epi16(6, 6, 7, 4, 8, 9, 10, 10);
    const __m128i third = _mm_setr_epi16(11, 8, 12, 13, 14, 14, 15, 12);
    __m128i raise = _mm_setzero_si128();
    const __m128i step = _mm_set1_epi16(16);
    __m128i differs = _mm_setzero_si128();
    for (; quad + 4 <= quads; quad += 4)
    {
        const __m128i* block = reinterpret_cast<const __m128i*>(indices + quad * 6);
        // XOR leaves bits set where an index and the pattern differ; they gather in differs and
        // are tested once, after the loop.
        differs = _mm_or_si128(differs, _mm_xor_si128(_mm_loadu_si128(block), _mm_add_epi16(first, raise)));
        differs = _mm_or_si128(differs, _mm_xor_si128(_mm_loadu_si128(block + 1), _mm_add_epi16(second, raise)));
        differs = _mm_or_si128(differs, _mm_xor_si128(_mm_loadu_si128(block + 2), _mm_add_epi16(third, raise)));
        raise = _mm_add_epi16(raise, step);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(differs, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; quad < quads; ++quad)
        if (!matches(indices, quad))
            return false;
    return true;
}

void Mesh::RecalculateSubmeshBounds(uint32_t subMesh)
{
    // Only bounds are about to change, so no vertex channel is named.
    Unshare(true, 0);
    RecalculateSubmeshBoundsInternal(subMesh);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // This box belongs to the Mesh itself and not to the shared block, so nothing is unshared. The
    // submesh boxes keep their values.
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::Clear(bool keepVertexLayout)
{
    // What others hold is not copied only to be emptied.
    Unshare(false);
    SharedMeshData& data = *m_SharedData;
    const ShaderChannelMask former = data.m_VertexData.GetChannelMask();
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    // Shapes left behind would make CalculateStreamsLayout go on choosing the skinned streams.
    m_Shapes.vertices.clear();
    m_Shapes.shapes.clear();
    m_Shapes.channels.clear();
    m_Shapes.fullWeights.clear();
    data.m_IndexBuffer.clear();
    data.m_IndexBuffer.shrink_to_fit();
    if (data.m_VertexData.GetVertexCount() != 0)
    {
        // A count of 0 with the former mask keeps the channels for the next fill. The other branch
        // swaps in an empty VertexData, which drops the layout along with the memory.
        if (keepVertexLayout)
            ResizeVertices(0, former);
        else
        {
            VertexData empty(data.m_VertexData.GetMemLabel());
            data.m_VertexData.Swap(empty);
            m_StateBits |= kVerticesDirty;
        }
    }
    if (!data.m_Skin.empty())
    {
        data.m_Skin.clear();
        data.m_Skin.shrink_to_fit();
    }
    ClearSkinCache();
    // Passing true for indices has the collision meshes flagged even if the mesh had no positions.
    SetChannelsDirty(former, true);
}

void Mesh::MarkDynamic()
{
    // A second call does nothing; the first marks the data dirty as though it had been written
    // anew.
    if ((m_StateBits & kDynamic) != 0)
        return;
    m_StateBits |= kDynamic;
    SetChannelsDirty(GetAvailableChannels(), true);
}

void Mesh::ClearSkinCache()
{
    // Must follow any change of m_Skin, so that nothing cached for the former weights stays in
    // use. It writes to the shared block directly, so the caller has to unshare first. -1 is also
    // the constructor's value, standing for no cached index.
    m_CachedBonesAABB.clear();
    m_SharedData->m_Skin2.clear();
    m_SharedData->m_Skin1.clear();
    m_CachedMaxBoneIndex = -1;
    InvalidateGpuSkinSourceBuffers();
}

void Mesh::AddObjectUser(Object* user)
{
    // A user is listed once however often it is added, so a single RemoveObjectUser undoes all its
    // adds.
    if (std::find(m_ObjectUsers.begin(), m_ObjectUsers.end(), user) == m_ObjectUsers.end())
        m_ObjectUsers.push_back(user);
}

void Mesh::RemoveObjectUser(Object* user)
{
    auto it = std::find(m_ObjectUsers.begin(), m_ObjectUsers.end(), user);
    if (it != m_ObjectUsers.end())
        m_ObjectUsers.erase(it);
}

void Mesh::AddAssetUser(AssetUser* user)
{
    if (std::find(m_AssetUsers.begin(), m_AssetUsers.end(), user) == m_AssetUsers.end())
        m_AssetUsers.push_back(user);
}

void Mesh::RemoveAssetUser(AssetUser* user)
{
    auto it = std::find(m_AssetUsers.begin(), m_AssetUsers.end(), user);
    if (it != m_AssetUsers.end())
        m_AssetUsers.erase(it);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    if (m_ObjectUsers.empty())
        return;
    // A user may unlink itself while told: walk a copy, in place for the
    // usual few users (meshes rebuilt every frame notify after each setter).
    MessageData data;
    data.SetData(static_cast<Object*>(this), TypeOf<Mesh>());
    if (m_ObjectUsers.size() <= kFewObjectUsers)
    {
        // Up to 8 pointers are copied to the stack, which spares an allocation for each message.
        Object* users[kFewObjectUsers];
        const size_t count = m_ObjectUsers.size();
        std::copy(m_ObjectUsers.begin(), m_ObjectUsers.end(), users);
        for (size_t i = 0; i < count; ++i)
            SendMessageDirect(*users[i], message, data);
        return;
    }
    dynamic_array<Object*> users(m_ObjectUsers);
    for (Object* user : users)
        SendMessageDirect(*user, message, data);
}
