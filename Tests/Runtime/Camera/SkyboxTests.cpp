// The skybox: which mesh a sky material draws and how often, the device state
// it leaves, the sun values it sets, and the sphere mesh against an
// independent numpy build of it.
#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Positions in the device's builtin vector array, read back through Builtin.
constexpr int kWorldSpaceLightPos0 = 34;
constexpr int kLightColor0 = 35;

class SkyboxTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Device.Start();
        InitializeMeshVertexFormatManager();
        LightManager::InitializeClass();
        // Every test program compiles to a device program (restored by the device's tear-down).
        GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
        backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                        CreateGpuProgramOutput&) -> GpuProgram* {
            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
        };
        // The hooks were fetched by value, so the new program callback takes effect only when the
        // struct is set again; the other hooks keep what they had.
        SetGfxDeviceBackendHooks(backends);
        GraphicsCaps& caps = GetGraphicsCaps();
        // Added only if missing, so running SetUp for each test does not list the type twice, and
        // only while the array has room.
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        // Grab passes need render textures of any size.
        m_SavedNPOT = caps.npotRenderTextureSupport;
        caps.npotRenderTextureSupport = 2;
        m_Settings = NewPlayerTestObject<RenderSettings>();
        m_Settings->Reset();
        // The camera finds the sky material through this registered manager: a material set on
        // m_Settings is what GetSkyboxMaterial returns.
        SetManagerPtrInContext(kRenderSettings, m_Settings);
        m_Camera = NewCamera("camera", Vector3f(1, 2, 3));
    }
    // The order matters here: objects go before what they depend on, and the buffers are released
    // while the device can still take the deletes.
    void TearDown() override
    {
        GetGraphicsCaps().npotRenderTextureSupport = m_SavedNPOT;
        // This is a static that SetUp does not set, so a test that turns the sun off would
        // otherwise affect the tests after it.
        Skybox::m_DisableSun = 0;
        // Cleared before the settings are destroyed, so the context never points at a dead object.
        SetManagerPtrInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        // Materials go first because each was created from one of the shaders destroyed next.
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        // Deleting these buffers goes through the graphics device, so it has to happen before
        // m_Device is torn down.
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        CleanupMeshVertexFormatManager();
        CameraTest::TearDown();
        m_Device.TearDown();
        ShaderPassContextCleanup();
    }

    // One sub-shader with a pass per light mode ("" for none, "Grab" for a grab pass).
    Material* NewSkyMaterial(const std::vector<const char*>& lightModes)
    {
        Shader* shader = NewTestShader("Test/Sky");
        Lumaq::SerializedSubShader sub;
        for (const char* mode : lightModes)
        {
            // "Grab" is a marker of this helper and not a light mode: such a pass gets an empty
            // light mode and is told apart by its type alone. For example {"", "Grab"} gives two
            // passes without a mode, the second of type 2.
            Lumaq::SerializedPass pass = TestPass("P", std::strcmp(mode, "Grab") == 0 ? "" : mode);
            if (std::strcmp(mode, "Grab") == 0)
                pass.m_Type = 2;
            sub.m_Passes.push_back(pass);
        }
        // The sub-shader is copied into the parsed form, so its passes must be complete by now,
        // and the form must be filled before the shader is built from it.
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
        BuildTestShader(*shader);
        m_Shaders.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Materials.push_back(material);
        return material;
    }

    // Makes an active directional light. Activation comes last, when the light already has its
    // rotation, type and colour. The game object is listed in m_GameObjects, which comes from the
    // base fixture; this class's own TearDown does not destroy it.
    Light* NewSun(const Quaternionf& rotation, const ColorRGBAf& color)
    {
        GameObject* go = NewPlayerTestGameObject("sun");
        go->QueryComponent<Transform>()->SetRotation(rotation);
        m_GameObjects.push_back(go);
        Light* light = NewPlayerTestObject<Light>();
        light->Reset();
        light->SetType(kLightDirectional);
        light->SetColor(color);
        go->AddComponentInternal(light);
        go->Activate();
        return light;
    }

    // Returns a copy, so a value kept by a test does not change when the device state does.
    Vector4f Builtin(int index) const { return GetGfxDevice().GetBuiltinParamValues().vectors[index]; }

    // Returns the device's live list, so each call sees the draws made since the last ClearRecord.
    const dynamic_array<DrawBuffersRange>& Draws() { return m_Device.Device().GetDrawnRanges(); }

    CameraRecordingDevice m_Device;
    decltype(GraphicsCaps::npotRenderTextureSupport) m_SavedNPOT{};
    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Material*> m_Materials;
    std::vector<Shader*> m_Shaders;
};

// Compares the bytes without a tolerance, so a matrix must be restored exactly; even 0 and -0
// count as different.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}
} // namespace

TEST_F(SkyboxTest, ANullMaterialDrawsNothingAndLeavesTheDevice)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, projection;
    world.SetTranslate(Vector3f(4, 5, 6));
    projection.SetScale(Vector3f(2, 3, 4));
    // Neither matrix is the identity, so a reset to identity would be noticed as well as any other
    // change.
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    device.GetBuiltinParamValues().vectors[kLightColor0] = Vector4f(1, 2, 3, 4);
    // Cleared after the state is set up, so the record holds only what RenderSkybox itself does.
    m_Device.Device().ClearRecord();
    Skybox::RenderSkybox(nullptr, *m_Camera);
    EXPECT_TRUE(m_Device.Device().GetRecord().empty());
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(SameMatrix(world, device.GetWorldMatrix()));
    EXPECT_TRUE(SameMatrix(projection, device.GetProjectionMatrix()));
    // SetupSun overwrites this vector even when there is no sun, so the 4 surviving shows that a
    // null material returns before the sun is set.
    EXPECT_EQ(4.0f, Builtin(kLightColor0).w);
}

TEST_F(SkyboxTest, ASixPassMaterialDrawsTheSixFacesOnePerPassFromTheCamera)
{
    // "Always" counts as unlit, just like an empty mode, so these six passes still select the
    // faces.
    Material* sky = NewSkyMaterial({"", "", "", "", "", "Always"});
    m_Settings->SetSkyboxMaterial(sky);
    EXPECT_EQ(sky, m_Camera->GetSkyboxMaterial());
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(4, 5, 6));
    device.SetWorldMatrix(world);

    // Any value other than the skybox flag would do; the same camera and material then draw once
    // the flag is set.
    m_Camera->SetClearFlags(2);
    m_Device.Device().ClearRecord();
    m_Camera->RenderSkybox();
    EXPECT_TRUE(Draws().empty()) << "only cameras clearing to the sky draw it";

    m_Camera->SetClearFlags(kCameraClearSkybox);
    m_Camera->RenderSkybox();
    ASSERT_EQ(6u, Draws().size());
    uint32_t vertices = 0;
    for (size_t face = 0; face < 6; ++face)
    {
        // Each face takes six vertices, two triangles, in one shared buffer: face 2 starts at 12
        // and face 5 at 30.
        EXPECT_EQ(6 * face, Draws()[face].firstVertex);
        EXPECT_EQ(6u, Draws()[face].vertexCount);
        EXPECT_EQ(kPrimitiveTriangles, Draws()[face].topology);
        vertices += Draws()[face].vertexCount;
    }
    EXPECT_EQ(36u, vertices);
    // 36 vertices of 24 bytes each make 864.
    EXPECT_EQ(864u, SkyboxGenerator::GetSixFaceSkyboxVB()->desc.size);
    // The sky is drawn around the camera with a world matrix of its own, so the caller's matrix
    // has to be put back afterwards.
    EXPECT_TRUE(SameMatrix(world, device.GetWorldMatrix()));
}

TEST_F(SkyboxTest, OtherMaterialsDrawTheSphereOncePerEligiblePass)
{
    struct Case
    {
        std::vector<const char*> passes;
        std::vector<uint32_t> firstVertices; // of the draws, in order
        uint32_t vertexCount;
    };
    // On the sphere each draw covers the whole mesh, so every start is 0 and only the number of
    // draws varies. With faces, the pass index picks the face: skipping the grab pass at index 4
    // leaves out start 24, and the last pass still starts at 5 * 6 = 30.
    const Case cases[] = {
        {{""}, {0}, 5040},
        {{"Always", "ShadowCaster", "Vertex", "ForwardAdd", "ForwardBase", "Grab"}, {0, 0, 0}, 5040},
        // Six passes, but one lit: the sphere, not faces.
        {{"", "", "", "", "", "ForwardBase"}, {0, 0, 0, 0, 0, 0}, 5040},
        // Six unlit passes are faces; a grab pass among them draws no face.
        {{"", "", "", "", "Grab", ""}, {0, 6, 12, 18, 30}, 6},
    };
    for (const Case& c : cases)
    {
        Material* sky = NewSkyMaterial(c.passes);
        m_Device.Device().ClearRecord();
        // Called directly, so the camera's clear flags do not matter here.
        Skybox::RenderSkybox(sky, *m_Camera);
        // Stops the test on a mismatch, because the loop below indexes both lists by the number of
        // draws.
        ASSERT_EQ(c.firstVertices.size(), Draws().size()) << c.passes.size() << " passes";
        for (size_t i = 0; i < Draws().size(); ++i)
        {
            EXPECT_EQ(c.firstVertices[i], Draws()[i].firstVertex);
            EXPECT_EQ(c.vertexCount, Draws()[i].vertexCount);
        }
    }
    // 5040 vertices of 28 bytes each: position, packed colour and texture coordinate.
    EXPECT_EQ(141120u, SkyboxGenerator::GetCubemapSkyboxVB()->desc.size);
    EXPECT_EQ(5040u, SkyboxGenerator::GetCubemapSkyboxVertexCount());

    // The clean-up deletes both buffers through the device; the next use makes them again.
    m_Device.Device().ClearRecord();
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    const dynamic_array<core::string> deleted = m_Device.Device().RecordOf("DeleteBuffer");
    // Both buffers exist only because the cases above drew both meshes; without the last case
    // there would be no face buffer to delete.
    ASSERT_EQ(2u, deleted.size());
    EXPECT_STREQ("DeleteBuffer(864)", deleted[0].c_str());
    EXPECT_STREQ("DeleteBuffer(141120)", deleted[1].c_str());
    // Reading the counts does not rebuild anything, so they are checked before GetCubemapSkyboxVB,
    // which makes the sphere again.
    EXPECT_EQ(0u, SkyboxGenerator::GetCubemapSkyboxVertexCount());
    EXPECT_EQ(0, SkyboxGenerator::GetSixFaceVertexCountPerFace());
    EXPECT_NE(nullptr, SkyboxGenerator::GetCubemapSkyboxVB());
}

TEST_F(SkyboxTest, TheSunGivesDirectionAndColourUnlessDisabled)
{
    GfxDevice& device = GetGfxDevice();
    // Starts from a colour that is not zero, so the zeros expected below must have been written by
    // SetupSun.
    device.GetBuiltinParamValues().vectors[kLightColor0] = Vector4f(1, 1, 1, 1);
    Skybox::SetupSun(*m_Camera, device);
    EXPECT_EQ(Vector4f(0, 0, -1, 0), Builtin(kWorldSpaceLightPos0)) << "no sun";
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin(kLightColor0));

    // Turned 90 degrees about y: its forward axis is +x.
    Light* sun = NewSun(Quaternionf(0, 0.70710678f, 0, 0.70710678f), ColorRGBAf(0.5f, 0.25f, 1, 1));
    // Nothing names this light as the sun; being an active directional light is enough for
    // SetupSun to find it.
    Skybox::SetupSun(*m_Camera, device);
    const Vector4f direction = Builtin(kWorldSpaceLightPos0);
    // The vector points towards the light, against its forward axis: forward +x gives -x. A w of 0
    // marks a direction, not a position.
    EXPECT_NEAR(-1.0f, direction.x, 1e-6f);
    EXPECT_NEAR(0.0f, direction.z, 1e-6f);
    EXPECT_EQ(0.0f, direction.w);
    const ColorRGBAf& expected = sun->GetLightData().vertexLight.color;
    // A black sun would look the same as no sun, so the comparison below needs a colour above
    // zero.
    EXPECT_GT(expected.r, 0.0f);
    EXPECT_EQ(Vector4f(expected.r, expected.g, expected.b, expected.a), Builtin(kLightColor0));

    Skybox::m_DisableSun = 1;
    Skybox::SetupSun(*m_Camera, device);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), Builtin(kLightColor0));
    EXPECT_NEAR(-1.0f, Builtin(kWorldSpaceLightPos0).x, 1e-6f) << "the direction stays";
}

TEST(SkyboxGenerator, TheSphereIsNumpysAndNeverSplitsNearThePoles)
{
    const std::string out = RunCommand(VORLA_NUMPY_PYTHON " " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/sky_sphere_reference.py");
    std::istringstream reference(out);
    size_t counts[3] = {};
    // The script prints three triangle counts and then the positions. If it failed, the start of
    // its output is shown instead.
    ASSERT_TRUE(reference >> counts[0] >> counts[1] >> counts[2]) << out.substr(0, 200);
    EXPECT_EQ(512u, counts[0]);
    EXPECT_EQ(960u, counts[1]);
    EXPECT_EQ(1680u, counts[2]);

    dynamic_array<SkyboxGenerator::CubemapSkyboxVertex> stages[3];
    for (int passes = 0; passes < 3; ++passes)
    {
        // The argument is the number of extra passes that split triangles near the horizon, so
        // stage 0 is the uniform sphere and stage 2 the finished one: 1680 triangles, 5040
        // vertices.
        SkyboxGenerator::BuildSphere(stages[passes], passes);
        EXPECT_EQ(counts[passes] * 3, stages[passes].size()) << passes << " horizon passes";
    }
    const dynamic_array<SkyboxGenerator::CubemapSkyboxVertex>& sphere = stages[2];
    ASSERT_EQ(5040u, sphere.size());
    EXPECT_EQ(141120u, sphere.size() * sizeof(sphere[0]));
    for (size_t i = 0; i < sphere.size(); ++i)
    {
        const SkyboxGenerator::CubemapSkyboxVertex& v = sphere[i];
        float x, y, z;
        // Vertices are matched by index, so the triangles and their corners must come in the same
        // order as in the script, not just form the same shape.
        ASSERT_TRUE(reference >> x >> y >> z) << i;
        ASSERT_NEAR(x, v.position.x, 1e-6f) << i;
        ASSERT_NEAR(y, v.position.y, 1e-6f) << i;
        ASSERT_NEAR(z, v.position.z, 1e-6f) << i;
        EXPECT_NEAR(1.0f, Magnitude(v.position), 1e-6f) << i;
        EXPECT_EQ(0xFFFFFFFFu, v.color);
        // The texture coordinate is the position itself, byte for byte.
        EXPECT_EQ(0, std::memcmp(&v.position, &v.texCoord, sizeof(v.position)));
    }

    // Every triangle reaching above 0.5 in height is one of the uniform passes' triangles, untouched.
    typedef std::tuple<float, float, float, float, float, float, float, float, float> Key;
    // Nine exact floats in corner order, so a triangle that was recomputed, or whose corners were
    // rotated, does not match.
    auto key = [](const SkyboxGenerator::CubemapSkyboxVertex* t) {
        return Key(t[0].position.x, t[0].position.y, t[0].position.z, t[1].position.x, t[1].position.y,
                   t[1].position.z, t[2].position.x, t[2].position.y, t[2].position.z);
    };
    std::set<Key> uniform;
    for (size_t t = 0; t < stages[0].size(); t += 3)
        uniform.insert(key(&stages[0][t]));
    size_t high = 0;
    for (size_t t = 0; t < sphere.size(); t += 3)
    {
        // Uses the greatest absolute height of the three corners, which covers both poles: heights
        // 0.1, 0.4 and -0.6 give 0.6, so that triangle is checked.
        const float top = std::max({std::fabs(sphere[t].position.y), std::fabs(sphere[t + 1].position.y),
                                    std::fabs(sphere[t + 2].position.y)});
        if (top > 0.5f)
        {
            ++high;
            EXPECT_EQ(1u, uniform.count(key(&sphere[t]))) << t / 3;
        }
    }
    // Without this the loop would also pass if no triangle reached that height.
    EXPECT_GT(high, 0u);
}
