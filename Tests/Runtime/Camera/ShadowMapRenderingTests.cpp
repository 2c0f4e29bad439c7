#include "Runtime/Camera/ShadowMapRendering.h"

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/SharedLightData.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Bit 63 two-sided, 40-62 material, 24-39 mesh, then sub-mesh and depth (or
// the static-batch first sub-mesh); each field cut to its width.
TEST(ShadowCasterSortKey, FieldsTakeTheirBitsAndAreCutToWidth)
{
    struct Case
    {
        bool twoSided;
        uint32_t material, mesh;
        uint16_t staticFirst, staticCount;
        uint32_t subMesh, depth;
        uint64_t expected;
    } cases[] = {
        {true, 0, 0, 0, 0, 0, 0, 0x8000000000000000ull},
        {false, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0x7FFFFF0000000000ull},
        {false, 0, 0x12345678u, 0, 0, 0, 0, 0x0000005678000000ull},
        {false, 0, 0, 0, 0, 0x1FF, 0xFFFF, 0x0000000000FF3FFFull},
        {false, 0, 0, 0xBEEF, 3, 7, 100, 0x000000000000BEEFull}, // static batch: no sub-mesh, no depth
        {true, 5, 9, 0, 0, 2, 16383, 0x8000050009023FFFull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCasterSortKey(c.twoSided, c.material, c.mesh, c.staticFirst, c.staticCount, c.subMesh, c.depth),
                  c.expected)
            << std::hex << c.expected;
}

// Depth is z / w through the camera's clip matrix, clamped to 1, 0 behind.
TEST(ShadowCasterSortKey, DepthIsClipDepthOver14Bits)
{
    Matrix4x4f clip;
    clip.SetPerspective(60, 1, 1, 101);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1)); // the camera looks down +z of the world
    clip *= flip;
    // GL clip depth (ndc z) of a point at view distance d: (f + n)/(f - n) - 2 f n / ((f - n) d).
    auto ndc = [](double d) { return (102.0 / 100.0) - 2.0 * 101.0 / (100.0 * d); };
    for (const double d : {1.5, 10.0, 50.0, 100.0})
        EXPECT_EQ(ShadowCasterSortDepth(clip, Vector3f(0, 0, float(d))),
                  ndc(d) < 0 ? 0u : uint32_t(std::min(ndc(d), 1.0) * 16383.0))
            << d;
    EXPECT_EQ(ShadowCasterSortDepth(clip, Vector3f(0, 0, 1.01f)), 0u) << "ndc below 0";
    EXPECT_EQ(ShadowCasterSortDepth(clip, Vector3f(0, 0, 500)), 16383u) << "beyond far";
}

// Same material and mesh sort by sub-mesh, then by depth; two-sided casters
// come after every one-sided one.
TEST(ShadowCasterSortKey, OrderGroupsMaterialsAndMeshesAndPutsTwoSidedLast)
{
    std::vector<ShadowCasterSortData> entries = {
        {ShadowCasterSortKey(true, 1, 1, 0, 0, 0, 10), 0, 0},   {ShadowCasterSortKey(false, 2, 1, 0, 0, 0, 5), 1, 0},
        {ShadowCasterSortKey(false, 1, 1, 0, 0, 1, 3), 2, 0},   {ShadowCasterSortKey(false, 1, 1, 0, 0, 0, 900), 3, 0},
        {ShadowCasterSortKey(false, 1, 1, 0, 0, 0, 20), 4, 0},  {ShadowCasterSortKey(false, 1, 2, 0, 0, 0, 0), 5, 0},
    };
    std::sort(entries.begin(), entries.end(), ShadowCasterSortDataSorter());
    std::vector<uint32_t> order;
    for (const ShadowCasterSortData& e : entries)
        order.push_back(e.casterIndex);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 3, 2, 5, 1, 0}));
}

// 9 for the two-sided bit, 10 for the material, then the batch renderer's own
// reason, then 1 for a fade or bias change.
TEST(ShadowCasterBatchBreak, CausesInOrderOfTheKeyBits)
{
    const uint64_t base = ShadowCasterSortKey(false, 7, 3, 0, 0, 0, 100);
    struct Case
    {
        uint64_t key;
        int canBatch;
        bool stateChanged;
        int expected;
    } cases[] = {
        {base, 0, false, kBatchBreakNone},
        {ShadowCasterSortKey(false, 7, 4, 0, 0, 2, 5), 0, false, kBatchBreakNone}, // mesh and depth may batch
        {ShadowCasterSortKey(true, 7, 3, 0, 0, 0, 100), 0, false, 9},
        {ShadowCasterSortKey(true, 8, 3, 0, 0, 0, 100), kBatchBreakPass, true, 9},
        {ShadowCasterSortKey(false, 8, 3, 0, 0, 0, 100), kBatchBreakPass, true, 10},
        {base, kBatchBreakOddNegativeScale, true, kBatchBreakOddNegativeScale},
        {base, 0, true, kBatchBreakPerObjectValue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowCasterBatchBreakCause(base, c.key, c.canBatch, c.stateChanged), c.expected) << std::hex << c.key;
}

TEST(ShadowMapPasses, MasksAndPassBitsPerLightType)
{
    EXPECT_EQ(ShadowMapPassMask(kLightPoint), 63u);
    EXPECT_EQ(ShadowMapPassMask(kLightDirectional), 960u);
    EXPECT_EQ(ShadowMapPassMask(kLightSpot), 1024u);
    uint32_t faces = 0, cascades = 0;
    for (int i = 0; i < 6; ++i)
        faces |= ShadowMapPassBit(kLightPoint, i);
    for (int i = 0; i < 4; ++i)
        cascades |= ShadowMapPassBit(kLightDirectional, i);
    EXPECT_EQ(faces, 63u);
    EXPECT_EQ(cascades, 960u);
    EXPECT_EQ(ShadowMapPassBit(kLightSpot, 0), 1024u);
}

// Each face's view looks along its direction (the view's -z) with the
// cubemap's (s, t) as clip x and y, as the GL ES cubemap selection table says:
// +X (-rz, -ry), -X (rz, -ry), +Y (rx, rz), -Y (rx, -rz), +Z (rx, -ry), -Z (-rx, -ry).
TEST(CubemapFaces, ViewsMatchTheCubemapFaceSelection)
{
    const Vector3f position(1, -2, 3);
    const Vector3f directions[] = {
        Vector3f(1, 0.3f, -0.2f), Vector3f(-1, -0.4f, 0.1f), Vector3f(0.25f, 1, -0.5f),
        Vector3f(-0.3f, -1, 0.6f), Vector3f(0.2f, -0.7f, 1),  Vector3f(0.45f, 0.1f, -1),
    };
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f& r = directions[face];
        float sc, tc, ma;
        switch (face)
        {
            case 0: sc = -r.z; tc = -r.y; ma = r.x; break;
            case 1: sc = r.z; tc = -r.y; ma = -r.x; break;
            case 2: sc = r.x; tc = r.z; ma = r.y; break;
            case 3: sc = r.x; tc = -r.z; ma = -r.y; break;
            case 4: sc = r.x; tc = -r.y; ma = r.z; break;
            default: sc = -r.x; tc = -r.y; ma = -r.z; break;
        }
        const Vector3f view = PointLightFaceView(face, position).MultiplyPoint3(position + r);
        ASSERT_LT(view.z, 0.0f) << "face " << face << " looks down -z";
        EXPECT_NEAR(view.x / -view.z, sc / ma, 1e-5f) << "face " << face;
        EXPECT_NEAR(view.y / -view.z, tc / ma, 1e-5f) << "face " << face;
    }
}

// The params turn a face's 0..1 depth back into view distance:
// distance = y / (depth + x), with f = 1.01 x range.
TEST(PointLightShadows, ProjectionParamsInvertTheFaceDepth)
{
    struct Case
    {
        float range, nearPlane;
    } cases[] = {{10, 0.2f}, {5, 0}, {100, 0.05f}};
    for (const Case& c : cases)
    {
        const Vector4f params = PointLightProjectionParams(c.range, c.nearPlane, 0.05f);
        const double f = 1.01 * c.range;
        const double n = std::max<double>(c.nearPlane, std::min(0.01 * c.range, 0.1));
        EXPECT_NEAR(params.x, f / (n - f), 1e-5);
        EXPECT_NEAR(params.y, f * n / (n - f), 1e-4);
        EXPECT_EQ(params.z, 0.05f);
        EXPECT_EQ(params.w, 0.97f);
        Matrix4x4f projection;
        projection.SetPerspective(90, 1, float(n), float(f));
        for (const float distance : {float(n) * 2, c.range * 0.5f, c.range})
        {
            const float z = projection.Get(2, 2) * -distance + projection.Get(2, 3);
            const float depth = (z / distance + 1) * 0.5f;
            EXPECT_NEAR(params.y / (depth + params.x), distance, distance * 1e-3f) << c.range << " " << distance;
        }
    }
}

TEST(ShadowProjection, ReversedDepthNegatesTheThirdRowOnly)
{
    Matrix4x4f projection;
    projection.SetPerspective(50, 1.5f, 0.5f, 40);
    Matrix4x4f out;
    GetProjMatrixForShadowToWorldComposition(false, projection, out);
    EXPECT_TRUE(CompareApproximately(out, projection, 0));
    GetProjMatrixForShadowToWorldComposition(true, projection, out);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(out.Get(row, column), row == 2 ? -projection.Get(row, column) : projection.Get(row, column));
}
} // namespace

#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"

namespace
{
// (event, pass bit) of each marker that ran, in order.
std::vector<std::pair<int, int>> s_Ran;
void RecordRan(int id)
{
    s_Ran.emplace_back(id / 100, id % 100);
}

class RenderShadowMapsTest : public renderlooptests::RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Pool = std::make_unique<renderlooptests::ScopedRenderTexturePool>();
        GetGraphicsCaps().hasRenderToCubemap = true;
        GetGraphicsCaps().hasRenderToCubemapDepth = true;
        m_Light = VORLA_NEW(SharedLightData, kMemTempAlloc)(kMemTempAlloc);
        m_Light->range = 10.0f;
        m_Light->shadowNearPlane = 0.2f;
        m_Light->shadowBias = 0.05f;
        m_Light->shadowType = kShadowHard;
        // One marker per light event and pass bit.
        for (const int event : {kLightEventBeforeShadowMap, kLightEventAfterShadowMap, kLightEventBeforeShadowMapPass,
                                kLightEventAfterShadowMapPass})
            for (int bit = 0; bit <= 10; ++bit)
            {
                RenderingCommandBuffer* buffer =
                    VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Marker");
                CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordRan, event * 100 + bit);
                m_Light->renderEvents.AddCommandBuffer(event, buffer, 1u << bit);
                buffer->Release();
            }
        s_Ran.clear();
    }
    void TearDown() override
    {
        m_Light->Release();
        m_Pool.reset();
        RenderLoopTest::TearDown();
    }

    // A header without casters, as the prepare job leaves it.
    ShadowMapJobHeader* NewHeader(int lightType)
    {
        m_Light->type = LightType(lightType);
        ShadowJobData camera;
        ShadowMapJobHeader* header =
            VORLA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)(kMemTempJobAlloc, camera, *m_Light, &m_Bounds);
        header->shadowMapWidth = 64;
        header->shadowMapHeight = lightType == kLightDirectional ? 32 : 64;
        header->isCube = lightType == kLightPoint;
        header->renderTextureFormat = kRTFormatShadowMap;
        header->cascadeCount = 2;
        PrepareShadowMapsJob(header);
        header->cascadesSetUp = 2;
        header->cascadeColumns = 2;
        header->cascadeTileWidth = header->cascadeTileHeight = 32;
        for (int i = 0; i < 2; ++i)
            header->cascades[i].isValid = true;
        return header;
    }

    std::unique_ptr<renderlooptests::ScopedRenderTexturePool> m_Pool;
    SharedLightData* m_Light = nullptr;
    MinMaxAABB m_Bounds;
};

// Whole-map events 0 and 1 carry the light's mask; 4 and 5 each pass's bit,
// around every pass, in order.
TEST_F(RenderShadowMapsTest, LightEventsCarryTheMapAndPassMasks)
{
    using Ran = std::vector<std::pair<int, int>>;
    auto expect = [](uint32_t whole, const std::vector<int>& passes) {
        Ran ran;
        for (int bit = 0; bit <= 10; ++bit)
            if ((whole >> bit) & 1)
                ran.emplace_back(0, bit);
        for (const int bit : passes)
        {
            ran.emplace_back(4, bit);
            ran.emplace_back(5, bit);
        }
        for (int bit = 0; bit <= 10; ++bit)
            if ((whole >> bit) & 1)
                ran.emplace_back(1, bit);
        return ran;
    };
    struct Case
    {
        int type;
        uint32_t whole;
        std::vector<int> passes;
    } cases[] = {
        {kLightDirectional, 960, {6, 7}},
        {kLightSpot, 1024, {10}},
        {kLightPoint, 63, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        ShadowMapJobHeader* header = NewHeader(c.type);
        s_Ran.clear();
        ShaderPassContext pass(kMemTempAlloc);
        RenderTexture* map = RenderShadowMaps(*header, pass, 0);
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->GetName(), "Shadowmap");
        EXPECT_EQ(map->GetDimension(), c.type == kLightPoint ? kTexDimCUBE : kTexDim2D);
        EXPECT_EQ(s_Ran, expect(c.whole, c.passes)) << "light type " << c.type;
        m_Light->renderEvents.CleanupCommandBuffers();
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseTempBuffer(map);
        header->Release();
    }
}

// A point light's depth parameters: f = 1.01 x range, n = max(near plane, min(0.01 x range, 0.1)).
TEST_F(RenderShadowMapsTest, PointLightProjectionParamsFromRangeNearPlaneAndBias)
{
    ShadowMapJobHeader* header = NewHeader(kLightPoint);
    ShaderPassContext pass(kMemTempAlloc);
    RenderTexture* map = RenderShadowMaps(*header, pass, 0);
    ASSERT_NE(map, nullptr);
    int index = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("_LightProjectionParams", &index));
    const Vector4f params =
        GetGfxDevice().GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(index));
    const double f = 1.01 * 10.0, n = 0.2;
    EXPECT_NEAR(params.x, f / (n - f), 1e-5);
    EXPECT_NEAR(params.y, f * n / (n - f), 1e-5);
    EXPECT_FLOAT_EQ(params.z, 0.05f);
    EXPECT_FLOAT_EQ(params.w, 0.97f);
    ASSERT_TRUE(IsVectorBuiltinParam("_LightPositionRange", &index));
    EXPECT_FLOAT_EQ(GetGfxDevice().GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(index)).w, 0.1f);
    m_Light->renderEvents.CleanupCommandBuffers();
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    header->Release();
}

// Casters of one pass are drawn grouped by material, nearest first within a
// material, two-sided casters after all one-sided ones, and those not seen
// by the pass not at all; same-material neighbours share a batch (dynamic
// only when asked), and a change of material or of sidedness ends it.
TEST_F(RenderShadowMapsTest, CastersAreDrawnByMaterialDepthAndSidednessInBatches)
{
    Material* first = NewTaggedMaterial("", true);
    Material* second = NewTaggedMaterial("", true);
    // The key orders materials by their instance IDs.
    if (first->GetInstanceID() > second->GetInstanceID())
        std::swap(first, second);
    struct Caster
    {
        Material* material;
        float z;
        uint32_t shadowCasting;
        uint32_t cascades;
    } const scene[] = {
        {second, 5.0f, 1, 1}, {first, 8.0f, 1, 1}, {second, 3.0f, 1, 1},
        {first, 2.0f, 2, 1},  // two-sided
        {first, 1.0f, 1, 2},  // seen by the second cascade only
        {first, 6.0f, 1, 1},
    };
    const int count = int(std::size(scene));
    std::vector<AABB> bounds;
    for (const Caster& c : scene)
        bounds.push_back(AABB(Vector3f(0, 0, c.z), Vector3f(0.5f, 0.5f, 0.5f)));
    std::vector<ShadowCasterData> casters(static_cast<size_t>(count));
    std::vector<ShadowCasterPartData> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const int node = AddNode({scene[i].material}, Vector3f(0, 0, scene[i].z), scene[i].shadowCasting);
        casters[size_t(i)].nodeIndex = node;
        casters[size_t(i)].worldAABB = &bounds[size_t(i)];
        casters[size_t(i)].visibleCascades = scene[i].cascades;
        casters[size_t(i)].partsStartIndex = i;
        casters[size_t(i)].partsEndIndex = i + 1;
        parts[size_t(i)].shader = scene[i].material->GetShader();
        parts[size_t(i)].material = m_Scene->renderNodeQueue.GetNode(node).materials[0].sharedMaterialData;
    }
    ShadowMapJobHeader* header = NewHeader(kLightSpot);
    // Clip depth z / 10: nearer casters have smaller keys.
    header->jobData.nonObliqueWorldToClip.SetScale(Vector3f(1, 1, 0.1f));
    GfxDevice& device = GetGfxDevice();
    for (const bool dynamicBatching : {true, false})
    {
        renderlooptests::g_Draws.clear();
        renderlooptests::g_BatchDynamic.clear();
        const uint32_t before = device.GetFrameStats().m_Client.shadowCasters;
        ShaderPassContext pass(kMemTempAlloc);
        RenderCasters(device, 0, *header, pass, casters.data(), count, parts.data(), m_Scene->renderNodeQueue,
                      dynamicBatching, nullptr);
        EXPECT_EQ(device.GetFrameStats().m_Client.shadowCasters - before, 5u);
        const std::vector<std::string> expected = {"batch 5,1", "batch 2,0", "single 3"};
        EXPECT_EQ(renderlooptests::g_Draws, expected) << "dynamic batching " << dynamicBatching;
        EXPECT_EQ(renderlooptests::g_BatchDynamic, std::vector<bool>(2, dynamicBatching));
    }
    header->Release();
}
} // namespace
