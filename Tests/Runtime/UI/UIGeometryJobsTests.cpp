// The canvas's job chain on the recording device: vertex layouts of the
// channel flags, expansion blocks, the bytes the geometry job writes
// against a numpy computation, and what transparent canvases and empty
// elements leave behind.
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/DepthSort.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace canvastests;

namespace
{
// Tests build instructions with InstructionFor, pass them to Run, then read the result through
// VertexBytes, IndexValues or DigestRun. The batches and the mesh references live in the fixture,
// so the raw mesh pointers inside the instructions stay valid for the whole test, and a second Run
// in one test works on the same m_Batches as the first.
class UIGeometryJobsTest : public CanvasDeviceTest
{
protected:
    void TearDown() override
    {
        // Everything this fixture holds is given up before the base fixture tears down, and the
        // batches go before the mesh data their instructions pointed to.
        m_Batches.Destroy();
        // One Release for each InstructionFor call. A mesh used by 2500 instructions is in the
        // list 2500 times and is released as often.
        for (SharedMeshData* data : m_Shared)
            data->Release();
        // Null unless the test called UseColorSpace; the other tests leave the manager slot alone.
        if (m_Settings != nullptr)
        {
            // The slot is cleared before the object is destroyed, so the context never holds a
            // pointer to a dead PlayerSettings.
            SetManagerPtrInContext(kPlayerSettings, nullptr);
            DestroySingleObject(m_Settings);
        }
        CanvasDeviceTest::TearDown();
    }
    // Call this once per test: m_Settings remembers a single object, and TearDown destroys just
    // that one. To change the space later in the same test, write m_Settings->m_ActiveColorSpace,
    // as the mixed canvas test does between its runs. 1 is the space the numpy scene calls linear,
    // 0 is the other.
    void UseColorSpace(int space)
    {
        m_Settings = NewPlayerTestObject<PlayerSettings>();
        m_Settings->m_ActiveColorSpace = space;
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
    }
    // A one-triangle mesh with every channel (normals, tangents, two uv
    // sets) beside the quads, which have positions, uvs and colours only.
    Mesh* NewFullTriangleMesh(float size)
    {
        Mesh* plain = NewPlayerTestObject<Mesh>();
        m_Meshes.push_back(plain);
        plain->Reset();
        const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0, size, 0), Vector3f(size, 0, 0)};
        const Vector3f normals[3] = {Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
        // The second tangent has w -1 and the others 1, so a writer that drops w, or sends it
        // through the matrix, gives different values.
        const Vector4f tangents[3] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, -1), Vector4f(0, 0, 1, 1)};
        // The two uv sets have no vertex value in common, so reading one set in place of the other
        // shows up in the comparison.
        const float uv0[6] = {0, 0, 0, 1, 1, 0}, uv1[6] = {0.5f, 0.25f, 0.75f, 1, 0.125f, 0};
        plain->SetVertices(points, 3);
        plain->SetNormals(normals, 3);
        plain->SetTangents(tangents, 3);
        plain->SetUv(0, uv0, 2, 3);
        plain->SetUv(1, uv1, 2, 3);
        plain->SetSubMeshCount(1, false);
        // The order is 2, 0, 1 and not 0, 1, 2, so a writer that counts vertices up instead of
        // copying the mesh's indices would be caught.
        const uint32_t triangle[3] = {2, 0, 1};
        plain->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
        return plain;
    }
    // A row of white quads of side 1, one apart, in one sub-mesh.
    Mesh* NewQuadRowMesh(int quads)
    {
        std::vector<Vector3f> points;
        std::vector<ColorRGBA32> colors(size_t(4 * quads), ColorRGBA32(255, 255, 255, 255));
        std::vector<float> uv;
        std::vector<uint32_t> indices;
        for (int q = 0; q < quads; ++q)
        {
            // Quad q covers x from 2q to 2q + 1, which leaves a gap of 1 before the next: quad 3
            // runs from 6 to 7.
            const float x = float(2 * q);
            for (const Vector3f& p : {Vector3f(x, 0, 0), Vector3f(x, 1, 0), Vector3f(x + 1, 1, 0), Vector3f(x + 1, 0, 0)})
                points.push_back(p);
            // The uvs follow the corner order of the points above: lower left, upper left, upper
            // right, lower right.
            uv.insert(uv.end(), {0, 0, 0, 1, 1, 1, 1, 0});
            // Two triangles per quad, shifted by the four vertices of each quad before it: quad 0
            // gives 0 1 2 2 3 0, quad 1 gives 4 5 6 6 7 4. The numpy scene of the small canvas
            // test spells out the same pattern and has to change with it.
            for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
                indices.push_back(uint32_t(4 * q) + k);
        }
        Mesh* row = NewPlayerTestObject<Mesh>();
        m_Meshes.push_back(row);
        row->Reset();
        row->SetVertices(points.data(), int(points.size()));
        row->SetColors(colors.data(), int(colors.size()));
        row->SetUv(0, uv.data(), 2, int(points.size()));
        row->SetSubMeshCount(1, false);
        row->SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
        return row;
    }
    // An instruction drawing the mesh's first sub-mesh with the material.
    UI::UIInstruction InstructionFor(Mesh& mesh, Material& material, const Matrix4x4f& transform)
    {
        // The acquired reference belongs to the fixture, not to the instruction, which carries a
        // bare pointer. It is kept until TearDown, after the jobs that read the mesh have been
        // waited for.
        SharedMeshData* data = mesh.AcquireSharedMeshData();
        m_Shared.push_back(data);
        UI::UIInstruction instruction;
        instruction.materials[0] = PPtr<Material>(&material);
        instruction.materialCount = 1;
        instruction.subMeshes[0] = data->m_SubMeshes[0];
        instruction.meshData = data;
        instruction.transform = transform;
        // The box is grown from the transformed vertices, so it stays tight under rotation. A 4 by
        // 2 quad turned 90 degrees at scale 2 and moved to (10, 20) covers x from 6 to 10 and y
        // from 20 to 28.
        MinMaxAABB bounds;
        const StrideIterator<Vector3f> p = data->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        for (uint32_t v = 0; v < data->m_VertexData.GetVertexCount(); ++v)
            bounds.Encapsulate(transform.MultiplyPoint3(p[v]));
        // The bounds go in twice, as a plain box and in the vectorized form; both have to describe
        // the same box.
        instruction.canvasBounds = bounds;
        instruction.canvasBox = UI::VectorizedBox::FromBounds(bounds);
        return instruction;
    }
    // Schedules, waits and returns the written vertex and index bytes.
    void Run(const std::vector<UI::UIInstruction>& list, uint32_t vertices, uint32_t indices, int flags,
             float alpha = 1.0f)
    {
        // The settings are a local passed by pointer. That works because the function waits for
        // the work below before it returns.
        UI::CanvasJobData settings;
        settings.screenSpace = true;
        settings.bucketNormalizedSize = 0.1f;
        settings.minimumBucketSize = 1;
        settings.shaderChannelFlags = flags;
        // The vertex and index counts are totals the caller has summed over its list, with a
        // sub-mesh counted once for each material slot that draws it.
        UI::ScheduleUIJobsForInstructions(m_Batches, unsigned(list.size()), list.data(), alpha, vertices, indices,
                                          &settings);
        // Two waits, in this order: first the batching, then the geometry write known to the
        // device by its job ID. The buffers may be read only after both.
        CompleteFenceInternal(m_Batches.batchFence);
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
    }
    const uint8_t* VertexBytes() const { return GfxDeviceRecording::BufferBytes(m_Batches.buffers->vertexBuffer); }
    // Indices are 16 bits wide, which is why index byte counts throughout these tests are the
    // index count times 2.
    const uint16_t* IndexValues() const
    {
        return reinterpret_cast<const uint16_t*>(GfxDeviceRecording::BufferBytes(m_Batches.buffers->indexBuffer));
    }

    // FNV-1a digests of what a run wrote: the vertex bytes, the index values,
    // and the bounds, batches (materials by their place in the list given:
    // instance IDs differ from run to run) and draw ranges.
    struct Digests
    {
        // The three parts are kept apart so that a failure tells whether vertices, indices or
        // batching moved.
        uint64_t vertex, index, batch;
    };
    // Passing an earlier digest as the hash continues it, which gives the same value as digesting
    // both blocks of bytes joined together. Zero bytes return the hash unchanged.
    static uint64_t Digest(const void* data, size_t bytes, uint64_t hash = 14695981039346656037ull)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // The byte is mixed in before the multiplication, as FNV-1a requires, and the product
        // wraps in 64 bits. Swapping the two steps would change every pinned digest.
        for (size_t k = 0; k < bytes; ++k)
            hash = (hash ^ p[k]) * 1099511628211ull;
        return hash;
    }
    // The materials are taken as a reference to an array so that its length is known here; a plain
    // pointer would not compile. Vertices, indices and flags must be those of the run just made,
    // because they decide how many bytes are read.
    template<size_t N>
    Digests DigestRun(uint32_t vertices, uint32_t indices, int flags, Material* const (&materials)[N]) const
    {
        // The batch digest starts from the bounds and is then carried on through each batch and
        // each draw range, so the order of both counts as well as their contents.
        Digests d{Digest(VertexBytes(), size_t(vertices) * UI::CalculateVertexStride(flags)),
                  Digest(IndexValues(), size_t(indices) * 2), Digest(&m_Batches.bounds, sizeof(m_Batches.bounds))};
        for (const UI::Batch& batch : m_Batches.batches)
        {
            // The position in the array stands in for the instance ID. A batch whose material is
            // not in the array gets the position N, one past the last, and so still changes the
            // digest.
            const int32_t material = int32_t(std::find_if(std::begin(materials), std::end(materials),
                                                          [&batch](Material* m) { return m->GetInstanceID() == batch.material; }) -
                                             std::begin(materials));
            // The fields are copied into plain integers so that neither the instance ID nor
            // padding between the members of the batch enters the digest.
            const int32_t fields[4] = {batch.nestedCanvas ? 1 : 0, material, batch.firstSubBatch, batch.subBatchCount};
            d.batch = Digest(fields, sizeof(fields), d.batch);
        }
        // The loop stops at the count in use and does not rely on how many entries the container
        // has.
        for (uint32_t s = 0; s < m_Batches.subBatchesInUse; ++s)
            d.batch = Digest(&m_Batches.subBatches[s].range, sizeof(DrawBuffersRange), d.batch);
        return d;
    }

    UI::Batches m_Batches;
    // One entry for each reference taken, with repeats for a mesh that was acquired several times.
    std::vector<SharedMeshData*> m_Shared;
    PlayerSettings* m_Settings = nullptr;
};

// A turn about z, a uniform scale and a translation. With 90 degrees and scale 2 the point (4, 0,
// 0) goes to about (0, 8, 0) plus the translation; about, because the float cosine of 90 degrees
// is not exactly 0. With 0 degrees and scale 1 the matrix part is exact, and some tests compare
// positions for equality on that ground.
Matrix4x4f TRS(const Vector3f& translation, float degrees, float scale)
{
    const float a = degrees * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = c * scale;
    m.Get(0, 1) = -s * scale;
    m.Get(1, 0) = s * scale;
    m.Get(1, 1) = c * scale;
    // z is scaled with x and y, so normals and tangents along z change length too.
    m.Get(2, 2) = scale;
    m.Get(0, 3) = translation.x;
    m.Get(1, 3) = translation.y;
    m.Get(2, 3) = translation.z;
    return m;
}

// Feeds the scene to a reference script on its standard input and returns what the script prints.
// The scene goes through a file, which each call overwrites, so its quotes never pass through the
// shell. If the file can't be opened the result is an empty string, and the callers then see it as
// a failed stream.
std::string RunPython(const std::string& script, const std::string& input)
{
    const std::string path = std::string(VORLA_SOURCE_DIR) + "/Tests/Runtime/UI/" + script;
    const std::string inputPath = testing::TempDir() + "ui_geometry_scene.json";
    FILE* file = std::fopen(inputPath.c_str(), "w");
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return "";
    std::fputs(input.c_str(), file);
    std::fclose(file);
    // Starts at a value other than 0, so that the check below needs a status really reported as 0.
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" + path + "' < '" + inputPath + "'", &status);
    EXPECT_EQ(status, 0);
    return out;
}
} // namespace

TEST_F(UIGeometryJobsTest, ChannelFlagsGiveTheStrideAndChannelMaskOfTheLayout)
{
    struct Case
    {
        int flags;
        uint32_t stride;
        ShaderChannelMask mask;
    };
    // Position 12, colour 4 and the first uv set 8 make the 24 bytes of flags 0. Bits 1, 2 and 4
    // each add a uv set of 8, bit 8 a normal of 12 and bit 16 a tangent of 16. Flags 25 are 1 + 8
    // + 16, so 24 + 8 + 12 + 16 = 60, and flags 31 give 24 + 24 + 12 + 16 = 76.
    const Case cases[] = {
        {0, 24, 1 | 4 | 8},
        {25, 60, 1 | 2 | 4 | 8 | 16 | 128},
        {1 | 2 | 4, 48, 1 | 4 | 8 | 16 | 32 | 64},
        {31, 76, 255},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UI::CalculateShaderChannelMask(c.flags), c.mask) << c.flags;
        EXPECT_EQ(UI::CalculateVertexStride(c.flags), c.stride) << c.flags;
        // The same batches are prepared again for each layout, so the stride goes 24, 60, 48, 76,
        // down as well as up. Nothing may be left over from the layout before.
        UI::PrepareOutput(m_Batches, 4, 6, c.flags);
        EXPECT_EQ(m_Batches.vertexStride, c.stride) << c.flags;
        EXPECT_NE(m_Batches.vertexDeclaration, nullptr) << c.flags;
        // At least, not exactly: a buffer may be larger than the request. Six indices of 2 bytes
        // make the 12 below.
        EXPECT_GE(m_Batches.buffers->vertexBuffer->GetBufferSize(), 4 * c.stride) << c.flags;
        EXPECT_GE(m_Batches.buffers->indexBuffer->GetBufferSize(), 12u) << c.flags;
    }
}

TEST_F(UIGeometryJobsTest, InstructionsExpandInBlocksOf1024AtLeastAndComeBackInOrder)
{
    BlockRange ranges[UI::kMaxUIJobBlocks];
    // 2500 instructions need three blocks, two of 834 and a last one with the remaining 832. 1000
    // stay below the minimum of 1024 and go into a single block.
    ASSERT_EQ(ConfigureBlockRangesWithMinIndicesPerJob(ranges, 2500, 1024), 3);
    EXPECT_EQ(ranges[0].rangeSize, 834u);
    EXPECT_EQ(ranges[1].rangeSize, 834u);
    EXPECT_EQ(ranges[2].rangeSize, 832u);
    EXPECT_EQ(ConfigureBlockRangesWithMinIndicesPerJob(ranges, 1000, 1024), 1);

    // 2500 apart quads of one material: every block's renderables land in
    // order, one quad after another.
    Mesh* quad = NewQuadMesh(Rectf(0, 0, 1, 1));
    Material* material = NewMaterial();
    std::vector<UI::UIInstruction> list;
    // A grid 50 wide with a step of 2: instruction 51 lands at (2, 2). Quads of side 1 never touch
    // there, so nothing stands in the way of one batch with one draw.
    for (int i = 0; i < 2500; ++i)
        list.push_back(InstructionFor(*quad, *material, TRS(Vector3f(float(2 * (i % 50)), float(2 * (i / 50)), 0), 0, 1)));
    Run(list, 4 * 2500, 6 * 2500, 0);
    ASSERT_EQ(m_Batches.batches.size(), 1u);
    ASSERT_EQ(m_Batches.subBatchesInUse, 1u);
    EXPECT_EQ(m_Batches.subBatches[0].range.vertexCount, 10000u);
    const uint8_t* bytes = VertexBytes();
    const uint16_t* indices = IndexValues();
    for (int i = 0; i < 2500; ++i)
    {
        Vector3f first;
        // Each quad has four vertices of 24 bytes, so the first vertex of quad i begins at byte
        // 96i. The copy avoids reading a Vector3f through a byte pointer.
        std::memcpy(&first, bytes + size_t(4 * i) * 24, sizeof(first));
        // Exact equality is right here: the transforms have no rotation and scale 1, and small
        // whole numbers are exact in floats.
        ASSERT_EQ(first, Vector3f(float(2 * (i % 50)), float(2 * (i / 50)), 0)) << i;
        // The third index of a quad is its local vertex 2, moved up by the vertices before it. For
        // quad 1, index 8 has to be 6.
        ASSERT_EQ(indices[6 * i + 2], 4 * i + 2) << i;
    }
}

TEST_F(UIGeometryJobsTest, WrittenVerticesAndIndicesMatchNumpy)
{
    // Has to come before the run, because this test is about colours converted to linear.
    UseColorSpace(1);
    Material* material = NewMaterial();
    // Three equal corners and one odd one: the equal ones make the pinned bytes at the end easy to
    // follow, the odd one shows whether colours stay with their vertices.
    const ColorRGBA32 grey[4] = {ColorRGBA32(128, 128, 128, 128), ColorRGBA32(128, 128, 128, 128),
                                 ColorRGBA32(128, 128, 128, 128), ColorRGBA32(200, 30, 90, 255)};
    Mesh* coloured = NewQuadMesh(Rectf(0, 0, 4, 2), grey);

    Mesh* plain = NewFullTriangleMesh(3);

    // The first mesh has no normals, tangents or second uv set, while the layout asks for all of
    // them, so its vertices also test the values filled in for missing channels.
    std::vector<UI::UIInstruction> list = {InstructionFor(*coloured, *material, TRS(Vector3f(10, 20, 0), 90, 2)),
                                           InstructionFor(*plain, *material, TRS(Vector3f(100, 5, 1), 30, 0.5f))};
    // Element, inherited and canvas alpha are 0.8, 0.5 and 0.9, all different from 1 and from each
    // other, so leaving one out changes the alpha byte.
    list[1].color = ColorRGBAf(1, 0.5f, 0.25f, 0.8f);
    list[1].inheritedAlpha = 0.5f;
    // 4 + 3 vertices and 6 + 3 indices, in the 60-byte layout of flags 25.
    Run(list, 7, 9, 25, 0.9f);

    // The scene repeats by hand the meshes, transforms and tints built above, in the same order. A
    // change to either has to be made in both. Channels a mesh lacks are left out here too.
    const std::string scene = R"({"linear": true, "canvasAlpha": 0.9, "elements": [
        {"translation": [10, 20, 0], "angle": 90, "scale": 2, "color": [1, 1, 1, 1],
         "positions": [[0, 0, 0], [0, 2, 0], [4, 2, 0], [4, 0, 0]],
         "colors": [[128, 128, 128, 128], [128, 128, 128, 128], [128, 128, 128, 128], [200, 30, 90, 255]],
         "uv0": [[0, 0], [0, 1], [1, 1], [1, 0]], "indices": [0, 1, 2, 2, 3, 0]},
        {"translation": [100, 5, 1], "angle": 30, "scale": 0.5, "color": [1, 0.5, 0.25, 0.8], "inheritedAlpha": 0.5,
         "positions": [[0, 0, 0], [0, 3, 0], [3, 0, 0]],
         "normals": [[0, 0, -1], [0, 1, 0], [1, 0, 0]],
         "tangents": [[1, 0, 0, 1], [0, 1, 0, -1], [0, 0, 1, 1]],
         "uv0": [[0, 0], [0, 1], [1, 0]], "uv1": [[0.5, 0.25], [0.75, 1], [0.125, 0]], "indices": [2, 0, 1]}]})";
    // The script prints numbers one after another: for each vertex 6 floats, 4 colour values and 8
    // floats, and after the last vertex the indices. The loops below must read them in just that
    // order, since a single skipped value would shift the rest.
    std::istringstream expected(RunPython("ui_geometry_reference.py", scene));
    const uint8_t* bytes = VertexBytes();
    for (int v = 0; v < 7; ++v)
    {
        // Within the 60 bytes the position is at 0, the normal at 12, the colour at 24, the first
        // uv set at 28, the second at 36 and the tangent at 44.
        const uint8_t* vertex = bytes + size_t(v) * 60;
        float floats[6];
        std::memcpy(floats, vertex, 24);
        for (int k = 0; k < 6; ++k)
        {
            double want = 0;
            expected >> want;
            EXPECT_NEAR(floats[k], want, 1e-4) << "vertex " << v << " float " << k;
        }
        for (int k = 0; k < 4; ++k)
        {
            double want = 0;
            expected >> want;
            // One step of tolerance, because a value close to a half may round either way in
            // floats and in the script's arithmetic.
            EXPECT_NEAR(double(vertex[24 + k]), want, 1.0) << "vertex " << v << " colour " << k;
        }
        float rest[8];
        std::memcpy(rest, vertex + 28, 32);
        for (int k = 0; k < 8; ++k)
        {
            double want = 0;
            expected >> want;
            EXPECT_NEAR(rest[k], want, 1e-4) << "vertex " << v << " uv/tangent " << k;
        }
    }
    // Linear (128, 128, 128, 128) with a white multiplier: about (55, 55, 55), alpha 128 x 0.9.
    EXPECT_EQ(bytes[24], 55);
    // 128 times 0.9 is 115.2, which rounds to 115. Alpha takes no part in the conversion to
    // linear. These two checks are exact, where the loop above allows a step.
    EXPECT_EQ(bytes[27], uint8_t(std::floor(128 * 0.9 + 0.5)));
    const uint16_t* indices = IndexValues();
    for (int i = 0; i < 9; ++i)
    {
        int want = -1;
        expected >> want;
        EXPECT_EQ(indices[i], want) << i;
    }
    // A failed read leaves the stream failed, so one check at the end covers output that was too
    // short or not a number anywhere along the way.
    ASSERT_FALSE(expected.fail());
}

namespace
{
// The vertices of one record written the plain way: channel by channel,
// each transformed vector summed row by row in scalar floats, colours
// through floats unless their bytes pass unchanged.
uint8_t ReferenceByte(float value)
{
    // Clamps first, then rounds to nearest by adding a half and cutting off: 0.5 becomes 127.5 +
    // 0.5 = 128, 1.2 becomes 255 and -0.1 becomes 0. Without the clamp, values outside 0 to 1
    // would not fit the byte.
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return uint8_t(clamped * 255.0f + 0.5f);
}

// Applies the upper 3 by 3 part only, so directions are not moved by the translation. The terms
// are added from left to right, and as results are compared byte for byte, another order could
// round differently. The output must not be the input array: out[0] is written while v[0] is still
// needed for the next row.
void ReferenceRotate(const Matrix4x4f& m, const float* v, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * v[0] + m.Get(row, 1) * v[1] + m.Get(row, 2) * v[2];
}

// Works out the layout from the flags, then writes each vertex of the record's range from the
// mesh's channels, with a fixed value for each channel the mesh lacks. It follows the rules
// WriteRecordVertices is held to, so a deliberate change of those rules has to be made here as
// well.
std::vector<uint8_t> ReferenceVertices(const UI::TransformGeometryInstruction& record, int flags, bool linear)
{
    // The running offset starts behind the position, which is always present, and -1 marks a
    // channel the layout leaves out. Each exchange returns the old offset and steps over the
    // channel. Flags 25 give normal 12, colour 24, uvs 28 and 36, tangent 44 and a stride of 60.
    int at = 12, normalAt = -1, uvAt[4] = {-1, -1, -1, -1}, tangentAt = -1;
    if (flags & 8)
        normalAt = std::exchange(at, at + 12);
    const int colorAt = std::exchange(at, at + 4);
    uvAt[0] = std::exchange(at, at + 8);
    // Bit i - 1 of the flags asks for uv set i; set 0 and the colour have no bit, since every
    // layout holds them.
    for (int i = 1; i < 4; ++i)
        if (flags & (1 << (i - 1)))
            uvAt[i] = std::exchange(at, at + 8);
    if (flags & 16)
        tangentAt = std::exchange(at, at + 16);
    const uint32_t stride = uint32_t(at);
    const VertexDataInfo& data = record.meshData->m_VertexData;
    // The address of one vertex's value in one channel, or null if the mesh has no such channel. v
    // counts from the start of the record's range, so the first vertex is added here and nowhere
    // else.
    const auto source = [&](int channel, uint32_t v) -> const uint8_t* {
        if (!data.HasChannel(channel))
            return nullptr;
        const ChannelInfo& info = data.GetChannel(channel);
        const StreamInfo& stream = data.GetStream(info.stream);
        return data.GetDataPtr() + stream.offset + info.offset + size_t(record.firstVertex + v) * stream.stride;
    };
    const Matrix4x4f& m = record.transform;
    const ColorRGBAf tint = record.colorMultiplier;
    const float tints[4] = {tint.r, tint.g, tint.b, tint.a};
    // Filled with the same byte as the buffer handed to the tested writer. A byte the tested
    // writer fails to write then differs from the expected one, unless that happens to be 0xEE
    // too.
    std::vector<uint8_t> out(size_t(stride) * record.vertexCount, 0xEE);
    for (uint32_t v = 0; v < record.vertexCount; ++v)
    {
        uint8_t* o = out.data() + size_t(v) * stride;
        float p[3] = {0, 0, 0}, world[3];
        if (const uint8_t* bytes = source(kShaderChannelVertex, v))
            std::memcpy(p, bytes, 12);
        ReferenceRotate(m, p, world);
        // The translation is added last, after the three products are summed. Adding it earlier
        // could round differently, and with a zero sum it decides the sign of the result.
        for (int k = 0; k < 3; ++k)
            world[k] = world[k] + m.Get(k, 3);
        std::memcpy(o, world, 12);
        if (normalAt >= 0)
        {
            float n[3] = {0, 0, -1};
            if (const uint8_t* bytes = source(kShaderChannelNormal, v))
            {
                float read[3];
                std::memcpy(read, bytes, 12);
                ReferenceRotate(m, read, n);
            }
            std::memcpy(o + normalAt, n, 12);
        }
        const uint8_t* colorBytes = source(kShaderChannelColor, v);
        // -1 means the mesh has no colours. Neither format branch below applies then, the value
        // stays 1 and the tint alone gives the colour.
        const int format = colorBytes != nullptr ? data.GetChannel(kShaderChannelColor).format : -1;
        for (int k = 0; k < 4; ++k)
        {
            // Decided for each component by itself: a tint of (1, 1, 1, 0.45) passes red, green
            // and blue through unchanged and computes just the alpha.
            if (format == kVertexFormatColor && !linear && tints[k] == 1.0f)
            {
                o[colorAt + k] = colorBytes[k];
                continue;
            }
            float value = 1.0f;
            if (format == kVertexFormatColor)
                value = colorBytes[k] / 255.0f;
            else if (format == kVertexFormatFloat)
            {
                float f;
                std::memcpy(&f, colorBytes + 4 * k, 4);
                // Float colours are first brought to a byte and back, before the conversion and
                // the tint. A value of 1.2 under a tint of 0.5 therefore gives 1 x 0.5, byte 128,
                // and not 0.6, byte 153.
                value = ReferenceByte(f) / 255.0f;
            }
            // Alpha, component 3, is never converted. The tint is applied to the converted value,
            // so its order against this step matters.
            if (linear && k < 3)
                value = UI::CanvasGammaToLinear(value);
            o[colorAt + k] = format == kVertexFormatColor && !linear ? ReferenceByte(colorBytes[k] / 255.0f * tints[k])
                                                                     : ReferenceByte(value * tints[k]);
        }
        for (int i = 0; i < 4; ++i)
        {
            if (uvAt[i] < 0)
                continue;
            // A uv set the layout asks for but the mesh lacks is written as zeros.
            float t[2] = {0, 0};
            if (const uint8_t* bytes = source(kShaderChannelTexCoord0 + i, v))
                std::memcpy(t, bytes, 8);
            std::memcpy(o + uvAt[i], t, 8);
        }
        if (tangentAt >= 0)
        {
            // A missing tangent is written as this fixed value, again without the transform.
            float t[4] = {1, 0, 0, -1};
            if (const uint8_t* bytes = source(kShaderChannelTangent, v))
            {
                float read[4];
                std::memcpy(read, bytes, 16);
                ReferenceRotate(m, read, t);
                // Only x, y and z are rotated; w is carried over as read.
                t[3] = read[3];
            }
            std::memcpy(o + tangentAt, t, 16);
        }
    }
    return out;
}
} // namespace

// Every channel flag combination over meshes of each channel set the canvas
// meets (the text generator's full vertices, plain quads, no colours, float
// colours with normals, positions alone, full vertices whose positions lie
// flat and whose normals and tangents repeat), ranges of odd lengths and
// offsets, transforms with and without rotation (signed zeros and
// awkward values included), unit and other tints, both colour spaces:
// byte for byte what the plain writer gives.
TEST_F(UIGeometryJobsTest, RecordVerticesAreThePlainWritersBytesForEveryLayoutAndMesh)
{
    // Nine vertices leave one over after groups of two, four or eight, so a writer that works in
    // groups has to handle its remainder.
    constexpr int kVertices = 9;
    std::vector<Vector3f> points, repeatedPoints, normals, repeatedNormals;
    std::vector<Vector4f> tangents, repeatedTangents;
    std::vector<ColorRGBA32> bytes;
    std::vector<ColorRGBAf> floats;
    std::vector<float> uv[4];
    for (int v = 0; v < kVertices; ++v)
    {
        const float f = float(v);
        // Vertex 2 has a y of -0 and every third vertex a z of 0. Thirds and sevenths-like steps
        // have no exact float, so the order of sums shows in the last bits.
        points.push_back(Vector3f(f / 3.0f - 1.1f, v == 2 ? -0.0f : 7.3f - f * 1.7f, v % 3 == 0 ? 0.0f : 0.01f * f));
        normals.push_back(Vector3f(0.6f - 0.1f * f, 0.8f, v == 4 ? -0.0f : -0.2f));
        tangents.push_back(Vector4f(1.0f / (f + 1), -0.3f * f, 0.25f, v % 2 == 0 ? 1.0f : -1.0f));
        // Runs of one direction, the next differing in one component only
        // (a zero's sign among them), and tangents differing in w alone.
        const float z[kVertices] = {-1, -1, -1, -0.0f, -0.0f, 0.0f, 0.0f, -1, -0.5f};
        repeatedNormals.push_back(Vector3f(v == 7 ? 0.25f : 0.0f, 0.0f, z[v]));
        // A flat run of positions whose z turns from 0 to -0 where x and y
        // are -0 too: under a translation of -0 the sign shows.
        const float flat[kVertices] = {0.0f, 0.0f, 0.0f, -0.0f, -0.0f, 0.5f, 0.5f, 0.5f, 0.0f};
        repeatedPoints.push_back(v == 3 || v == 4 ? Vector3f(-0.0f, -0.0f, flat[v]) : Vector3f(f * 1.5f, 2.0f - f, flat[v]));
        repeatedTangents.push_back(Vector4f(1, 0, v >= 6 ? 0.5f : 0.0f, v % 3 == 0 ? 1.0f : -1.0f));
        // All values stay within a byte for nine vertices, the largest being 255. Vertex 5 has
        // alpha 0 so that a fully transparent vertex is among those compared.
        bytes.push_back(ColorRGBA32(uint8_t(255 - 17 * v), uint8_t(3 + 29 * v), uint8_t(128), uint8_t(v == 5 ? 0 : 200 + v)));
        // Green runs from 1.2 down to -0.4 and blue is negative, so both ends of the clamp are
        // reached.
        floats.push_back(ColorRGBAf(0.1f * f, 1.2f - 0.2f * f, -0.1f, 0.77f));
        // The set number goes into both coordinates, so a vertex never has the same uv in two
        // sets.
        for (int i = 0; i < 4; ++i)
            uv[i].insert(uv[i].end(), {0.125f * f + float(i), 1.0f / (f + 2 + float(i))});
    }
    // Bits of this test only, naming what a mesh is built with; they are not the layout's channel
    // flags. kRepeated adds no channel but picks the other points, normals and tangents. kBytes
    // and kFloats both set the mesh's colours, so a mesh takes one of them at most.
    enum
    {
        kPosition = 1,
        kNormals = 2,
        kTangents = 4,
        kBytes = 8,
        kFloats = 16,
        kUv0 = 32,
        kMoreUvs = 64,
        kRepeated = 128,
    };
    // The order is relied on below: mesh 0 has every channel, mesh 1 byte colours and mesh 3 float
    // colours.
    const int meshChannels[] = {kPosition | kNormals | kTangents | kBytes | kUv0 | kMoreUvs, kPosition | kBytes | kUv0,
                                kPosition | kUv0, kPosition | kNormals | kFloats | kUv0, kPosition,
                                kPosition | kNormals | kTangents | kBytes | kUv0 | kMoreUvs | kRepeated};
    std::vector<SharedMeshData*> meshes;
    for (int channels : meshChannels)
    {
        Mesh* mesh = NewPlayerTestObject<Mesh>();
        m_Meshes.push_back(mesh);
        mesh->Reset();
        mesh->SetVertices((channels & kRepeated ? repeatedPoints : points).data(), kVertices);
        if (channels & kNormals)
            mesh->SetNormals((channels & kRepeated ? repeatedNormals : normals).data(), kVertices);
        if (channels & kTangents)
            mesh->SetTangents((channels & kRepeated ? repeatedTangents : tangents).data(), kVertices);
        if (channels & kBytes)
            mesh->SetColors(bytes.data(), kVertices);
        if (channels & kFloats)
            mesh->SetColors(floats.data(), kVertices);
        for (int i = 0; i < 4; ++i)
            if ((i == 0 && (channels & kUv0)) || (i > 0 && (channels & kMoreUvs)))
                mesh->SetUv(i, uv[i].data(), 2, kVertices);
        // Acquired after the last channel is set, so that the data holds the finished layout.
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        m_Shared.push_back(data);
        meshes.push_back(data);
    }
    // 12 for the position, 12 for the normal, 4 for the colour, four uv sets of 8 and 16 for the
    // tangent make 76, all in stream 0. These checks make sure the meshes really have the layouts
    // and both colour formats the test means to cover.
    ASSERT_EQ(meshes[0]->m_VertexData.GetStream(0).stride, 76u);
    ASSERT_EQ(meshes[1]->m_VertexData.GetChannel(kShaderChannelColor).format, kVertexFormatColor);
    ASSERT_EQ(meshes[3]->m_VertexData.GetChannel(kShaderChannelColor).format, kVertexFormatFloat);

    // The third row and column are overwritten, so z depends on x and y and the other way round. A
    // translation of 1e6 beside values near 1 makes y lose low bits, which exposes any change in
    // the order of the sums.
    Matrix4x4f awkward = TRS(Vector3f(-0.0f, 1e6f, -3.5f), 17, 1.3f);
    awkward.Get(0, 2) = -0.0f;
    awkward.Get(1, 2) = 0.375f;
    awkward.Get(2, 0) = -1e-3f;
    awkward.Get(2, 1) = 2.5f;
    awkward.Get(2, 2) = -0.7f;
    // In the second transform every translation is -0: adding it leaves a -0 sum at -0, where +0
    // would turn it into +0.
    const Matrix4x4f transforms[] = {TRS(Vector3f(60, -119, 0), 0, 1), TRS(Vector3f(-0.0f, -0.0f, -0.0f), 0, 1),
                                     TRS(Vector3f(10.5f, 20.25f, 1), 90, 2), TRS(Vector3f(-150, 370, 0), 33, 0.37f),
                                     awkward};
    // All ones let byte colours pass unchanged, the second tint changes alpha alone, and the third
    // mixes a 1 in green with other factors.
    const ColorRGBAf tints[] = {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 0.45f), ColorRGBAf(0.5f, 1, 0.25f, 0.8f)};
    struct Range
    {
        uint32_t first, count;
    };
    // One vertex, the whole mesh, a range with vertices left out at both ends, and one that ends
    // at the last vertex.
    const Range ranges[] = {{0, 1}, {0, kVertices}, {2, 5}, {3, 6}};
    // 6 meshes, 4 ranges, 5 transforms, 3 tints, 2 colour spaces and 32 flag sets make 23040
    // records. The first mismatch ends the test.
    for (size_t mesh = 0; mesh < meshes.size(); ++mesh)
        for (const Range& range : ranges)
            for (size_t t = 0; t < std::size(transforms); ++t)
                for (size_t tint = 0; tint < std::size(tints); ++tint)
                    for (int linear = 0; linear < 2; ++linear)
                        for (int flags = 0; flags < 32; ++flags)
                        {
                            UI::TransformGeometryInstruction record = {};
                            record.meshData = meshes[mesh];
                            record.firstVertex = range.first;
                            record.vertexCount = range.count;
                            record.transform = transforms[t];
                            record.colorMultiplier = tints[tint];
                            record.valid = true;
                            const std::vector<uint8_t> expected = ReferenceVertices(record, flags, linear != 0);
                            std::vector<uint8_t> written(expected.size(), 0xEE);
                            // The destination has exactly the expected size, so nothing beyond the
                            // record's last vertex may be written.
                            UI::WriteRecordVertices(record, flags, linear != 0, written.data());
                            // Both buffers have the same length, so the two iterators stop at the
                            // same place. They are dereferenced in the message alone, which is
                            // evaluated only when a mismatch was found and neither is at its end.
                            const auto differs = std::mismatch(written.begin(), written.end(), expected.begin());
                            ASSERT_TRUE(differs.first == written.end())
                                << "mesh " << mesh << " first " << range.first << " count " << range.count
                                << " transform " << t << " tint " << tint << " linear " << linear << " flags " << flags
                                << ": byte " << (differs.first - written.begin()) << " is " << int(*differs.first)
                                << ", not " << int(*differs.second);
                        }
}

TEST_F(UIGeometryJobsTest, ATransparentCanvasSchedulesNothingButKeepsItsBuffers)
{
    UI::Canvas* canvas = NewCanvas("overlay");
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100));
    UpdateCanvases();
    // The first build has to be finished before its buffers and batch are looked at; they are what
    // the transparent update is compared with.
    canvas->WaitOnBatchGeneration();
    UI::CanvasBuffers* buffers = canvas->GetBatches().buffers;
    ASSERT_NE(buffers, nullptr);
    ASSERT_EQ(canvas->GetBatches().batches.size(), 1u);

    // Alpha 0 is set on the canvas's own object, so it reaches the whole canvas. The batches are
    // then marked by hand, so that the next update has to consider them again.
    Add<UI::CanvasGroup>(canvas->GetGameObject())->SetAlpha(0);
    canvas->GetCanvasData().SetFlags(UI::kRebuildBatches);
    UpdateCanvases();
    // An empty fence and a job ID of 0 are how the batches say that nothing was scheduled.
    EXPECT_TRUE(canvas->GetBatches().batchFence.IsEmpty());
    EXPECT_EQ(canvas->GetBatches().geometryJobID, 0u);
    EXPECT_TRUE(canvas->GetBatches().batches.empty());
    EXPECT_EQ(canvas->GetBatches().buffers, buffers);
    EXPECT_GE(buffers->vertexBuffer->GetBufferSize(), 4u * canvas->GetBatches().vertexStride);
    // The record is cleared so that the ranges below can only come from this rendering.
    Device().ClearRecord();
    UI::GetCanvasManager().RenderOverlays(0);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
}

TEST_F(UIGeometryJobsTest, AnElementWithoutWidthIsDroppedOnScreenAndDrawnInTheWorld)
{
    for (int mode : {UI::kRenderModeScreenSpaceOverlay, UI::kRenderModeWorldSpace})
    {
        UI::Canvas* canvas = NewCanvas("canvas", nullptr, mode);
        // The rectangle has x 5, width 0 and height 10, so its mesh has vertices but no area.
        NewDrawnElement(canvas->GetGameObject(), Rectf(5, 0, 0, 10));
        UpdateCanvases();
        canvas->WaitOnBatchGeneration();
        EXPECT_EQ(canvas->GetBatches().batches.size(), mode == UI::kRenderModeWorldSpace ? 1u : 0u) << mode;
        // Put out of use so that the next mode's canvas is updated without this one beside it.
        canvas->GetGameObject().Deactivate();
    }
}

TEST_F(UIGeometryJobsTest, ElementsWithoutAlphaOrALoadedMaterialAreNotDrawn)
{
    Mesh* quad = NewQuadMesh(Rectf(0, 0, 1, 1));
    Material* material = NewMaterial();
    struct Case
    {
        const char* name;
        void (*change)(UI::UIInstruction&);
    };
    // The first case changes nothing and is the control: it shows that the instruction is valid
    // before each of the others breaks one thing.
    const Case cases[] = {
        {"drawn", [](UI::UIInstruction&) {}},
        {"colour alpha 0", [](UI::UIInstruction& i) { i.color.a = 0; }},
        {"inherited alpha 0", [](UI::UIInstruction& i) { i.inheritedAlpha = 0; }},
        {"culled", [](UI::UIInstruction& i) { i.culled = true; }},
        {"no material", [](UI::UIInstruction& i) { i.materials[0] = PPtr<Material>(); }},
        {"material slot past the count", [](UI::UIInstruction& i) { i.materialCount = 0; }},
        {"empty sub-mesh", [](UI::UIInstruction& i) { i.subMeshes[0].indexCount = 0; }},
    };
    for (const Case& c : cases)
    {
        // A new instruction for each case, so changes do not add up.
        UI::UIInstruction instruction = InstructionFor(*quad, *material, Matrix4x4f::identity);
        c.change(instruction);
        UI::RenderableUIInstruction r = {};
        // Read after InstructionFor, so the fixture's own reference is already in the count and
        // the difference is what Populate alone does.
        const int32_t before = instruction.meshData->GetRefCount();
        UI::Populate(r, instruction, 0, true);
        EXPECT_EQ(r.valid, std::string(c.name) == "drawn") << c.name;
        // Populate takes a mesh reference just for a valid renderable, and whoever holds the
        // renderable has to release it. One taken for a dropped element would never be given back.
        EXPECT_EQ(instruction.meshData->GetRefCount(), before + (r.valid ? 1 : 0)) << c.name;
        if (r.valid)
            r.meshData->Release();
    }
}

namespace
{
// Wait for the canvas's batch generation before reading through this, and copy the bytes if they
// are to be compared after a later build.
const uint8_t* VertexBytesOf(UI::Canvas* canvas)
{
    return GfxDeviceRecording::BufferBytes(canvas->GetBatches().buffers->vertexBuffer);
}
} // namespace

// A canvas marked for new batches with nothing changed keeps the batches
// and buffers it has: no sort, no geometry job, no upload; a changed colour,
// a changed mesh or a material no longer loaded each build them again.
TEST_F(UIGeometryJobsTest, BatchesMarkedWithoutAChangeAreNotBuiltAgain)
{
    UI::Canvas* canvas = NewCanvas("overlay");
    // The test makes the material itself because the last case destroys it.
    Material* material = NewDrawingMaterial();
    UI::CanvasRenderer* renderer = NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100), material);
    UpdateCanvases();
    canvas->WaitOnBatchGeneration();
    ASSERT_EQ(canvas->GetBatches().batches.size(), 1u);
    const UI::CanvasBuffers* buffers = canvas->GetBatches().buffers;
    // One quad of four vertices in the 24-byte layout. It is a copy, since a rebuild may write
    // into the same buffer.
    const std::vector<uint8_t> written(VertexBytesOf(canvas), VertexBytesOf(canvas) + 4 * 24);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool rebuilt;
    };
    // The cases run in turn on one canvas. Those that must not rebuild come first, as they are
    // compared with the bytes of the first build, and the destroyed material comes last because
    // nothing can be drawn with it afterwards.
    const Case cases[] = {
        {"marked only", [] {}, false},
        {"same colour set again", [&] { renderer->SetColor(renderer->GetColor()); }, false},
        {"colour changed", [&] { renderer->SetColor(ColorRGBAf(1, 0, 0, 1)); }, true},
        {"mesh changed", [&] { renderer->SetMesh(NewQuadMesh(Rectf(0, 0, 50, 50))); }, true},
        {"material destroyed",
         [&] {
             // Taken out of the fixture's list before it is destroyed, so the list keeps no
             // pointer to a dead object.
             m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), material));
             DestroySingleObject(material);
         },
         true},
    };
    for (const Case& c : cases)
    {
        c.change();
        canvas->GetCanvasData().SetFlags(UI::kRebuildBatches);
        // The counter runs on through the whole process, so only the difference over one update
        // means anything.
        const uint64_t rebuilds = UI::GetCanvasBatchRebuildCount();
        Device().ClearRecord();
        UpdateCanvases();
        canvas->WaitOnBatchGeneration();
        EXPECT_EQ(UI::GetCanvasBatchRebuildCount() - rebuilds, c.rebuilt ? 1u : 0u) << c.name;
        // A rebuilt canvas may have other bytes, so only the counter is checked for it.
        if (c.rebuilt)
            continue;
        EXPECT_EQ(canvas->GetBatches().buffers, buffers) << c.name;
        EXPECT_EQ(canvas->GetBatches().batches.size(), 1u) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(VertexBytesOf(canvas), VertexBytesOf(canvas) + 4 * 24), written) << c.name;
        // Keeping the batches must not stop the canvas from being drawn: one quad still gives one
        // drawn range.
        UI::GetCanvasManager().RenderOverlays(0);
        EXPECT_EQ(Device().GetDrawnRanges().size(), 1u) << c.name;
    }
    // The state after the last case: without its material the only element is dropped, and no
    // batch is left.
    canvas->WaitOnBatchGeneration();
    EXPECT_TRUE(canvas->GetBatches().batches.empty());
}

// A few hundred overlapping elements of several meshes, materials, textures,
// tints and clip rects, in both colour spaces and two vertex layouts: the
// written bytes, the batches and the draw ranges are pinned as FNV-1a
// digests, so that work on the chain's speed cannot move a single byte.
TEST_F(UIGeometryJobsTest, AMixedCanvasKeepsItsExactBytesBatchesAndRanges)
{
    // Installs the settings object that the loop over the cases later switches between the two
    // colour spaces.
    UseColorSpace(0);
    Material* materials[3] = {NewMaterial("a"), NewMaterial("b"), NewMaterial("c")};
    const ColorRGBA32 varied[4] = {ColorRGBA32(255, 0, 128, 255), ColorRGBA32(10, 200, 30, 128),
                                   ColorRGBA32(128, 128, 128, 128), ColorRGBA32(200, 30, 90, 0)};
    // The last two places are filled below, with a mesh that has float colours and one that has
    // every channel.
    Mesh* meshes[4] = {NewQuadMesh(Rectf(0, 0, 20, 20)), NewQuadMesh(Rectf(-5, -5, 30, 10), varied), nullptr, nullptr};

    meshes[2] = NewQuadMesh(Rectf(0, 0, 12, 40));
    // The third colour lies outside 0 to 1 on both sides, so the clamp of float colours is part of
    // the digest.
    const ColorRGBAf floats[4] = {ColorRGBAf(1, 0.5f, 0.25f, 1), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f),
                                  ColorRGBAf(1.5f, -0.5f, 0.5f, 0.75f), ColorRGBAf(0, 0, 0, 1)};
    meshes[2]->SetColors(floats, 4);

    meshes[3] = NewFullTriangleMesh(30);

    // A fixed seed and a generator of its own give the same list on each run. The low 8 bits are
    // dropped because they repeat soonest in generators of this kind. Adding, removing or moving a
    // call of next changes everything drawn after it, and with it the pinned digests.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::vector<UI::UIInstruction> list;
    uint32_t vertices = 0, indices = 0;
    // 400 elements are above the inline size of 256, so this canvas is batched in jobs.
    for (int i = 0; i < 400; ++i)
    {
        const uint32_t m = next(4);
        const float angles[3] = {0, 30, 90};
        UI::UIInstruction in = InstructionFor(*meshes[m], *materials[next(3)],
                                              TRS(Vector3f(float(next(400)), float(next(300)), float(next(3))),
                                                  angles[next(3)], 0.5f + 0.25f * float(next(4))));
        in.texture = TextureID(1 + next(2));
        if (next(4) == 0)
            in.color = ColorRGBAf(1, 0.5f, 0.25f, 0.8f);
        if (next(5) == 0)
            in.inheritedAlpha = 0.5f;
        if (next(6) == 0)
        {
            in.clipping = true;
            in.clipRect = Rectf(float(next(2)) * 50, 0, 300, 200);
        }
        // About one element in forty is not flat, which puts a few such elements among the flat
        // ones the batching has to sort.
        in.flat = next(40) != 0;
        // Each instruction has one material slot here, so its first sub-mesh is all it adds to the
        // totals.
        vertices += in.subMeshes[0].vertexCount;
        indices += in.subMeshes[0].indexCount;
        list.push_back(in);
    }

    struct Case
    {
        int colorSpace;
        int flags;
        float alpha;
        uint64_t vertexDigest, indexDigest, batchDigest;
    };
    // The index and batch digests are the same in all four rows: colour space, layout and alpha
    // may change vertex bytes but never the order, the batches or the ranges.
    const Case cases[] = {
        {0, 0, 1.0f, 8863551825560577990ull, 15492003899327520003ull, 6103989117326061123ull},
        {0, 31, 0.7f, 13705939935694003652ull, 15492003899327520003ull, 6103989117326061123ull},
        {1, 0, 1.0f, 17505788393434366787ull, 15492003899327520003ull, 6103989117326061123ull},
        {1, 25, 0.6f, 961070407618167440ull, 15492003899327520003ull, 6103989117326061123ull},
    };
    for (const Case& c : cases)
    {
        m_Settings->m_ActiveColorSpace = c.colorSpace;
        // The same list goes through each time, with the totals unchanged; the stride changes with
        // the flags, 24 for 0, 76 for 31 and 60 for 25.
        Run(list, vertices, indices, c.flags, c.alpha);
        const Digests d = DigestRun(vertices, indices, c.flags, materials);
        const uint64_t vertexDigest = d.vertex, indexDigest = d.index, batchDigest = d.batch;
        EXPECT_EQ(vertexDigest, c.vertexDigest) << c.colorSpace << " " << c.flags;
        EXPECT_EQ(indexDigest, c.indexDigest) << c.colorSpace << " " << c.flags;
        EXPECT_EQ(batchDigest, c.batchDigest) << c.colorSpace << " " << c.flags << " batches "
                                              << m_Batches.batches.size() << " draws " << m_Batches.subBatchesInUse;
    }
}

namespace
{
// Canvases of up to 256 instructions are batched on the scheduling thread,
// larger ones in jobs: on either side of that size, overlapping elements of
// several materials, textures, clip rects, barriers and a two-slot element
// give the bytes, batches and draw ranges the jobs gave (digests taken with
// every canvas in jobs).
TEST_F(UIGeometryJobsTest, CanvasesOnEitherSideOfTheInlineSizeKeepTheirBytesBatchesAndRanges)
{
    Material* materials[3] = {NewMaterial("a"), NewMaterial("b"), NewMaterial("c")};
    Mesh* meshes[2] = {NewQuadMesh(Rectf(0, 0, 20, 20)), NewFullTriangleMesh(30)};
    // The same kind of generator as in the test above, with another seed. Here too the digests
    // hang on the exact sequence of calls.
    uint32_t seed = 999;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::vector<UI::UIInstruction> list;
    // One list of 257, from which each case takes the front part, so the canvases differ in size
    // and not in their common elements.
    for (int i = 0; i < 257; ++i)
    {
        UI::UIInstruction in = InstructionFor(*meshes[next(2)], *materials[next(3)],
                                              TRS(Vector3f(float(next(300)), float(next(200)), 0), float(next(2)) * 45,
                                                  0.5f + 0.25f * float(next(4))));
        in.texture = TextureID(1 + next(2));
        if (next(6) == 0)
        {
            in.clipping = true;
            in.clipRect = Rectf(float(next(2)) * 50, 0, 300, 200);
        }
        in.flat = next(30) != 0;
        // Element 7 is in the front part of every case, so the two-slot element is batched both
        // inline and in jobs.
        if (i == 7)
        {
            // Two slots of the one sub-mesh, in two materials.
            in.materials[1] = PPtr<Material>(materials[(next(3) + 1) % 3]);
            // The second slot draws the same sub-mesh again, so its vertices and indices are
            // written twice and are counted twice in the totals below.
            in.subMeshes[1] = in.subMeshes[0];
            in.materialCount = 2;
        }
        list.push_back(in);
    }
    struct Case
    {
        size_t count;
        int flags;
        uint64_t vertexDigest, indexDigest, batchDigest;
    };
    const Case cases[] = {
        {255, 0, 2101440059344943033ull, 13497033678505600660ull, 8686786847197255837ull},
        {256, 25, 6404235214615360693ull, 1560225213956707654ull, 18355064950943207359ull},
        {257, 0, 11134509903976596130ull, 15958369059898150900ull, 17933884879394672162ull},
    };
    for (const Case& c : cases)
    {
        // 255 and 256 are on the inline side, 257 is the first size that goes to jobs.
        const std::vector<UI::UIInstruction> canvas(list.begin(), list.begin() + ptrdiff_t(c.count));
        uint32_t vertices = 0, indices = 0;
        for (const UI::UIInstruction& in : canvas)
            for (int n = 0; n < in.materialCount; ++n)
            {
                // Summed over slots and not over instructions; counting element 7 once would make
                // the totals too small for what is written.
                vertices += in.subMeshes[n].vertexCount;
                indices += in.subMeshes[n].indexCount;
            }
        Run(canvas, vertices, indices, c.flags);
        const Digests d = DigestRun(vertices, indices, c.flags, materials);
        const uint64_t vertexDigest = d.vertex, indexDigest = d.index, batchDigest = d.batch;
        EXPECT_EQ(vertexDigest, c.vertexDigest) << c.count;
        EXPECT_EQ(indexDigest, c.indexDigest) << c.count;
        EXPECT_EQ(batchDigest, c.batchDigest) << c.count << " batches " << m_Batches.batches.size() << " draws "
                                              << m_Batches.subBatchesInUse;
    }
}
} // namespace

// A canvas batched on this thread writes its geometry here too, up to 4096
// vertices; a larger one, or one batched in jobs, leaves it to a worker.
// Either way the device sees the same writes begun before the fence and
// ended at it, and the bytes are numpy's.
TEST_F(UIGeometryJobsTest, OnlySmallCanvasesWriteTheirGeometryHereAndBothWaysWriteTheSame)
{
    Material* material = NewMaterial();
    struct Case
    {
        int elements, quads;
        bool here;
    };
    // Both limits are tried from each side. 257 x 1 has just 1028 vertices but too many
    // instructions. 64 x 16 and 1 x 1024 quads have exactly 4096 vertices and stay here, while 65
    // x 16 with 4160 and 1 x 1025 with 4100 go to a worker.
    const Case cases[] = {
        {1, 1, true},    {256, 1, true},   {257, 1, false}, {64, 16, true},
        {65, 16, false}, {1, 1024, true},  {1, 1025, false},
    };
    const int flags = 25;
    const uint32_t stride = UI::CalculateVertexStride(flags);
    for (const Case& c : cases)
    {
        Mesh* row = NewQuadRowMesh(c.quads);
        std::vector<UI::UIInstruction> list;
        std::ostringstream scene;
        scene << R"({"linear": false, "canvasAlpha": 1, "elements": [)";
        for (int i = 0; i < c.elements; ++i)
        {
            // Rows are 2 apart and their quads 1 high, so no two elements overlap.
            list.push_back(InstructionFor(*row, *material, TRS(Vector3f(3, float(2 * i), 0), 0, 1)));
            scene << (i == 0 ? "" : ",") << R"({"translation": [3, )" << 2 * i
                  << R"(, 0], "angle": 0, "scale": 1, "color": [1, 1, 1, 1], "positions": [)";
            for (int q = 0; q < c.quads; ++q)
                scene << (q == 0 ? "" : ",") << "[" << 2 * q << ",0,0],[" << 2 * q << ",1,0],[" << 2 * q + 1
                      << ",1,0],[" << 2 * q + 1 << ",0,0]";
            scene << R"(], "uv0": [)";
            for (int q = 0; q < c.quads; ++q)
                scene << (q == 0 ? "" : ",") << "[0,0],[0,1],[1,1],[1,0]";
            scene << R"(], "indices": [)";
            // The same six indices per quad as NewQuadRowMesh writes.
            for (int q = 0; q < c.quads; ++q)
                scene << (q == 0 ? "" : ",") << 4 * q << "," << 4 * q + 1 << "," << 4 * q + 2 << "," << 4 * q + 2
                      << "," << 4 * q + 3 << "," << 4 * q;
            scene << "]}";
        }
        scene << "]}";
        const uint32_t vertices = uint32_t(4 * c.quads * c.elements), indices = uint32_t(6 * c.quads * c.elements);

        // Run isn't used here, since the state between scheduling and waiting is what this test
        // looks at.
        UI::CanvasJobData settings;
        settings.screenSpace = true;
        settings.bucketNormalizedSize = 0.1f;
        settings.minimumBucketSize = 1;
        settings.shaderChannelFlags = flags;
        Device().ClearRecord();
        UI::ScheduleUIJobsForInstructions(m_Batches, unsigned(list.size()), list.data(), 1.0f, vertices, indices,
                                          &settings);
        // The task's index is the part of the job ID under the mask. It is kept in a local because
        // it is asked for again after the fence.
        const uint32_t task = m_Batches.geometryJobID & kUniqueSmallIDIndexMask;
        EXPECT_EQ(GetGfxDevice().GetGeometryJobTasks().HasJobInFlight(task), !c.here) << c.elements << "x" << c.quads;
        // The search text fits both the begin and the end calls, so the list shows their order as
        // well as their number.
        const auto writes = [this] {
            std::vector<std::string> out;
            for (const core::string& e : Device().GetRecord())
                if (std::strstr(e.c_str(), "BufferWrite(") != nullptr)
                    out.push_back(e.c_str());
            return out;
        };
        const std::string vertexBytes = std::to_string(vertices * stride), indexBytes = std::to_string(indices * 2);
        // Before the fence there may be two begins and no end, even when the geometry was already
        // written on this thread. One quad gives 4 x 60 = 240 vertex bytes and 12 index bytes.
        std::vector<std::string> expected = {"BeginBufferWrite(0," + vertexBytes + ")",
                                             "BeginBufferWrite(0," + indexBytes + ")"};
        EXPECT_EQ(writes(), expected) << c.elements << "x" << c.quads;
        CompleteFenceInternal(m_Batches.batchFence);
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
        // Added to the same list, so the second comparison also proves that no write was begun a
        // second time.
        expected.push_back("EndBufferWrite(" + vertexBytes + ")");
        expected.push_back("EndBufferWrite(" + indexBytes + ")");
        EXPECT_EQ(writes(), expected) << c.elements << "x" << c.quads;
        EXPECT_FALSE(GetGfxDevice().GetGeometryJobTasks().HasJobInFlight(task));

        std::istringstream reference(RunPython("ui_geometry_reference.py", scene.str()));
        const uint8_t* bytes = VertexBytes();
        // Stops reporting after five differences per case. Leaving the vertex loop early puts the
        // reference stream out of step, but then the index loop, which tests the same counter,
        // does not run at all.
        int wrong = 0;
        for (uint32_t v = 0; v < vertices && wrong < 5; ++v)
        {
            float floats[6], rest[8];
            std::memcpy(floats, bytes + size_t(v) * stride, 24);
            // Byte 28 skips the 24 bytes of position and normal and the 4 of colour, which are
            // compared as bytes below.
            std::memcpy(rest, bytes + size_t(v) * stride + 28, 32);
            // 18 values per vertex: 6 floats, then 4 colour values, then 8 floats.
            double want[18] = {};
            for (double& w : want)
                reference >> w;
            bool same = true;
            for (int k = 0; k < 6; ++k)
                same = same && std::fabs(floats[k] - want[k]) <= 1e-4;
            // No tolerance for the colours here: white vertices, a white tint and alpha 1 leave
            // nothing to round.
            for (int k = 0; k < 4; ++k)
                same = same && bytes[size_t(v) * stride + 24 + size_t(k)] == want[6 + k];
            for (int k = 0; k < 8; ++k)
                same = same && std::fabs(rest[k] - want[10 + k]) <= 1e-4;
            if (!same)
                ADD_FAILURE() << c.elements << "x" << c.quads << " vertex " << v << " of " << vertices << " " << ++wrong;
        }
        const uint16_t* written = IndexValues();
        for (uint32_t i = 0; i < indices && wrong < 5; ++i)
        {
            int want = -1;
            reference >> want;
            if (written[i] != want)
                ADD_FAILURE() << c.elements << "x" << c.quads << " index " << i << ": " << written[i] << " not " << want
                              << " " << ++wrong;
        }
        EXPECT_FALSE(reference.fail()) << c.elements << "x" << c.quads;
    }
}

namespace
{
// Five overlapping elements in two materials, drawn by five meshes, two
// pairs of which have the same shape and differ only in their colours.
class MeshSwapTest : public UIGeometryJobsTest
{
protected:
    // One element's state: the mesh as a place in m_Pool, with a negative number for no mesh, the
    // material as a place in m_Materials, and whether the fixed clip rect is on.
    struct Element
    {
        int mesh;
        int material;
        bool clipping;
    };
    using Scene = std::vector<Element>;
    void SetUp() override
    {
        UIGeometryJobsTest::SetUp();
        const ColorRGBA32 tinted[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                       ColorRGBA32(0, 0, 255, 128), ColorRGBA32(10, 20, 30, 40)};
        // Meshes 0 and 1 share a rectangle, and so do 2 and 3. Going from an even number to the
        // next one changes colours only. Mesh 4 has bounds of its own and no partner.
        m_Pool[0] = NewQuadMesh(Rectf(0, 0, 40, 40));
        m_Pool[1] = NewQuadMesh(Rectf(0, 0, 40, 40), tinted);
        m_Pool[2] = NewQuadMesh(Rectf(20, 20, 40, 40));
        m_Pool[3] = NewQuadMesh(Rectf(20, 20, 40, 40), tinted);
        m_Pool[4] = NewQuadMesh(Rectf(0, 0, 30, 40));
        m_Materials[0] = NewDrawingMaterial("a");
        m_Materials[1] = NewDrawingMaterial("b");
    }
    // Elements 1 and 2 share mesh 2 in different materials, which the tests use to replace a mesh
    // for both of its users or for just one. Elements 0 and 4 hold the pair 0 and 1, ready to be
    // traded.
    static Scene Initial() { return Scene{{0, 0, false}, {2, 1, false}, {2, 0, false}, {4, 1, false}, {1, 0, false}}; }
    // Sets every renderer to the scene; setters of unchanged values change no instruction.
    void Apply(const std::vector<UI::CanvasRenderer*>& renderers, const Scene& scene)
    {
        // Renderer i takes element i, so the scene needs at least as many entries as there are
        // renderers.
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const Element& e = scene[i];
            renderers[i]->SetMesh(e.mesh >= 0 ? m_Pool[e.mesh] : nullptr);
            renderers[i]->SetMaterial(m_Materials[e.material], 0);
            if (e.clipping)
                renderers[i]->EnableRectClipping(Rectf(5, 5, 50, 50));
            else
                renderers[i]->DisableRectClipping();
        }
    }
    // Makes one renderer per element, in scene order, and returns with the batches finished. The
    // vector has to come in empty, since new renderers are appended and Apply pairs them with the
    // scene from the front.
    UI::Canvas* Build(const Scene& scene, std::vector<UI::CanvasRenderer*>& renderers)
    {
        UI::Canvas* canvas = NewCanvas("swaps");
        for (size_t i = 0; i < scene.size(); ++i)
        {
            UI::CanvasRenderer* renderer = NewRenderer("element", &canvas->GetGameObject());
            // The slot has to exist before Apply sets a material in it.
            renderer->SetMaterialCount(1);
            renderers.push_back(renderer);
        }
        Apply(renderers, scene);
        UpdateCanvases();
        canvas->WaitOnBatchGeneration();
        return canvas;
    }
    // The batches, sub-batch ranges, bounds and written bytes, materials by their place.
    std::vector<uint8_t> Result(UI::Canvas* canvas) const
    {
        // The canvas must have been waited for. Materials go in as 0 for the first and 1 for
        // anything else, since two canvases being compared use the same two materials.
        const UI::Batches& b = canvas->GetBatches();
        std::vector<uint8_t> out;
        const auto add = [&out](const void* data, size_t bytes) {
            out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
        };
        add(&b.bounds, sizeof(b.bounds));
        for (const UI::Batch& batch : b.batches)
        {
            const int32_t fields[4] = {batch.nestedCanvas ? 1 : 0,
                                       batch.material == m_Materials[0]->GetInstanceID() ? 0 : 1, batch.firstSubBatch,
                                       batch.subBatchCount};
            add(fields, sizeof(fields));
        }
        // The written size is found from the draw ranges, as the furthest vertex and index that
        // any of them reaches. Buffers can be larger than that, and bytes behind the end may
        // differ between two canvases that draw the same.
        uint32_t vertices = 0, indices = 0;
        for (uint32_t s = 0; s < b.subBatchesInUse; ++s)
        {
            const DrawBuffersRange& range = b.subBatches[s].range;
            add(&range, sizeof(range));
            vertices = std::max(vertices, range.baseVertex + range.vertexCount);
            // The range holds a byte offset, and halving it gives the place of its first 16-bit
            // index.
            indices = std::max(indices, range.firstIndexByte / 2 + range.indexCount);
        }
        if (b.buffers != nullptr)
        {
            add(GfxDeviceRecording::BufferBytes(b.buffers->vertexBuffer), size_t(vertices) * b.vertexStride);
            add(GfxDeviceRecording::BufferBytes(b.buffers->indexBuffer), size_t(indices) * 2);
        }
        return out;
    }

    Mesh* m_Pool[5] = {};
    Material* m_Materials[2] = {};
};
} // namespace

// A change of meshes only, each for one of the same shape, writes the
// geometry again without a sort; any change that can move an element in
// the order or into another batch sorts. Either way the canvas ends as one
// built from scratch in the final state, and the device sees the calls of
// a full build.
TEST_F(MeshSwapTest, OnlyMeshesOfTheSameShapeSkipTheSortAndEndAsAFullBuild)
{
    struct Case
    {
        const char* name;
        void (*change)(Scene&);
        bool sorted;
    };
    // Elements that shared a mesh must still share one after the change: moving elements 1 and 2
    // to mesh 3 together is a plain rewrite, moving element 2 alone sorts. Coming to share is
    // allowed, as in the first case, where elements 0 and 4 both end on mesh 1.
    const Case cases[] = {
        {"one mesh for another of its shape", [](Scene& s) { s[0].mesh = 1; }, false},
        {"two meshes trade places", [](Scene& s) { s[0].mesh = 1, s[4].mesh = 0; }, false},
        {"both users of a mesh get the same new one", [](Scene& s) { s[1].mesh = s[2].mesh = 3; }, false},
        {"one of two users of a mesh", [](Scene& s) { s[2].mesh = 3; }, true},
        {"a mesh of other bounds", [](Scene& s) { s[0].mesh = 4; }, true},
        {"a mesh removed", [](Scene& s) { s[0].mesh = -1; }, true},
        {"another material", [](Scene& s) { s[4].material = 1; }, true},
        {"a clip rect", [](Scene& s) { s[3].clipping = true; }, true},
    };
    for (const Case& c : cases)
    {
        std::vector<UI::CanvasRenderer*> renderers;
        // A new canvas for each case, built from the initial scene, so the change is the only
        // difference. The counters are read after it, which keeps this first build out of the
        // differences.
        UI::Canvas* canvas = Build(Initial(), renderers);
        Scene changed = Initial();
        c.change(changed);
        Apply(renderers, changed);
        const uint64_t rebuilds = UI::GetCanvasBatchRebuildCount();
        const uint64_t rewrites = UI::GetCanvasGeometryRewriteCount();
        Device().ClearRecord();
        UpdateCanvases();
        canvas->WaitOnBatchGeneration();
        // Copied, because the record is cleared and filled again for the reference canvas below.
        const dynamic_array<core::string> calls = Device().GetRecord();
        // Both counters are checked, so exactly one of the two ways was taken, and once.
        EXPECT_EQ(UI::GetCanvasBatchRebuildCount() - rebuilds, c.sorted ? 1u : 0u) << c.name;
        EXPECT_EQ(UI::GetCanvasGeometryRewriteCount() - rewrites, c.sorted ? 0u : 1u) << c.name;

        std::vector<UI::CanvasRenderer*> fresh;
        UI::Canvas* reference = Build(changed, fresh);
        // This comparison has to stand before the colour change below, which alters the
        // reference's vertex bytes.
        EXPECT_EQ(Result(canvas), Result(reference)) << c.name;
        // A full build of the same totals, for the calls.
        fresh[3]->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        // Drops the calls of the reference's first build. What follows is a rebuild forced by a
        // new colour on a canvas that has been built before, like the one under test, with the
        // same number of vertices and indices.
        Device().ClearRecord();
        UpdateCanvases();
        reference->WaitOnBatchGeneration();
        // Two empty lists would compare equal, so an update that did nothing must not pass.
        EXPECT_FALSE(calls.empty()) << c.name;
        EXPECT_EQ(std::vector<core::string>(calls.begin(), calls.end()),
                  std::vector<core::string>(Device().GetRecord().begin(), Device().GetRecord().end()))
            << c.name;
    }
}

// A canvas large enough to be batched in jobs keeps its plan from the job:
// all users of two meshes getting new ones of the same shapes give the
// canvas a full build gives.
TEST_F(MeshSwapTest, ACanvasBatchedInJobsSwapsMeshesAsAFullBuild)
{
    Scene scene;
    // 300 elements are past the inline size of 256. They use meshes 0, 2 and 4 in turn, the
    // material changes after every seven, and every eleventh element is clipped.
    for (int i = 0; i < 300; ++i)
        scene.push_back(Element{(i % 3) * 2, (i / 7) % 2, i % 11 == 0});
    std::vector<UI::CanvasRenderer*> renderers;
    UI::Canvas* canvas = Build(scene, renderers);
    // Every user of mesh 0 goes to 1 and every user of mesh 2 to 3, so sharing is kept. Mesh 4 has
    // no partner of its shape and stays.
    for (Element& e : scene)
        if (e.mesh != 4)
            ++e.mesh;
    Apply(renderers, scene);
    const uint64_t rebuilds = UI::GetCanvasBatchRebuildCount();
    const uint64_t rewrites = UI::GetCanvasGeometryRewriteCount();
    UpdateCanvases();
    canvas->WaitOnBatchGeneration();
    EXPECT_EQ(UI::GetCanvasBatchRebuildCount() - rebuilds, 0u);
    EXPECT_EQ(UI::GetCanvasGeometryRewriteCount() - rewrites, 1u);
    std::vector<UI::CanvasRenderer*> fresh;
    UI::Canvas* reference = Build(scene, fresh);
    // Makes sure that the scene really splits into several draws, so that the comparison covers
    // more than a trivial plan.
    EXPECT_GT(canvas->GetBatches().subBatchesInUse, 2u);
    EXPECT_EQ(Result(canvas), Result(reference));
}

// Swaps that follow one another each start from the meshes the last one
// left and write only what changed, the rest copied from the last swap's
// bytes: a canvas whose meshes changed several times in a row, with full
// builds between, ends each frame as one built from scratch in its state.
TEST_F(MeshSwapTest, SwapsInARowEachEndAsAFullBuild)
{
    // One change and whether it has to sort. Plain function pointers are enough, as the lambdas
    // capture nothing.
    struct Step
    {
        void (*change)(Scene&);
        bool sorted;
    };
    struct Case
    {
        const char* name;
        size_t elements;
        std::vector<Step> steps;
    };
    // Each of the three changes undoes itself when repeated, so a scene can go back and forth
    // between two states. trade and share keep shapes and sharing and are rewrites; material moves
    // element 4 between batches and has to sort.
    const auto trade = [](Scene& s) { std::swap(s[0].mesh, s[4].mesh); };
    const auto share = [](Scene& s) { s[1].mesh = s[2].mesh = s[1].mesh == 2 ? 3 : 2; };
    const auto material = [](Scene& s) { s[4].material = 1 - s[4].material; };
    const Case cases[] = {
        {"a trade and back", 5, {{trade, false}, {trade, false}}},
        {"a shared mesh there and back twice", 5, {{share, false}, {share, false}, {share, false}, {share, false}}},
        {"two elements in turn", 5, {{share, false}, {trade, false}, {share, false}, {trade, false}}},
        {"a full build between swaps", 5, {{trade, false}, {material, true}, {share, false}, {trade, false}}},
        {"batched in jobs", 300, {{trade, false}, {share, false}, {trade, false}, {material, true}, {share, false}}},
    };
    for (const Case& c : cases)
    {
        // The scene lives across the steps of a case, so each step starts from what the last one
        // left.
        Scene scene = Initial();
        // The added elements all use mesh 4, which no step touches. The meshes being swapped
        // therefore have no users beyond the first five elements.
        for (size_t i = scene.size(); i < c.elements; ++i)
            scene.push_back(Element{4, int(i / 7) % 2, i % 11 == 0});
        std::vector<UI::CanvasRenderer*> renderers;
        UI::Canvas* canvas = Build(scene, renderers);
        for (size_t step = 0; step < c.steps.size(); ++step)
        {
            c.steps[step].change(scene);
            Apply(renderers, scene);
            // Read before each step's update, so a build or rewrite of an earlier step or of a
            // reference canvas is not counted.
            const uint64_t rebuilds = UI::GetCanvasBatchRebuildCount();
            const uint64_t rewrites = UI::GetCanvasGeometryRewriteCount();
            UpdateCanvases();
            canvas->WaitOnBatchGeneration();
            const bool sorted = c.steps[step].sorted;
            EXPECT_EQ(UI::GetCanvasBatchRebuildCount() - rebuilds, sorted ? 1u : 0u) << c.name << " step " << step;
            EXPECT_EQ(UI::GetCanvasGeometryRewriteCount() - rewrites, sorted ? 0u : 1u) << c.name << " step " << step;
            std::vector<UI::CanvasRenderer*> fresh;
            // A new canvas has no bytes from an earlier swap to copy, so a part wrongly kept from
            // the step before shows as a difference here.
            UI::Canvas* reference = Build(scene, fresh);
            EXPECT_EQ(Result(canvas), Result(reference)) << c.name << " step " << step;
        }
    }
}

// A swap on a canvas small enough is written here, on a larger one by a
// worker; either way the device sees the calls of a full build and the
// canvas ends as one built from scratch.
TEST_F(MeshSwapTest, ASwapIsWrittenHereOnlyOnASmallCanvasAndTheSameEitherWay)
{
    struct Case
    {
        size_t elements;
        bool here;
    };
    // The limit is the element count again, with 256 the last size written here. 257 quads have
    // 1028 vertices, well below the 4096 that limit a full build.
    const Case cases[] = {{5, true}, {256, true}, {257, false}, {300, false}};
    for (const Case& c : cases)
    {
        Scene scene = Initial();
        for (size_t i = scene.size(); i < c.elements; ++i)
            scene.push_back(Element{4, int(i / 7) % 2, i % 11 == 0});
        std::vector<UI::CanvasRenderer*> renderers;
        UI::Canvas* canvas = Build(scene, renderers);
        std::swap(scene[0].mesh, scene[4].mesh);
        Apply(renderers, scene);
        const uint64_t rewrites = UI::GetCanvasGeometryRewriteCount();
        Device().ClearRecord();
        UpdateCanvases();
        // Checked first, since the question of which thread wrote the geometry means something
        // only if this was a rewrite and not a full build.
        EXPECT_EQ(UI::GetCanvasGeometryRewriteCount() - rewrites, 1u) << c.elements;
        // Looked at before the wait, while a worker's job still counts as in flight.
        const uint32_t task = canvas->GetBatches().geometryJobID & kUniqueSmallIDIndexMask;
        EXPECT_EQ(GetGfxDevice().GetGeometryJobTasks().HasJobInFlight(task), !c.here) << c.elements;
        canvas->WaitOnBatchGeneration();
        const dynamic_array<core::string> calls = Device().GetRecord();

        std::vector<UI::CanvasRenderer*> fresh;
        UI::Canvas* reference = Build(scene, fresh);
        EXPECT_EQ(Result(canvas), Result(reference)) << c.elements;
        // As in the first swap test, a new colour forces a full build of the reference with the
        // same totals. The bytes were compared just before, and from here on only the device calls
        // are.
        fresh[3]->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        Device().ClearRecord();
        UpdateCanvases();
        reference->WaitOnBatchGeneration();
        EXPECT_FALSE(calls.empty()) << c.elements;
        EXPECT_EQ(std::vector<core::string>(calls.begin(), calls.end()),
                  std::vector<core::string>(Device().GetRecord().begin(), Device().GetRecord().end()))
            << c.elements;
    }
}
