/*
 * Checks the bytes a mesh is stored as, and what loading such bytes gives, for the plain,
 * compressed and older forms. Expected bytes come from a separate Python writer and are compared
 * with what Write produces; Read loads stored bytes into a second mesh, which is then examined
 * through its getters. Older forms are described by small structs, from which a type tree and the
 * stored bytes are made for the reader that converts them. The packed vectors and the compressed
 * record are also tested directly, without the serializer. Damaged input must be reported in the
 * log and must leave either an empty mesh or the old one, depending on the level at which it is
 * refused.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace meshtests;

namespace
{
// Stores the object into memory and returns the bytes. The flags choose the form;
// kIgnoreOwnershipFields, for example, keeps a mesh plain even if compression is set.
std::vector<uint8_t> Write(Object& object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(flags);
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    // Comes before the copy below, so that bytes still held by the cache have reached data.
    cache.CompleteWriting();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The counterpart of Write. The flags should be those the bytes were written with, since they
// affect which form is stored.
void Read(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(flags);
    cache.InitRead(reader, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    cache.End();
}

// Runs the independent writer with the given calls; its output is the stored bytes.
std::vector<uint8_t> PythonMesh(const std::string& body)
{
    // The body has to leave its result in a variable named out. It can use whatever the star
    // import brings in, such as plain_mesh and struct.
    const std::string program = "import sys\nsys.path.insert(0, '" VORLA_SOURCE_DIR "/Tests/Runtime/Graphics/Mesh')\n"
                                "from mesh_writer import *\n" + body +
                                "\nsys.stdout.buffer.write(out)\n";
    return RunPython(program, {});
}

// Owns one mesh for a scope, also when an ASSERT leaves the test early. Receiving meshes get a
// name other than the stored one, so the name read back can only come from the bytes.
struct MeshHolder
{
    Mesh* mesh;
    explicit MeshHolder(const char* name = "mesh") : mesh(NewMesh(name)) {}
    ~MeshHolder() { DestroyMesh(mesh); }
    Mesh* operator->() { return mesh; }
};

// A triangle in the plane z = 0: positions, normals, UV0, colours.
void FillTriangle(Mesh& mesh, bool withExtras)
{
    // The corners span 0 to 1 in x and y, so the bounds have centre (0.5, 0.5, 0) and extent (0.5,
    // 0.5, 0), as kTriangleSub states.
    const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    mesh.SetVertices(p, 3);
    if (withExtras)
    {
        // All three are of unit length (0.36 + 0.64 = 1). The negative z of the first shows
        // whether its sign survives packing.
        const Vector3f n[3] = { Vector3f(0.6f, 0, -0.8f), Vector3f(0, 0, 1), Vector3f(0, 0.6f, 0.8f) };
        mesh.SetNormals(n, 3);
        const float uv[6] = { 0, 0, 1, 0, 0, 1 };
        mesh.SetUv(0, uv, 2, 3);
        const ColorRGBA32 c[3] = { ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 128) };
        mesh.SetColors(c, 3);
    }
    const uint32_t tri[3] = { 0, 1, 2 };
    mesh.SetIndices(tri, 3, 0, kPrimitiveTriangles);
}

// The Python description of FillTriangle's single sub-mesh. It ends in a line break so that a test
// can append its own statements, which may change subs[0] before the mesh is written.
const char* const kTriangleSub =
    "subs = [dict(firstByte=0, indexCount=3, firstVertex=0, vertexCount=3, center=(0.5, 0.5, 0), extent=(0.5, 0.5, 0))]\n";
} // namespace

TEST(MeshStoredForm, PlainFormIsWhatTheIndependentWriterWrites)
{
    MeshHolder m("tri");
    FillTriangle(*m.mesh, false);
    // Nine little-endian floats, 36 bytes, for three vertices that hold a position only.
    const std::vector<uint8_t> expected = PythonMesh(std::string(kTriangleSub) + R"(
data = struct.pack('<9f', 0, 0, 0, 1, 0, 0, 0, 1, 0)
out = plain_mesh('tri', subs, [0, 1, 2], 1, 3, position_channels(), data, (0.5, 0.5, 0), (0.5, 0.5, 0))
)");
    EXPECT_EQ(expected, Write(*m.mesh));

    MeshHolder back("other");
    // Loads the Python writer's bytes, not the output of Write, so reading is checked
    // independently of writing.
    Read(*back.mesh, expected);
    EXPECT_STREQ("tri", back->GetName());
    EXPECT_EQ(3u, back->GetVertexCount());
    Vector3f p[3];
    back->ExtractVertexArray(p);
    EXPECT_EQ(1.0f, p[2].y);
    dynamic_array<uint32_t> indices;
    back->GetIndices(indices, 0, false);
    ASSERT_EQ(3u, indices.size());
    EXPECT_EQ(2u, indices[2]);
    EXPECT_EQ(0.5f, back->GetLocalAABB().m_Extent.y);
}

TEST(MeshStoredForm, BindPosesAreStoredRowByRow)
{
    MeshHolder m("posed");
    FillTriangle(*m.mesh, false);
    Matrix4x4f pose;
    pose.SetIdentity();
    // Get takes the row first, so 1, 2 and 3 go down the last column. Stored column by column,
    // they would end up in the last row of the Python matrix and the bytes would differ.
    pose.Get(0, 3) = 1;
    pose.Get(1, 3) = 2;
    pose.Get(2, 3) = 3;
    m->GetBindposes().push_back(pose);
    const std::vector<uint8_t> expected = PythonMesh(std::string(kTriangleSub) + R"(
data = struct.pack('<9f', 0, 0, 0, 1, 0, 0, 0, 1, 0)
pose = [[1, 0, 0, 1], [0, 1, 0, 2], [0, 0, 1, 3], [0, 0, 0, 1]]
out = plain_mesh('posed', subs, [0, 1, 2], 1, 3, position_channels(), data, (0.5, 0.5, 0), (0.5, 0.5, 0), [pose])
)");
    EXPECT_EQ(expected, Write(*m.mesh));
}

TEST(MeshStoredForm, LevelTwoIsTheIndependentPackersRecordAndReadsBack)
{
    MeshHolder m("packed");
    FillTriangle(*m.mesh, true);
    // The level is only a setting on the mesh at this point; packing happens when Write stores it.
    m->SetMeshCompression(2);
    const std::vector<uint8_t> expected = PythonMesh(std::string(kTriangleSub) + R"(
out = compressed_mesh('packed', subs, 2, [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [0, 1, 2],
                      uvs=[(0, 0), (1, 0), (0, 1)], normals=[(0.6, 0, -0.8), (0, 0, 1), (0, 0.6, 0.8)],
                      colors=[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128)],
                      center=(0.5, 0.5, 0), extent=(0.5, 0.5, 0))
)");
    const std::vector<uint8_t> written = Write(*m.mesh);
    EXPECT_EQ(expected, written);

    MeshHolder back("other");
    Read(*back.mesh, written);
    ASSERT_EQ(3u, back->GetVertexCount());
    EXPECT_EQ(kIndexFormatUInt16, back->GetIndexFormat());
    Vector3f p[3];
    back->ExtractVertexArray(p);
    // Packed values come back quantised, hence the tolerances here and below.
    EXPECT_NEAR(1.0f, p[1].x, 1e-4f);
    StrideIterator<Vector3f> n = back->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    ASSERT_FALSE(n.IsNull());
    EXPECT_NEAR(0.6f, n[0].x, 0.01f);
    EXPECT_NEAR(-0.8f, n[0].z, 0.01f);
    ColorRGBA32 c[3];
    back->ExtractColorArray(c);
    // The top of the range survives quantising exactly, whereas 128 lies between two steps and may
    // come back a little off.
    EXPECT_EQ(255, c[0].r);
    EXPECT_NEAR(128, c[2].a, 5);
    float uv[6];
    back->ExtractUvArray(0, uv, 2);
    EXPECT_NEAR(1.0f, uv[2], 1e-3f);
    dynamic_array<uint32_t> indices;
    back->GetIndices(indices, 0, false);
    EXPECT_EQ(3u, indices.size());

    // The cloning flag keeps the plain form and an empty compressed record.
    const std::vector<uint8_t> plain = Write(*m.mesh, kIgnoreOwnershipFields);
    MeshHolder copy("copy");
    Read(*copy.mesh, plain, kIgnoreOwnershipFields);
    EXPECT_EQ(0, copy->GetVertexData().GetChannel(kShaderChannelNormal).format);
    EXPECT_EQ(kVertexFormatColor, copy->GetVertexData().GetChannel(kShaderChannelColor).format);
    // A loose bound. The plain vertices take 36 bytes each (position 12, normal 12, colour 4, UV
    // 8), 108 for three, which fits within the margin of 200.
    EXPECT_LT(plain.size(), written.size() + 200);
}

TEST(MeshStoredForm, ThirtyTwoBitMeshesAreStoredPlainly)
{
    MeshHolder m("wide");
    FillTriangle(*m.mesh, false);
    // Only the format is switched, nothing is converted, so the index buffer has to be resized by
    // hand to three indices of 4 bytes.
    m->GetWritableSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
    dynamic_array<uint8_t>& wide = m->GetWritableSharedMeshData().m_IndexBuffer;
    wide.resize_initialized(12, 0);
    // With all indices zero, each refers to vertex 0 and the mesh stays valid when it is loaded.
    memset(wide.data(), 0, 12);
    m->SetMeshCompression(3);
    MeshHolder back("other");
    Read(*back.mesh, Write(*m.mesh));
    // Level 3 was asked for, but the stored mesh says 0, because 32-bit indices keep it in the
    // plain form.
    EXPECT_EQ(0, back->GetMeshCompression());
    EXPECT_EQ(kIndexFormatUInt32, back->GetIndexFormat());
    EXPECT_EQ(3u, back->GetVertexCount());
}

TEST(PackedVectors, QuantizeAndPackLeastSignificantBitFirst)
{
    PackedFloatVector f;
    const float values[3] = { 0.0f, 0.5f, 1.0f };
    // The arguments after the source are floats per item, bytes between items, number of items,
    // bits per float, and whether the bit count follows the range.
    f.PackFloats(values, 1, 4, 3, 8, false);
    EXPECT_EQ(1.0f, f.m_Range);
    EXPECT_EQ(0.0f, f.m_Start);
    ASSERT_EQ(3u, f.m_Data.size());
    EXPECT_EQ(0, f.m_Data[0]);
    // A value is stored as its share of the range times 255, rounded: 0.5 gives 127.5 and so 128.
    // Unpacking gives 128 / 255 = 0.50196.
    EXPECT_EQ(128, f.m_Data[1]);
    EXPECT_EQ(255, f.m_Data[2]);
    float back[3];
    f.UnpackFloats(back, 1, 4);
    EXPECT_NEAR(0.50196f, back[1], 1e-5f);
    EXPECT_EQ(1.0f, back[2]);

    // With a range of zero no bits are needed. Each item unpacks to the start value, 3.5, without
    // any data being read.
    const float constant[2] = { 3.5f, 3.5f };
    f.PackFloats(constant, 1, 4, 2, 8, false);
    EXPECT_EQ(0, f.m_BitSize);
    EXPECT_TRUE(f.m_Data.empty());
    f.UnpackFloats(back, 1, 4);
    EXPECT_EQ(3.5f, back[1]);

    const float wide[2] = { 0.0f, 4.0f };
    // The bit count grows with the range so that the step stays about the same: 8 + log2(4) = 10
    // bits, a step of 4 / 1023 against 1 / 255.
    f.PackFloats(wide, 1, 4, 2, 8, true);
    EXPECT_EQ(10, f.m_BitSize);
    // A range far below 1 keeps one bit rather than none.
    const float narrow[2] = { 0.0f, 1e-6f };
    // log2 of 1e-6 is about -20, which would take the 8 bits below zero.
    f.PackFloats(narrow, 1, 4, 2, 8, true);
    EXPECT_EQ(1, f.m_BitSize);

    PackedIntVector i;
    // The largest value, 3, needs two bits. The first item goes into the lowest bits: 0 + (1 << 2)
    // + (2 << 4) + (3 << 6) = 228, or 0xE4.
    const uint16_t ints[4] = { 0, 1, 2, 3 };
    i.PackInts(ints, 4);
    EXPECT_EQ(2, i.m_BitSize);
    ASSERT_EQ(1u, i.m_Data.size());
    EXPECT_EQ(0xE4, i.m_Data[0]);
    const uint16_t zeros[2] = { 0, 0 };
    // Packing again into the same vector must replace its old contents, so no byte of the four
    // items may remain.
    i.PackInts(zeros, 2);
    EXPECT_EQ(0, i.m_BitSize);
    EXPECT_TRUE(i.m_Data.empty());
}

TEST(CompressedMesh, SkinWeightsGoInThirtyFirsts)
{
    MeshHolder m("skinned");
    FillTriangle(*m.mesh, false);
    // The three vertices use four, one and two bones, so both ways in which a vertex's list of
    // weights can end are covered.
    const BoneWeights4 skin[3] = {
        { { 0.25f, 0.25f, 0.25f, 0.25f }, { 1, 2, 3, 4 } },
        { { 1, 0, 0, 0 }, { 5, 0, 0, 0 } },
        { { 0.5f, 0.5f, 0, 0 }, { 6, 7, 0, 0 } },
    };
    m->SetSkin(skin, 3);
    CompressedMesh packed;
    packed.Compress(*m.mesh, s_CompressedMeshQualities[2]);
    std::vector<uint32_t> weights(packed.m_Weights.m_NumItems), bones(packed.m_BoneIndices.m_NumItems);
    packed.m_Weights.UnpackInts(weights.data());
    packed.m_BoneIndices.UnpackInts(bones.data());
    // The weights of a vertex add up to 31, and its list ends when they reach 31 or after three of
    // them. Here 0.25 * 31 = 7.75 becomes 7 three times; the fourth weight is left out. 31 ends
    // the second vertex at once, and 15 and 16 end the third.
    EXPECT_EQ((std::vector<uint32_t>{ 7, 7, 7, 31, 15, 16 }), weights);
    // The first vertex keeps its fourth bone although the weight is not stored, which makes 4 + 1
    // + 2 = 7 indices.
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 7 }), bones);

    MeshHolder back("back");
    packed.Decompress(*back.mesh);
    const dynamic_array<BoneWeights4, 16>& out = back->GetSkin();
    ASSERT_EQ(3u, out.size());
    // The fourth weight is what the other three leave: 31 - 3 * 7 = 10.
    EXPECT_FLOAT_EQ(10.0f / 31.0f, out[0].weight[3]);
    EXPECT_EQ(4, out[0].boneIndex[3]);
    EXPECT_EQ(1.0f, out[1].weight[0]);
    EXPECT_EQ(0.0f, out[1].weight[1]);
    EXPECT_FLOAT_EQ(16.0f / 31.0f, out[2].weight[1]);
    EXPECT_EQ(7, out[2].boneIndex[1]);
    // Skinned meshes split their streams.
    EXPECT_EQ(0x01u, back->GetVertexData().GetStream(0).channelMask);
}

TEST(CompressedMesh, InconsistentRecordsAreRefusedAndTheMeshKept)
{
    MeshHolder m("kept");
    FillTriangle(*m.mesh, true);
    CompressedMesh good;
    good.Compress(*m.mesh, s_CompressedMeshQualities[1]);
    // Shows that the record is accepted before it is spoiled, so each refusal below is due to the
    // one change made.
    ASSERT_TRUE(good.Validate());

    struct Case
    {
        const char* name;
        // Changes one thing in a copy of the good record. The lambdas capture nothing, so they
        // convert to a plain function pointer.
        void (*spoil)(CompressedMesh&);
    };
    const Case cases[] = {
        { "nine positions, four normals", [](CompressedMesh& c) {
             // Nine floats make three positions, but four normal floats cannot be shared out
             // evenly among three vertices.
             const float p[9] = {};
             const float n[4] = { 0, 1, 0, 1 };
             c.m_Vertices.PackFloats(p, 9, 36, 1, 8, false);
             c.m_Normals.PackFloats(n, 4, 16, 1, 8, false);
         } },
        { "fewer bytes than the items need", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(2); } },
        { "float bits above 24", [](CompressedMesh& c) { c.m_UV.m_BitSize = 25; } },
        { "int bits above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 40; } },
        { "fewer bone indices than the weights take", [](CompressedMesh& c) {
             // 7 + 7 + 7 = 21 is below 31 after three weights, so the vertex has a fourth weight
             // and needs a fourth bone index, which is not there.
             const uint32_t weights[3] = { 7, 7, 7 };
             const uint32_t bones[3] = { 1, 2, 3 };
             c.m_Weights.PackInts(weights, 3);
             c.m_BoneIndices.PackInts(bones, 3);
         } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the damage of one does not reach the next.
        CompressedMesh bad = good;
        c.spoil(bad);
        EXPECT_FALSE(bad.Validate());
        MeshHolder target("target");
        // Two vertices, where the record has three: the count afterwards tells whether Decompress
        // changed the mesh.
        const Vector3f p[2] = { Vector3f(4, 4, 4), Vector3f(5, 5, 5) };
        target->SetVertices(p, 2);
        // Has to exist before the call whose message it is to catch.
        LogCapture log;
        bad.Decompress(*target.mesh);
        EXPECT_TRUE(log.Contains("Corrupt compressed mesh"));
        EXPECT_EQ(2u, target->GetVertexCount());
    }
}

// Stored meshes are outside input: a mesh whose stored parts disagree is
// reported by name and loaded empty instead of read past its buffers.
TEST(MeshStoredForm, CorruptStoredMeshesLoadEmpty)
{
    struct Case
    {
        const char* name;
        // Appended to kTriangleSub, so it can change subs[0] before it sets out.
        const char* python;
        const char* reason;
    };
    // Each case breaks one limit of a triangle with 36 bytes of vertices and 6 bytes of indices.
    // 24 bytes hold only two positions; six indices need 12 bytes; index 5 is beyond three
    // vertices, and so is index 2 plus base vertex 1. 196608 is 0x30000, whose low 16 bits are
    // zero, so the whole stored number has to be checked, and -1 tests the lower end.
    const Case cases[] = {
        { "data size below the layout",
          "out = plain_mesh('bad', subs, [0, 1, 2], 1, 3, position_channels(), bytes(24))",
          "the vertex data is smaller than its channels lay out" },
        { "sub-mesh past the index buffer",
          "subs[0]['indexCount'] = 6\nout = plain_mesh('bad', subs, [0, 1, 2], 1, 3, position_channels(), bytes(36))",
          "a sub-mesh reaches past the index buffer" },
        { "index past the vertices",
          "out = plain_mesh('bad', subs, [0, 1, 5], 1, 3, position_channels(), bytes(36))",
          "an index reaches past the vertices" },
        { "base vertex past the vertices",
          "subs[0]['baseVertex'] = 1\nout = plain_mesh('bad', subs, [0, 1, 2], 1, 3, position_channels(), bytes(36))",
          "an index reaches past the vertices" },
        { "topology beyond the enumeration",
          "subs[0]['topology'] = 196608\nout = plain_mesh('bad', subs, [0, 1, 2], 1, 3, position_channels(), bytes(36))",
          "a sub-mesh has an unknown topology" },
        { "negative topology",
          "subs[0]['topology'] = -1\nout = plain_mesh('bad', subs, [0, 1, 2], 1, 3, position_channels(), bytes(36))",
          "a sub-mesh has an unknown topology" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = PythonMesh(std::string(kTriangleSub) + c.python);
        MeshHolder m("before");
        LogCapture log;
        Read(*m.mesh, bytes);
        // The name in the message is the stored one, not "before", so the name is already read
        // when the fault is reported.
        EXPECT_TRUE(log.Contains(std::string("Mesh 'bad' has corrupt stored data (") + c.reason + ")")) << log.Text();
        EXPECT_EQ(0u, m->GetVertexCount());
        EXPECT_EQ(0u, m->GetTotalIndexCount());
        // An empty mesh still has one sub-mesh.
        EXPECT_EQ(1u, m->GetSubMeshCount());
    }
}

namespace
{
// The bounds as a stored type. The type string and field names go into the type tree, by which the
// reader finds the fields, so they must stay as they are.
struct OldAABB
{
    Vector3f m_Center{ 0, 0, 0 };
    Vector3f m_Extent{ 0, 0, 0 };
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

// The first stored sub-mesh form: a strip flag after the bounds.
struct OldSubMesh
{
    // Five indices over four vertices differ from each other and from zero, so the test can tell
    // that the plain fields are read as well.
    uint32_t firstByte = 0, indexCount = 5;
    int32_t topology = 0;
    uint32_t baseVertex = 0, firstVertex = 0, vertexCount = 4;
    OldAABB localAABB;
    uint32_t isTriStrip = 1;
    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as the first form, which is what makes SubMesh's reader look for the
        // strip flag.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};
} // namespace

TEST(MeshStoredForm, FirstSubMeshFormReadsItsStripFlag)
{
    for (uint32_t strip : { 1u, 0u })
    {
        OldSubMesh old;
        old.isTriStrip = strip;
        TypeTree tree;
        GenerateTree(old, tree);
        SubMesh now;
        // Neither expected result, so a topology left untouched by the reader would fail. The
        // stored topology is 0 in both rounds; only the flag differs.
        now.topology = kPrimitiveQuads;
        SafeReadValue(now, tree, WriteValue(old));
        EXPECT_EQ(strip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles, now.topology);
        EXPECT_EQ(5u, now.indexCount);
        EXPECT_EQ(4u, now.vertexCount);
    }
}

namespace
{
// The stored form up to version 5: one array per channel where the vertex
// record now is.
struct OldMesh
{
    core::string m_Name;
    dynamic_array<SubMesh> m_SubMeshes;
    int32_t m_IndexFormat = 0;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<Vector2f> m_UV, m_UV1;
    dynamic_array<Vector4f> m_Tangents;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<ColorRGBA32> m_Colors;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version tells the mesh's reader to take the channels from these arrays.
        transfer.SetVersion(5);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_SubMeshes, "m_SubMeshes");
        transfer.Transfer(m_IndexFormat, "m_IndexFormat");
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_UV1, "m_UV1");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
} // namespace

TEST(MeshStoredForm, VersionFiveArraysFillTheirChannels)
{
    OldMesh old;
    old.m_Name = "old";
    SubMesh sub;
    sub.indexCount = 3;
    sub.vertexCount = 3;
    old.m_SubMeshes.push_back(sub);
    const uint16_t tri[3] = { 0, 1, 2 };
    // The buffer is stored as raw bytes: three 16-bit indices are 6 bytes.
    old.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(tri), reinterpret_cast<const uint8_t*>(tri) + 6);
    for (int i = 0; i < 4; ++i)
        old.m_Vertices.push_back(Vector3f(float(i), 2.0f * i, 0));

    // Positions and colours only.
    old.m_Colors.push_back(ColorRGBA32(10, 20, 30, 40));
    old.m_Colors.push_back(ColorRGBA32(50, 60, 70, 80));
    old.m_Colors.push_back(ColorRGBA32(90, 100, 110, 120));
    old.m_Colors.push_back(ColorRGBA32(1, 2, 3, 4));
    {
        TypeTree tree;
        GenerateTree(old, tree);
        MeshHolder m("before");
        // The mesh starts with two vertices and normals. The load has to replace the count and
        // drop the normals, which the channel mask below checks.
        m->SetVertices(old.m_Vertices.data(), 2);
        const Vector3f n[2] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
        m->SetNormals(n, 2);
        LogCapture log;
        SafeReadValue(*m.mesh, tree, WriteValue(old));
        EXPECT_FALSE(log.Contains("corrupt")) << log.Text();
        EXPECT_STREQ("old", m->GetName());
        EXPECT_EQ((1u << kShaderChannelPosition) | (1u << kShaderChannelColor), m->GetAvailableChannels());
        ASSERT_EQ(4u, m->GetVertexCount());
        Vector3f p[4];
        m->ExtractVertexArray(p);
        // Vertex i lies at (i, 2i, 0), so the y of the last one is 6.
        EXPECT_EQ(6.0f, p[3].y);
        ColorRGBA32 c[4];
        m->ExtractColorArray(c);
        EXPECT_EQ(ColorRGBA32(90, 100, 110, 120), c[2]);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), c[3]);
        dynamic_array<uint32_t> indices;
        m->GetIndices(indices, 0, false);
        ASSERT_EQ(3u, indices.size());
        EXPECT_EQ(2u, indices[2]);
    }

    // Three UVs for four positions: the fourth vertex gets zero.
    old.m_Colors.clear();
    for (int i = 0; i < 3; ++i)
        old.m_UV.push_back(Vector2f(0.25f * (i + 1), 0.5f));
    TypeTree tree;
    GenerateTree(old, tree);
    MeshHolder m("before");
    SafeReadValue(*m.mesh, tree, WriteValue(old));
    EXPECT_EQ((1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0), m->GetAvailableChannels());
    float uv[8];
    m->ExtractUvArray(0, uv, 2);
    // Two floats per vertex: uv[4] and uv[5] belong to the third, whose u is 0.25 * 3 = 0.75. The
    // fourth begins at uv[6] and had no stored value.
    EXPECT_EQ(0.75f, uv[4]);
    EXPECT_EQ(0.5f, uv[5]);
    EXPECT_EQ(0.0f, uv[6]);
    EXPECT_EQ(0.0f, uv[7]);
}

TEST(MeshStoredForm, OtherByteOrderSwapsEachIndexOnce)
{
    MeshHolder m("swapped");
    FillTriangle(*m.mesh, false);
    TypeTree tree;
    GenerateTree(*m.mesh, tree);
    // The index buffer is stored as bytes, which the general swapping of numbers does not reorder,
    // so the 16-bit indices in it need a swap of their own.
    const std::vector<uint8_t> bytes = WriteValue<true>(*m.mesh, kSwapEndianess);
    MeshHolder back("back");
    SafeReadValue(*back.mesh, tree, bytes, kSwapEndianess);
    dynamic_array<uint32_t> indices;
    back->GetIndices(indices, 0, false);
    ASSERT_EQ(3u, indices.size());
    // Swapped twice or not at all, the index 1 would read as 256. Index 0 looks the same either
    // way and is not checked.
    EXPECT_EQ(1u, indices[1]);
    EXPECT_EQ(2u, indices[2]);
    Vector3f p[3];
    back->ExtractVertexArray(p);
    // The positions are checked too, since the vertex data needs its floats swapped just as the
    // indices do.
    EXPECT_EQ(1.0f, p[1].x);
    EXPECT_EQ(1.0f, p[2].y);
}

// The unused-asset collector skips classes whose stored form refers to no object.
TEST(MeshStoredForm, AMeshHoldsNoObjectReferences)
{
    // No mesh is made here, so the classes have to be registered explicitly before the type's
    // attributes and runtime index are asked for.
    meshtests::EnsureMeshClasses();
    EXPECT_TRUE(TypeOf<Mesh>()->HasAttribute<HasNoReferencesAttribute>());
    // The set is indexed by runtime type, apart from the attribute on the type itself, and the two
    // have to agree.
    EXPECT_TRUE(GetHasNoReferencesAttributeSet().Contains(TypeOf<Mesh>()->GetRuntimeTypeIndex()));
}
