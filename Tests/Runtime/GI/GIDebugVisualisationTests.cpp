/*
 * Checks the geometry of the GI debug overlay, then draws it on a device that records its calls.
 * The fixture replaces the script mapper with one that knows three test shaders by their built-in
 * names, so the drawing code finds them as it would in a player. Results are read back indirectly,
 * from the recorded viewports and draws and from the colour of the material that the code made
 * over a shader. State that the draw changes has to be put back, both on the device and in the
 * manager context.
 */
#include "Runtime/GI/GIDebugVisualisation.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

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
    // In the first case the margins leave 1014 x 758, and half of that is 507 x 379. The width
    // binds: at aspect 2 the height is 507 / 2, cut to 253, and the width is twice that, 506. The
    // frame starts one pixel earlier and is two pixels larger each way, 508 x 255. In the last
    // case 1115 free pixels give 557 and 1114 in the same way.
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
        // The hooks are copied, one entry is replaced and the whole set is put back, so the other
        // hooks stay as the base fixture left them.
        GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
        // Hands out an empty program object for whatever source it is given, so shaders can be set
        // up without a real graphics driver.
        backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                        CreateGpuProgramOutput& output) -> GpuProgram* {
            output.backendResult = 1;
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        SetGfxDeviceBackendHooks(backends);
        GraphicsCaps& caps = GetGraphicsCaps();
        // Appended only if it is missing and the fixed-size list still has room.
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        // Kept so that TearDown can put the former mapper back.
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapper);
        m_Mapper = NewPlayerTestObject<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        // The order matters, as the tests pick shaders by index: 0 is the frame's colour shader
        // and 2 the one that takes UVs as positions.
        for (const char* name : {"Unlit/Color", "Hidden/GIDebug/TextureUV", "Hidden/GIDebug/UV1sAsPositions"})
        {
            m_Shaders.push_back(graphicstests::NewBuiltShader(name, 1));
            m_Mapper->AddShader(m_Shaders.back(), core::string(name));
        }
    }
    void TearDown() override
    {
        // The context must stop pointing at the test mapper before that is destroyed.
        SetManagerPtrInContext(kScriptMapper, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        meshtests::RecordingDeviceTest::TearDown();
    }

    // The debug material made over the shader, by its colour.
    ColorRGBAf ColourOfMaterialOver(Shader* shader)
    {
        // The material is private to the drawing code, so it is found by going through all live
        // materials. The hide flags tell it from other materials over the same shader.
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Material>(), materials);
        for (Object* object : materials)
        {
            Material* material = static_cast<Material*>(object);
            if (material->GetShader() == shader && int(material->GetHideFlags()) == 61)
                return material->GetColor(Lumaq::FastPropertyName("_Color"));
        }
        // No real colour has negative channels, so a red of -1 tells the caller that no such
        // material exists.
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
    // A known viewport and projection are set first, so that the draw has something definite to
    // restore.
    device.SetViewport(RectT<int>(0, 0, 1024, 768));
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.3f, 100);
    device.SetProjectionMatrix(projection);
    Device().SetActiveShaderStages(1u << kShaderVertex);
    // Drops the SetViewport recorded just above; otherwise it would be the first entry in the list
    // compared below.
    Device().ClearRecord();

    DoRenderUVOverlay(texture, kDynamicLightmap, renderer, kGITextureTypeAlbedo, 0.0f);

    const std::vector<std::string> viewports = [&] {
        std::vector<std::string> out;
        for (const core::string& e : Device().RecordOf("SetViewport"))
            out.push_back(e.c_str());
        return out;
    }();
    // The frame is drawn first and the texture over its inside, which leaves a one-pixel border.
    // The last entry restores the caller's viewport.
    EXPECT_EQ((std::vector<std::string>{"SetViewport(4,4,514,258)", "SetViewport(5,5,512,256)", "SetViewport(0,0,1024,768)"}),
              viewports);
    EXPECT_EQ(2u, Device().RecordOf("DrawBuffers").size()) << "the frame and the texture";
    EXPECT_TRUE(Device().RecordOf("SetWireframe").empty());
    const ColorRGBAf frame = ColourOfMaterialOver(m_Shaders[0]);
    EXPECT_NEAR(kPixelPerfectBoxColor.r, frame.r, 1e-6f);
    EXPECT_NEAR(kPixelPerfectBoxColor.g, frame.g, 1e-6f);
    EXPECT_NEAR(kPixelPerfectBoxColor.b, frame.b, 1e-6f);
    // Compared byte for byte: the matrix has to be the saved one, not one computed again.
    EXPECT_EQ(0, std::memcmp(&projection, &device.GetProjectionMatrix(), sizeof(projection)));
    DestroySingleObject(renderer);
    DestroySingleObject(texture);
}

TEST_F(GIOverlayDrawTest, UVsAsPositionsWithoutALightmapTypeReturnsMinusOneAndMakesNoMaterial)
{
    Device().SetActiveShaderStages(1u << kShaderVertex);
    EXPECT_EQ(-1, ApplyUVsAsPositionsShader(kUVColor, Vector4f(1, 1, 0, 0), kNoLightmap));
    // Has to come before the next call, which does make a material over this shader.
    EXPECT_EQ(-1.0f, ColourOfMaterialOver(m_Shaders[2]).r) << "no material over the shader";
    EXPECT_NE(-1, ApplyUVsAsPositionsShader(kUVColor, Vector4f(2, 2, 0.5f, 0.25f), kStaticLightmap));
    EXPECT_NEAR(kUVColor.b, ColourOfMaterialOver(m_Shaders[2]).b, 1e-6f);
}
