// Cooking: convex hulls by Bullet's hull computer and triangle meshes as
// bounding-volume trees, written to streams of this kit's own format and
// created back from them.
//
// Stream (little-endian): 40-byte header of ten 32-bit words
//   magic "VCKM", version 1, kind (1 convex, 2 triangle), description flags,
//   mesh cooking hint, preprocessing flags, target platform, skin width (float),
//   vertex count, index count (3 per triangle)
// then the points (three floats each), the indices (32-bit), and for a
// triangle mesh the source triangle of every cooked triangle (32-bit).
#include "Platform/Physics/PxKitInternal.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstring>

namespace physx
{
namespace
{
constexpr PxU32 kStreamMagic = 0x4D4B4356; // "VCKM"
constexpr PxU32 kStreamVersion = 1;
constexpr PxU32 kKindConvex = 1;
constexpr PxU32 kKindTriangles = 2;
constexpr PxU32 kHeaderWords = 10;
// Far beyond any mesh an engine mesh can hold; bounds what a stream may claim.
constexpr PxU32 kMaxStreamVertices = 1u << 24;
// Divided by three this is 16777216 triangles, the cap CookTriangles applies too. At four bytes an
// index the full array is 201326592 bytes, which fits the 32-bit byte counts of the streams.
constexpr PxU32 kMaxStreamIndices = 3u << 24;
// Limits both the hull CookConvex produces and the vertex count ReadCooked accepts for a convex
// stream, so a change here affects which streams load as well as what is cooked.
constexpr PxU32 kMaxHullVertices = 256;

// The record that cooking fills, a stream carries and PxCookedMeshImpl takes over. Cooking and
// reading both leave the indices in threes and below vertices.size(). For a triangle mesh remap
// has one entry per triangle; for a convex hull it stays empty.
struct CookedData
{
    PxU32 kind = 0;
    PxCookedMeshInfo info;
    KitVector<PxVec3> vertices;
    KitVector<PxU32> indices;
    KitVector<PxU32> remap;
};

bool IsFinite(const PxVec3& v)
{
    // Comparisons with NaN are false, so a NaN let through would slip past the bounds and distance
    // tests further on.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool ReadPoints(const PxBoundedData& points, KitVector<PxVec3>& out)
{
    // An empty set is refused because HullOf and BoundsOf read element 0 without a check. The
    // stride may be larger than a point, so points can sit inside bigger vertex records: with
    // stride 32, point 2 is read from byte 64.
    if (points.data == nullptr || points.count == 0 || points.stride < sizeof(PxVec3))
        return false;
    out.resize(points.count);
    const unsigned char* bytes = static_cast<const unsigned char*>(points.data);
    for (PxU32 i = 0; i < points.count; ++i)
    {
        // Copied bytewise, since the caller's data need not be aligned for floats.
        memcpy(&out[i], bytes + size_t(i) * points.stride, sizeof(PxVec3));
        if (!IsFinite(out[i]))
            return false;
    }
    return true;
}

// Records the settings a mesh was cooked with; the streams carry them along and getCookedInfo
// hands them out.
PxCookedMeshInfo InfoFor(const PxCookingParams& params, PxU32 flags)
{
    PxCookedMeshInfo info;
    info.flags = flags;
    info.meshCookingHint = PxU32(params.meshCookingHint);
    info.meshPreprocessParams = params.meshPreprocessParams;
    info.targetPlatform = PxU32(params.targetPlatform);
    info.skinWidth = params.skinWidth;
    return info;
}

// The hull as vertices and fan-triangulated faces, and (when asked) each
// face's vertex loop; false when it encloses no volume.
bool HullOf(const KitVector<PxVec3>& points, KitVector<PxVec3>& vertices, KitVector<PxU32>& triangles,
            KitVector<KitVector<PxU32>>* faces = nullptr)
{
    // Callers pass at least one point, which &points[0] relies on. The outputs are untouched when
    // the hull has too few vertices or faces, but already overwritten when the volume test at the
    // end fails, so they mean nothing after a false result.
    btConvexHullComputer hull;
    hull.compute(&points[0].x, sizeof(PxVec3), int(points.size()), 0.0f, 0.0f);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return false;
    vertices.clear();
    triangles.clear();
    if (faces != nullptr)
        faces->assign(size_t(hull.faces.size()), KitVector<PxU32>());
    // The computer's own coordinates are rounded; its vertices are input points.
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(points[hull.original_vertex_index[i]]);
    // The mean of the corners lies inside a convex hull, so the tetrahedra from it to the surface
    // triangles share one sign and their sum does not cancel out.
    PxVec3 centre(0.0f);
    for (const PxVec3& v : vertices)
        centre += v;
    centre = centre * (1.0f / PxReal(vertices.size()));
    double volume = 0.0;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // Walks the face's edges and fans triangles out of the first corner, a. A face with
        // corners 0, 1, 2, 3 gives triangles 0 1 2 and 0 2 3. The walk stops at the edge from 3
        // back to 0, so corner 3 is added to the face's loop afterwards.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const int a = first->getSourceVertex();
        if (faces != nullptr)
            (*faces)[f].push_back(PxU32(a));
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        while (edge->getTargetVertex() != a)
        {
            if (faces != nullptr)
                (*faces)[f].push_back(PxU32(edge->getSourceVertex()));
            const int b = edge->getSourceVertex(), c = edge->getTargetVertex();
            triangles.push_back(PxU32(a));
            triangles.push_back(PxU32(b));
            triangles.push_back(PxU32(c));
            const PxVec3 da = vertices[a] - centre, db = vertices[b] - centre, dc = vertices[c] - centre;
            // This triple product is six times the tetrahedron's signed volume, hence the division
            // by 6 in the final test.
            volume += double(da.dot(db.cross(dc)));
            edge = edge->getNextEdgeOfFace();
        }
        if (faces != nullptr)
            (*faces)[f].push_back(PxU32(edge->getSourceVertex()));
    }
    PxVec3 lo = vertices[0], hi = vertices[0];
    for (const PxVec3& v : vertices)
    {
        lo = PxVec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = PxVec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    const PxVec3 size = hi - lo;
    const double box = double(size.x) * size.y * size.z;
    // The hull must fill more than a millionth of its bounding box, so the test scales with the
    // mesh: in a box of 10 by 10 by 10 the volume has to exceed 0.001.
    return std::fabs(volume) / 6.0 > 1e-6 * box && std::fabs(volume) > 0.0;
}

// At most limit of the hull's vertices, spread out: each next one is the
// farthest from those already taken.
void SpreadSubset(const KitVector<PxVec3>& vertices, PxU32 limit, KitVector<PxVec3>& out)
{
    out.clear();
    // Holds each vertex's squared distance to the closest one taken, which is 0 for those taken.
    // With vertices at x = 0, 4 and 10 the first pick is 0, the second 10 (100 against 16) and the
    // third 4.
    KitVector<PxReal> nearest(vertices.size(), 3.4e38f);
    size_t next = 0;
    for (PxU32 taken = 0; taken < limit; ++taken)
    {
        out.push_back(vertices[next]);
        size_t farthest = 0;
        PxReal best = -1.0f;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            nearest[i] = std::min(nearest[i], (vertices[i] - vertices[next]).magnitudeSquared());
            if (nearest[i] > best)
            {
                best = nearest[i];
                farthest = i;
            }
        }
        // Each vertex now coincides with a taken one, so more picks would just repeat positions.
        if (best <= 0.0f)
            break;
        next = farthest;
    }
}

// The hull's faces pushed out by the skin width: the new corners are where
// three pushed faces around one old corner meet, inside every pushed face.
bool InflateHull(const KitVector<PxVec3>& vertices, const KitVector<KitVector<PxU32>>& faces, PxReal skinWidth,
                 KitVector<PxVec3>& out)
{
    // The centre tells outward from inward below, and distances from it give the size the
    // tolerance scales with.
    PxVec3 centre(0.0f);
    for (const PxVec3& v : vertices)
        centre += v;
    centre = centre * (1.0f / PxReal(vertices.size()));
    KitVector<PxVec3> normals;
    KitVector<PxReal> distances;
    KitVector<KitVector<PxU32>> around(vertices.size());
    for (const KitVector<PxU32>& loop : faces)
    {
        // Newell's normal copes with loops of more than three corners.
        PxVec3 n(0.0f), mid(0.0f);
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const PxVec3& a = vertices[loop[i]];
            const PxVec3& b = vertices[loop[(i + 1) % loop.size()]];
            n += PxVec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
            mid += a;
        }
        mid = mid * (1.0f / PxReal(loop.size()));
        const PxReal length = n.magnitude();
        // Written as a negation so that a NaN length is skipped too. Leaving before anything is
        // stored keeps normals and distances in step with the plane numbers in around.
        if (!(length > 0.0f))
            continue;
        n = n * (1.0f / length);
        // The loop's winding is not relied on: the normal is turned away from the centre, because
        // the skin width is added along it.
        if (n.dot(mid - centre) < 0.0f)
            n = -n;
        // normals.size() is this plane's number only until the push below, so the corners have to
        // be noted first.
        for (PxU32 corner : loop)
            around[corner].push_back(PxU32(normals.size()));
        normals.push_back(n);
        // The distance is measured from the origin along n, and a point x is within the pushed
        // face when n.dot(x) does not exceed it. For a cube from -1 to 1 and a skin width of 0.1
        // each distance is 1.1, and the corner at 1, 1, 1 moves to 1.1, 1.1, 1.1.
        distances.push_back(n.dot(mid) + skinWidth);
    }
    PxReal extent = skinWidth;
    for (const PxVec3& v : vertices)
        extent = std::max(extent, (v - centre).magnitude());
    // Rounding can put a computed corner slightly outside its own three planes; without this
    // allowance it would be thrown away.
    const PxReal slack = 1e-5f * extent;
    out.clear();
    // Where more than three faces meet, each triple is tried, so one old corner can give several
    // new ones. Repeated points do no harm, as the caller builds a new hull from them.
    for (const KitVector<PxU32>& planes : around)
        for (size_t i = 0; i < planes.size(); ++i)
            for (size_t j = i + 1; j < planes.size(); ++j)
                for (size_t k = j + 1; k < planes.size(); ++k)
                {
                    const PxVec3 &na = normals[planes[i]], &nb = normals[planes[j]], &nc = normals[planes[k]];
                    const PxVec3 bc = nb.cross(nc), ca = nc.cross(na), ab = na.cross(nb);
                    const PxReal det = na.dot(bc);
                    // The determinant is near zero when the three normals lie almost in one plane,
                    // as with two coplanar faces; such planes have no well-defined common point.
                    if (std::fabs(det) < 1e-6f)
                        continue;
                    // Cramer's rule: na is perpendicular to ca and ab, so the dot product of x
                    // with na leaves just the first plane's distance, and likewise for the other
                    // two.
                    const PxVec3 x =
                        (bc * distances[planes[i]] + ca * distances[planes[j]] + ab * distances[planes[k]]) *
                        (1.0f / det);
                    bool inside = IsFinite(x);
                    for (size_t f = 0; inside && f < normals.size(); ++f)
                        inside = normals[f].dot(x) <= distances[f] + slack;
                    if (inside)
                        out.push_back(x);
                }
    return out.size() >= 4;
}

bool CookConvex(const PxConvexMeshDesc& desc, const PxCookingParams& params, CookedData& out)
{
    KitVector<PxVec3> points;
    if (!ReadPoints(desc.points, points) || (desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0)
        return false;
    KitVector<KitVector<PxU32>> faces;
    if (!HullOf(points, out.vertices, out.indices, &faces))
        return false;
    if ((desc.flags & PxConvexFlag::eINFLATE_CONVEX) != 0 && params.skinWidth > 0.0f)
    {
        // points is reused to hold the pushed corners, and the hull is built again because the old
        // triangles no longer apply. This comes before the vertex limit so that corners added by
        // pushing are counted against it.
        if (!InflateHull(out.vertices, faces, params.skinWidth, points) || !HullOf(points, out.vertices, out.indices))
            return false;
    }
    // A limit of 0 becomes 4, the fewest corners a solid can have, and 1000 becomes 256.
    const PxU32 limit = std::clamp<PxU32>(desc.vertexLimit, 4, kMaxHullVertices);
    if (out.vertices.size() > limit)
    {
        // The chosen vertices need triangles of their own, so they go through HullOf again. They
        // are corners of the full hull, so the reduced one can shrink but not reach beyond it.
        SpreadSubset(out.vertices, limit, points);
        if (!HullOf(points, out.vertices, out.indices))
            return false;
    }
    out.kind = kKindConvex;
    out.info = InfoFor(params, desc.flags);
    return true;
}

bool CookTriangles(const PxTriangleMeshDesc& desc, const PxCookingParams& params, CookedData& out)
{
    if (!ReadPoints(desc.points, out.vertices))
        return false;
    const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const PxU32 indexSize = small ? 2 : 4;
    // A triangle needs at least 6 bytes with 16-bit indices and 12 with 32-bit ones; a larger
    // stride skips what lies between triangles.
    if (desc.triangles.data == nullptr || desc.triangles.count == 0 || desc.triangles.stride < 3 * indexSize ||
        desc.triangles.count > kMaxStreamIndices / 3)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(desc.triangles.data);
    const PxU32 vertexCount = PxU32(out.vertices.size());
    // With cleaning disabled, degenerate and repeated triangles and unused vertices all stay, so
    // cooked triangles match the source one to one.
    const bool clean = (params.meshPreprocessParams & PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH) == 0;
    // Cleaning keeps the first of repeated triangles (same three corners).
    struct Key
    {
        PxU32 a, b, c;
        bool operator<(const Key& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : c < o.c; }
    };
    KitVector<Key> seen;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        PxU32 corner[3];
        for (int k = 0; k < 3; ++k)
        {
            const unsigned char* at = bytes + size_t(t) * desc.triangles.stride + k * indexSize;
            if (small)
            {
                PxU16 v;
                memcpy(&v, at, 2);
                corner[k] = v;
            }
            else
                memcpy(&corner[k], at, 4);
            // Must come before the corners are used to look up vertices below; one bad index
            // refuses the whole mesh.
            if (corner[k] >= vertexCount)
                return false;
        }
        if (clean)
        {
            // The cross product is zero when the corners lie on one line or share a position,
            // which comparing the indices alone would miss.
            const PxVec3 e1 = out.vertices[corner[1]] - out.vertices[corner[0]];
            const PxVec3 e2 = out.vertices[corner[2]] - out.vertices[corner[0]];
            if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2] ||
                e1.cross(e2).magnitudeSquared() == 0.0f)
                continue;
            Key key{corner[0], corner[1], corner[2]};
            // Sorted, 2 0 1 and 0 2 1 both become 0 1 2, so a repeat with reversed winding is
            // dropped as well. The key is a copy; corner keeps its own order for the output.
            std::sort(&key.a, &key.a + 3);
            auto at = std::lower_bound(seen.begin(), seen.end(), key);
            if (at != seen.end() && !(key < *at))
                continue;
            // Inserting at the place lower_bound found keeps seen sorted, which the next search
            // depends on.
            seen.insert(at, key);
        }
        // Swapping two corners reverses the winding, 0 1 2 to 0 2 1. The recorded flags keep this
        // bit although the indices are already flipped, so a reader must not flip them again.
        if ((desc.flags & PxMeshFlag::eFLIPNORMALS) != 0)
            std::swap(corner[1], corner[2]);
        out.indices.insert(out.indices.end(), corner, corner + 3);
        // t counts dropped triangles too: if the second of three is dropped, remap holds 0 and 2.
        out.remap.push_back(t);
    }
    if (out.indices.empty())
        return false;
    if (clean)
    {
        // Drop the vertices no triangle uses.
        KitVector<PxU32> newIndex(vertexCount, ~0u);
        KitVector<PxVec3> used;
        for (PxU32& i : out.indices)
        {
            // Vertices are renumbered in order of first use, with ~0u marking those not met yet:
            // triangles 5 2 7 and 7 2 9 become 0 1 2 and 2 1 3.
            if (newIndex[i] == ~0u)
            {
                newIndex[i] = PxU32(used.size());
                used.push_back(out.vertices[i]);
            }
            i = newIndex[i];
        }
        out.vertices.swap(used);
    }
    out.kind = kKindTriangles;
    out.info = InfoFor(params, desc.flags);
    return true;
}

bool WriteCooked(const CookedData& data, PxOutputStream& stream)
{
    PxU32 header[kHeaderWords] = {kStreamMagic,
                                  kStreamVersion,
                                  data.kind,
                                  data.info.flags,
                                  data.info.meshCookingHint,
                                  data.info.meshPreprocessParams,
                                  data.info.targetPlatform,
                                  0,
                                  PxU32(data.vertices.size()),
                                  PxU32(data.indices.size())};
    // Fills the slot left as 0 above with the float's own bits; a plain assignment would convert
    // the value to an integer.
    memcpy(&header[7], &data.info.skinWidth, 4);
    const PxU32 vertexBytes = PxU32(data.vertices.size() * sizeof(PxVec3));
    const PxU32 indexBytes = PxU32(data.indices.size() * sizeof(PxU32));
    const PxU32 remapBytes = PxU32(data.remap.size() * sizeof(PxU32));
    // The order of the parts has to match ReadCooked. The first short write ends the chain and
    // gives false, with the earlier parts already in the stream.
    return stream.write(header, sizeof(header)) == sizeof(header) &&
           stream.write(data.vertices.data(), vertexBytes) == vertexBytes &&
           stream.write(data.indices.data(), indexBytes) == indexBytes &&
           (data.kind != kKindTriangles || stream.write(data.remap.data(), remapBytes) == remapBytes);
}

// Grows with the bytes that arrive, so a stream claiming more than it holds
// costs no more memory than it holds.
template <class T>
bool ReadArray(PxInputStream& stream, KitVector<T>& out, PxU32 count)
{
    // Counted in elements: a count of 10000 is read as 4096, 4096 and 1808. A short read fails at
    // once and leaves a partly filled array for the caller to discard.
    constexpr PxU32 kChunk = 4096;
    out.clear();
    while (out.size() < count)
    {
        const size_t at = out.size();
        const PxU32 n = std::min<PxU32>(kChunk, count - PxU32(at));
        out.resize(at + n);
        const PxU32 bytes = PxU32(n * sizeof(T));
        if (stream.read(&out[at], bytes) != bytes)
            return false;
    }
    return true;
}

bool ReadCooked(PxInputStream& stream, PxU32 kind, CookedData& out)
{
    PxU32 header[kHeaderWords];
    if (stream.read(header, sizeof(header)) != sizeof(header))
        return false;
    if (header[0] != kStreamMagic || header[1] != kStreamVersion || header[2] != kind)
        return false;
    const PxU32 vertexCount = header[8], indexCount = header[9];
    const PxU32 maxVertices = kind == kKindConvex ? kMaxHullVertices : kMaxStreamVertices;
    // The counts are bounded before any array is read. The index count must divide by three
    // because the remap array is read with one entry per three indices.
    if (vertexCount < 3 || vertexCount > maxVertices || indexCount < 3 || indexCount % 3 != 0 ||
        indexCount > kMaxStreamIndices)
        return false;
    out.kind = kind;
    out.info.flags = header[3];
    out.info.meshCookingHint = header[4];
    out.info.meshPreprocessParams = header[5];
    out.info.targetPlatform = header[6];
    memcpy(&out.info.skinWidth, &header[7], 4);
    if (!ReadArray(stream, out.vertices, vertexCount) || !ReadArray(stream, out.indices, indexCount))
        return false;
    if (kind == kKindTriangles && !ReadArray(stream, out.remap, indexCount / 3))
        return false;
    for (const PxVec3& v : out.vertices)
        if (!IsFinite(v))
            return false;
    // Bullet and the callers of getTriangles look up vertices with these indices, so one past the
    // end would make them read outside the array.
    for (PxU32 i : out.indices)
        if (i >= vertexCount)
            return false;
    return true;
}

PxBounds3 BoundsOf(const KitVector<PxVec3>& vertices)
{
    // Needs at least one vertex; both cooking and reading refuse to produce a record without any.
    PxVec3 lo = vertices[0], hi = vertices[0];
    for (const PxVec3& v : vertices)
    {
        lo = PxVec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = PxVec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    return PxBounds3(lo, hi);
}

// Growable bytes for meshes cooked and created in one step.
class KitByteStream : public PxOutputStream, public PxInputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(src);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
        return count;
    }
    PxU32 read(void* dest, PxU32 count) override
    {
        const PxU32 n = std::min<PxU32>(count, PxU32(m_Bytes.size() - m_Read));
        memcpy(dest, m_Bytes.data() + m_Read, n);
        m_Read += n;
        return n;
    }

private:
    KitVector<unsigned char> m_Bytes;
    size_t m_Read = 0;
};
} // namespace

// A cooked mesh's data and the Bullet shape over it.
struct PxCookedMeshImpl
{
    // Bullet's triangle array points into these vertices and indices rather than copying them, so
    // they must not be resized or replaced while the shape exists.
    CookedData data;
    PxBounds3 bounds;
    // The first reference belongs to whoever creates the mesh and is given back through release().
    std::atomic<PxU32> references{1};
    PxConvexMesh* convex = nullptr;
    PxTriangleMesh* triangles = nullptr;
    btConvexHullShape* hullShape = nullptr;
    btTriangleIndexVertexArray* triangleArray = nullptr;
    btBvhTriangleMeshShape* triangleShape = nullptr;

    static PxCookedMeshImpl* Create(CookedData&& data)
    {
        PxCookedMeshImpl* impl = KitNew<PxCookedMeshImpl>();
        // The data moves to its final place before any shape is built, because the pointers handed
        // to Bullet below must stay valid for the mesh's whole life.
        impl->data = std::move(data);
        impl->bounds = BoundsOf(impl->data.vertices);
        const KitVector<PxVec3>& v = impl->data.vertices;
        if (impl->data.kind == kKindConvex)
        {
            impl->hullShape = KitNew<btConvexHullShape>(&v[0].x, int(v.size()), int(sizeof(PxVec3)));
            impl->convex = new (KitAllocate(sizeof(PxConvexMesh))) PxConvexMesh(impl);
        }
        else
        {
            btIndexedMesh part;
            part.m_numTriangles = int(impl->data.indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(impl->data.indices.data());
            part.m_triangleIndexStride = 3 * sizeof(PxU32);
            part.m_numVertices = int(v.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(&v[0].x);
            part.m_vertexStride = sizeof(PxVec3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            impl->triangleArray = KitNew<btTriangleIndexVertexArray>();
            impl->triangleArray->addIndexedMesh(part, PHY_INTEGER);
            // The shape builds its tree from the array here, so the mesh part has to be added
            // first. The two flags ask for quantized boxes and for the tree to be built at once.
            impl->triangleShape = KitNew<btBvhTriangleMeshShape>(impl->triangleArray, true, true);
            impl->triangles = new (KitAllocate(sizeof(PxTriangleMesh))) PxTriangleMesh(impl);
        }
        return impl;
    }

    void Release()
    {
        // fetch_sub returns the count before the drop, so just the caller that sees 1 goes on to
        // destroy the mesh. The acquire and release ordering makes other threads' earlier use of
        // it finish first.
        if (references.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // The shape refers to the array and the array to data, so they are taken down in that
        // order, with the record itself last.
        KitDelete(triangleShape);
        KitDelete(triangleArray);
        KitDelete(hullShape);
        if (convex != nullptr)
        {
            // The handle was built by placement new in KitAllocate memory, so its destructor is
            // called by hand before the block is returned.
            convex->~PxConvexMesh();
            KitDeallocate(convex);
        }
        if (triangles != nullptr)
        {
            triangles->~PxTriangleMesh();
            KitDeallocate(triangles);
        }
        PxCookedMeshImpl* self = this;
        KitDelete(self);
    }
};

namespace
{
// Turns a cooked record into the mesh object it describes.
class KitInsertionCallback : public PxPhysicsInsertionCallback
{
public:
    void* buildObjectFromData(PxConcreteType::Enum type, void* data) override
    {
        // data must point to a CookedData, whose contents are moved out on success. Any type other
        // than eCONVEX_MESH is taken as a triangle mesh, and a record of the other kind gives null
        // and is left as it was.
        CookedData& cooked = *static_cast<CookedData*>(data);
        const PxU32 kind = type == PxConcreteType::eCONVEX_MESH ? kKindConvex : kKindTriangles;
        if (cooked.kind != kind)
            return nullptr;
        PxCookedMeshImpl* impl = PxCookedMeshImpl::Create(std::move(cooked));
        // Cast from the exact handle type, since the callers cast the void pointer straight back
        // to that type.
        return kind == kKindConvex ? static_cast<void*>(impl->convex) : static_cast<void*>(impl->triangles);
    }
};
// Has no fields of its own, so one instance serves both stream loading and direct creation.
KitInsertionCallback s_Insertion;
} // namespace

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream)
{
    CookedData data;
    // A failed cook writes nothing to the stream.
    return CookConvex(desc, m_Params, data) && WriteCooked(data, stream);
}

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    CookedData data;
    return CookTriangles(desc, m_Params, data) && WriteCooked(data, stream);
}

PxTriangleMesh* PxCooking::createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertion)
{
    CookedData data;
    if (!CookTriangles(desc, m_Params, data))
        return nullptr;
    // Skips the stream: the record goes to the callback as it is. The callback must therefore
    // understand CookedData, as the one from getPhysicsInsertionCallback does.
    return static_cast<PxTriangleMesh*>(insertion.buildObjectFromData(PxConcreteType::eTRIANGLE_MESH, &data));
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    CookedData data;
    // A stream holding a triangle mesh is refused here, since the kind word must match the one
    // asked for.
    if (!ReadCooked(stream, kKindConvex, data))
        return nullptr;
    return static_cast<PxConvexMesh*>(s_Insertion.buildObjectFromData(PxConcreteType::eCONVEX_MESH, &data));
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    CookedData data;
    if (!ReadCooked(stream, kKindTriangles, data))
        return nullptr;
    return static_cast<PxTriangleMesh*>(s_Insertion.buildObjectFromData(PxConcreteType::eTRIANGLE_MESH, &data));
}

PxPhysicsInsertionCallback& PxPhysics::getPhysicsInsertionCallback()
{
    return s_Insertion;
}

PxU32 PxCookedMeshHandle::getNbVertices() const { return PxU32(m_Impl->data.vertices.size()); }
// Points into the mesh's own storage, as getTriangles and getTrianglesRemap do, so it is valid
// only while a reference is held.
const PxVec3* PxCookedMeshHandle::getVertices() const { return m_Impl->data.vertices.data(); }
PxU32 PxCookedMeshHandle::getNbTriangles() const { return PxU32(m_Impl->data.indices.size() / 3); }
const PxU32* PxCookedMeshHandle::getTriangles() const { return m_Impl->data.indices.data(); }
PxBounds3 PxCookedMeshHandle::getLocalBounds() const { return m_Impl->bounds; }
const PxCookedMeshInfo& PxCookedMeshHandle::getCookedInfo() const { return m_Impl->data.info; }
PxU32 PxCookedMeshHandle::getReferenceCount() const { return m_Impl->references.load(std::memory_order_acquire); }
// Relaxed order is enough because the caller must already hold a reference, so the count cannot
// reach zero meanwhile.
void PxCookedMeshHandle::acquireReference() { m_Impl->references.fetch_add(1, std::memory_order_relaxed); }
// Dropping the last reference destroys this handle as well, so it must not be touched afterwards.
void PxCookedMeshHandle::release() { m_Impl->Release(); }

const PxU32* PxTriangleMesh::getTrianglesRemap() const { return m_Impl->data.remap.data(); }
} // namespace physx
