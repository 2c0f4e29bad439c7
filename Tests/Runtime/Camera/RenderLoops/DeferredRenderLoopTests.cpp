#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/DeferredLighting.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Shaders/IntShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>

using namespace renderlooptests;

namespace
{
// Per deferred camera event: the event and the clears and draws recorded before it.
std::vector<std::string> s_Events;

// Records compare field by field up to the last one: a copy need not carry
// the padding after it.
bool SameRecord(const RenderObjectData& a, const RenderObjectData& b)
{
    return std::memcmp(&a, &b, offsetof(RenderObjectData, sortingGroupKey) + sizeof(a.sortingGroupKey)) == 0;
}

int CountRecords(const char* prefix)
{
    return int(static_cast<GfxDeviceRecording&>(GetGfxDevice()).RecordOf(prefix).size());
}

void RecordEvent(int eventID)
{
    s_Events.push_back(std::to_string(eventID) + " clears " + std::to_string(CountRecords("Clear")) + " states " +
                       std::to_string(CountRecords("SetDepthState")));
}

// The stencil unit on one pixel, from the compare and operation numbering of the device states.
uint8_t ApplyStencil(const GfxStencilState& state, int reference, uint8_t value, bool depthPasses)
{
    const uint8_t r = uint8_t(reference) & state.readMask, v = value & state.readMask;
    bool test = true;
    switch (state.stencilFuncFront)
    {
    case 1: test = false; break;
    case 2: test = r < v; break;
    case 3: test = r == v; break;
    case 4: test = r <= v; break;
    case 5: test = r > v; break;
    case 6: test = r != v; break;
    case 7: test = r >= v; break;
    default: break;
    }
    const uint8_t op = !test ? state.stencilFailOpFront : !depthPasses ? state.stencilZFailOpFront
                                                                       : state.stencilPassOpFront;
    uint8_t result = value;
    switch (op)
    {
    case 1: result = 0; break;
    case 2: result = uint8_t(reference); break;
    case 5: result = uint8_t(~value); break;
    default: break;
    }
    return uint8_t((value & ~state.writeMask) | (result & state.writeMask));
}

struct Pixel
{
    uint8_t stencil;
    // Where the stored surface lies against the light volume.
    enum { kInFront, kInside, kBehind } place;
};

// Marking (both faces) then the light's front faces compared less-or-equal;
// returns whether the light shaded the pixel, and leaves its stencil in place.
bool DrawMarkedLight(Pixel& pixel, uint32_t layerBits)
{
    const GfxStencilState marking = StencilMarkingState(layerBits);
    const int markingReference = int(layerBits | 192);
    const bool frontVisible = pixel.place != Pixel::kInFront;
    const bool backVisible = pixel.place == Pixel::kBehind;
    pixel.stencil = ApplyStencil(marking, markingReference, pixel.stencil, frontVisible);
    pixel.stencil = ApplyStencil(marking, markingReference, pixel.stencil, backVisible);
    int reference = 0;
    const GfxStencilState light = DeferredLightStencilState(true, false, layerBits, reference);
    const uint8_t before = pixel.stencil;
    const bool lit = frontVisible && ((uint8_t(reference) & light.readMask) == (before & light.readMask));
    pixel.stencil = ApplyStencil(light, reference, pixel.stencil, frontVisible);
    return lit;
}
} // namespace

TEST(DeferredLightingLayers, TheFirstFourUsedLayersTakeBitsThreeToZero)
{
    LightingLayers layers;
    layers.InitFromUsedLightMask((1u << 1) | (1u << 4) | (1u << 9) | (1u << 20) | (1u << 31));
    EXPECT_EQ(5, layers.usedCount);
    const std::pair<int, int> expected[] = {{1, 3}, {4, 2}, {9, 1}, {20, 0}, {31, -1}, {0, -1}, {5, -1}};
    for (const auto& [layer, bit] : expected)
        EXPECT_EQ(bit, layers.stencilBit[layer]) << "layer " << layer;
    // A light that lights layers 4 and 31 only: bits of 1, 9 and 20; 31 has none.
    EXPECT_EQ(0b1011u, LightMask((1u << 4) | (1u << 31), layers));
    EXPECT_EQ(0u, LightMask(0xFFFFFFFFu, layers));
}

TEST(DeferredShaderRenderState, StencilDifferencesBreakWithTheirCauses)
{
    DeferredShaderRenderState a;
    a.stencilRef = 0x80 | 0x04;
    DeferredShaderRenderState b = a;
    EXPECT_EQ(0, a.IsDifferentFromWithCause(b));
    b.stencilRef = 0x80 | 0x02;
    EXPECT_EQ(8, a.IsDifferentFromWithCause(b));
    b.stencilRef = 0x80 | 0x40 | 0x04;
    EXPECT_EQ(1, a.IsDifferentFromWithCause(b));
    // A material change is found first.
    SharedMaterialData other(kMemTempAlloc);
    b.material = &other;
    EXPECT_EQ(int(kBatchBreakMaterial), a.IsDifferentFromWithCause(b));
}

TEST(DeferredLightVolume, KindsFromThePlanesTheVolumeCuts)
{
    struct Case
    {
        uint32_t type;
        bool nearCut, farCut;
        uint32_t lightmapMode;
        bool asQuad, marked, insideNear;
    };
    const Case cases[] = {
        {kLightPoint, false, false, 0, false, true, false}, {kLightSpot, true, false, 0, false, false, true},
        {kLightPoint, true, true, 0, true, false, false},   {kLightDirectional, false, false, 0, true, false, false},
        {kLightPoint, false, false, 1, false, false, false},
    };
    for (const Case& c : cases)
    {
        ActiveLight light;
        light.type = c.type;
        light.intersectsNear = c.nearCut;
        light.intersectsFar = c.farCut;
        light.lightmapMode = c.lightmapMode;
        const LightVolumeKind kind = ClassifyLightVolume(light);
        EXPECT_EQ(c.asQuad, kind.asQuad) << c.type << c.nearCut << c.farCut;
        EXPECT_EQ(c.marked, kind.marked) << c.type << c.nearCut << c.farCut;
        EXPECT_EQ(c.insideNear, kind.insideNear) << c.type << c.nearCut << c.farCut;
    }
    EXPECT_EQ(int(kCullBack), DeferredLightRasterState(false).cullMode);
    EXPECT_EQ(4, DeferredLightDepthState(false).depthFunc);
    EXPECT_EQ(int(kCullFront), DeferredLightRasterState(true).cullMode);
    EXPECT_EQ(5, DeferredLightDepthState(true).depthFunc);
    EXPECT_EQ(0, DeferredLightDepthState(true).depthWrite);
}

// A marked light shades drawn pixels inside its volume whose layer it
// lights, and leaves bit 4 zero everywhere.
TEST(DeferredLightStencil, AMarkedVolumeLightsOnlyDrawnPixelsInsideIt)
{
    const uint32_t excludedBit = 0x04;
    struct Case
    {
        Pixel pixel;
        bool lit;
    };
    const Case cases[] = {
        {{0x80, Pixel::kInside}, true},        {{0xC1, Pixel::kInside}, true},
        {{0x80, Pixel::kInFront}, false},      {{0x80, Pixel::kBehind}, false},
        {{0x00, Pixel::kInside}, false},       {{0x80 | 0x04, Pixel::kInside}, false},
        {{0xC0 | 0x04, Pixel::kBehind}, false},
    };
    for (Case c : cases)
    {
        const uint8_t start = c.pixel.stencil;
        EXPECT_EQ(c.lit, DrawMarkedLight(c.pixel, excludedBit)) << int(start) << " at " << int(c.pixel.place);
        EXPECT_EQ(0, c.pixel.stencil & 0x10) << int(start);
        EXPECT_EQ(start, c.pixel.stencil) << int(start);
    }
    // All layers lit: the marking always runs.
    EXPECT_EQ(8, StencilMarkingState(0).stencilFuncFront);
    EXPECT_EQ(6, StencilMarkingState(excludedBit).stencilFuncFront);
}

TEST(DeferredLightStencil, ABakedModeLightLightsOnlyNotLightmappedPixels)
{
    int reference = 0;
    const GfxStencilState state = DeferredLightStencilState(false, true, 0, reference);
    const std::pair<uint8_t, bool> cases[] = {{0x80, false}, {0xC0, true}, {0xC5, true}, {0x40, false}, {0, false}};
    for (const auto& [stencil, lit] : cases)
        EXPECT_EQ(lit, (uint8_t(reference) & state.readMask) == (stencil & state.readMask)) << int(stencil);
    EXPECT_EQ(0xFF, state.writeMask);
    EXPECT_EQ(0, state.stencilPassOpFront);
}

// A map rendered for a light this frame is kept for the forward objects only
// when they receive it; the deferred lights keep the sun's even when its
// screen-space mask could not be made, so that the forward pass does not
// render the map again, while the pre-pass lights keep only a map they have.
TEST(DeferredShadowCaching, StoredForForwardReceiversAndReleasedOtherwise)
{
    struct Case
    {
        const char* what;
        bool directional, receivers, cascades, prePass, haveMap;
        bool store;
    } cases[] = {
        {"sun with its mask", true, true, true, false, true, true},
        {"sun without a mask", true, true, true, false, false, true},
        {"pre-pass sun without a mask", true, true, true, true, false, false},
        {"pre-pass sun with its mask", true, true, true, true, true, true},
        {"sun without cascaded maps", true, true, false, false, true, false},
        {"spot without cascaded maps", false, true, false, false, true, true},
        {"spot without forward receivers", false, false, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        const DeferredShadowCaching caching =
            DecideDeferredShadowCaching(c.directional, c.receivers, c.cascades, c.prePass, c.haveMap);
        EXPECT_EQ(c.store, caching.store) << c.what;
        EXPECT_EQ(!c.store, caching.releaseAfter) << c.what;
    }
}

namespace
{
class DeferredLoopTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredShading = true;
        caps.maxMRTs = 8;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        caps.supportsRenderTextureFormat[kRTFormatA2R10G10B10] = true;
        caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = true;
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            RenderBufferManager::InitRenderBufferManager();
            m_OwnsBufferManager = true;
        }
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        // The light material lives as long as the process, so its shader does too.
        static Shader* s_LightShader = nullptr;
        if (s_LightShader == nullptr)
        {
            s_LightShader = NewTaggedShader({""}, 2, false);
            m_Shaders.pop_back();
        }
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_ShaderID =
            s_LightShader->GetInstanceID();
        m_Stack.BeginRenderingOneCamera(*m_Camera);
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, &m_Stack);
        for (int eventID = 4; eventID <= 9; ++eventID)
        {
            RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "event");
            CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordEvent, eventID);
            m_Camera->GetRenderEventsContext().AddCommandBuffer(eventID, buffer, 1);
            m_Buffers.push_back(buffer);
        }
        s_Events.clear();
    }
    void TearDown() override
    {
        m_Camera->GetRenderEventsContext().RemoveAllCommandBuffers();
        for (RenderingCommandBuffer* buffer : m_Buffers)
            buffer->Release();
        RenderTexture::SetActive(nullptr);
        m_Stack.ReleaseResources();
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        if (m_OwnsBufferManager)
            RenderBufferManager::CleanupRenderBufferManager();
        GetGraphicsCaps() = m_SavedCaps;
        RenderLoopTest::TearDown();
    }

    // A shader with a deferred sub-shader of one "DEFERRED" pass.
    Material* NewDeferredMaterial()
    {
        Shader* shader = NewTestShader("Test/Deferred");
        Lumaq::SerializedSubShader sub;
        sub.m_Passes.push_back(TestPass("DEFERRED", "Deferred"));
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
        BuildTestShader(*shader);
        m_Shaders.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Materials.push_back(material);
        return material;
    }

    // The non-zero stencil references set with stencil on, in order (the
    // state after the lights sets 0).
    std::vector<int> StencilReferences()
    {
        std::vector<int> references;
        for (const core::string& entry : Device().RecordOf("SetStencilState(1,"))
            if (const int reference = std::stoi(std::string(entry.c_str()).substr(18)))
                references.push_back(reference);
        return references;
    }

    // One record per node, its first material, in node order.
    void RunLoop(dynamic_array<RenderObjectData>& list, dynamic_array<RenderObjectData>& forward)
    {
        CullResults results;
        CopyActiveLights(m_Lights, results.activeLights);
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        RenderLoopContext& context = *m_Loop->context;
        context.PrepareFrame(false, false);
        for (uint32_t n = 0; n < uint32_t(m_Scene->renderNodeQueue.GetNodesCount()); ++n)
        {
            RenderObjectData& record = list.emplace_back();
            std::memset(&record, 0, sizeof(record));
            record.nodeIndex = n;
            record.subShaderIndex = -1;
            record.renderQueue = 2000;
            record.materialSortKey = n;
            record.shader = m_Scene->renderNodeQueue.GetNode(int(n)).materials[0].sharedMaterialData->cachedShader;
            record.sortDistance = -float(n);
        }
        RenderTexture* depth = nullptr;
        RenderTexture* normals = nullptr;
        m_Resolved = true;
        DoDeferredRenderLoop(context, list, forward, results, depth, normals, m_Resolved);
        m_Depth = depth;
        CleanupAfterRenderLoop(*m_Loop);
    }

    void Frame()
    {
        CullResults results;
        CopyActiveLights(m_Lights, results.activeLights);
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        DoRenderLoop(*m_Loop, kRenderPathDeferred, results, nullptr, false);
        CleanupAfterRenderLoop(*m_Loop);
    }

    // A light of the type; the record holds one count for the test's list.
    ActiveLight& AddLight(LightType type, uint32_t cullingMask)
    {
        SharedLightData* data = VORLA_NEW(SharedLightData, kMemTempAlloc)(kMemTempAlloc);
        data->type = type;
        data->range = 2.0f;
        data->cotanHalfSpotAngle = 1.0f;
        data->localToWorld.SetTranslate(Vector3f(0, 0, 5));
        ActiveLight& light = m_Lights.lights.emplace_back();
        light.lightData = data;
        light.type = uint32_t(type);
        light.cullingMask = cullingMask;
        light.isVisibleOnScreen = true;
        light.screenRect[0] = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
        if (type == kLightDirectional)
            ++m_Lights.numDirectional;
        else if (type == kLightSpot)
            ++m_Lights.numOnscreenSpot;
        else
            ++m_Lights.numOnscreenPoint;
        return light;
    }

    GraphicsCaps m_SavedCaps;
    bool m_OwnsBufferManager = false;
    GraphicsSettings* m_Settings = nullptr;
    CameraStackRenderingState m_Stack;
    std::vector<RenderingCommandBuffer*> m_Buffers;
    ActiveLights m_Lights;
    RenderTexture* m_Depth = nullptr;
    bool m_Resolved = false;
};
} // namespace

// With nothing to draw the G-buffer is still made and cleared, one empty
// job runs between events 4 and 5, and in low dynamic range the final pass
// draws between 8 and 9.
TEST_F(DeferredLoopTest, AnEmptyListStillCreatesAndClearsTheGBuffer)
{
    Device().ClearRecord();
    Frame();
    for (int type : {10, 11, 12, 13})
        EXPECT_NE(nullptr, m_Stack.GetBuiltinRT(type)) << type;
    EXPECT_EQ(nullptr, m_Stack.GetBuiltinRT(16));
    ASSERT_EQ(6u, s_Events.size());
    EXPECT_EQ("4 clears 1", s_Events[0].substr(0, 10));
    EXPECT_EQ("5 clears 1", s_Events[1].substr(0, 10));
    EXPECT_EQ(1, int(Device().RecordOf("Clear(7,0,0,0,0,1,0)").size()));
    EXPECT_TRUE(g_Draws.empty());
    // The final pass applies the light material's pass between 8 and 9.
    EXPECT_EQ(s_Events[4].substr(0, 1), "8");
    EXPECT_NE(s_Events[4].substr(s_Events[4].find("states")), s_Events[5].substr(s_Events[5].find("states")));
}

TEST_F(DeferredLoopTest, ClearFlagsFourClearTheGBufferColourOnly)
{
    m_Camera->SetClearFlags(4);
    Device().ClearRecord();
    Frame();
    EXPECT_EQ(1, int(Device().RecordOf("Clear(1,0,0,0,0,1,0)").size()));
    EXPECT_TRUE(Device().RecordOf("Clear(7,").empty());
}

TEST_F(DeferredLoopTest, InHDRTheCameraTargetIsTheLightBufferAndEightAndNineFollowEachOther)
{
    RenderTexture* target = NewPlayerTestObject<RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(32);
    target->SetColorFormat(kRTFormatARGBHalf);
    ASSERT_TRUE(target->Create());
    m_Camera->SetCurrentTargetTexture(target);
    m_Camera->SetupRender(*g_SharedPassContext, 0);
    ASSERT_TRUE(m_Camera->IsRenderingIntoHDR());
    Frame();
    EXPECT_EQ(nullptr, m_Stack.GetBuiltinRT(13));
    ASSERT_EQ(6u, s_Events.size());
    EXPECT_EQ(s_Events[4].substr(1), s_Events[5].substr(1));
    m_Camera->SetCurrentTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(target);
}

// The forward list gets the record of a shader without a deferred
// sub-shader byte for byte; only the deferred object reaches the G-buffer.
TEST_F(DeferredLoopTest, AShaderWithoutDeferredSubShaderGoesForwardUnchanged)
{
    AddNode({NewDeferredMaterial()}, Vector3f(0, 0, 5));
    AddNode({NewMaterial()}, Vector3f(0, 0, 6));
    dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
    RunLoop(list, forward);
    ASSERT_EQ(1u, forward.size());
    EXPECT_TRUE(SameRecord(forward[0], list[1]));
    EXPECT_EQ(std::vector<std::string>{"single 0"}, g_Draws);
    // The depth buffer is resolved into the stack's depth texture for the lights and later passes.
    EXPECT_EQ(m_Stack.GetBuiltinRT(5), m_Depth);
    EXPECT_TRUE(m_Resolved);
}

// A G-buffer that cannot be created (the device makes no non-power-of-two
// render texture) sends the whole list to the forward list.
TEST_F(DeferredLoopTest, WithoutAGBufferTheWholeListGoesForward)
{
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    AddNode({NewDeferredMaterial()}, Vector3f(0, 0, 5));
    AddNode({NewMaterial()}, Vector3f(0, 0, 6));
    dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
    RunLoop(list, forward);
    ASSERT_EQ(2u, forward.size());
    EXPECT_TRUE(SameRecord(forward[0], list[0]) && SameRecord(forward[1], list[1]));
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_TRUE(s_Events.empty());
}

// A camera drawing into colour and depth buffers it was given keeps that
// depth: the lights and later passes read it as "_CameraDepthTexture".
TEST_F(DeferredLoopTest, ACameraGivenTargetBuffersKeepsTheirDepth)
{
    RenderTexture* textures[2] = {NewPlayerTestObject<RenderTexture>(), NewPlayerTestObject<RenderTexture>()};
    for (RenderTexture* texture : textures)
    {
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->SetColorFormat(kRTFormatARGB32);
        texture->SetDepthFormat(kDepthFormatMin24bits_Stencil);
        ASSERT_TRUE(texture->Create());
    }
    const RenderSurfaceHandle color = textures[0]->GetColorSurfaceHandle();
    const RenderSurfaceHandle depth = textures[1]->GetDepthSurfaceHandle();
    GetGraphicsCaps().hasNativeDepthTexture = true;
    m_Camera->SetTargetTextureBuffers(nullptr, 0, 1, &color, depth, &textures[0]);
    m_Camera->SetRenderTargetAndViewport();
    ASSERT_EQ(textures[0], m_Camera->GetCurrentTargetTexture());
    Frame();
    const ShaderPropertySheet::TextureProperty* bound =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName("_CameraDepthTexture"));
    ASSERT_NE(nullptr, bound);
    EXPECT_EQ(depth.object->textureID, bound->texEnv.textureID);
    EXPECT_NE(textures[0]->GetSecondaryTextureID(), bound->texEnv.textureID);

    const RenderSurfaceHandle none;
    m_Camera->SetTargetTextureBuffers(nullptr, 0, 1, &none, none, nullptr);
    RenderTexture::SetActive(nullptr);
    for (RenderTexture* texture : textures)
        DestroySingleObject(texture);
}

// Five layers excluded by a light and drawn: the first four carry bits 3 to
// 0 in the G-buffer stencil, the fifth none.
TEST_F(DeferredLoopTest, FiveExcludedLayersGetStencilBitsThreeToZeroThenNone)
{
    const uint32_t layers[] = {2, 5, 6, 9, 12};
    uint32_t mask = 0;
    for (uint32_t layer : layers)
    {
        RenderNode& node = m_Scene->renderNodeQueue.GetNode(AddNode({NewDeferredMaterial()}, Vector3f(0, 0, 5)));
        node.layer = layer;
        mask |= 1u << layer;
    }
    AddLight(kLightDirectional, ~mask);
    Device().ClearRecord();
    dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
    RunLoop(list, forward);
    EXPECT_TRUE(forward.empty());
    std::vector<int> references = StencilReferences();
    ASSERT_GE(references.size(), 5u);
    references.resize(5);
    EXPECT_EQ((std::vector<int>{0xC8, 0xC4, 0xC2, 0xC1, 0xC0}), references);
    EXPECT_EQ(5u, g_Draws.size());
}

// A point light inside the view is marked (reference 192, the volume drawn
// from both sides), then drawn with back faces culled and less-or-equal
// against reference 0x90; a spot light cutting the near plane is not
// marked and is drawn with front faces culled and greater against 0x80.
TEST_F(DeferredLoopTest, PointAndSpotLightsTakeTheirStencilRasterAndDepthStates)
{
    AddNode({NewDeferredMaterial()}, Vector3f(0, 0, 5));
    AddLight(kLightPoint, 0xFFFFFFFFu);
    Device().ClearRecord();
    dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
    RunLoop(list, forward);
    std::vector<int> references = StencilReferences();
    EXPECT_EQ((std::vector<int>{0xC0, 0xC0, 0x90}), references);
    EXPECT_FALSE(Device().RecordOf("SetRasterState(2,0)").empty());
    EXPECT_FALSE(Device().RecordOf("SetDepthState(0,4)").empty());
    EXPECT_TRUE(Device().RecordOf("SetDepthState(0,5)").empty());

    m_Lights.lights[0].lightData->Release();
    m_Lights.lights.clear();
    m_Lights.numOnscreenPoint = 0;
    ActiveLight& spot = AddLight(kLightSpot, 0xFFFFFFFFu);
    spot.intersectsNear = true;
    Device().ClearRecord();
    list.clear();
    forward.clear();
    RunLoop(list, forward);
    references = StencilReferences();
    ASSERT_EQ(2u, references.size());
    EXPECT_EQ(0x80, references[1]);
    EXPECT_FALSE(Device().RecordOf("SetRasterState(1,0)").empty());
    EXPECT_FALSE(Device().RecordOf("SetDepthState(0,5)").empty());
}

// Layering and queue first; statically batched objects before the others,
// by material, mesh and first sub-mesh; the rest by the distance byte (when
// asked), lightmaps, material, mesh key descending and distance descending.
TEST(DeferredObjectSorter, OrdersByTheKeysInTurn)
{
    RenderNodeQueue queue(kMemTempAlloc);
    struct Node
    {
        uint16_t staticCount, firstSubMesh;
        int32_t mesh;
        uint16_t lightmap;
    };
    const Node nodes[] = {{0, 0, 1, 0xFFFF}, {2, 5, 3, 0xFFFF}, {2, 1, 3, 0xFFFF}, {2, 0, 2, 0xFFFF},
                          {0, 0, 1, 4},      {0, 0, 1, 0xFFFF}, {0, 0, 1, 0xFFFF}};
    queue.GetNodes().resize_uninitialized(std::size(nodes));
    for (size_t i = 0; i < std::size(nodes); ++i)
    {
        RenderNode& node = queue.GetNode(int(i));
        std::memset(&node, 0, sizeof(node));
        node.staticBatchInfo = {nodes[i].firstSubMesh, nodes[i].staticCount};
        node.meshUniqueIndex = nodes[i].mesh;
        node.lightmapIndex = nodes[i].lightmap;
        node.realtimeLightmapIndex = 0xFFFF;
    }
    auto record = [](uint32_t node, float distance, uint32_t material = 1, uint32_t mesh = 0) {
        RenderObjectData r;
        std::memset(&r, 0, sizeof(r));
        r.nodeIndex = node;
        r.sortDistance = distance;
        r.materialSortKey = material;
        r.meshSortKey = mesh;
        r.renderQueue = 2000;
        return r;
    };
    // Distances -1 and -300 differ in the top byte; -1 and -1.5 do not.
    std::vector<RenderObjectData> records = {record(0, -1.0f),     record(1, -1.0f), record(2, -1.0f),
                                             record(3, -1.0f),     record(4, -1.0f), record(5, -300.0f, 1, 20),
                                             record(6, -1.5f, 1, 9)};
    RenderObjectData later = record(0, -1.0f);
    later.renderQueue = 2001;
    records.push_back(later);
    std::reverse(records.begin(), records.end());

    auto order = [&](bool bucket) {
        std::vector<RenderObjectData> sorted = records;
        std::sort(sorted.begin(), sorted.end(), RenderDeferredObjectSorter{bucket, &queue});
        std::vector<std::string> names;
        for (const RenderObjectData& r : sorted)
            names.push_back(std::to_string(r.nodeIndex) + (r.renderQueue == 2001 ? "q" : ""));
        return names;
    };
    // The bucket puts -1 and -1.5 (top byte 0xBF) before -300 (0xC3);
    // without it the mesh key of -300 comes first.
    EXPECT_EQ((std::vector<std::string>{"3", "2", "1", "4", "6", "0", "5", "0q"}), order(true));
    EXPECT_EQ((std::vector<std::string>{"3", "2", "1", "4", "5", "6", "0", "0q"}), order(false));
    queue.GetNodes().clear();
}

// Baked objects the deferred path cannot light go forward: lightmapped ones
// under a main light in baked mode 1, and any with a lightmap index other
// than 0xFFFF when shadow masks are on and the device has four targets.
TEST_F(DeferredLoopTest, BakedObjectsTheDeferredLightsCannotLightGoForward)
{
    struct Case
    {
        const char* what;
        uint32_t mainLightMode;
        bool shadowmask;
        uint16_t lightmap;
        bool forward;
    };
    const Case cases[] = {
        {"lightmapped, mode 1", 1, false, 3, true},  {"not lightmapped, mode 1", 1, false, 0xFFFF, false},
        {"lightmapped, mode 0", 0, false, 3, false}, {"0xFFFE, shadow masks", 0, true, 0xFFFE, true},
        {"none, shadow masks", 0, true, 0xFFFF, false},
    };
    GetGraphicsCaps().maxMRTs = 4;
    for (const Case& c : cases)
    {
        for (ActiveLight& light : m_Lights.lights)
            light.lightData->Release();
        m_Lights.lights.clear();
        m_Lights.numDirectional = 0;
        m_Lights.hasMainLight = true;
        m_Lights.directionalShadowmask = c.shadowmask;
        AddLight(kLightDirectional, 0xFFFFFFFFu).lightmapMode = c.mainLightMode;
        m_Scene->renderNodeQueue.GetNodes().clear();
        const int node = AddNode({NewDeferredMaterial()}, Vector3f(0, 0, 5));
        m_Scene->renderNodeQueue.GetNode(node).lightmapIndex = c.lightmap;
        g_Draws.clear();
        dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
        RunLoop(list, forward);
        EXPECT_EQ(c.forward ? 1u : 0u, forward.size()) << c.what;
        EXPECT_EQ(c.forward, g_Draws.empty()) << c.what;
    }
}

// The pre-pass form makes its light buffer on the first light: cleared
// white outside HDR (lights multiply into it), black in HDR; a second light
// reuses it.
TEST_F(DeferredLoopTest, ThePrePassLightBufferStartsWhiteOrInHDRBlack)
{
    AddLight(kLightDirectional, 0xFFFFFFFFu);
    RenderTexture* hdrTarget = NewPlayerTestObject<RenderTexture>();
    hdrTarget->SetWidth(32);
    hdrTarget->SetHeight(32);
    hdrTarget->SetColorFormat(kRTFormatARGBHalf);
    ASSERT_TRUE(hdrTarget->Create());
    for (const bool hdr : {false, true})
    {
        m_Camera->SetCurrentTargetTexture(hdr ? hdrTarget : nullptr);
        m_Camera->SetupRender(*g_SharedPassContext, 0);
        m_Stack.ReleaseResources();
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        LightingLayers layers;
        layers.InitFromUsedLightMask(0);
        LightingContext light;
        light.light = &m_Lights.lights[0];
        const DeferredLightArgs args{*m_Loop->context, 0, 0, nullptr, hdr ? hdrTarget : nullptr, nullptr,
                                     Vector4f(0, 0, 0, 0), layers, false, *g_SharedPassContext,
                                     RenderSurfaceHandle(), GetDeferredLightMaterial()};
        Device().ClearRecord();
        RenderTexture* buffer = nullptr;
        RenderLight(args, light, buffer);
        ASSERT_NE(nullptr, buffer) << hdr;
        EXPECT_EQ(buffer, m_Stack.GetBuiltinRT(8));
        EXPECT_STREQ("Light Buffer", buffer->GetName());
        EXPECT_EQ(hdr ? kRTFormatARGBHalf : kRTFormatARGB32, buffer->GetColorFormat());
        const std::vector<std::string> clears = {hdr ? "Clear(1,0,0,0,0,1,0)" : "Clear(1,1,1,1,1,1,0)"};
        RenderLight(args, light, buffer);
        std::vector<std::string> recorded;
        for (const core::string& entry : Device().RecordOf("Clear("))
            recorded.push_back(entry.c_str());
        EXPECT_EQ(clears, recorded) << hdr;
        CleanupAfterRenderLoop(*m_Loop);
    }
    m_Camera->SetCurrentTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(hdrTarget);
}

TEST(DeferredReflectionProbes, LessImportantThenLargerProbesComeFirst)
{
    DeferredReflectionProbe small, large, important;
    small.box = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    large.box = AABB(Vector3f(0, 0, 0), Vector3f(3, 1, 1));
    important.box = AABB(Vector3f(0, 0, 0), Vector3f(9, 9, 9));
    important.importance = 2;
    std::vector<const DeferredReflectionProbe*> order = {&important, &small, &large};
    std::sort(order.begin(), order.end(), ReflProbeSorter());
    EXPECT_EQ((std::vector<const DeferredReflectionProbe*>{&large, &small, &important}), order);
    // A missing probe has importance 1 and no extents.
    EXPECT_TRUE(ReflProbeSorter()(&small, nullptr));
    EXPECT_FALSE(ReflProbeSorter()(nullptr, &small));
    EXPECT_TRUE(ReflProbeSorter()(nullptr, &important));
}

// Camera at the origin looking down +z (its back axis -z), near 1, far 100.
TEST(DeferredReflectionProbes, BoxesAreClassifiedByThePlanesTheirGrownSphereReaches)
{
    struct Case
    {
        float z, extent, blend;
        bool nearTouched, farTouched;
    };
    // Grown sphere radius sqrt(3) (e + b).
    const Case cases[] = {
        {10, 1, 0, false, false},  // 10 - 1.73 > 1.001
        {2, 1, 0, true, false},    // 2 - 1.73 <= 1.001
        {10, 5, 1, true, false},   // radius 10.4
        {50, 40, 0, true, true},   // radius 69.3 both ways
        {95, 1, 2, false, true},   // 95 + 5.2 >= 99.9
    };
    for (const Case& c : cases)
    {
        DeferredReflectionProbe probe;
        probe.box = AABB(Vector3f(0, 0, c.z), Vector3f(c.extent, c.extent, c.extent));
        probe.blendDistance = c.blend;
        const ReflectionBoxKind kind = ClassifyReflectionBox(probe, Vector3f(0, 0, -1), Vector3f(0, 0, 0), 1, 100);
        EXPECT_EQ(c.nearTouched, kind.nearTouched) << c.z;
        EXPECT_EQ(c.farTouched, kind.farTouched) << c.z;
        EXPECT_EQ(c.nearTouched && c.farTouched, kind.asQuad) << c.z;
        EXPECT_EQ(!c.nearTouched && !c.farTouched, kind.marked) << c.z;
    }
}

namespace
{
// Per reflection event: drawn-pixel stencil states set so far.
std::vector<std::string> s_ReflectionEvents;

// The blend distance the last probe handed the shader, read at event 22.
float s_BlendDistance = -1.0f;

void RecordReflectionEvent(int eventID)
{
    s_ReflectionEvents.push_back(std::to_string(eventID) + " quads " + std::to_string(CountRecords("SetStencilState(1,128)")));
    int index = -1;
    if (IsVectorBuiltinParam("vorla_SpecCube1_ProbePosition", &index))
        s_BlendDistance = GetGfxDevice().GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(index)).w;
}

class DeferredReflectionsTest : public DeferredLoopTest
{
protected:
    void SetUp() override
    {
        DeferredLoopTest::SetUp();
        // Its material lives as long as the process, so the shader does too.
        static Shader* s_ReflectionShader = nullptr;
        if (s_ReflectionShader == nullptr)
        {
            s_ReflectionShader = NewTaggedShader({""}, 2, false);
            m_Shaders.pop_back();
        }
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_ShaderID =
            s_ReflectionShader->GetInstanceID();
        if (GetReflectionProbesPtr() == nullptr)
        {
            ReflectionProbes::InitializeClass();
            m_OwnsProbes = true;
        }
        for (int eventID : {21, 22})
        {
            RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "event");
            CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordReflectionEvent, eventID);
            m_Camera->GetRenderEventsContext().AddCommandBuffer(eventID, buffer, 1);
            m_Buffers.push_back(buffer);
        }
        s_ReflectionEvents.clear();
    }
    void TearDown() override
    {
        GetReflectionProbesPtr()->SetDefaultTexture(PPtr<Texture>(), 1.0f);
        if (m_OwnsProbes)
            ReflectionProbes::CleanupClass();
        DeferredLoopTest::TearDown();
    }

    float MaterialFloat(const char* name)
    {
        return GetDeferredReflectionsMaterial()->GetFloat(Lumaq::FastPropertyName(name));
    }

    bool m_OwnsProbes = false;
};
} // namespace

// Without probes the default reflection is one quad over the drawn pixels
// between events 21 and 22, then the target goes to the emission buffer.
TEST_F(DeferredReflectionsTest, WithoutProbesTheDefaultQuadIsDrawnThenAddedToEmission)
{
    Texture2D* sky = NewPlayerTestObject<Texture2D>();
    GetReflectionProbesPtr()->SetDefaultTexture(PPtr<Texture>(sky->GetInstanceID()), 1.0f);
    Device().ClearRecord();
    Frame();
    ASSERT_EQ(2u, s_ReflectionEvents.size());
    EXPECT_EQ("21 quads 0", s_ReflectionEvents[0]);
    EXPECT_EQ("22 quads 1", s_ReflectionEvents[1]);
    RenderTexture* reflections = m_Stack.GetBuiltinRT(14);
    ASSERT_NE(nullptr, reflections);
    EXPECT_STREQ("Deferred Reflections", reflections->GetName());
    EXPECT_TRUE(g_SharedPassContext->properties.HasProperty(Lumaq::FastPropertyName("_CameraReflectionsTexture")));
    // Low dynamic range: the emission add multiplies.
    EXPECT_EQ(2.0f, MaterialFloat("_SrcBlend"));
    EXPECT_EQ(0.0f, MaterialFloat("_DstBlend"));
    GetReflectionProbesPtr()->SetDefaultTexture(PPtr<Texture>(), 1.0f);
    DestroySingleObject(sky);
}

TEST_F(DeferredReflectionsTest, ABlackCubeDefaultDrawsNoQuad)
{
    Device().ClearRecord();
    Frame();
    ASSERT_EQ(2u, s_ReflectionEvents.size());
    EXPECT_EQ("22 quads 0", s_ReflectionEvents[1]);
    EXPECT_NE(nullptr, m_Stack.GetBuiltinRT(14));
}

TEST_F(DeferredReflectionsTest, InHDRTheEmissionAddIsAdditive)
{
    RenderTexture* target = NewPlayerTestObject<RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(32);
    target->SetColorFormat(kRTFormatARGBHalf);
    ASSERT_TRUE(target->Create());
    m_Camera->SetCurrentTargetTexture(target);
    m_Camera->SetupRender(*g_SharedPassContext, 0);
    ASSERT_TRUE(m_Camera->IsRenderingIntoHDR());
    Frame();
    EXPECT_EQ(1.0f, MaterialFloat("_SrcBlend"));
    EXPECT_EQ(1.0f, MaterialFloat("_DstBlend"));
    m_Camera->SetCurrentTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(target);
}

namespace
{
TextureID s_GBufferCubes[2];

void RecordGBufferCubes(int)
{
    for (int p = 0; p < 2; ++p)
    {
        Lumaq::TexEnv binding;
        std::memcpy(static_cast<void*>(&binding),
                    &GetGfxDevice().GetBuiltinParamValues().texEnvs[p == 0 ? kShaderTexSpecCube0 : kShaderTexSpecCube1],
                    sizeof(binding));
        s_GBufferCubes[p] = binding.textureID;
    }
}
} // namespace

// The reflections pass adds the default reflection and every probe later, so
// the G-buffer objects get the black cube; without the pass, the scene's
// default reflection.
TEST_F(DeferredReflectionsTest, TheGBufferSamplesTheBlackCubeWhenTheReflectionsPassAddsProbes)
{
    Texture2D* sky = NewPlayerTestObject<Texture2D>();
    for (ReflectionSample::Entry& entry : m_Scene->reflectionProbes.defaultSample.entries)
        entry.texture = sky->GetTextureID();
    RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "gbuffer");
    CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordGBufferCubes, 5);
    m_Camera->GetRenderEventsContext().AddCommandBuffer(5, buffer, 1);
    m_Buffers.push_back(buffer);
    AddNode({NewDeferredMaterial()}, Vector3f(0, 0, 5));

    Frame();
    for (const TextureID& cube : s_GBufferCubes)
        EXPECT_EQ(builtintex::GetBlackCubeTextureID(), cube);

    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 0;
    Frame();
    for (const TextureID& cube : s_GBufferCubes)
        EXPECT_EQ(sky->GetTextureID(), cube);
    DestroySingleObject(sky);
}

// A probe of the table with no blend distance still hands the shader 0.001.
TEST_F(DeferredReflectionsTest, ABlendDistanceOfZeroWritesAThousandth)
{
    ReflectionProbesContext& table = m_Scene->reflectionProbes;
    table.probeBounds.push_back(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)));
    ReflectionProbesContext::ReflectionProbeCubeInfo& info = table.cubeInfos.emplace_back();
    info = ReflectionProbesContext::ReflectionProbeCubeInfo();
    info.localToWorld.SetTranslate(Vector3f(0, 0, 5));
    info.importance = 1;
    Frame();
    ASSERT_EQ(2u, s_ReflectionEvents.size());
    EXPECT_FLOAT_EQ(0.001f, s_BlendDistance);
    table.probeBounds.clear();
    table.cubeInfos.clear();
}

// A probe box between the planes: marked like a light volume with all
// layers, then drawn only over drawn pixels inside it, bit 4 zero after.
TEST(DeferredReflectionStencil, AMarkedBoxReflectsOnlyDrawnPixelsInsideIt)
{
    const std::pair<Pixel, bool> cases[] = {
        {{0x80, Pixel::kInside}, true},   {{0xC3, Pixel::kInside}, true},  {{0x80, Pixel::kInFront}, false},
        {{0x80, Pixel::kBehind}, false},  {{0x00, Pixel::kInside}, false}, {{0x40, Pixel::kInside}, false},
    };
    for (auto [pixel, reflected] : cases)
    {
        const uint8_t start = pixel.stencil;
        const GfxStencilState marking = StencilMarkingState(0);
        const bool frontVisible = pixel.place != Pixel::kInFront;
        pixel.stencil = ApplyStencil(marking, 0x80, pixel.stencil, frontVisible);
        pixel.stencil = ApplyStencil(marking, 0x80, pixel.stencil, pixel.place == Pixel::kBehind);
        int reference = 0;
        const GfxStencilState box = ReflectionStencilState(true, reference);
        const bool drawn = frontVisible && (uint8_t(reference) & box.readMask) == (pixel.stencil & box.readMask);
        pixel.stencil = ApplyStencil(box, reference, pixel.stencil, frontVisible);
        EXPECT_EQ(reflected, drawn) << int(start) << " at " << int(pixel.place);
        EXPECT_EQ(start, pixel.stencil) << int(start) << " at " << int(pixel.place);
    }
    // Unmarked draws keep the stencil and test bit 7 alone.
    int reference = 0;
    const GfxStencilState drawnOnly = ReflectionStencilState(false, reference);
    EXPECT_EQ(0x80, reference);
    EXPECT_EQ(0x80, drawnOnly.readMask);
    EXPECT_EQ(0, drawnOnly.stencilPassOpFront);
}

namespace
{
class PrePassLoopTest : public DeferredLoopTest
{
protected:
    void SetUp() override
    {
        DeferredLoopTest::SetUp();
        // The pre-pass light material takes the deferred test's two-pass shader.
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_ShaderID =
            m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_ShaderID;
        m_HDRTarget = NewPlayerTestObject<RenderTexture>();
        m_HDRTarget->SetWidth(32);
        m_HDRTarget->SetHeight(32);
        m_HDRTarget->SetColorFormat(kRTFormatARGBHalf);
        m_HDRTarget->Create();
    }
    void TearDown() override
    {
        m_Camera->SetCurrentTargetTexture(nullptr);
        RenderTexture::SetActive(nullptr);
        DestroySingleObject(m_HDRTarget);
        DeferredLoopTest::TearDown();
    }

    void PrePassFrame(bool hdr)
    {
        m_Camera->SetCurrentTargetTexture(hdr ? m_HDRTarget : nullptr);
        m_Camera->SetupRender(*g_SharedPassContext, 0);
        ASSERT_EQ(hdr, m_Camera->IsRenderingIntoHDR());
        m_Stack.ReleaseResources();
        s_Events.clear();
        Device().ClearRecord();
        CullResults results;
        CopyActiveLights(m_Lights, results.activeLights);
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        DoRenderLoop(*m_Loop, kRenderPathPrePass, results, nullptr, false);
        CleanupAfterRenderLoop(*m_Loop);
    }

    std::vector<std::string> Clears()
    {
        std::vector<std::string> recorded;
        for (const core::string& entry : Device().RecordOf("Clear("))
            recorded.push_back(entry.c_str());
        return recorded;
    }

    TextureID LightBufferID()
    {
        const ShaderPropertySheet::TextureProperty* property =
            g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName("_LightBuffer"));
        return property != nullptr ? property->texEnv.textureID : TextureID();
    }

    std::vector<int> EventIDs()
    {
        std::vector<int> ids;
        for (const std::string& entry : s_Events)
            ids.push_back(std::stoi(entry));
        return ids;
    }

    // A shader with a pre-pass sub-shader of a "PREPASSBASE" and a "PREPASSFINAL" pass.
    Material* NewPrePassMaterial()
    {
        Shader* shader = NewTestShader("Test/PrePass");
        Lumaq::SerializedSubShader sub;
        sub.m_Passes.push_back(TestPass("BASE", "PrePassBase"));
        sub.m_Passes.push_back(TestPass("FINAL", "PrePassFinal"));
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
        BuildTestShader(*shader);
        m_Shaders.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Materials.push_back(material);
        return material;
    }

    // One record per node, its first material, in node order.
    void RunPrePass(dynamic_array<RenderObjectData>& list, dynamic_array<RenderObjectData>& forward)
    {
        CullResults results;
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        RenderLoopContext& context = *m_Loop->context;
        context.PrepareFrame(false, false);
        for (uint32_t n = 0; n < uint32_t(m_Scene->renderNodeQueue.GetNodesCount()); ++n)
        {
            RenderObjectData& record = list.emplace_back();
            std::memset(&record, 0, sizeof(record));
            record.nodeIndex = n;
            record.subShaderIndex = -1;
            record.renderQueue = 2000;
            record.materialSortKey = n;
            record.shader = m_Scene->renderNodeQueue.GetNode(int(n)).materials[0].sharedMaterialData->cachedShader;
        }
        RenderTexture* depth = nullptr;
        RenderTexture* normals = nullptr;
        bool resolved = false;
        DoPrePassRenderLoop(context, list, forward, results, depth, normals, resolved);
        CleanupAfterRenderLoop(*m_Loop);
    }

    RenderTexture* m_HDRTarget = nullptr;
};
} // namespace

// The record of a shader without a pre-pass sub-shader goes forward byte
// for byte; the pre-pass object is drawn once per pass, base then final.
TEST_F(PrePassLoopTest, AShaderWithoutPrePassSubShaderGoesForwardUnchanged)
{
    AddNode({NewPrePassMaterial()}, Vector3f(0, 0, 5));
    AddNode({NewMaterial()}, Vector3f(0, 0, 6));
    dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
    RunPrePass(list, forward);
    ASSERT_EQ(1u, forward.size());
    EXPECT_TRUE(SameRecord(forward[0], list[1]));
    EXPECT_EQ((std::vector<std::string>{"single 0", "single 0"}), g_Draws);
}

// A light material but no light: a 16 x 16 stand-in, cleared black in HDR
// and white otherwise after the normals clear, is what the final pass reads.
TEST_F(PrePassLoopTest, WithoutALightTheFakeLightBufferIsClearedAndRead)
{
    ASSERT_NE(nullptr, GetPrePassLightMaterial());
    for (const bool hdr : {false, true})
    {
        PrePassFrame(hdr);
        RenderTexture* normals = m_Stack.GetBuiltinRT(7);
        ASSERT_NE(nullptr, normals) << hdr;
        EXPECT_STREQ("Deferred NormalsSpec", normals->GetName());
        RenderTexture* fake = m_Stack.GetBuiltinRT(8);
        ASSERT_NE(nullptr, fake) << hdr;
        EXPECT_STREQ("Fake Light Buffer", fake->GetName());
        EXPECT_EQ(16, fake->GetWidth());
        EXPECT_EQ(16, fake->GetHeight());
        const std::vector<std::string> clears = Clears();
        ASSERT_GE(clears.size(), 2u) << hdr;
        EXPECT_EQ("Clear(7,0,0,0,0,1,0)", clears[0]);
        EXPECT_EQ(hdr ? "Clear(1,0,0,0,0,1,0)" : "Clear(1,1,1,1,1,1,0)", clears[1]) << hdr;
        EXPECT_EQ((std::vector<int>{4, 5, 6, 7, 8, 9}), EventIDs()) << hdr;
        EXPECT_EQ(fake->GetTextureID(), LightBufferID()) << hdr;
    }
}

// No shader in the pre-pass light setting: both object passes still run,
// the lights do not (no events 6 and 7), and "_LightBuffer" is the built-in
// black texture in HDR, white otherwise.
TEST_F(PrePassLoopTest, WithoutALightMaterialTheLightBufferIsBlackInHDRAndWhiteOtherwise)
{
    AddLight(kLightDirectional, 0xFFFFFFFFu);
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_ShaderID = 0;
    CleanupPrepassRenderLoop(nullptr);
    ASSERT_EQ(nullptr, GetPrePassLightMaterial());
    const bool generated = builtintex::AreBuiltinTexturesGenerated();
    builtintex::GenerateBuiltinTextures();
    ASSERT_NE(nullptr, builtintex::GetBlackTexture());
    for (const bool hdr : {false, true})
    {
        PrePassFrame(hdr);
        EXPECT_EQ((std::vector<int>{4, 5, 8, 9}), EventIDs()) << hdr;
        EXPECT_EQ(nullptr, m_Stack.GetBuiltinRT(8)) << hdr;
        // The normals clear, then at most the camera's own background clear; no stand-in clear.
        const std::vector<std::string> clears = Clears();
        ASSERT_FALSE(clears.empty()) << hdr;
        EXPECT_EQ("Clear(7,0,0,0,0,1,0)", clears[0]);
        for (size_t i = 1; i < clears.size(); ++i)
            EXPECT_EQ("Clear(1,0.192157,0.301961,0.47451,", clears[i].substr(0, 34)) << hdr;
        const TextureID expected =
            hdr ? builtintex::GetBlackTexture()->GetTextureID() : builtintex::GetWhiteTexture()->GetTextureID();
        EXPECT_EQ(expected, LightBufferID()) << hdr;
    }
    if (!generated)
        builtintex::CleanupBuiltinTextures();
}

// The pre-pass order is the deferred one with the nodes' canvas sort order,
// larger first, after equal sort distances; statically batched objects still
// come first.
TEST(PrePassObjectSorter, EqualDeferredKeysFallToTheCanvasSortOrderLargerFirst)
{
    RenderNodeQueue queue(kMemTempAlloc);
    const uint16_t canvasOrders[] = {1, 7, 3, 0};
    queue.GetNodes().resize_uninitialized(std::size(canvasOrders));
    for (size_t i = 0; i < std::size(canvasOrders); ++i)
    {
        RenderNode& node = queue.GetNode(int(i));
        std::memset(&node, 0, sizeof(node));
        node.canvasSortOrder = canvasOrders[i];
        node.lightmapIndex = node.realtimeLightmapIndex = 0xFFFF;
    }
    queue.GetNode(3).staticBatchInfo = {0, 1};
    std::vector<RenderObjectData> records;
    for (uint32_t n = 0; n < std::size(canvasOrders); ++n)
    {
        RenderObjectData& r = records.emplace_back();
        std::memset(&r, 0, sizeof(r));
        r.nodeIndex = n;
        r.sortDistance = -1.0f;
        r.renderQueue = 2000;
    }
    for (const bool bucket : {false, true})
    {
        std::vector<RenderObjectData> sorted = records;
        std::sort(sorted.begin(), sorted.end(), RenderPrePassObjectSorter{bucket, &queue});
        std::vector<uint32_t> nodes;
        for (const RenderObjectData& r : sorted)
            nodes.push_back(r.nodeIndex);
        EXPECT_EQ((std::vector<uint32_t>{3, 1, 2, 0}), nodes) << bucket;
    }
    // The deferred order sees them as equal.
    EXPECT_FALSE(RenderDeferredObjectSorter({false, &queue})(records[1], records[0]));
    queue.GetNodes().clear();
}

// A normals target that cannot be created (the device makes no
// non-power-of-two render texture) sends the whole list forward.
TEST_F(PrePassLoopTest, WithoutTheNormalsTargetTheWholeListGoesForward)
{
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    AddNode({NewPrePassMaterial()}, Vector3f(0, 0, 5));
    AddNode({NewMaterial()}, Vector3f(0, 0, 6));
    dynamic_array<RenderObjectData> list(kMemTempAlloc), forward(kMemTempAlloc);
    RunPrePass(list, forward);
    ASSERT_EQ(2u, forward.size());
    EXPECT_TRUE(SameRecord(forward[0], list[0]) && SameRecord(forward[1], list[1]));
    EXPECT_TRUE(g_Draws.empty());
}
