#include "Runtime/GI/GIDebugVisualisation.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The overlay is fitted into the screen less a 5-pixel margin at the scale,
// keeping the texture's aspect; at scale 0 or below it is drawn texel for
// texel. Its frame lies one pixel around it.
TEST(GIDebugVisualisation, OverlayIsFittedToTheScreenAtItsScaleAndFramedOnePixelAround)
{
    struct Case
    {
        int textureWidth, textureHeight, screenWidth, screenHeight;
        float scale;
        RectT<int> overlay, frame;
    };
    const Case cases[] = {
        {512, 256, 1024, 768, 0.5f, {5, 5, 506, 253}, {4, 4, 508, 255}},
        {512, 256, 1024, 768, 0.0f, {5, 5, 512, 256}, {4, 4, 514, 258}},
        {512, 256, 1024, 768, -1.0f, {5, 5, 512, 256}, {4, 4, 514, 258}},
        // Height-bound: a tall texture on a wide screen.
        {64, 256, 1024, 768, 1.0f, {5, 5, 189, 758}, {4, 4, 191, 760}},
        // The player's screen with the corner system's 8 x 4 output.
        {8, 4, 1125, 2436, 1.0f, {5, 5, 1114, 557}, {4, 4, 1116, 559}},
    };
    for (const Case& c : cases)
    {
        const UVOverlayRects rects =
            CalculateUVOverlayRects(c.textureWidth, c.textureHeight, c.screenWidth, c.screenHeight, c.scale);
        EXPECT_EQ(c.overlay, rects.overlay) << c.textureWidth << "x" << c.textureHeight << " at " << c.scale;
        EXPECT_EQ(c.frame, rects.frame) << c.textureWidth << "x" << c.textureHeight << " at " << c.scale;
    }
}

namespace
{
// The debug shaders as one-pass test shaders under their built-in names, over
// a recording device whose programs take every channel.
class GIOverlayDrawTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        ShaderPassContextInitialize();
        meshtests::RecordingDeviceTest::SetUp();
        GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
        backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                        CreateGpuProgramOutput& output) -> GpuProgram* {
            output.backendResult = 1;
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        SetGfxDeviceBackendHooks(backends);
        GraphicsCaps& caps = GetGraphicsCaps();
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapper);
        m_Mapper = NewPlayerTestObject<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        for (const char* name : {"Unlit/Color", "Hidden/GIDebug/TextureUV", "Hidden/GIDebug/UV1sAsPositions"})
        {
            m_Shaders.push_back(graphicstests::NewBuiltShader(name, 1));
            m_Mapper->AddShader(m_Shaders.back(), core::string(name));
        }
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kScriptMapper, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        meshtests::RecordingDeviceTest::TearDown();
    }

    // The debug material made over the shader, by its colour.
    ColorRGBAf ColourOfMaterialOver(Shader* shader)
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Material>(), materials);
        for (Object* object : materials)
        {
            Material* material = static_cast<Material*>(object);
            if (material->GetShader() == shader && int(material->GetHideFlags()) == 61)
                return material->GetColor(Lumaq::FastPropertyName("_Color"));
        }
        return ColorRGBAf(-1, -1, -1, -1);
    }

    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    std::vector<Shader*> m_Shaders;
};
} // namespace

// Unscaled, the texture is drawn texel for texel in an orange frame, and a
// selected renderer's charts are not laid over it; viewport and matrices
// come back as they were.
TEST_F(GIOverlayDrawTest, AnUnscaledOverlayIsFramedOrangeWithoutTheChartWireframe)
{
    Texture2D* texture = BuildSystemTexture(512, 256, kGITextureTypeAlbedo);
    ASSERT_NE(nullptr, texture);
    MeshRenderer* renderer = NewPlayerTestObject<MeshRenderer>();
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectT<int>(0, 0, 1024, 768));
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.3f, 100);
    device.SetProjectionMatrix(projection);
    Device().SetActiveShaderStages(1u << kShaderVertex);
    Device().ClearRecord();

    DoRenderUVOverlay(texture, kDynamicLightmap, renderer, kGITextureTypeAlbedo, 0.0f);

    const std::vector<std::string> viewports = [&] {
        std::vector<std::string> out;
        for (const core::string& e : Device().RecordOf("SetViewport"))
            out.push_back(e.c_str());
        return out;
    }();
    EXPECT_EQ((std::vector<std::string>{"SetViewport(4,4,514,258)", "SetViewport(5,5,512,256)", "SetViewport(0,0,1024,768)"}),
              viewports);
    EXPECT_EQ(2u, Device().RecordOf("DrawBuffers").size()) << "the frame and the texture";
    EXPECT_TRUE(Device().RecordOf("SetWireframe").empty());
    const ColorRGBAf frame = ColourOfMaterialOver(m_Shaders[0]);
    EXPECT_NEAR(kPixelPerfectBoxColor.r, frame.r, 1e-6f);
    EXPECT_NEAR(kPixelPerfectBoxColor.g, frame.g, 1e-6f);
    EXPECT_NEAR(kPixelPerfectBoxColor.b, frame.b, 1e-6f);
    EXPECT_EQ(0, std::memcmp(&projection, &device.GetProjectionMatrix(), sizeof(projection)));
    DestroySingleObject(renderer);
    DestroySingleObject(texture);
}

TEST_F(GIOverlayDrawTest, UVsAsPositionsWithoutALightmapTypeReturnsMinusOneAndMakesNoMaterial)
{
    Device().SetActiveShaderStages(1u << kShaderVertex);
    EXPECT_EQ(-1, ApplyUVsAsPositionsShader(kUVColor, Vector4f(1, 1, 0, 0), kNoLightmap));
    EXPECT_EQ(-1.0f, ColourOfMaterialOver(m_Shaders[2]).r) << "no material over the shader";
    EXPECT_NE(-1, ApplyUVsAsPositionsShader(kUVColor, Vector4f(2, 2, 0.5f, 0.25f), kStaticLightmap));
    EXPECT_NEAR(kUVColor.b, ColourOfMaterialOver(m_Shaders[2]).b, 1e-6f);
}

// The texture view's decoding follows how each runtime view is stored: RGBM
// for irradiance and emission on a device without RGB9e5, the lightmap
// settings' values for baked lightmaps; linear views are brought to a gamma
// target; the baked kinds read the static lightmap UVs.
TEST_F(GIOverlayDrawTest, TextureViewDecodesEachKindAsItIsStored)
{
    PlayerSettings* player = NewPlayerTestObject<PlayerSettings>();
    SetManagerPtrInContext(kPlayerSettings, player);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedRGB9e5 = caps.supportsTextureFormat[kTexFormatRGB9e5Float];
    Texture2D* texture = BuildSystemTexture(4, 4, kGITextureTypeAlbedo);
    ASSERT_NE(nullptr, texture);
    Device().SetActiveShaderStages(1u << kShaderVertex);

    struct Case
    {
        GITextureType type;
        bool rgb9e5;
        int colorSpace;
        std::array<float, 4> decode;
        float staticUV1, toLinear;
    };
    const std::array<float, 4> raw = {-1, 1, 0, 0}, rgbm = {5, 1, 0, 0}, baked = {2, 0.5f, 0, 0};
    const Case cases[] = {
        {kGITextureTypeAlbedo, false, 0, raw, 0, 0},
        {kGITextureTypeEmissive, true, 0, raw, 0, 1},
        {kGITextureTypeEmissive, false, 0, rgbm, 0, 1},
        {kGITextureTypeEmissive, false, 1, rgbm, 0, 0},
        {kGITextureTypeIrradiance, true, 1, raw, 0, 0},
        {kGITextureTypeIrradiance, false, 0, rgbm, 0, 1},
        {kGITextureTypeDirectionality, false, 0, raw, 0, 0},
        {kGITextureTypeInputWorkspace, false, 0, raw, 0, 0},
        {kGITextureTypeBaked, false, 0, baked, 1, 0},
        {kGITextureTypeBakedDirectional, false, 0, raw, 1, 0},
        {kGITextureTypeUnused, false, 0, raw, 1, 0},
        {kGITextureTypeBakedAlbedo, false, 0, raw, 1, 0},
        {kGITextureTypeBakedTexelValidity, false, 0, raw, 1, 0},
    };
    for (const Case& c : cases)
    {
        caps.supportsTextureFormat[kTexFormatRGB9e5Float] = c.rgb9e5;
        player->m_ActiveColorSpace = c.colorSpace;
        ASSERT_NE(-1, ApplyTextureUVShader(texture, c.type, Vector4f(1, 1, 0, 0), Vector4f(2, 0.5f, 0, 0)))
            << c.type;
        // The debug material lives for the process, over the first fixture's shader.
        Material* material = nullptr;
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Material>(), materials);
        for (Object* object : materials)
        {
            const Shader* shader = static_cast<Material*>(object)->GetShader();
            if (shader != nullptr && std::strcmp(shader->GetName(), "Hidden/GIDebug/TextureUV") == 0)
                material = static_cast<Material*>(object);
        }
        ASSERT_NE(nullptr, material);
        const ColorRGBAf decode = material->GetColor(Lumaq::FastPropertyName("_Decode_HDR"));
        EXPECT_EQ(c.decode, (std::array<float, 4>{decode.r, decode.g, decode.b, decode.a}))
            << "type " << c.type << " rgb9e5 " << c.rgb9e5;
        EXPECT_EQ(c.staticUV1, material->GetFloat(Lumaq::FastPropertyName("_StaticUV1"))) << "type " << c.type;
        EXPECT_EQ(c.toLinear, material->GetFloat(Lumaq::FastPropertyName("_ConvertToLinearSpace")))
            << "type " << c.type << " colour space " << c.colorSpace;
    }
    caps.supportsTextureFormat[kTexFormatRGB9e5Float] = savedRGB9e5;
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(player);
    DestroySingleObject(texture);
}

namespace
{
// The immediate-mode vertices a device is given, by primitive.
class ImmediateRecordingDevice : public GfxDeviceRecording
{
public:
    ImmediateRecordingDevice() : GfxDeviceRecording(kGfxRendererOpenGLES3x) {}
    void ImmediateBegin(GfxPrimitiveType primitive, ShaderChannelMask) override { primitives.push_back(primitive); }
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back({x, y, z}); }
    std::vector<GfxPrimitiveType> primitives;
    std::vector<std::array<float, 3>> vertices;
};
} // namespace

// A box is drawn grown by 1 % of its extent, as 12 lines: the bottom
// rectangle, the top rectangle, then the four uprights.
TEST(GIDebugVisualisation, BoundingBoxIsTwelveLinesAroundTheBoxGrownByOnePercent)
{
    ImmediateRecordingDevice device;
    RenderBoundingBox(device, AABB(Vector3f(1, 2, 3), Vector3f(100, 10, 50)));
    ASSERT_EQ(std::vector<GfxPrimitiveType>{kPrimitiveLines}, device.primitives);
    ASSERT_EQ(24u, device.vertices.size());

    // Corners of the grown box: x, y and z each low (0) or high (1).
    const float lo[3] = {1 - 101, 2 - 10.1f, 3 - 50.5f}, hi[3] = {1 + 101, 2 + 10.1f, 3 + 50.5f};
    const auto corner = [&](int x, int y, int z) {
        return std::array<float, 3>{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
    };
    std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> expected;
    for (int y = 0; y < 2; ++y)
        for (const auto& [a, b] : {std::pair{0, 1}, {1, 3}, {3, 2}, {2, 0}})
            expected.push_back({corner(a & 1, y, a >> 1), corner(b & 1, y, b >> 1)});
    for (int c = 0; c < 4; ++c)
        expected.push_back({corner(c & 1, 0, c >> 1), corner(c & 1, 1, c >> 1)});
    // Each group of four edges may run either way round its rectangle, and
    // each edge from either end.
    const auto near = [](const std::array<float, 3>& p, const std::array<float, 3>& q) {
        return std::abs(p[0] - q[0]) < 1e-4f && std::abs(p[1] - q[1]) < 1e-4f && std::abs(p[2] - q[2]) < 1e-4f;
    };
    const auto sameEdge = [&](const auto& e, const auto& f) {
        return (near(e.first, f.first) && near(e.second, f.second)) ||
               (near(e.first, f.second) && near(e.second, f.first));
    };
    for (size_t group = 0; group < 3; ++group)
        for (size_t i = 0; i < 4; ++i)
        {
            const std::pair<std::array<float, 3>, std::array<float, 3>> drawn{device.vertices[8 * group + 2 * i],
                                                                               device.vertices[8 * group + 2 * i + 1]};
            const auto begin = expected.begin() + std::ptrdiff_t(4 * group);
            EXPECT_TRUE(std::any_of(begin, begin + 4, [&](const auto& e) { return sameEdge(e, drawn); }))
                << "group " << group << " line " << i;
        }
}
