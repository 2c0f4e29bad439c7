// The rich text's vertex buffers over engine meshes: sizes and caps, the
// quad and box index patterns, growth, clearing and quad reordering.
#include "Scripts/RichText/Markup/MeshInfo.h"
#include "Scripts/RichText/Markup/TextInfo.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Scrivo;

namespace
{
// The mesh class is registered before any buffers make a mesh of their own.
struct MeshClasses : ::testing::Environment
{
    void SetUp() override { meshtests::EnsureMeshClasses(); }
};
const auto* const s_MeshClasses = ::testing::AddGlobalTestEnvironment(new MeshClasses);

std::vector<int32_t> Indices(const SCV_MeshInfo& info, size_t first, size_t count)
{
    return std::vector<int32_t>(info.triangles.begin() + first, info.triangles.begin() + first + count);
}

std::vector<uint32_t> MeshIndices(const Mesh& mesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetIndices(out, 0, false);
    return std::vector<uint32_t>(out.begin(), out.end());
}
} // namespace

TEST(MeshInfo, FlatBuffersAreCappedAndUploaded)
{
    SCV_MeshInfo info(nullptr, 20000);
    ASSERT_NE(info.mesh, nullptr);
    EXPECT_EQ(info.vertices.size(), 65532u);
    EXPECT_EQ(info.triangles.size(), 98298u);
    EXPECT_EQ(info.colors32.size(), 65532u);
    EXPECT_EQ(info.vertexCount, 0);
    EXPECT_EQ(Indices(info, 6, 6), (std::vector<int32_t>{4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(info.colors32[7].a, 255);
    EXPECT_EQ(info.normals[9].z, -1.0f);
    EXPECT_EQ(info.tangents[9].x, -1.0f);
    EXPECT_EQ(info.mesh->GetVertexCount(), 65532u);
    EXPECT_EQ(MeshIndices(*info.mesh).size(), 98298u);
    EXPECT_EQ(info.mesh->GetLocalAABB().m_Extent.x, 1920.0f);
    EXPECT_EQ(info.mesh->GetLocalAABB().m_Extent.z, 0.0f);
    meshtests::DestroyMesh(info.mesh);
}

TEST(MeshInfo, VolumetricBuffersAreBoxes)
{
    Mesh* mesh = meshtests::NewMesh();
    SCV_MeshInfo info(mesh, 10000, true);
    EXPECT_EQ(info.mesh, mesh);
    EXPECT_EQ(info.vertices.size(), 65528u);
    EXPECT_EQ(info.triangles.size(), 294876u);
    EXPECT_EQ(Indices(info, 36, 36), (std::vector<int32_t>{8, 9, 10, 10, 11, 8, 12, 13, 9, 9, 8, 12, 11, 10, 14, 14, 15, 11,
                                                           9, 13, 14, 14, 10, 9, 12, 8, 11, 11, 15, 12, 15, 14, 13, 13, 12, 15}));
    const AABB& bounds = mesh->GetLocalAABB();
    EXPECT_EQ(bounds.m_Extent.x * 2, 3840.0f);
    EXPECT_EQ(bounds.m_Extent.y * 2, 2160.0f);
    EXPECT_EQ(bounds.m_Extent.z * 2, 64.0f);
    // The three-argument form gives the deep bounds for flat buffers too.
    SCV_MeshInfo flat(mesh, 2, false);
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent.z * 2, 64.0f);
    meshtests::DestroyMesh(mesh);
}

TEST(MeshInfo, GrowingAddsThePatternAndShrinkingKeepsTheMeshValid)
{
    SCV_MeshInfo info(nullptr, 2);
    info.colors32[0] = {1, 2, 3, 4};
    info.ResizeMeshInfo(3);
    EXPECT_EQ(info.vertices.size(), 12u);
    EXPECT_EQ(Indices(info, 12, 6), (std::vector<int32_t>{8, 9, 10, 10, 11, 8}));
    EXPECT_EQ(info.colors32[0].a, 4);
    EXPECT_EQ(info.colors32[8].a, 0); // new colours are not white
    EXPECT_EQ(info.normals[11].z, -1.0f);
    EXPECT_EQ(MeshIndices(*info.mesh).size(), 18u);
    info.ResizeMeshInfo(1);
    EXPECT_EQ(info.vertices.size(), 4u);
    EXPECT_EQ(info.mesh->GetVertexCount(), 4u);
    EXPECT_EQ(MeshIndices(*info.mesh), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    meshtests::DestroyMesh(info.mesh);
}

TEST(MeshInfo, ClearingAndSortingMoveVertexDataOnly)
{
    SCV_MeshInfo info(nullptr, 3);
    for (int32_t q = 0; q < 3; ++q)
        for (int32_t k = 0; k < 4; ++k)
        {
            info.vertices[q * 4 + k] = Vector3f(float(q), float(k), 0.0f);
            info.uvs0[q * 4 + k] = Vector2f(float(q), 0.0f);
            info.colors32[q * 4 + k] = {uint8_t(q), 0, 0, 255};
        }
    info.vertexCount = 12;
    const std::vector<int32_t> order = {2, 0, 1};
    info.SortGeometry(order);
    EXPECT_EQ(info.vertices[0].x, 2.0f);
    EXPECT_EQ(info.vertices[5].x, 0.0f);
    EXPECT_EQ(info.vertices[9].x, 1.0f);
    EXPECT_EQ(info.vertices[9].y, 1.0f);
    EXPECT_EQ(info.uvs0[4].x, 0.0f);
    EXPECT_EQ(info.colors32[8].r, 1);
    EXPECT_EQ(info.triangles[6], 4); // indices stay

    info.SortGeometry(kVertexSortingReverse);
    EXPECT_EQ(info.vertices[0].x, 1.0f);
    EXPECT_EQ(info.vertices[4].x, 0.0f);
    EXPECT_EQ(info.vertices[8].x, 2.0f);
    // Orders that are no permutation of the quads move nothing out of range.
    const std::vector<int32_t> bad = {7, -1, 1};
    info.SortGeometry(bad);
    const std::vector<int32_t> tooMany = {0, 1, 2, 3};
    info.SortGeometry(tooMany);

    info.vertexCount = 4;
    info.ClearUnusedVertices();
    EXPECT_EQ(info.vertices[3].y, 3.0f);
    EXPECT_EQ(info.vertices[4].x, 0.0f);
    EXPECT_EQ(info.vertices[11].y, 0.0f);
    info.Clear();
    EXPECT_EQ(info.vertexCount, 0);
    EXPECT_EQ(info.vertices[0].x, 0.0f);
    meshtests::DestroyMesh(info.mesh);

    SCV_MeshInfo empty;
    empty.Clear();
    EXPECT_EQ(empty.vertexCount, 0);
}

TEST(TextInfo, RecordArraysGrowByPowersOfTwoThenBySteps)
{
    struct Case
    {
        int32_t size;
        size_t length;
    };
    const Case cases[] = {{1025, 1281}, {1024, 1024}, {3, 4}, {0, 0}, {1, 1}, {-5, 0}};
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> records(kMemTempAlloc);
        SCV_TextInfo::Resize(records, c.size);
        EXPECT_EQ(records.size(), c.length) << c.size;
    }
    dynamic_array<int32_t> kept(kMemTempAlloc);
    kept.push_back(7);
    kept.push_back(8);
    SCV_TextInfo::Resize(kept, 5);
    EXPECT_EQ(kept.size(), 8u);
    EXPECT_EQ(kept[1], 8);
    SCV_TextInfo::Resize(kept, 5, false);
    EXPECT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[0], 7);
    SCV_TextInfo::Resize(kept, 7, true);
    EXPECT_EQ(kept.size(), 8u);
}
