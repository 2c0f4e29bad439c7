/*
 * Exercises Mesh twice over: the plain tests edit vertices, indices and bounds and read them back,
 * and the MeshUpload tests push a mesh to the recording device and inspect the buffers it
 * received. Expected values come from small hand-worked shapes or from a plain scan written in the
 * test. Many tests hold a reference to the shared mesh data across an edit, since an edit must
 * then go to a copy; such a reference is released once the last read through it is done. A
 * LogCapture is opened after the set-up steps, so it sees just the calls under test.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/MeshUtility.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace meshtests;

namespace
{
// The corners go round the unit square, so 0 1 2 and 0 2 3 are its two triangles. Its box has
// centre 0.5 and extent 0.5 in x and y and is flat in z, which is where the expected bounds of
// later tests come from.
std::vector<Vector3f> Quad(float z = 0.0f)
{
    return { Vector3f(0, 0, z), Vector3f(1, 0, z), Vector3f(1, 1, z), Vector3f(0, 1, z) };
}

// The quad with one triangle in each of two sub-meshes.
void MakeTwoTriangleQuad(Mesh& m)
{
    // Vertices go in first because SetIndices checks its indices against the vertex count. Each
    // run is three 16-bit indices, so the second sub-mesh starts at byte 6. A failed ASSERT leaves
    // only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const std::vector<Vector3f> quad = Quad();
    m.SetVertices(quad.data(), 4);
    m.SetSubMeshCount(2, false);
    const uint32_t first[3] = { 0, 1, 2 }, second[3] = { 0, 2, 3 };
    ASSERT_TRUE(m.SetIndices(first, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(m.SetIndices(second, 3, 1, kPrimitiveTriangles));
}

std::vector<uint32_t> Values(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

// Reads the whole buffer as 16-bit indices, two bytes each, so a 40-byte buffer gives 20 values.
// Use it only for meshes in the 16-bit format; the length comes from the buffer's description, so
// surplus indices would show up in a comparison.
std::vector<uint16_t> UploadedIndices(const GfxBuffer* buffer)
{
    const uint16_t* p = reinterpret_cast<const uint16_t*>(GfxDeviceRecording::BufferBytes(buffer));
    return std::vector<uint16_t>(p, p + buffer->desc.size / 2);
}

// Destroys its mesh when the scope ends, also when a failed ASSERT returns from the test early.
struct MeshHolder
{
    Mesh* mesh;
    explicit MeshHolder(const char* name = "mesh") : mesh(NewMesh(name)) {}
    ~MeshHolder() { DestroyMesh(mesh); }
    Mesh* operator->() { return mesh; }
};

// Tests named with this fixture run with the recording device in place; the plain TEST cases in
// this file do without it.
class MeshUpload : public RecordingDeviceTest
{
};
} // namespace

TEST(Mesh, ANewMeshHasOneEmptySubMeshAndIsDirty)
{
    MeshHolder m;
    EXPECT_EQ(1u, m->GetSubMeshCount());
    EXPECT_EQ(0u, m->GetSubMesh(0).indexCount);
    EXPECT_EQ(kIndexFormatUInt16, m->GetIndexFormat());
    EXPECT_TRUE(m->IsReadable());
    // Both low state bits are set from the start. An upload clears them, as the end of
    // FormatsTheDeviceCannotReadBecomeFloats checks.
    EXPECT_EQ(3u, m->GetStateBits() & 3u);
    EXPECT_EQ(0.0f, m->GetLocalAABB().m_Extent.x);
}

TEST(Mesh, VerticesTooFewForTheIndicesAreRefused)
{
    MeshHolder m;
    const std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    // Vertex 3 is the highest one named, so the mesh needs at least four vertices, and an array of
    // three is one too short.
    const uint32_t triangle[3] = { 0, 1, 3 };
    ASSERT_TRUE(m->SetIndices(triangle, 3, 0, kPrimitiveTriangles));
    LogCapture log;
    m->SetVertices(quad.data(), 3);
    EXPECT_TRUE(log.Contains("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                             "referenced by the triangles array."));
    // The refused array leaves the old four vertices in place, so the stored triangle still points
    // at existing data.
    EXPECT_EQ(4u, m->GetVertexCount());
}

// A null array with a non-zero count is refused with its message, once, as
// an error, and the mesh (shared data, bytes, bounds, state) stays as it was.
TEST(Mesh, NullArraysWithACountAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> call;
        const char* message;
    };
    // Null vertices are tried with the count the mesh already has and with another one, because a
    // changed count also brings new bounds, as BoundsFollowANewVertexCountOnly shows. Neither may
    // get as far as touching the mesh.
    const Case cases[] = {
        { "vertices, same count", [](Mesh& m) { m.SetVertices(nullptr, 4); },
          "Mesh.vertices is null. The supplied vertex array is null but its count is not 0." },
        { "vertices, new count", [](Mesh& m) { m.SetVertices(nullptr, 9); },
          "Mesh.vertices is null. The supplied vertex array is null but its count is not 0." },
        { "skin", [](Mesh& m) { m.SetSkin(nullptr, 4); },
          "Mesh.boneWeights is null. The supplied weight array is null but its count is not 0." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder m;
        const std::vector<Vector3f> quad = Quad(2.0f);
        m->SetVertices(quad.data(), 4);
        const uint32_t triangle[3] = { 0, 1, 2 };
        ASSERT_TRUE(m->SetIndices(triangle, 3, 0, kPrimitiveTriangles));
        // The address serves as a witness: an edit that swapped in other shared data would change
        // it even if the contents stayed equal.
        const SharedMeshData* data = &m->GetSharedMeshData();
        // The bytes are copied out now, since the comparison after the call reads the live data
        // again and needs something independent to compare with.
        const std::vector<uint8_t> bytes(data->m_VertexData.GetDataPtr(),
                                         data->m_VertexData.GetDataPtr() + data->m_VertexData.GetDataSize());
        const AABB bounds = m->GetLocalAABB();
        const uint32_t state = m->GetStateBits();
        LogCapture log;
        c.call(*m.mesh);
        const std::vector<LogCapture::Line> lines = log.Lines();
        // ASSERT rather than EXPECT, because the next line reads the first entry.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(LogType_Error, lines[0].channel);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_EQ(data, &m->GetSharedMeshData());
        EXPECT_EQ(4u, m->GetVertexCount());
        EXPECT_EQ(0, std::memcmp(bytes.data(), data->m_VertexData.GetDataPtr(), bytes.size()));
        EXPECT_EQ(0, std::memcmp(&bounds, &m->GetLocalAABB(), sizeof(AABB)));
        EXPECT_EQ(state, m->GetStateBits());
        // No skin was ever set, so a refused array of four weights must leave none behind.
        EXPECT_TRUE(m->GetSkin().empty());
    }
}

// The raw index edit refuses what it cannot carry out, logging once as an
// error: a null array with a count (no reserve) or a sub-mesh past the end.
// Nothing changes, not even a copy of the data another holder shares.
TEST(Mesh, SetIndexDataRefusesANullArrayOrAMissingSubMeshAndChangesNothing)
{
    // These indices all lie within the quad's four vertices, so the sub-mesh number is the one
    // thing wrong in the case that uses them. They also differ from both stored runs, so a stray
    // write would be noticed.
    static const uint32_t kWide[3] = { 3, 2, 1 };
    struct Case
    {
        const char* name;
        uint32_t subMesh;
        uint32_t count;
        const void* indices;
        GfxPrimitiveType topology;
        uint32_t flags;
        const char* message;
    };
    // The mesh has sub-meshes 0 and 1 with three indices each, so 6 would grow a run, 1 would
    // shrink it, and 2 is the first number past the end. The last case asks for a reserve, where a
    // null array is allowed, so the refusal can come only from the sub-mesh number.
    const Case cases[] = {
        { "null, grows the first", 0, 6, nullptr, kPrimitiveTriangles, 0,
          "failed setting triangles. triangles is NULL" },
        { "null 16-bit, shrinks the first", 0, 1, nullptr, kPrimitivePoints, kSetIndices16Bit,
          "failed setting triangles. triangles is NULL" },
        { "null, bounds wanted, the last", 1, 3, nullptr, kPrimitiveTriangles, kSetIndicesCalculateBounds,
          "failed setting triangles. triangles is NULL" },
        { "sub-mesh past the end", 2, 3, kWide, kPrimitiveTriangles, 0,
          "Failed setting triangles. Submesh index is out of bounds." },
        { "sub-mesh far past the end, reserve", 1000, 3, nullptr, kPrimitiveTriangles, kSetIndicesReserveOnly,
          "Failed setting triangles. Submesh index is out of bounds." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder m;
        ASSERT_NO_FATAL_FAILURE(MakeTwoTriangleQuad(*m.mesh));
        // With a second reference held, a write would first have to move the mesh to a copy.
        // Finding the mesh still on this data afterwards shows that the refusal came before any
        // such copy.
        SharedMeshData* held = m->AcquireSharedMeshData();
        const std::vector<uint8_t> bytes(held->m_IndexBuffer.begin(), held->m_IndexBuffer.end());
        // Copied by value, so that the loop at the end compares with the old records and not with
        // the live ones.
        std::vector<SubMesh> subMeshes(held->m_SubMeshes.begin(), held->m_SubMeshes.end());
        const uint32_t state = m->GetStateBits();
        LogCapture log;
        m->SetIndexData(c.subMesh, c.count, c.indices, c.topology, c.flags);
        const std::vector<LogCapture::Line> lines = log.Lines();
        ASSERT_EQ(1u, lines.size()) << log.Text();
        EXPECT_EQ(LogType_Error, lines[0].channel);
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_EQ(held, &m->GetSharedMeshData());
        EXPECT_EQ(bytes, std::vector<uint8_t>(held->m_IndexBuffer.begin(), held->m_IndexBuffer.end()));
        ASSERT_EQ(subMeshes.size(), held->m_SubMeshes.size());
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_EQ(0, std::memcmp(&subMeshes[s], &held->m_SubMeshes[s], sizeof(SubMesh))) << s;
        EXPECT_EQ(state, m->GetStateBits());
        // Given back only now, since the comparisons above read through it.
        held->Release();
    }
}

// Reserving takes no array: the run grows by zeros and the next run moves.
TEST(Mesh, SetIndexDataReservesWithoutAnArray)
{
    MeshHolder m;
    ASSERT_NO_FATAL_FAILURE(MakeTwoTriangleQuad(*m.mesh));
    LogCapture log;
    // The count is the new length of the run, not an addition to it: the three old indices stay in
    // front and three zeros fill it up to six.
    m->SetIndexData(0, 6, nullptr, kPrimitiveTriangles, kSetIndicesReserveOnly);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    dynamic_array<uint32_t> out;
    m->GetIndices(out, 0, false);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 2, 0, 0, 0 }), Values(out));
    m->GetIndices(out, 1, false);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 2, 3 }), Values(out));
    // The second run started at byte 6; with six 16-bit indices before it, it now starts at 6 * 2
    // = 12, with its values unchanged.
    EXPECT_EQ(12u, m->GetSubMesh(1).firstByte);
}

TEST(Mesh, BoundsFollowANewVertexCountOnly)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    EXPECT_EQ(0.5f, m->GetLocalAABB().m_Center.x);
    EXPECT_EQ(0.5f, m->GetLocalAABB().m_Extent.y);
    // The count stays at four, so this far corner does not reach the stored box. Code that moves
    // vertices without changing their number has to ask for new bounds itself.
    quad[2] = Vector3f(5, 5, 5);
    m->SetVertices(quad.data(), 4);
    EXPECT_EQ(0.5f, m->GetLocalAABB().m_Center.x);
    quad.push_back(Vector3f(-1, 0, 0));
    m->SetVertices(quad.data(), 5);
    // The fifth vertex changes the count, and the new box takes in both it and the corner moved
    // earlier: x runs from -1 to 5, which gives centre 2 and extent 3.
    EXPECT_EQ(2.0f, m->GetLocalAABB().m_Center.x);
    EXPECT_EQ(3.0f, m->GetLocalAABB().m_Extent.x);
}

// Recalculated bounds: the whole mesh and each sub-mesh over the vertices
// its indices name, 16- or 32-bit; a NaN coordinate makes both bounds of its
// axis NaN and leaves the other axes alone.
TEST(Mesh, RecalculatedBoundsCoverEachSubMeshsIndicesAndKeepANaNToItsAxis)
{
    // Eight vertices are just the two quads. 70000 is more than 16-bit indices can reach, so the
    // second round reads its sub-mesh boxes through 32-bit indices.
    for (const uint32_t count : {8u, 70000u})
    {
        SCOPED_TRACE(count);
        MeshHolder m;
        std::vector<Vector3f> v(count, Vector3f(0, 0, 0));
        const std::vector<Vector3f> first = Quad(), second = Quad(2.0f);
        std::copy(first.begin(), first.end(), v.begin());
        // The second quad lands on x and y from 5 to 6 at z 2, clear of the first one, so a box
        // that mixed up the two sub-meshes would be visibly too large.
        for (int i = 0; i < 4; ++i)
            v[4 + i] = second[i] + Vector3f(5, 5, 0);
        // The far vertex, only on the first sub-mesh of the long mesh.
        const uint32_t far = count - 1;
        if (count > 8)
            v[far] = Vector3f(-3, 9, -1);
        m->SetVertices(v.data(), v.size());
        // The long mesh's buffer is set wide, as its far index needs.
        if (count > 8)
            m->GetWritableSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
        m->SetSubMeshCount(2, false);
        // In the long mesh the last index names the far vertex, so the first sub-mesh reaches from
        // one end of the vertex array to the other. In the short mesh it is the plain quad.
        const uint32_t a[6] = {0, 1, 2, 0, 2, count > 8 ? far : 3};
        const uint32_t b[6] = {4, 5, 6, 4, 6, 7};
        ASSERT_TRUE(m->SetIndices(a, 6, 0, kPrimitiveTriangles, false));
        ASSERT_TRUE(m->SetIndices(b, 6, 1, kPrimitiveTriangles, false));
        EXPECT_EQ(m->GetIndexFormat(), count > 8 ? kIndexFormatUInt32 : kIndexFormatUInt16);
        m->RecalculateBounds();
        // Copied by value: the first box is needed again after the second recalculation, which
        // rewrites the sub-meshes.
        const AABB first0 = m->GetSubMesh(0).localAABB, second0 = m->GetSubMesh(1).localAABB;
        if (count > 8)
        {
            // The first sub-mesh joins the unit quad and (-3, 9, -1). Its x runs from -3 to 1, y
            // from 0 to 9 and z from -1 to 0, which gives centre (-1, 4.5, -0.5). The whole mesh
            // also has the second quad, so its x runs from -3 to 6 and its centre is at 1.5.
            EXPECT_EQ(first0.m_Center, Vector3f(-1.0f, 4.5f, -0.5f));
            EXPECT_EQ(first0.m_Extent, Vector3f(2.0f, 4.5f, 0.5f));
            EXPECT_EQ(m->GetLocalAABB().m_Center, Vector3f(1.5f, 4.5f, 0.5f));
        }
        else
        {
            EXPECT_EQ(first0.m_Center, Vector3f(0.5f, 0.5f, 0.0f));
            EXPECT_EQ(first0.m_Extent, Vector3f(0.5f, 0.5f, 0.0f));
            // Both quads together span 0 to 6 in x and y and 0 to 2 in z, so centre and extent are
            // equal on each axis.
            EXPECT_EQ(m->GetLocalAABB().m_Center, Vector3f(3.0f, 3.0f, 1.0f));
            EXPECT_EQ(m->GetLocalAABB().m_Extent, Vector3f(3.0f, 3.0f, 1.0f));
        }
        EXPECT_EQ(second0.m_Center, Vector3f(5.5f, 5.5f, 2.0f));
        EXPECT_EQ(second0.m_Extent, Vector3f(0.5f, 0.5f, 0.0f));

        // Vertex 5 belongs to the second sub-mesh alone. The NaN must show in that box and in the
        // whole one, while the first sub-mesh keeps its old centre.
        v[5].y = std::nanf("");
        m->SetVertices(v.data(), v.size());
        // Needed because SetVertices with an unchanged count leaves the bounds as they were.
        m->RecalculateBounds();
        const AABB whole = m->GetLocalAABB(), second1 = m->GetSubMesh(1).localAABB;
        EXPECT_TRUE(std::isnan(whole.m_Center.y) && std::isnan(whole.m_Extent.y));
        EXPECT_TRUE(std::isnan(second1.m_Center.y) && std::isnan(second1.m_Extent.y));
        EXPECT_EQ(second1.m_Center.x, 5.5f);
        EXPECT_EQ(second1.m_Center.z, 2.0f);
        EXPECT_EQ(m->GetSubMesh(0).localAABB.m_Center, first0.m_Center) << "the first sub-mesh does not name the NaN vertex";
        EXPECT_FALSE(std::isnan(whole.m_Center.x) || std::isnan(whole.m_Center.z));
    }
}

// A single sub-mesh listing every vertex as quads in order takes the mesh's
// own box; the sub-mesh's own pass gives the same bits, signed zeros and NaNs
// included, and a list that is not such a quad list keeps its own box.
TEST(Mesh, AQuadListOverAllVerticesGetsTheBoxItsOwnPassGives)
{
    // The negation flips the sign bit, so a comparison by bits can tell which of the two NaNs
    // ended up in a box.
    const float nan = std::nanf(""), negativeNan = -std::nanf("1");
    struct Case
    {
        const char* name;
        uint32_t quads;
        bool wide;
        // Writes the positions of the case.
        std::function<void(std::vector<Vector3f>&)> fill;
        // Changes the quad list (null: every vertex as quads in order).
        std::function<void(std::vector<uint32_t>&)> change;
    };
    // The three periods 7, 5 and 3 share no factor, so lowest and highest values fall on different
    // vertices for different axes. x runs from -3 to 3, y from 0 to 2 and z from -1 to 1.
    auto spread = [](std::vector<Vector3f>& v) {
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = Vector3f(float(i % 7) - 3.0f, float(i % 5) * 0.5f, float(i % 3) - 1.0f);
    };
    // Zeros of both signs, so that which tied vertex becomes a bound shows.
    auto zeros = [](std::vector<Vector3f>& v) {
        for (size_t i = 0; i < v.size(); ++i)
        {
            // The 3 drops out of the remainder and 7 leaves 1, so x is negative zero at every
            // third vertex, starting with vertex 0. The other axes use periods 2 and 4, which puts
            // their first negative zeros at vertices 1 and 0.
            const float z = (i * 7 + 3) % 3 == 0 ? -0.0f : 0.0f;
            v[i] = Vector3f(z, (i % 2) != 0 ? -0.0f : 0.0f, (i % 4) == 0 ? -0.0f : 0.0f);
        }
    };
    // The last three cases break the pattern in one way each. The turned quad begins 1 2 2 3 0 0,
    // so its vertices are met in another order. Leaving out six indices drops the last quad. With
    // six quads the final six indices are 20 21 22 22 23 20, and writing 23 over the last one
    // keeps every vertex named but is no longer a quad in order.
    const Case cases[] = {
        {"one quad", 1, false, spread, nullptr},
        {"four quads", 4, false, spread, nullptr},
        {"seven quads", 7, false, spread, nullptr},
        {"128 quads of signed zeros", 128, false, zeros, nullptr},
        {"signed zeros, wide", 9, true, zeros, nullptr},
        {"a NaN and a negative NaN", 13, false,
         [&](std::vector<Vector3f>& v) {
             spread(v);
             // Vertices 6, 21 and 30 lie well before the last quad, which starts at 48, so the
             // shift in x applied later does not touch them. Two NaNs share the y axis, so the
             // order in which they are met matters there.
             v[6].y = nan;
             v[21].y = negativeNan;
             v[30].x = negativeNan;
         },
         nullptr},
        {"a NaN on a quad's last vertex", 5, false,
         [&](std::vector<Vector3f>& v) {
             zeros(v);
             v[3].z = negativeNan;
         },
         nullptr},
        {"a quad turned", 8, false, zeros, [](std::vector<uint32_t>& i) { std::rotate(i.begin(), i.begin() + 1, i.begin() + 6); }},
        {"the last quad left out", 6, false, spread, [](std::vector<uint32_t>& i) { i.resize(i.size() - 6); }},
        {"the last vertex named twice", 6, false, spread, [](std::vector<uint32_t>& i) { i.back() = 23; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder m;
        std::vector<Vector3f> v(c.quads * 4);
        // In the loop after the fill, a NaN x is unequal to itself and is skipped, so its bits
        // stay as the case wrote them.
        c.fill(v);
        // The last quad reaches out, so a list leaving it out has a smaller box.
        for (int k = 1; k <= 4; ++k)
            if (v[v.size() - k].x == v[v.size() - k].x)
                v[v.size() - k].x += 100.0f;
        m->SetVertices(v.data(), v.size());
        if (c.wide)
            m->GetWritableSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
        // Each quad is written as 0 1 2 2 3 0 plus its first vertex, so quad 2 gives 8 9 10 10 11
        // 8. This is the order the mesh must recognise; the cases with a change step away from it
        // afterwards.
        std::vector<uint32_t> indices;
        for (uint32_t q = 0; q < c.quads; ++q)
            for (const uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
                indices.push_back(q * 4 + k);
        if (c.change)
            c.change(indices);
        ASSERT_TRUE(m->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, false));
        m->RecalculateBounds();
        // Must be copied before the next call, which writes the sub-mesh's own pass over the same
        // box.
        const AABB taken = m->GetSubMesh(0).localAABB;
        m->RecalculateSubmeshBounds(0);
        const AABB own = m->GetSubMesh(0).localAABB;
        // Compared by bits because == would call the two zeros equal and a NaN different from
        // itself, hiding one kind of difference and inventing the other.
        EXPECT_EQ(0, std::memcmp(&taken, &own, sizeof(AABB)));
        if (std::string(c.name) == "the last quad left out")
        {
            // The left-out quad was moved by 100, so the mesh reaches 103 in x while the listed
            // vertices end at 3. A sub-mesh that wrongly took the mesh's box would fail here, even
            // if both of its passes agreed.
            EXPECT_LT(own.m_Center.x + own.m_Extent.x, m->GetLocalAABB().m_Center.x + m->GetLocalAABB().m_Extent.x);
        }
    }
}

// Recalculated boxes against a one-point-at-a-time fold written here: the
// whole mesh in vertex order and a sub-mesh in its (reversed) index order,
// bit for bit, so ties between signed zeros and infinite coordinates keep the
// point met first whatever the count.
TEST(Mesh, RecalculatedBoundsKeepTheFirstMetOfTiedValues)
{
    struct Box
    {
        float low[3], high[3];
    };
    // The reference fold. Both comparisons are strict, so a value that only ties with the bound
    // does not replace it: after 0.0, a -0.0 is not lower and the bound stays positive. This is
    // why the order of the points can show in the result.
    auto fold = [](const std::vector<Vector3f>& v, const std::vector<uint32_t>& order) {
        const float inf = std::numeric_limits<float>::infinity();
        Box b{{inf, inf, inf}, {-inf, -inf, -inf}};
        for (uint32_t i : order)
            for (int a = 0; a < 3; ++a)
            {
                // Reads y and z by index from x, which relies on the three floats lying next to
                // each other.
                const float x = (&v[i].x)[a];
                b.low[a] = x < b.low[a] ? x : b.low[a];
                b.high[a] = x > b.high[a] ? x : b.high[a];
            }
        const Vector3f low(b.low[0], b.low[1], b.low[2]), high(b.high[0], b.high[1], b.high[2]);
        // The formula matters for infinite bounds. From -inf to inf the sum is NaN and the
        // difference is inf, so such an axis has a NaN centre and an infinite extent, and the mesh
        // has to arrive at the same bits.
        return AABB((low + high) * 0.5f, (high - low) * 0.5f);
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Fill
    {
        const char* name;
        std::function<Vector3f(size_t)> at;
    };
    // In the third fill the first negative zero in x comes at vertex 10, so it is absent from the
    // shorter counts and comes late in the longer ones. The infinities put both signs on the z
    // axis, on even and odd vertices, so from two vertices on that axis is unbounded both ways.
    const Fill fills[] = {
        {"spread", [](size_t i) { return Vector3f(float(i % 7) - 3.0f, float(i % 5) * 0.5f, float(i % 3) - 1.0f); }},
        {"signed zeros", [](size_t i) {
             return Vector3f((i * 7 + 3) % 3 == 0 ? -0.0f : 0.0f, (i % 2) != 0 ? -0.0f : 0.0f, (i % 5) == 2 ? -0.0f : 0.0f);
         }},
        {"zeros, the negative late", [](size_t i) { return Vector3f(i % 11 == 10 ? -0.0f : 0.0f, i % 3 == 2 ? 0.0f : -0.0f, 0.0f); }},
        {"infinities", [&](size_t i) {
             return Vector3f(i % 4 == 1 ? inf : 1.0f, i % 6 == 5 ? -inf : -0.0f, i % 2 == 0 ? inf : -inf);
         }},
    };
    // The small counts sit on and beside 4, 8 and 16, where code that handles several points at a
    // time changes over to its remainder. 801 is a long run with one point left over.
    for (const size_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 64u, 801u})
        for (const Fill& f : fills)
        {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(count));
            std::vector<Vector3f> v(count);
            for (size_t i = 0; i < count; ++i)
                v[i] = f.at(i);
            // Four vertices give the orders 0 1 2 3 and 3 2 1 0, the second padded to 3 2 1 0 0 0.
            // The padding does not alter the fold, since a point met again can only tie with
            // bounds that already include it.
            std::vector<uint32_t> all(count), reversed(count);
            for (size_t i = 0; i < count; ++i)
            {
                all[i] = uint32_t(i);
                reversed[i] = uint32_t(count - 1 - i);
            }
            // Whole triangles over the reversed order, the last index repeated.
            while (reversed.size() % 3 != 0)
                reversed.push_back(reversed.back());
            MeshHolder m;
            m->SetVertices(v.data(), v.size());
            ASSERT_TRUE(m->SetIndices(reversed.data(), uint32_t(reversed.size()), 0, kPrimitiveTriangles, false));
            m->RecalculateBounds();
            // Each box is folded in the order the mesh should follow for it. With signed zeros the
            // two results may differ in bits although their values are equal, so one order cannot
            // stand in for the other.
            const AABB whole = fold(v, all), sub = fold(v, reversed);
            EXPECT_EQ(0, std::memcmp(&whole, &m->GetLocalAABB(), sizeof(AABB)));
            EXPECT_EQ(0, std::memcmp(&sub, &m->GetSubMesh(0).localAABB, sizeof(AABB)));
        }
}

TEST(Mesh, ChannelArraysMustMatchTheVertexCount)
{
    MeshHolder m;
    const std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    LogCapture log;
    // Three normals for four vertices: the array is refused and no normal channel is created, not
    // even a partly filled one.
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    m->SetNormals(normals.data(), 3);
    EXPECT_TRUE(log.Contains("Mesh.normals is out of bounds. The supplied array needs to be the same size as the "
                             "Mesh.vertices array."));
    EXPECT_FALSE(m->GetVertexData().HasChannel(kShaderChannelNormal));
    const std::vector<Vector3f> four(4, Vector3f(0, 0, 1));
    m->SetNormals(four.data(), 4);
    EXPECT_TRUE(m->GetVertexData().HasChannel(kShaderChannelNormal));
    // A null array with count 0 is the way to remove a channel, unlike a null array with a count.
    m->SetNormals(nullptr, 0);
    EXPECT_FALSE(m->GetVertexData().HasChannel(kShaderChannelNormal));

    log.Clear();
    // Sixteen floats are enough for four vertices of four components, the widest layout accepted
    // here.
    const float uv[16] = {};
    // Set 4 and component counts of 0 and 5 are ignored without a message. The channel mask proves
    // that nothing was added: it still has only the position bit, 0x01.
    m->SetUv(4, uv, 2, 4);
    m->SetUv(0, uv, 0, 4);
    m->SetUv(0, uv, 5, 4);
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(0x01u, m->GetAvailableChannels());
    // A valid set with too few entries does get a message, which counts the sets from one: index 1
    // is reported as uv2. The array with three components for all four vertices then passes.
    m->SetUv(1, uv, 3, 2);
    EXPECT_TRUE(log.Contains("Mesh.uv2 is out of bounds"));
    m->SetUv(1, uv, 3, 4);
    EXPECT_EQ(3, m->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension);
}

TEST(Mesh, ColourFormatsFollowTheSetter)
{
    MeshHolder m;
    const std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    const std::vector<ColorRGBAf> floats(4, ColorRGBAf(1, 1, 1, 1));
    m->SetColors(floats.data(), 4);
    EXPECT_EQ(kVertexFormatFloat, m->GetVertexData().GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(4, m->GetVertexData().GetChannel(kShaderChannelColor).dimension);
    const std::vector<ColorRGBA32> bytes(4, ColorRGBA32(255, 255, 255, 255));
    // The second setter replaces the float channel with the packed byte format instead of
    // converting its input to the format already there.
    m->SetColors(bytes.data(), 4);
    EXPECT_EQ(kVertexFormatColor, m->GetVertexData().GetChannel(kShaderChannelColor).format);
    ColorRGBAf back[4];
    // Extraction gives floats whatever the channel stores, so a byte of 255 comes back as 1.
    m->ExtractColorArray(back);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), back[3]);
}

TEST(Mesh, AnAcquiredSnapshotSurvivesAnEdit)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    SharedMeshData* snapshot = m->AcquireSharedMeshData();
    quad[0] = Vector3f(9, 9, 9);
    // The snapshot still refers to the old data, so this edit goes to a copy and the mesh leaves
    // the snapshot behind.
    m->SetVertices(quad.data(), 4);
    // Reading element 0 straight from the data pointer works because position is the mesh's only
    // channel and so begins at offset 0.
    const Vector3f* before = reinterpret_cast<const Vector3f*>(snapshot->m_VertexData.GetDataPtr());
    EXPECT_EQ(0.0f, before[0].x);
    EXPECT_NE(snapshot, &m->GetSharedMeshData());
    Vector3f now[4];
    m->ExtractVertexArray(now);
    EXPECT_EQ(9.0f, now[0].x);
    snapshot->Release();
}

// A renderer holding the data between rebuilds: each edit copies, the copy
// reuses the data the renderer let go of, and a held data is never written.
TEST(Mesh, EditsWhileAnotherHoldsTheDataReuseTheDataItLetGoOf)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    SharedMeshData* first = m->AcquireSharedMeshData();
    quad[0] = Vector3f(1, 0, 0);
    m->SetVertices(quad.data(), 4);
    SharedMeshData* second = m->AcquireSharedMeshData();
    // The release has to come before the next edit: it leaves the first data without an outside
    // holder, which makes it available for reuse.
    first->Release();
    quad[0] = Vector3f(2, 0, 0);
    m->SetVertices(quad.data(), 4);
    // The mesh wrote x = 2 into the data it had used first, while the second data, still held,
    // keeps x = 1. Here first serves only for comparing addresses, since its reference has been
    // given back.
    EXPECT_EQ(first, &m->GetSharedMeshData());
    EXPECT_EQ(1.0f, reinterpret_cast<const Vector3f*>(second->m_VertexData.GetDataPtr())[0].x);
    // The renderer still holds the second: the next edit takes a new copy.
    SharedMeshData* third = m->AcquireSharedMeshData();
    quad[0] = Vector3f(3, 0, 0);
    m->SetVertices(quad.data(), 4);
    // Now both earlier data are held, the second with x = 1 and the third, which is the first one
    // reused, with x = 2. Neither may be written, so x = 3 must be in a data that is neither of
    // them.
    EXPECT_NE(second, &m->GetSharedMeshData());
    EXPECT_NE(third, &m->GetSharedMeshData());
    EXPECT_EQ(1.0f, reinterpret_cast<const Vector3f*>(second->m_VertexData.GetDataPtr())[0].x);
    EXPECT_EQ(2.0f, reinterpret_cast<const Vector3f*>(third->m_VertexData.GetDataPtr())[0].x);
    Vector3f now[4];
    m->ExtractVertexArray(now);
    EXPECT_EQ(3.0f, now[0].x);
    second->Release();
    third->Release();
}

TEST(Mesh, AClearWhileAnotherHoldsTheDataLeavesItWholeAndKeepsTheLayout)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad(5.0f);
    const ColorRGBA32 colors[4] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4)};
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    m->SetVertices(quad.data(), 4);
    m->SetColors(colors, 4);
    m->SetIndices(indices, 6, 0, kPrimitiveTriangles, false);
    SharedMeshData* held = m->AcquireSharedMeshData();
    // Noted before the clear, because the mask is what has to survive on the emptied mesh.
    const ShaderChannelMask channels = held->m_VertexData.GetChannelMask();
    // The clear drops vertices and indices but keeps the channels. As the data is held, the mesh
    // moves to an empty one and the held one keeps its four vertices and six indices.
    m->Clear(true);
    EXPECT_EQ(0u, m->GetVertexCount());
    EXPECT_EQ(channels, m->GetSharedMeshData().m_VertexData.GetChannelMask());
    EXPECT_EQ(0u, m->GetSharedMeshData().GetTotalIndexCount());
    EXPECT_EQ(4u, held->m_VertexData.GetVertexCount());
    EXPECT_EQ(6u, held->GetTotalIndexCount());
    EXPECT_EQ(5.0f, held->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition)[3].z);
    // Only positions are supplied, yet the colour channel is still in the mask, so the kept layout
    // also applies to the vertices that come after the clear.
    m->SetVertices(quad.data(), 4);
    EXPECT_EQ(channels, m->GetSharedMeshData().m_VertexData.GetChannelMask());
    held->Release();
}

TEST(MeshUtility, StripsBecomeListsWithTheFirstWinding)
{
    // Five strip indices make three triangles. The middle one, 1 2 3, sits at an odd position and
    // would face the other way, so its first two indices are swapped to 2 1 3.
    const uint32_t strip[5] = { 0, 1, 2, 3, 4 };
    dynamic_array<uint32_t> list;
    Destripify(strip, 5, list);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 2, 2, 1, 3, 2, 3, 4 }), Values(list));
    // Both windows, 0 1 1 and 1 1 2, repeat an index, so neither counts as a triangle.
    const uint16_t degenerate[4] = { 0, 1, 1, 2 };
    EXPECT_EQ(0u, CountTrianglesInStrip(degenerate, 4));
    list.clear();
    // Two indices are too few for a triangle, so the call adds nothing, and the entry already in
    // the list stays.
    list.push_back(7);
    Destripify(strip, 2, list);
    EXPECT_EQ(1u, list.size());
}

TEST(MeshUtility, WeldingMergesEqualPositionsButNeverNaN)
{
    dynamic_array<Vector3f> v;
    v.push_back(Vector3f(0, 0, 0));
    v.push_back(Vector3f(1, 0, 0));
    v.push_back(Vector3f(0, 0, 0));
    dynamic_array<uint32_t> indices;
    indices.push_back(0);
    indices.push_back(1);
    indices.push_back(2);
    dynamic_array<uint32_t> remap;
    // Vertices 0 and 2 coincide, so two remain. The remap has one entry for each old vertex,
    // giving its new place, and the indices are rewritten through it. The result is true because
    // something was merged.
    EXPECT_TRUE(WeldVertexArray(v, indices, remap));
    EXPECT_EQ(2u, v.size());
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 0 }), Values(remap));
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 0 }), Values(indices));

    const float nan = std::nanf("");
    dynamic_array<Vector3f> nans;
    nans.push_back(Vector3f(nan, 0, 0));
    nans.push_back(Vector3f(nan, 0, 0));
    dynamic_array<uint32_t> none;
    // NaN is not equal to itself, so the two vertices stay apart even though they look alike. With
    // nothing merged the result is false and the remap sends each vertex to itself.
    EXPECT_FALSE(WeldVertexArray(nans, none, remap));
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1 }), Values(remap));

    dynamic_array<Vector3f> two;
    two.push_back(Vector3f(1, 2, 3));
    two.push_back(Vector3f(1, 2, 3));
    dynamic_array<BoneWeights4, 16> weights;
    weights.push_back(BoneWeights4{ { 0.5f, 0.5f, 0, 0 }, { 0, 1, 0, 0 } });
    // The first weight differs by about 0.0000005, and the vertices still weld, so weights are
    // compared with a small tolerance.
    weights.push_back(BoneWeights4{ { 0.5000005f, 0.5f, 0, 0 }, { 0, 1, 0, 0 } });
    EXPECT_TRUE(WeldVertexArray(two, weights, none, remap));
    two.push_back(Vector3f(1, 2, 3));
    // Same position and same weights, but the second bone is 2 instead of 1. Bone numbers must
    // match exactly, so nothing is merged.
    weights.push_back(BoneWeights4{ { 0.5f, 0.5f, 0, 0 }, { 0, 2, 0, 0 } });
    EXPECT_FALSE(WeldVertexArray(two, weights, none, remap));
}

TEST(MeshIndices, TrianglesMustComeInThreesStripsNeedNot)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    // Seven is two triangles and one index over, which a triangle list refuses. The same array is
    // a valid strip, since a strip only needs each further index to follow the previous two.
    const uint32_t seven[7] = { 0, 1, 2, 3, 0, 1, 2 };
    LogCapture log;
    EXPECT_FALSE(m->SetIndices(seven, 7, 0, kPrimitiveTriangles));
    EXPECT_TRUE(log.Contains(
        "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
    EXPECT_TRUE(m->SetIndices(seven, 7, 0, kPrimitiveTriangleStrip));
    // With four vertices the highest valid index is 3, so 4 is the first one refused.
    const uint32_t far[3] = { 0, 1, 4 };
    log.Clear();
    EXPECT_FALSE(m->SetIndices(far, 3, 0, kPrimitiveTriangles));
    EXPECT_TRUE(log.Contains("Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"));
    EXPECT_FALSE(m->SetIndices(far, 3, 5, kPrimitiveTriangles));
    EXPECT_TRUE(log.Contains("Failed setting triangles. Submesh index is out of bounds."));
}

TEST(MeshIndices, LaterSubMeshesMoveAndRangesFollowTheIndices)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    m->SetSubMeshCount(3, false);
    const uint32_t a[3] = { 1, 2, 3 };
    const uint32_t b[6] = { 0, 1, 2, 0, 2, 3 };
    ASSERT_TRUE(m->SetIndices(a, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(m->SetIndices(a, 3, 2, kPrimitiveTriangles));
    // Three 16-bit indices take 6 bytes. Sub-mesh 1 is still empty, so it and sub-mesh 2 share the
    // start at byte 6.
    EXPECT_EQ(6u, m->GetSubMesh(1).firstByte);
    EXPECT_EQ(6u, m->GetSubMesh(2).firstByte);
    ASSERT_TRUE(m->SetIndices(b, 6, 1, kPrimitiveTriangles));
    EXPECT_EQ(6u, m->GetSubMesh(1).firstByte);
    // Filling the middle run with six indices pushes the last one back by 12 bytes, from 6 to 18.
    // Its values must move with it, as the read-back below checks.
    EXPECT_EQ(18u, m->GetSubMesh(2).firstByte);
    // The range comes from the indices 1, 2 and 3: it starts at vertex 1 and covers three
    // vertices, leaving out vertex 0.
    EXPECT_EQ(1u, m->GetSubMesh(0).firstVertex);
    EXPECT_EQ(3u, m->GetSubMesh(0).vertexCount);
    dynamic_array<uint32_t> out;
    m->GetIndices(out, 2, false);
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 3 }), Values(out));
    ASSERT_TRUE(m->SetIndices(a, 3, 1, kPrimitiveTriangles));
    // Shrinking works the same way in the other direction: 6 bytes for each of the first two runs
    // put the third at 12. Nine indices remain in all, or 18 bytes.
    EXPECT_EQ(12u, m->GetSubMesh(2).firstByte);
    EXPECT_EQ(18u, m->GetTotalIndexCount() * 2);
    // Cutting the number of sub-meshes also drops their indices from the buffer, so only the first
    // run's three are left. A count of zero is allowed and empties it.
    m->SetSubMeshCount(1, false);
    EXPECT_EQ(3u, m->GetTotalIndexCount());
    m->SetSubMeshCount(0, false);
    EXPECT_EQ(0u, m->GetSubMeshCount());
    EXPECT_EQ(0u, m->GetTotalIndexCount());
}

// Long lists go through the lane-wise scans: their vertex range and the
// refusal of an index past the vertices must match a plain scan, for both
// index widths, both input widths, the lane edges and the scalar tail.
TEST(MeshIndices, LongListsKeepTheirValuesRangeAndRangeCheck)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        bool wideBuffer;
        bool sixteenInput;
        std::vector<uint32_t> indices;
    };
    // Steps through the remainders with a large stride, so neighbouring values are far apart and
    // all of them lie from offset up to offset + modulo - 1. The cases can then place their own
    // extremes outside that span.
    auto spread = [](size_t count, uint32_t modulo, uint32_t offset) {
        std::vector<uint32_t> v(count);
        for (size_t i = 0; i < count; ++i)
            v[i] = uint32_t(i * 7919 % modulo) + offset;
        return v;
    };
    std::vector<Case> cases = {
        { "16-bit, extremes in the lanes and the tail", 4000, false, false, spread(6003, 3000, 500) },
        { "16-bit, the int16 bias edges", 65536, false, false, spread(1005, 40000, 12000) },
        { "32-bit values above 65535", 70000, true, false, spread(999, 4000, 65000) },
        { "16-bit input", 4000, false, true, spread(3003, 3999, 1) },
        { "short list", 10, false, false, { 9, 3, 4 } },
    };
    // The first case spans 500 to 3499. The lowest value, 0, goes near the front and the highest,
    // 3999, into the very last place, so a scan that lost its tail would report too small a range.
    cases[0].indices[5] = 0;
    cases[0].indices[6002] = 3999;
    // 32767 and 32768 lie on the two sides of the signed 16-bit edge. A scan that compared them as
    // signed values without correcting for it would order them the wrong way round. 65535 then
    // closes the list as the highest possible index.
    cases[1].indices[8] = 32767;
    cases[1].indices[9] = 32768;
    cases[1].indices[1004] = 65535;
    cases[2].indices[0] = 69999;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder m;
        const std::vector<Vector3f> positions(c.vertices, Vector3f(0, 0, 0));
        m->SetVertices(positions.data(), positions.size());
        if (c.wideBuffer)
            m->GetWritableSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
        // Built for every case but used only for the 16-bit input, whose values all fit.
        const std::vector<uint16_t> narrow(c.indices.begin(), c.indices.end());
        auto set = [&](const std::vector<uint32_t>& wide, const std::vector<uint16_t>& sixteen) {
            return c.sixteenInput ? m->SetIndicesComplex(sixteen.data(), uint32_t(sixteen.size()), 0, kPrimitiveTriangles,
                                                         kSetIndices16Bit, 0)
                                  : m->SetIndices(wide.data(), uint32_t(wide.size()), 0, kPrimitiveTriangles, false);
        };
        ASSERT_TRUE(set(c.indices, narrow));
        dynamic_array<uint32_t> out;
        m->GetIndices(out, 0, false);
        EXPECT_EQ(c.indices, Values(out));
        // The stored range is a first vertex and a count including both ends. The short list 9 3 4
        // gives first vertex 3 and 9 - 3 + 1 = 7 vertices.
        const auto range = std::minmax_element(c.indices.begin(), c.indices.end());
        EXPECT_EQ(*range.first, m->GetSubMesh(0).firstVertex);
        EXPECT_EQ(*range.second - *range.first + 1, m->GetSubMesh(0).vertexCount);

        std::vector<uint32_t> past = c.indices;
        // The vertex count itself is the smallest index out of range. In the second case that is
        // 65536, which would be cut to 0 in the 16-bit buffer; it is refused all the same, so the
        // check has to look at the value before the cut.
        past[past.size() * 2 / 3] = c.vertices;
        const std::vector<uint16_t> pastNarrow(past.begin(), past.end());
        LogCapture log;
        EXPECT_FALSE(set(past, pastNarrow));
        EXPECT_TRUE(log.Contains("Failed setting triangles. Some indices are referencing out of bounds vertices."));
        // A refusal must leave the previous list in the buffer, so the scan cannot have
        // overwritten it with values it then rejects.
        m->GetIndices(out, 0, false);
        EXPECT_EQ(c.indices, Values(out));
    }

    // A 16-bit buffer stores the low bits of larger indices; the range
    // follows what is stored.
    MeshHolder m;
    const std::vector<Vector3f> positions(70000, Vector3f(0, 0, 0));
    m->SetVertices(positions.data(), positions.size());
    std::vector<uint32_t> cut = spread(1200, 900, 100);
    // 65543 is below the 70000 vertices and passes the check, but its low 16 bits are 7. The other
    // values run from 100 to 999, so the stored range starts at 7 and ends at 999.
    cut[17] = 65536 + 7;
    ASSERT_TRUE(m->SetIndices(cut.data(), uint32_t(cut.size()), 0, kPrimitiveTriangles, false));
    EXPECT_EQ(7u, m->GetSubMesh(0).firstVertex);
    EXPECT_EQ(999u - 7u + 1u, m->GetSubMesh(0).vertexCount);
}

// The narrowing scan goes in steps of many indices with a tail: the lowest,
// the highest and a value cut to its low bits are each put at every place of
// lists around those steps.
TEST(MeshIndices, NarrowedIndicesKeepTheirExtremesAtEveryPlace)
{
    MeshHolder m;
    const std::vector<Vector3f> positions(70000, Vector3f(0, 0, 0));
    m->SetVertices(positions.data(), positions.size());
    // Every count is a multiple of 3, as a triangle list needs, and most lie next to 32, 64, 96 or
    // 128.
    for (uint32_t count : { 3u, 30u, 33u, 63u, 66u, 96u, 99u, 129u })
        for (uint32_t place = 0; place < count; ++place)
        {
            SCOPED_TRACE(testing::Message() << count << " indices, extremes at " << place);
            std::vector<uint32_t> indices(count);
            // The remainder is taken before 200 is added, so the filling stays from 200 to 499,
            // between the two extremes set next.
            for (uint32_t i = 0; i < count; ++i)
                indices[i] = 200 + i * 37 % 300;
            // Never the same as place: the two differ by 6 * place + 1, which leaves 1 when
            // divided by 3, while every count is divisible by 3. So each list has both its 5 and
            // its 900.
            const uint32_t highAt = (place * 7 + 1) % count;
            indices[place] = 5;
            if (highAt != place)
                indices[highAt] = 900;
            ASSERT_TRUE(m->SetIndices(indices.data(), count, 0, kPrimitiveTriangles, false));
            dynamic_array<uint32_t> out;
            m->GetIndices(out, 0, false);
            EXPECT_EQ(indices, Values(out));
            const auto range = std::minmax_element(indices.begin(), indices.end());
            EXPECT_EQ(*range.first, m->GetSubMesh(0).firstVertex);
            EXPECT_EQ(*range.second - *range.first + 1, m->GetSubMesh(0).vertexCount);

            std::vector<uint32_t> cut = indices;
            // 65539 passes the check against 70000 vertices and is stored as 3. That is below
            // everything else in the list, so the first vertex shows whether the scan used the
            // stored value or the given one.
            cut[place] = 65536 + 3;
            ASSERT_TRUE(m->SetIndices(cut.data(), count, 0, kPrimitiveTriangles, false));
            m->GetIndices(out, 0, false);
            std::vector<uint32_t> stored = cut;
            stored[place] = 3;
            EXPECT_EQ(stored, Values(out));
            EXPECT_EQ(3u, m->GetSubMesh(0).firstVertex);
        }
}

// Wide indices that become a 16-bit buffer's whole content are narrowed in
// their range scan; a mesh given the same indices already narrowed (the
// 16-bit input's separate scan and copy) must end the same after every step,
// through rebuilds of new and equal counts, refusals, a second sub-mesh, a
// clear and a held snapshot.
TEST(MeshIndices, WideIndicesOfTheWholeBufferEndAsNarrowInputDoes)
{
    auto spread = [](size_t count, uint32_t modulo, uint32_t offset) {
        std::vector<uint32_t> v(count);
        for (size_t i = 0; i < count; ++i)
            v[i] = uint32_t(i * 7919 % modulo) + offset;
        return v;
    };
    struct Step
    {
        const char* name;
        std::function<void(Mesh&)> before;
        uint32_t subMesh;
        std::vector<uint32_t> indices;
        int baseVertex;
        bool accepted;
    };
    std::vector<uint32_t> past = spread(600, 3000, 0);
    // The last of 600 indices is the first one past the 4000 vertices, so the refusal comes when
    // almost the whole list has been scanned.
    past[599] = 4000;
    // The steps build on each other, as both meshes live through all of them. The base vertex is
    // part of the check: indices 20 to 69 with base 5 reach 74 and pass, while with base 3960 they
    // reach 4029 and are refused. A refused step leaves its mesh as the next step's starting
    // point.
    const Step steps[] = {
        { "a new mesh, a tail past the lanes", nullptr, 0, spread(6003, 3999, 1), 0, true },
        { "the same count again", nullptr, 0, spread(6003, 2000, 7), 0, true },
        { "fewer", nullptr, 0, { 9, 3, 4 }, 0, true },
        { "one past the vertices", nullptr, 0, past, 0, false },
        { "more, with a base vertex", nullptr, 0, spread(96, 50, 20), 5, true },
        { "a base vertex past the vertices", nullptr, 0, spread(96, 50, 20), 3960, false },
        { "a second sub-mesh", [](Mesh& m) { m.SetSubMeshCount(2, false); }, 1, spread(30, 40, 2), 0, true },
        { "the first of two", nullptr, 0, spread(300, 1000, 3), 0, true },
        { "back to one sub-mesh", [](Mesh& m) { m.SetSubMeshCount(1, false); }, 0, spread(33, 100, 0), 0, true },
        { "after a clear", [](Mesh& m) { m.Clear(true); }, 0, spread(1200, 4000, 0), 0, true },
        { "a clear's refusal", [](Mesh& m) { m.Clear(true); }, 0, past, 0, false },
    };
    const std::vector<Vector3f> positions = [] {
        std::vector<Vector3f> p(4000);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = Vector3f(float(i % 61), float(i / 61), float(i % 7));
        return p;
    }();
    MeshHolder wide, narrow;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        for (Mesh* m : { wide.mesh, narrow.mesh })
        {
            if (step.before)
                step.before(*m);
            // True at the first step and after each clear. The positions have to be back before
            // the indices arrive, or every index would be out of range.
            if (m->GetVertexCount() == 0)
                m->SetVertices(positions.data(), positions.size());
        }
        // What others hold stays as it was.
        SharedMeshData* held = wide->AcquireSharedMeshData();
        const std::vector<uint8_t> heldBytes(held->m_IndexBuffer.begin(), held->m_IndexBuffer.end());
        // No index in the steps is above 4000, so narrowing loses nothing here and both meshes get
        // the same values.
        const std::vector<uint16_t> sixteen(step.indices.begin(), step.indices.end());
        const uint32_t count = uint32_t(step.indices.size());
        LogCapture log;
        EXPECT_EQ(step.accepted, wide->SetIndices(step.indices.data(), count, step.subMesh, kPrimitiveTriangles, false,
                                                   step.baseVertex));
        EXPECT_EQ(step.accepted,
                  narrow->SetIndicesComplex(sixteen.data(), count, step.subMesh, kPrimitiveTriangles,
                                            kSetIndices16Bit | kSetIndicesCalculateBounds | kSetIndicesDontRecalculateBounds,
                                            step.baseVertex));
        // Both calls log into the same capture, so for an accepted step neither of them may have
        // complained.
        EXPECT_EQ(!step.accepted, log.Contains("Failed setting triangles. Some indices are referencing out of bounds "
                                               "vertices."));
        EXPECT_EQ(heldBytes, std::vector<uint8_t>(held->m_IndexBuffer.begin(), held->m_IndexBuffer.end()));
        held->Release();

        const SharedMeshData& a = wide->GetSharedMeshData();
        const SharedMeshData& b = narrow->GetSharedMeshData();
        EXPECT_EQ(kIndexFormatUInt16, a.m_IndexFormat);
        // Compared after refused steps too, so a refusal has to leave both meshes in the same
        // state, including the one whose scan also does the narrowing.
        EXPECT_EQ(std::vector<uint8_t>(b.m_IndexBuffer.begin(), b.m_IndexBuffer.end()),
                  std::vector<uint8_t>(a.m_IndexBuffer.begin(), a.m_IndexBuffer.end()));
        ASSERT_EQ(b.m_SubMeshes.size(), a.m_SubMeshes.size());
        for (size_t s = 0; s < a.m_SubMeshes.size(); ++s)
            EXPECT_EQ(0, std::memcmp(&a.m_SubMeshes[s], &b.m_SubMeshes[s], sizeof(SubMesh))) << "sub-mesh " << s;
        EXPECT_EQ(narrow->GetStateBits(), wide->GetStateBits());
        if (step.accepted)
        {
            dynamic_array<uint32_t> out;
            wide->GetIndices(out, step.subMesh, false);
            // The indices read back as they were given. The base vertex is not added to them, nor
            // to the first vertex checked below: with base 5 the lowest index 20 is still reported
            // as 20.
            EXPECT_EQ(step.indices, Values(out));
            const auto range = std::minmax_element(step.indices.begin(), step.indices.end());
            EXPECT_EQ(*range.first, wide->GetSubMesh(step.subMesh).firstVertex);
            EXPECT_EQ(*range.second - *range.first + 1, wide->GetSubMesh(step.subMesh).vertexCount);
        }
    }
}

TEST(MeshIndices, QuadsReadRawOrAsTriangles)
{
    MeshHolder m;
    std::vector<Vector3f> quad = Quad();
    m->SetVertices(quad.data(), 4);
    const uint32_t q[4] = { 0, 1, 2, 3 };
    ASSERT_TRUE(m->SetIndices(q, 4, 0, kPrimitiveQuads));
    dynamic_array<uint32_t> out;
    // Quads come back as they were set, four to a face. GetTriangles is the call that splits them,
    // turning 0 1 2 3 into 0 1 2 and 0 2 3.
    m->GetIndices(out, 0, true);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 2, 3 }), Values(out));
    m->GetTriangles(out);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 2, 0, 2, 3 }), Values(out));
    LogCapture log;
    // The list still has the six indices from before. The failed call empties it, so a caller does
    // not go on with another sub-mesh's indices.
    m->GetIndices(out, 3, true);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST_F(MeshUpload, NonFiniteBoundsEmptyTheMesh)
{
    MeshHolder m("broken");
    std::vector<Vector3f> quad = Quad();
    quad[1].x = std::nanf("");
    m->SetVertices(quad.data(), 4);
    LogCapture log;
    // The NaN reached the box when the vertices were set, and the upload is where it is noticed.
    // The mesh loses its vertices, keeps the position channel in its layout and gets a zero box,
    // with one message.
    m->CreateMesh();
    EXPECT_EQ(1u, log.Count("Mesh 'broken': abnormal mesh bounds - most likely it has some invalid vertices "
                            "(+/-inifinity or NANs) due to errors exporting.\nMesh bounds min="));
    EXPECT_EQ(0u, m->GetVertexCount());
    EXPECT_EQ(0x01u, m->GetAvailableChannels());
    EXPECT_EQ(0.0f, m->GetLocalAABB().m_Center.x);
}

TEST_F(MeshUpload, QuadsUploadTheirTriangleListAfterTheirOwnIndices)
{
    MeshHolder m;
    std::vector<Vector3f> v = Quad();
    const std::vector<Vector3f> more = Quad(1.0f);
    v.insert(v.end(), more.begin(), more.end());
    m->SetVertices(v.data(), 8);
    const uint32_t q[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    ASSERT_TRUE(m->SetIndices(q, 8, 0, kPrimitiveQuads));
    m->CreateMesh();
    const GfxBuffer* ib = m->GetRenderingData().indexBuffer;
    ASSERT_NE(nullptr, ib);
    // The eight quad indices stay in front and twelve triangle indices follow, 0 1 2 0 2 3 for the
    // first quad and the same plus 4 for the second.
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }), UploadedIndices(ib));
    const DrawBuffersRange range = m->GetSubMeshDrawBuffersRange(0, false);
    EXPECT_EQ(kPrimitiveTriangles, range.topology);
    // Drawing skips the original quads: eight 16-bit indices take 16 bytes, so the triangle list
    // starts there, with two quads times six indices.
    EXPECT_EQ(16u, range.firstIndexByte);
    EXPECT_EQ(12u, range.indexCount);
}

TEST_F(MeshUpload, AStripTriangleAtAnOddPositionSwapsItsFirstTwo)
{
    MeshHolder m;
    std::vector<Vector3f> v = Quad();
    m->SetVertices(v.data(), 4);
    // The first window, 3 3 1, repeats an index and is dropped. The next, 3 1 2, is at position 1
    // and becomes 1 3 2. Whether to swap depends on the position in the strip, not on how many
    // triangles were kept before it.
    const uint32_t strip[4] = { 3, 3, 1, 2 };
    ASSERT_TRUE(m->SetIndices(strip, 4, 0, kPrimitiveTriangleStrip));
    m->CreateMesh();
    EXPECT_EQ((std::vector<uint16_t>{ 3, 3, 1, 2, 1, 3, 2 }), UploadedIndices(m->GetRenderingData().indexBuffer));
}

TEST_F(MeshUpload, StaticBuffersAreRecreatedDynamicOnesKept)
{
    MeshHolder m;
    std::vector<Vector3f> v = Quad();
    const uint32_t tri[6] = { 0, 1, 2, 0, 2, 3 };
    m->SetVertices(v.data(), 4);
    m->SetIndices(tri, 6, 0, kPrimitiveTriangles);
    m->CreateMesh();
    // Clears the record of the first upload, so the counts below belong to the second one.
    Device().ClearRecord();
    m->SetIndices(tri, 6, 0, kPrimitiveTriangles);
    m->CreateMesh();
    // Only the indices were set again, so just one buffer is replaced and the vertex buffer is
    // left alone.
    EXPECT_EQ(1u, Device().RecordOf("DeleteBuffer").size());
    EXPECT_EQ(1u, Device().RecordOf("CreateBuffer").size());

    m->MarkDynamic();
    m->CreateMesh();
    // The pointers are taken after this upload, since it is the first one made with the dynamic
    // setting. From here on the same two buffers have to last.
    GfxBuffer* indices = m->GetRenderingData().indexBuffer;
    GfxBuffer* vertices = m->GetRenderingData().vertexStreams[0].buffer;
    v[0].x = 0.25f;
    m->SetVertices(v.data(), 4);
    m->SetIndices(tri, 6, 0, kPrimitiveTriangles);
    Device().ClearRecord();
    m->CreateMesh();
    EXPECT_EQ(indices, m->GetRenderingData().indexBuffer);
    EXPECT_EQ(vertices, m->GetRenderingData().vertexStreams[0].buffer);
    EXPECT_EQ(0u, Device().RecordOf("CreateBuffer").size());
    // One update for the vertices and one for the indices, both of which were set again, and no
    // new buffer.
    EXPECT_EQ(2u, Device().RecordOf("UpdateBuffer").size());
}

TEST_F(MeshUpload, DrawBuffersCarryTheStreamsAndADefaultStream)
{
    MeshHolder m;
    std::vector<Vector3f> v = Quad();
    const uint32_t tri[6] = { 0, 1, 2, 0, 2, 3 };
    m->SetVertices(v.data(), 4);
    m->SetIndices(tri, 6, 0, kPrimitiveTriangles);
    MeshBuffers buffers;
    // The mesh has positions only, while the mask asks for bit 0x04 as well. That bit is among the
    // fixture's default channels, 0x86, so the request is met with a second stream instead of
    // being refused.
    ASSERT_TRUE(m->GetMeshBuffers(buffers, 0x05));
    EXPECT_NE(nullptr, buffers.indexBuffer);
    ASSERT_EQ(2, buffers.vertexStreamCount);
    // Three floats of position, and nothing else, make up the mesh's own stream.
    EXPECT_EQ(12u, buffers.vertexStreams[0].stride);
    ASSERT_NE(nullptr, buffers.vertexDecl);
    // The cast is valid because the test device makes every declaration as this type. The recorded
    // layout shows the missing colour being read from stream 1, the default one.
    const RecordedDeclaration* decl = static_cast<const RecordedDeclaration*>(buffers.vertexDecl);
    EXPECT_EQ(1, decl->channels.channels[kShaderChannelColor].stream);

    // Once a mesh that is not readable has been uploaded and then unloaded from the device, its
    // buffers cannot be had again. The failed call also resets the stream count, which was 2 from
    // the earlier success.
    m->SetIsReadable(false);
    m->UploadMeshData(false);
    m->UnloadFromGfxDevice();
    EXPECT_FALSE(m->GetMeshBuffers(buffers, 0x05));
    EXPECT_EQ(0, buffers.vertexStreamCount);
}

TEST_F(MeshUpload, BuffersOfInternalMeshesCarryTheInternalMark)
{
    for (bool internal : { false, true })
    {
        MeshHolder m;
        // Set before the upload, because the mark is checked on the buffers that CreateMesh makes.
        if (internal)
            m->SetInternalMesh();
        std::vector<Vector3f> v = Quad();
        const uint32_t tri[6] = { 0, 1, 2, 0, 2, 3 };
        m->SetVertices(v.data(), 4);
        m->SetIndices(tri, 6, 0, kPrimitiveTriangles);
        m->CreateMesh();
        EXPECT_EQ(internal ? 1 : 0, m->GetRenderingData().indexBuffer->desc.internalMark);
        EXPECT_EQ(internal ? 1 : 0, m->GetRenderingData().vertexStreams[0].buffer->desc.internalMark);
    }
    GfxBufferDesc a = {}, b = {};
    b.internalMark = 1;
    EXPECT_FALSE(a == b);
    // Put back to equal first, so the last comparison depends on the compute ID alone.
    b.internalMark = 0;
    b.computeID = ComputeBufferID(3);
    EXPECT_FALSE(a == b);
}

// The shared bytes go by reference to the device, real or not: it holds a
// reference of the shared data until it has read them and then gives it back.
TEST_F(MeshUpload, TheDeviceIsHandedTheSharedBytesAndGivesItsReferenceBack)
{
    for (bool direct : { true, false })
    {
        MeshHolder m;
        std::vector<Vector3f> v = Quad();
        const uint32_t tri[6] = { 0, 1, 2, 0, 2, 3 };
        m->SetVertices(v.data(), 4);
        m->SetIndices(tri, 6, 0, kPrimitiveTriangles);
        // Kept so that it can be put back after the round that runs without a real device.
        GfxDevice* real = GetUncheckedRealGfxDevice();
        if (!direct)
            SetRealGfxDevice(nullptr);
        Device().bufferFlags.clear();
        // Counted before the upload, so that a reference not returned would show as a higher count
        // afterwards.
        const int32_t references = m->GetSharedMeshData().GetRefCount();
        m->CreateMesh();
        // Restored straight after the call, before any check, so the rest of the test has its
        // device again.
        SetRealGfxDevice(real);
        // Two entries, one for each buffer the mesh needs, with the same flags whether or not a
        // real device is set.
        EXPECT_EQ((std::vector<GfxUpdateBufferFlags>{ 1, 1 }), Device().bufferFlags);
        EXPECT_EQ(references, m->GetSharedMeshData().GetRefCount());
    }
}

// A channel whose component count the device cannot read in its format is
// rewritten as floats on upload; the others keep their format.
TEST_F(MeshUpload, FormatsTheDeviceCannotReadBecomeFloats)
{
    // The capabilities are global, so they are saved as a whole and put back right after the
    // upload; otherwise later tests would run with the narrowed colour format.
    const auto saved = GetGraphicsCaps().vertexFormatDimensions;
    // The mask leaves out four components, which is what the colours use. The texture coordinates
    // are already floats and are not affected.
    GetGraphicsCaps().vertexFormatDimensions[kVertexFormatColor] = 0x7;
    MeshHolder m;
    std::vector<Vector3f> v = Quad();
    m->SetVertices(v.data(), 4);
    const ColorRGBA32 colours[4] = { ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 51, 0, 255), ColorRGBA32(0, 0, 255, 0),
                                     ColorRGBA32(255, 255, 255, 255) };
    m->SetColors(colours, 4);
    const float uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    m->SetUv(0, uv, 2, 4);
    m->UploadMeshData(false);
    GetGraphicsCaps().vertexFormatDimensions = saved;

    EXPECT_EQ(kVertexFormatFloat, m->GetVertexData().GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(4, m->GetVertexData().GetChannel(kShaderChannelColor).dimension);
    StrideIterator<ColorRGBAf> c = m->GetChannelBegin<ColorRGBAf>(kShaderChannelColor, kVertexFormatFloat, 4);
    ASSERT_FALSE(c.IsNull());
    // The bytes are scaled to the range 0 to 1 when they become floats: 51 / 255 is 0.2, and the
    // alpha of 0 stays 0.
    EXPECT_FLOAT_EQ(0.2f, c[1].g);
    EXPECT_FLOAT_EQ(0.0f, c[2].a);
    EXPECT_EQ(kVertexFormatFloat, m->GetVertexData().GetChannel(kShaderChannelTexCoord0).format);
    float back[8];
    m->ExtractUvArray(0, back, 2);
    // Entry 5 is the second coordinate of vertex 2, so it checks that the other channel came
    // through the rewrite in place.
    EXPECT_EQ(1.0f, back[5]);
    EXPECT_EQ(0u, m->GetStateBits() & 3u);
}

TEST(Mesh, CopyTransformedScalesPositionsAndKeepsUnitDirections)
{
    MeshHolder source, copy;
    std::vector<Vector3f> v = Quad();
    source->SetVertices(v.data(), 4);
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    source->SetNormals(normals.data(), 4);
    const std::vector<Vector4f> tangents(4, Vector4f(1, 0, 0, -1));
    source->SetTangents(tangents.data(), 4);
    Matrix4x4f m;
    m.SetIdentity();
    // A uniform scale of 2, so positions double and any direction multiplied by the same matrix
    // would come out with length 2.
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 2.0f;
    copy->CopyTransformed(*source.mesh, m);
    Vector3f p[4];
    copy->ExtractVertexArray(p);
    EXPECT_EQ(2.0f, p[2].x);
    StrideIterator<Vector3f> n = copy->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    // Still of length 1, so normals and tangents are brought back to unit length after the matrix.
    EXPECT_FLOAT_EQ(1.0f, n[1].z);
    StrideIterator<Vector4f> t = copy->GetChannelBegin<Vector4f>(kShaderChannelTangent, kVertexFormatFloat, 4);
    EXPECT_FLOAT_EQ(1.0f, t[1].x);
    // The fourth tangent component is a sign, not part of the direction, and is carried over
    // untouched.
    EXPECT_EQ(-1.0f, t[1].w);
    // The copy takes over the source's box, with extent 0.5, although its positions now run from 0
    // to 2. Whoever needs the box of the transformed positions has to recalculate it.
    EXPECT_EQ(source->GetLocalAABB().m_Extent.x, copy->GetLocalAABB().m_Extent.x);
}
