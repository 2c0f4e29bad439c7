// The rich text's vertex buffers over engine meshes: sizes and caps, the
// quad and box index patterns, growth, clearing and quad reordering.
#include "Scripts/RichText/Markup/MeshInfo.h"
#include "Scripts/RichText/Markup/TextInfo.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Scrivo;

namespace
{
// The mesh class is registered before any buffers make a mesh of their own.
struct MeshClasses : ::testing::Environment
{
    void SetUp() override { meshtests::EnsureMeshClasses(); }
};
// The initialiser runs before main, and GoogleTest calls SetUp of a registered environment before
// the first test. GoogleTest owns the object and deletes it, so nothing here may do so.
const auto* const s_MeshClasses = ::testing::AddGlobalTestEnvironment(new MeshClasses);

// Copies a slice of the index buffer for comparison. The range is not checked, so first + count
// must not exceed triangles.size().
std::vector<int32_t> Indices(const SCV_MeshInfo& info, size_t first, size_t count)
{
    return std::vector<int32_t>(info.triangles.begin() + first, info.triangles.begin() + first + count);
}

// Reads back what the mesh itself holds, as opposed to Indices, which reads the buffer in the
// info. The two can differ until an upload.
std::vector<uint32_t> MeshIndices(const Mesh& mesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetIndices(out, 0, false);
    return std::vector<uint32_t>(out.begin(), out.end());
}
} // namespace

TEST(MeshInfo, FlatBuffersAreCappedAndUploaded)
{
    // 20000 quads would need 80000 vertices. The size is cut to 16383 quads, which gives 16383 x 4
    // = 65532 vertices and 16383 x 6 = 98298 indices.
    SCV_MeshInfo info(nullptr, 20000);
    ASSERT_NE(info.mesh, nullptr);
    EXPECT_EQ(info.vertices.size(), 65532u);
    EXPECT_EQ(info.triangles.size(), 98298u);
    EXPECT_EQ(info.colors32.size(), 65532u);
    EXPECT_EQ(info.vertexCount, 0);
    // Index 6 starts the second quad. Its first vertex is 4, so the pattern 0, 1, 2, 2, 3, 0
    // becomes 4, 5, 6, 6, 7, 4.
    EXPECT_EQ(Indices(info, 6, 6), (std::vector<int32_t>{4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(info.colors32[7].a, 255);
    EXPECT_EQ(info.normals[9].z, -1.0f);
    EXPECT_EQ(info.tangents[9].x, -1.0f);
    EXPECT_EQ(info.mesh->GetVertexCount(), 65532u);
    EXPECT_EQ(MeshIndices(*info.mesh).size(), 98298u);
    // An extent is half the size, so 1920 here is the same 3840 width that the volumetric test
    // reads as extent x 2.
    EXPECT_EQ(info.mesh->GetLocalAABB().m_Extent.x, 1920.0f);
    EXPECT_EQ(info.mesh->GetLocalAABB().m_Extent.z, 0.0f);
    // The info made this mesh because none was passed in; the test destroys it itself.
    meshtests::DestroyMesh(info.mesh);
}

TEST(MeshInfo, VolumetricBuffersAreBoxes)
{
    Mesh* mesh = meshtests::NewMesh();
    SCV_MeshInfo info(mesh, 10000, true);
    EXPECT_EQ(info.mesh, mesh);
    // A box takes 8 vertices and 36 indices. 10000 boxes would need 80000 vertices, so the count
    // is cut to 8191: 8191 x 8 = 65528 and 8191 x 36 = 294876.
    EXPECT_EQ(info.vertices.size(), 65528u);
    EXPECT_EQ(info.triangles.size(), 294876u);
    // The second box starts at index 36 and at vertex 8. Its six faces are two triangles each, and
    // the values stay within 8 to 15, so no box refers to a neighbour's corners.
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
    // This marks one old colour, to show that growth keeps existing data. Alpha 4 also differs
    // from the 255 that construction writes and from the 0 of added colours.
    info.colors32[0] = {1, 2, 3, 4};
    info.ResizeMeshInfo(3);
    EXPECT_EQ(info.vertices.size(), 12u);
    // The added third quad follows the same pattern from its own first vertex: 2 x 4 = 8.
    EXPECT_EQ(Indices(info, 12, 6), (std::vector<int32_t>{8, 9, 10, 10, 11, 8}));
    EXPECT_EQ(info.colors32[0].a, 4);
    EXPECT_EQ(info.colors32[8].a, 0); // new colours are not white
    EXPECT_EQ(info.normals[11].z, -1.0f);
    EXPECT_EQ(MeshIndices(*info.mesh).size(), 18u);
    // With 4 vertices left, an index above 3 would point past the vertex data, so the mesh's index
    // list has to shrink together with its vertices.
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
            // x holds the quad's number and y the corner's, so after a reorder each vertex tells
            // which quad it came from and whether its corner order survived.
            info.vertices[q * 4 + k] = Vector3f(float(q), float(k), 0.0f);
            info.uvs0[q * 4 + k] = Vector2f(float(q), 0.0f);
            info.colors32[q * 4 + k] = {uint8_t(q), 0, 0, 255};
        }
    // The count is set by hand because writing to the buffers does not change it.
    info.vertexCount = 12;
    const std::vector<int32_t> order = {2, 0, 1};
    // Entry i of the order names the quad that moves to place i. With {2, 0, 1} the old quad 2
    // comes first, then 0, then 1, so vertex 9, corner 1 of the last place, has x = 1 and y = 1.
    info.SortGeometry(order);
    EXPECT_EQ(info.vertices[0].x, 2.0f);
    EXPECT_EQ(info.vertices[5].x, 0.0f);
    EXPECT_EQ(info.vertices[9].x, 1.0f);
    EXPECT_EQ(info.vertices[9].y, 1.0f);
    EXPECT_EQ(info.uvs0[4].x, 0.0f);
    EXPECT_EQ(info.colors32[8].r, 1);
    EXPECT_EQ(info.triangles[6], 4); // indices stay

    // Reversal starts from the present sequence 2, 0, 1 and gives 1, 0, 2, not the reverse of the
    // original numbering.
    info.SortGeometry(kVertexSortingReverse);
    EXPECT_EQ(info.vertices[0].x, 1.0f);
    EXPECT_EQ(info.vertices[4].x, 0.0f);
    EXPECT_EQ(info.vertices[8].x, 2.0f);
    // Orders that are no permutation of the quads move nothing out of range.
    const std::vector<int32_t> bad = {7, -1, 1};
    info.SortGeometry(bad);
    // Four entries for three quads: each value but the last names an existing quad, so here it is
    // the length that does not fit.
    const std::vector<int32_t> tooMany = {0, 1, 2, 3};
    info.SortGeometry(tooMany);

    // One quad counts as used, so vertices 4 to 11 are the unused rest that gets zeroed.
    info.vertexCount = 4;
    info.ClearUnusedVertices();
    // y is 3 whichever quad came first, since corners travel with their quad; a zero would mean
    // that the used quad was cleared too.
    EXPECT_EQ(info.vertices[3].y, 3.0f);
    EXPECT_EQ(info.vertices[4].x, 0.0f);
    EXPECT_EQ(info.vertices[11].y, 0.0f);
    // Unlike ClearUnusedVertices, this also resets the count and zeroes the quad the count had
    // covered.
    info.Clear();
    EXPECT_EQ(info.vertexCount, 0);
    EXPECT_EQ(info.vertices[0].x, 0.0f);
    meshtests::DestroyMesh(info.mesh);

    // Clear must also work on an info that was built without a mesh or a size.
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
    // Above 1024 the length is the size plus 256, so 1025 gives 1281. Up to 1024 it is the next
    // power of two, and a power of two stays as it is: 3 gives 4, 1024 gives 1024. Zero and
    // negative sizes give an empty array.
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
    // With false the length is taken exactly, so the array shrinks from 8 to 5 and the front
    // elements stay.
    SCV_TextInfo::Resize(kept, 5, false);
    EXPECT_EQ(kept.size(), 5u);
    EXPECT_EQ(kept[0], 7);
    // With true the size is rounded as in the two-argument form: 7 becomes 8.
    SCV_TextInfo::Resize(kept, 7, true);
    EXPECT_EQ(kept.size(), 8u);
}

TEST(TextInfo, LineAndInternalArraysGrowPastTheNextPowerOfTwo)
{
    struct Case
    {
        int32_t size;
        size_t lines;
    };
    // The result is larger than the size asked for, even for a power of two: 2 gives 4 and 1024
    // gives 2048, where Resize would stay at 1024. A line index equal to the size is therefore
    // valid afterwards.
    const Case cases[] = {{2, 4}, {1024, 2048}, {1025, 1281}, {0, 1}};
    for (const Case& c : cases)
    {
        SCV_TextInfo info;
        info.lineInfo[1].width = 42.0f;
        info.ResizeLineExtents(c.size);
        ASSERT_EQ(info.lineInfo.size(), c.lines) << c.size;
        if (c.lines > 2)
        {
            EXPECT_EQ(info.lineInfo[1].width, 42.0f) << "old lines are kept";
            const SCV_LineInfo& added = info.lineInfo[2];
            // Extents start inside out, with min far above max, so the first real point compared
            // with them replaces both. Ascender and descender start reversed for the same reason.
            EXPECT_EQ(added.lineExtents.min.x, 2147483648.0f);
            EXPECT_EQ(added.lineExtents.max.y, -2147483648.0f);
            EXPECT_EQ(added.ascender, -32767.0f);
            EXPECT_EQ(added.descender, 32767.0f);
        }
    }
    dynamic_array<int32_t> internal(kMemTempAlloc);
    internal.resize_initialized(8, 3);
    // No size is passed: the array grows to the next power of two above its present length, so 8
    // becomes 16 and then 32, with the old values kept.
    SCV_TextInfo::ResizeInternalArray(internal);
    EXPECT_EQ(internal.size(), 16u);
    EXPECT_EQ(internal[7], 3);
    SCV_TextInfo::ResizeInternalArray(internal);
    EXPECT_EQ(internal.size(), 32u);
}

TEST(TextInfo, ClearingResetsCountsAndLinesButKeepsBuffers)
{
    int owner = 0;
    SCV_TextInfo info(&owner, nullptr);
    EXPECT_EQ(info.characterInfo.size(), 8u);
    EXPECT_EQ(info.wordInfo.size(), 4u);
    EXPECT_EQ(info.lineInfo.size(), 2u);
    EXPECT_EQ(info.pageInfo.size(), 4u);
    EXPECT_EQ(info.meshInfo.size(), 1u);
    EXPECT_EQ(info.materialCount, 1);
    // The default constructor gives 16 words, against 4 when an owner is passed.
    EXPECT_EQ(SCV_TextInfo().wordInfo.size(), 16u);

    info.characterCount = info.wordCount = info.lineCount = info.pageCount = info.linkCount = 3;
    info.meshInfo[0].vertexCount = 12;
    // The buffer gets a length of its own, so the check after Clear can tell a reset count from a
    // freed buffer.
    info.meshInfo[0].vertices.resize_initialized(12);
    info.Clear();
    EXPECT_EQ(info.characterCount + info.wordCount + info.lineCount + info.pageCount + info.linkCount, 0);
    EXPECT_EQ(info.meshInfo[0].vertexCount, 0);
    EXPECT_EQ(info.meshInfo[0].vertices.size(), 12u);
    EXPECT_EQ(info.materialCount, 1);

    // An empty line array is a case of its own: ClearLineInfo has to create the two lines again
    // before there is anything to reset.
    info.lineInfo.clear();
    info.ClearLineInfo();
    ASSERT_EQ(info.lineInfo.size(), 2u);
    info.lineInfo[0].width = 9.0f;
    // The index and count fields get nonzero values, so a field that the reset skips shows up
    // below.
    info.lineInfo[0].firstCharacterIndex = 4;
    info.lineInfo[0].firstVisibleCharacterIndex = 5;
    info.lineInfo[0].lastCharacterIndex = 7;
    info.lineInfo[0].lastVisibleCharacterIndex = 6;
    info.lineInfo[0].characterCount = 5;
    info.lineInfo[0].visibleCharacterCount = 2;
    info.lineInfo[0].marginLeft = 3.0f;
    info.ClearLineInfo();
    EXPECT_EQ(info.lineInfo[0].width, 0.0f);
    EXPECT_EQ(info.lineInfo[0].characterCount, 0);
    EXPECT_EQ(info.lineInfo[0].visibleCharacterCount, 0);
    EXPECT_EQ(info.lineInfo[0].firstCharacterIndex, 0);
    EXPECT_EQ(info.lineInfo[0].firstVisibleCharacterIndex, 0);
    EXPECT_EQ(info.lineInfo[0].lastCharacterIndex, 0);
    EXPECT_EQ(info.lineInfo[0].lastVisibleCharacterIndex, 0);
    EXPECT_EQ(info.lineInfo[0].marginLeft, 3.0f) << "other fields keep their values";
    EXPECT_EQ(info.lineInfo[1].ascender, -32767.0f);
    // ClearLineInfo resets the extents to 32767 and -32767, while lines added by ResizeLineExtents
    // start at 2147483648 and its negative. Both are inside out, but code must not test for one
    // exact value.
    EXPECT_EQ(info.lineInfo[1].lineExtents.min.x, 32767.0f);
    EXPECT_EQ(info.lineInfo[1].lineExtents.max.y, -32767.0f);
}

TEST(TextInfo, WordsReadTheirCharactersAndTheCacheCopiesVertexData)
{
    // Only the address of this int is used, as a non-null component.
    int owner = 0;
    SCV_TextInfo info(&owner, nullptr);
    const char16_t text[] = u"to be";
    for (int i = 0; i < 5; ++i)
        info.characterInfo[i].character = text[i];
    // The values are first index, last index and length. In "to be" the characters 3 to 4 are
    // "be"; the last index is included, so a word of one letter has equal indices.
    SCV_WordInfo word{&owner, 3, 4, 2};
    EXPECT_EQ(word.GetWord(info), u"be");
    SCV_WordInfo one{&owner, 0, 0, 1};
    EXPECT_EQ(one.GetWord(info), u"t");
    EXPECT_EQ(SCV_WordInfo{}.GetWord(info), u"") << "no component";

    SCV_MeshInfo& mesh = info.meshInfo[0];
    mesh.vertices.resize_initialized(4, Vector3f(1, 2, 3));
    mesh.uvs0.resize_initialized(4, Vector2f(0.5f, 0.25f));
    mesh.uvs2.resize_initialized(4, Vector2f(7, 8));
    mesh.colors32.resize_initialized(4, ColorRGBA32(1, 2, 3, 4));
    // The cache gets one entry for each mesh info, holding its own copy of the positions, both
    // coordinate sets and the colours.
    info.CopyMeshInfoVertexData();
    ASSERT_EQ(info.cachedMeshInfo.size(), 1u);
    EXPECT_EQ(info.cachedMeshInfo[0].vertices[3], Vector3f(1, 2, 3));
    EXPECT_EQ(info.cachedMeshInfo[0].uvs2[0].y, 8.0f);
    EXPECT_EQ(info.cachedMeshInfo[0].colors32[2].a, 4);
    EXPECT_TRUE(info.cachedMeshInfo[0].normals.empty()) << "normals are not copied";

    // This pins the tolerance from both sides: near 1, a difference of 0.00009 counts as equal and
    // one of 0.0001 does not.
    EXPECT_FALSE(SCV_Math::Approximately(1.0f, 1.0001f));
    EXPECT_TRUE(SCV_Math::Approximately(1.0f, 1.00009f));
}

TEST(MeshInfo, UploadSendsEveryStreamOrOnlyTheFlaggedOnes)
{
    SCV_MeshInfo info(nullptr, 2);
    const size_t n = info.vertices.size();
    // v goes into each stream, so a value read back tells which fill it came from.
    auto fill = [&](float v) {
        for (size_t i = 0; i < n; ++i)
        {
            info.vertices[i] = Vector3f(v, i, 0);
            info.uvs0[i] = Vector2f(v, 0.25f);
            info.uvs2[i] = Vector2f(0.5f, v);
            info.colors32[i] = ColorRGBA32(static_cast<uint8_t>(v), 2, 3, 4);
        }
    };
    auto read = [&](int uv, size_t i) {
        // Two floats are read for each vertex, so vertex i sits at 2i and 2i + 1. The buffer fits
        // only while the mesh has n vertices.
        std::vector<float> out(n * 2);
        info.mesh->ExtractUvArray(uv, out.data(), 2);
        return Vector2f(out[i * 2], out[i * 2 + 1]);
    };
    auto red = [&](size_t i) {
        std::vector<ColorRGBA32> out(n);
        info.mesh->ExtractColorArray(out.data());
        return out[i].r;
    };
    fill(7.0f);
    info.UploadVertexData();
    EXPECT_EQ(read(0, 5), Vector2f(7.0f, 0.25f));
    // uvs2 arrives in the mesh as coordinate set 1, while uvs0 is set 0.
    EXPECT_EQ(read(1, 6), Vector2f(0.5f, 7.0f));
    EXPECT_EQ(red(3), 7);

    // Second coordinates alone: a rewritten scale leaves the rest as uploaded.
    fill(9.0f);
    // All the buffers now hold 9, but only uvs2 is flagged. The mesh must show 9 there and still 7
    // in uvs0 and the colours.
    info.UploadVertexData(SCV_MeshInfo::kUploadUV2);
    EXPECT_EQ(read(1, 6), Vector2f(0.5f, 9.0f));
    EXPECT_EQ(read(0, 5), Vector2f(7.0f, 0.25f));
    EXPECT_EQ(red(3), 7);
    meshtests::DestroyMesh(info.mesh);
}

TEST(MeshInfo, BuildingAndResizingLeaveUVsAndColoursToTheFillingPass)
{
    // Building sends positions, normals and tangents only; coordinates and colours get a channel
    // in the mesh with the first UploadVertexData.
    constexpr ShaderChannelMask kUploaded =
        (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    SCV_MeshInfo info(nullptr, 2);
    EXPECT_EQ(info.mesh->GetAvailableChannels(), kUploaded);

    // What the filling pass uploaded stays as it was through a resize either way.
    info.colors32[1] = {7, 0, 0, 255};
    info.UploadVertexData();
    // Buffer and mesh now differ on purpose, 9 against 7. If a resize sent the colours, the mesh
    // would read 9.
    info.colors32[1] = {9, 0, 0, 255};
    for (int32_t size : {3, 1})
    {
        info.ResizeMeshInfo(size);
        // The size comes from the mesh in each round because it changes from 12 vertices to 4.
        // Vertex 1 exists in both.
        std::vector<ColorRGBA32> colours(info.mesh->GetVertexCount());
        info.mesh->ExtractColorArray(colours.data());
        EXPECT_EQ(colours[1].r, 7) << size;
        EXPECT_EQ(info.mesh->GetVertexCount(), info.vertices.size()) << size;
    }
    meshtests::DestroyMesh(info.mesh);
}

// The canvas holds the last uploaded data through the next upload, as in a
// frame: each upload's mesh must hold every stream the buffers hold (the
// normals and tangents uploaded once), whatever the flags, and the holder's
// data must stay as it was.
TEST(MeshInfo, UploadsWhileTheLastDataIsHeldLeaveEveryStreamAndTheHoldersData)
{
    SCV_MeshInfo info(nullptr, 6);
    const size_t n = info.vertices.size();
    // Each stream mixes v and i in its own way, so swapped streams, shifted vertices and data left
    // from an earlier round all give a mismatch.
    auto fill = [&](float v) {
        for (size_t i = 0; i < n; ++i)
        {
            info.vertices[i] = Vector3f(v, float(i), -v);
            info.uvs0[i] = Vector2f(v, float(i) * 0.5f);
            info.uvs2[i] = Vector2f(float(i), v * 2.0f);
            info.colors32[i] = ColorRGBA32(static_cast<uint8_t>(v), static_cast<uint8_t>(i), 3, 4);
        }
    };
    auto expectStreams = [&](const SCV_MeshInfo& expected) {
        Mesh& mesh = *info.mesh;
        // A failed ASSERT leaves only this lambda, not the test. It also guards the reads below,
        // whose buffers are sized for n vertices.
        ASSERT_EQ(mesh.GetVertexCount(), n);
        std::vector<Vector3f> positions(n);
        mesh.ExtractVertexArray(positions.data());
        std::vector<float> uv0(n * 2), uv1(n * 2);
        mesh.ExtractUvArray(0, uv0.data(), 2);
        mesh.ExtractUvArray(1, uv1.data(), 2);
        std::vector<ColorRGBA32> colours(n);
        mesh.ExtractColorArray(colours.data());
        const VertexData& vd = mesh.GetVertexData();
        // Normals and tangents are read in place from the mesh's vertex data, at the stride of its
        // layout, and compared with the defaults, since no round uploads them again.
        StrideIterator<Vector3f> normals = vd.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        StrideIterator<Vector4f> tangents = vd.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        for (size_t i = 0; i < n; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(positions[i], expected.vertices[i]);
            EXPECT_EQ(Vector2f(uv0[2 * i], uv0[2 * i + 1]), expected.uvs0[i]);
            EXPECT_EQ(Vector2f(uv1[2 * i], uv1[2 * i + 1]), expected.uvs2[i]);
            EXPECT_EQ(0, std::memcmp(&colours[i], &expected.colors32[i], sizeof(ColorRGBA32)));
            EXPECT_EQ(normals[i], SCV_MeshInfo::s_defaultNormal);
            EXPECT_EQ(tangents[i], SCV_MeshInfo::s_defaultTangent);
        }
    };
    // What the mesh should hold after each upload: the streams flagged are
    // the buffers' of that round, the others the last ones uploaded.
    SCV_MeshInfo expected;
    expected.vertices = info.vertices;
    expected.uvs0 = info.uvs0;
    expected.uvs2 = info.uvs2;
    expected.colors32 = info.colors32;
    // Partial uploads are mixed with full ones, so streams that were not flagged have to be
    // carried over from the held data into the new.
    const int32_t rounds[] = { SCV_MeshInfo::kUploadAll, SCV_MeshInfo::kUploadAll, SCV_MeshInfo::kUploadAll,
                               SCV_MeshInfo::kUploadUV2, SCV_MeshInfo::kUploadAll, SCV_MeshInfo::kUploadPositions,
                               SCV_MeshInfo::kUploadColors | SCV_MeshInfo::kUploadUV0, SCV_MeshInfo::kUploadAll };
    SharedMeshData* held = nullptr;
    float v = 1.0f;
    for (int32_t flags : rounds)
    {
        SCOPED_TRACE(testing::Message() << "flags " << flags << ", value " << v);
        fill(v);
        std::vector<uint8_t> heldBytes;
        // The bytes are copied before the upload, because afterwards there would be nothing to
        // compare the held data with.
        if (held != nullptr)
            heldBytes.assign(held->m_VertexData.GetDataPtr(), held->m_VertexData.GetDataPtr() + held->m_VertexData.GetDataSize());
        info.UploadVertexData(flags);
        if ((flags & SCV_MeshInfo::kUploadPositions) != 0)
            expected.vertices = info.vertices;
        if ((flags & SCV_MeshInfo::kUploadUV0) != 0)
            expected.uvs0 = info.uvs0;
        if ((flags & SCV_MeshInfo::kUploadUV2) != 0)
            expected.uvs2 = info.uvs2;
        if ((flags & SCV_MeshInfo::kUploadColors) != 0)
            expected.colors32 = info.colors32;
        expectStreams(expected);
        if (held != nullptr)
        {
            // While a reference is held, the upload must move the mesh to another data block
            // instead of writing into the held one.
            EXPECT_NE(held, &info.mesh->GetSharedMeshData());
            EXPECT_EQ(0, std::memcmp(heldBytes.data(), held->m_VertexData.GetDataPtr(), heldBytes.size()));
            held->Release();
        }
        // The old reference is released before a new one is taken, so one is held between rounds.
        // The last has no following round and is released after the loop.
        held = info.mesh->AcquireSharedMeshData();
        v += 1.0f;
    }
    held->Release();
    meshtests::DestroyMesh(info.mesh);
}
