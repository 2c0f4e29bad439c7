// The meta pass on the recording device: which objects and materials it
// draws, the shader values each draw sees and what it leaves behind, its
// device check, and the messages of materials it cannot draw.
#include "Runtime/GI/MetaPass.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GI/GIObjectLookup.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace graphicstests;

namespace
{
// Reads a vector the pass has put in the shared pass context. A name the context does not hold
// gives -1 in all four components, so a value that was never set cannot pass for the zeros the
// tests expect after a render.
Vector4f GlobalVector(const char* name)
{
    const int offset = g_SharedPassContext->properties.FindVectorOffset(Lumaq::FastPropertyName(name));
    Vector4f value(-1, -1, -1, -1);
    if (offset >= 0)
        std::memcpy(&value, g_SharedPassContext->properties.GetValueData(offset), sizeof(value));
    return value;
}

// The same for a float: -1 stands for a name the context does not hold, and none of the expected
// values is negative.
float GlobalFloat(const char* name)
{
    const int offset = g_SharedPassContext->properties.FindFloatOffset(Lumaq::FastPropertyName(name));
    float value = -1.0f;
    if (offset >= 0)
        std::memcpy(&value, g_SharedPassContext->properties.GetValueData(offset), sizeof(value));
    return value;
}

// Looks the vector up in the device's own built-in parameters, not in the shared context. The name
// must be a built-in vector: the index starts at -1 and is used without a check.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return device.GetBuiltinParamValues().vectors[index];
}

// What one draw saw.
struct SeenDraw
{
    // These are copies made at the moment of the draw. The controls are zero again when
    // RenderObjects returns, so reading them after the call would tell nothing about the draws.
    Vector4f vertexControl, fragmentControl, lightmapST, dynamicLightmapST;
    bool wireframe;
    // The target and the device state it is drawn with.
    RenderTexture* target;
    bool sRGBWrite;
    // Where the projection takes (0, 0, 0) and (1, 1, 0). Two points tell whether the unit square
    // fills the target without the test depending on how the matrix is stored.
    Vector3f projectedOrigin, projectedCorner;
    Matrix4x4f view, world;
    float oneOverOutputBoost, maxOutputValue, useLinearSpace;
    // The property sheet applied last before the draw.
    const ShaderPropertySheet* properties;
};

// The arguments of one clear, with the render texture active at that time, so that a test can
// check that the draws went to the texture that was cleared.
struct SeenClear
{
    GfxClearFlags flags;
    ColorRGBAf color;
    float depth;
    uint32_t stencil;
    RenderTexture* target;
};

// Records what the meta pass asks of the device. The overrides for draws, clears and property
// sheets note the state and then pass the call on to the base device; the tests empty the lists
// between renders.
class MetaRecordingDevice : public meshtests::DeclaringRecordingDevice
{
public:
    using meshtests::DeclaringRecordingDevice::DeclaringRecordingDevice;
    using GfxDevice::DrawBuffers;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels) override
    {
        // The values fill SeenDraw by position, so a field added or moved there needs the same
        // change here. The state is taken before the base call.
        draws.push_back({GlobalVector("vorla_MetaVertexControl"), GlobalVector("vorla_MetaFragmentControl"),
                         BuiltinVector(*this, "vorla_LightmapST"), BuiltinVector(*this, "vorla_DynamicLightmapST"),
                         GetWireframe(), RenderTexture::GetActive(), GetSRGBWrite(),
                         GetProjectionMatrix().MultiplyPoint3(Vector3f(0, 0, 0)),
                         GetProjectionMatrix().MultiplyPoint3(Vector3f(1, 1, 0)), GetViewMatrix(), GetWorldMatrix(),
                         GlobalFloat("vorla_OneOverOutputBoost"), GlobalFloat("vorla_MaxOutputValue"),
                         GlobalFloat("vorla_UseLinearSpace"), lastProperties});
        meshtests::DeclaringRecordingDevice::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges,
                                                          rangeCount, declaration, channels);
    }
    // Half-float images read back as 1.0 everywhere, others as the recording device does.
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override
    {
        // The constant texels let a test tell from its output alone that a half-float image was
        // read back.
        if (image.GetFormat() != kTexFormatRGBAHalf)
            return meshtests::DeclaringRecordingDevice::ReadbackImage(image, x, y, width, height, destX, destY);
        // Each texel has four half floats, so a 4 × 4 image takes 64 values.
        uint16_t* texels = reinterpret_cast<uint16_t*>(image.GetImageData());
        std::fill(texels, texels + size_t(image.GetWidth()) * size_t(image.GetHeight()) * 4, kHalfOne);
        return true;
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        // Only the address is kept. The tests compare it with a known sheet and do not read
        // through it, so the sheet need not outlive the draw.
        lastProperties = &sheet;
        meshtests::DeclaringRecordingDevice::SetShaderPropertiesShared(sheet);
    }
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override
    {
        clears.push_back({flags, color, depth, stencil, RenderTexture::GetActive()});
        meshtests::DeclaringRecordingDevice::Clear(flags, color, depth, stencil);
    }
    // 1.0 as a 16-bit float: sign 0, exponent 15 (equal to the bias), mantissa 0.
    static constexpr uint16_t kHalfOne = 0x3C00;
    std::vector<SeenDraw> draws;
    std::vector<SeenClear> clears;
    // Stays set from draw to draw until another sheet is applied, so a test that looks at it first
    // sets it to null.
    const ShaderPropertySheet* lastProperties = nullptr;
};

// Compares the 16 floats exactly, without a tolerance: a matrix that was put back must have the
// very values it had before.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::equal(a.m_Data, a.m_Data + 16, b.m_Data);
}

// A built shader of one sub-shader: a pass per light mode ("" none).
Shader* NewLightModeShader(const std::vector<std::string>& lightModes)
{
    Shader* shader = NewPlayerTestObject<Shader>();
    shader->GetParsedForm()->m_Name = "Test/Meta";
    std::vector<Lumaq::SerializedPass> passes;
    for (const std::string& mode : lightModes)
    {
        Lumaq::SerializedPass pass = TwoStageTestPass();
        // An empty name leaves the pass without a light mode tag, which is how a list can hold an
        // untagged pass.
        if (!mode.empty())
        {
            const ShaderTagID value = shadertag::GetShaderTagID(core::string(mode.c_str()));
            // The tag goes into both the pass's state and the pass itself, so the two tag sets
            // agree.
            pass.m_State.m_Tags.tags[shadertag::kLightMode] = value;
            pass.m_Tags.tags[shadertag::kLightMode] = value;
        }
        passes.push_back(pass);
    }
    // The passes keep the order of the list, so the pass index a test expects is the position of
    // the name in its list.
    BuildTwoStageTestShader(*shader, passes);
    return shader;
}

// Sets up the recording device, a small mesh and the needed formats for each test, and owns what
// NewMaterial and NewRenderer make. Tests that replace managers or camera hooks put those back
// themselves.
class MetaPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        // The hooks have to be in place before the device is initialized, because they decide
        // which class is created and Device() casts to that class.
        m_Hooks.Install(&NewRecordingDevice<MetaRecordingDevice>);
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        // Programs are usable without compiling while the real device is the null renderer.
        m_SavedReal = GetUncheckedRealGfxDevice();
        // From here there are two devices: draws still go to the recording one, while code that
        // asks for the real device gets m_NullDevice.
        SetRealGfxDevice(&m_NullDevice);
        ShaderPassContextInitialize();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Index 0 keeps the ARGB32 entry and index 1 the ARGBHalf one; TearDown writes them back
        // in the same order.
        m_SavedFormats[0] = caps.supportsRenderTextureFormat[kRTFormatARGB32];
        m_SavedFormats[1] = caps.supportsRenderTextureFormat[kRTFormatARGBHalf];
        // Both targets of the pass need their format marked as supported: ARGB32 for albedo,
        // ARGBHalf for emission. The caps are shared by the whole process, hence the saved copies.
        caps.supportsRenderTextureFormat[kRTFormatARGB32] = caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = true;
        // Made only when there is none yet, and not taken down by TearDown, so later tests find it
        // in place.
        if (GetRenderBufferManagerPtr() == nullptr)
            RenderBufferManager::InitRenderBufferManager();

        // One triangle in one sub-mesh is enough: each object then gives exactly one draw per
        // round, which the draw counts below rely on.
        m_Mesh = NewMesh("triangle");
        const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        m_Mesh->SetVertices(points, 3);
        const uint32_t indices[3] = {0, 1, 2};
        m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
        m_Mesh->CreateMesh();
    }
    // Users go before what they use: renderers, then materials, then shaders, then the mesh. The
    // devices are put back last, so the objects are destroyed while the devices they were made
    // with are still in place.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObject(go);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
        DestroySingleObject(m_Mesh);
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = m_SavedFormats[0];
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf] = m_SavedFormats[1];
        // Also undoes the change of real device that a test may have made in its body.
        SetRealGfxDevice(m_SavedReal);
        m_Hooks.Restore();
    }

    // The cast is unchecked and holds only while the device made through the hooks in SetUp is the
    // current one.
    MetaRecordingDevice& Device() { return static_cast<MetaRecordingDevice&>(GetGfxDevice()); }

    // The default flag 4 keeps a material off the emission target; tests that need emission pass 1
    // for realtime or 2 for baked. Each call builds a new shader, so materials share no programs
    // between them.
    Material* NewMaterial(const std::vector<std::string>& lightModes, uint32_t lightmapFlags = 4, const char* name = "m")
    {
        Shader* shader = NewLightModeShader(lightModes);
        m_Shaders.push_back(shader);
        Material* material = NewPlayerTestObject<Material>();
        material->Reset();
        material->SetName(name);
        material->SetShader(shader);
        material->SetLightmapFlags(lightmapFlags);
        m_Materials.push_back(material);
        return material;
    }

    // A mesh renderer drawing the triangle with the material in its one slot.
    MeshRenderer* NewRenderer(Material* material, const char* name = "drawn")
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go);
        AddNew<MeshFilter>(*go)->SetSharedMesh(m_Mesh);
        MeshRenderer* renderer = AddNew<MeshRenderer>(*go);
        // The slot has to exist before it can be filled. The material may be null, which leaves
        // one empty slot.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return renderer;
    }

    // Makes one record per id, all with the same scale and offset. The four default numbers differ
    // from each other, so swapped components would show. Ids are taken as they are, even when no
    // object has them, which the lookup test uses.
    static dynamic_array<AlbedoRendererObject> Objects(std::initializer_list<int> ids,
                                                       const Vector4f& st = Vector4f(0.5f, 0.25f, 0.125f, 0.0625f))
    {
        dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
        for (int id : ids)
            objects.push_back({id, st, Vector2f(1, 1), Vector2f(0, 0)});
        return objects;
    }

    RecordingDeviceHooks m_Hooks;
    // A member, so it outlives its use as the real device: TearDown puts the earlier one back
    // before the fixture is destroyed.
    meshtests::DeclaringRecordingDevice m_NullDevice{kGfxRendererNull};
    GfxDevice* m_SavedReal = nullptr;
    bool m_SavedFormats[2] = {};
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Material*> m_Materials;
    std::vector<Shader*> m_Shaders;
};
} // namespace

TEST_F(MetaPassTest, TheMetaPassIsTheLastOneOfTheActiveSubShader)
{
    struct Case
    {
        std::vector<std::string> modes;
        int expected;
    };
    // With META at 0 and 2 the answer is 2, so the search does not stop at the first match. In the
    // first case the untagged pass after META does not count. Without any META the index is -1.
    const Case cases[] = {
        {{"FORWARDBASE", "META", ""}, 1},
        {{"META", "SHADOWCASTER", "META"}, 2},
        {{"FORWARDBASE", "SHADOWCASTER"}, -1},
    };
    for (const Case& c : cases)
    {
        Material* material = NewMaterial(c.modes);
        Lumaq::Pass* pass = nullptr;
        // Starts at -2, a value that is not expected anywhere, so the -1 of the last case must
        // have been written by the call.
        int index = -2;
        EXPECT_EQ(GetMetaShaderPass(*material, pass, index), material->GetShader());
        EXPECT_EQ(index, c.expected);
        EXPECT_EQ(pass != nullptr, c.expected >= 0);
        EXPECT_EQ(GetMetaShaderPassIndex(*material), c.expected);
    }
    // A material that was reset but given no shader. The index starts at 0 here, so -1 again
    // proves a write.
    Material* none = NewPlayerTestObject<Material>();
    none->Reset();
    // Added by hand, because only NewMaterial registers what it makes for TearDown.
    m_Materials.push_back(none);
    Lumaq::Pass* pass = nullptr;
    int index = 0;
    EXPECT_EQ(GetMetaShaderPass(*none, pass, index), nullptr) << "the default shader does not stand in";
    EXPECT_EQ(index, -1);
}

// Each object is drawn filled, then in wireframe, with its scale and offset
// in both lightmap vectors; the controls follow the type and target and are
// zero afterwards.
TEST_F(MetaPassTest, EveryDrawSeesTheControlsOfItsTypeAndTarget)
{
    // Flag 1 makes the material emit in realtime; without it the case with the emission target
    // would draw nothing.
    MeshRenderer* renderer = NewRenderer(NewMaterial({"FORWARDBASE", "META"}, 1));
    struct Case
    {
        int type;
        eRenderTextureType target;
        Vector4f vertex, fragment;
    };
    // In the vertex control, x is set for static lightmap UVs and y for the dynamic ones. In the
    // fragment control, x goes with the albedo target and y with a type that asks for emission, so
    // the last case, an emissive type on the albedo target, has both.
    const Case cases[] = {
        {kGIRenderAlbedo, kRenderTextureAlbedo, Vector4f(0, 1, 0, 0), Vector4f(1, 0, 0, 0)},
        {kGIRenderAlbedo | kGIRenderStaticLightmapUVs, kRenderTextureAlbedo, Vector4f(1, 0, 0, 0), Vector4f(1, 0, 0, 0)},
        {kGIRenderRealtimeEmissive, kRenderTextureEmissive, Vector4f(0, 1, 0, 0), Vector4f(0, 1, 0, 0)},
        {kGIRenderRealtimeEmissive, kRenderTextureAlbedo, Vector4f(0, 1, 0, 0), Vector4f(1, 1, 0, 0)},
    };
    const Vector4f st(0.5f, 0.25f, 0.125f, 0.0625f);
    for (const Case& c : cases)
    {
        Device().draws.clear();
        // The image's format has to go with the target: 8-bit for albedo, half float for emission.
        Image image(4, 4, c.target == kRenderTextureAlbedo ? kTexFormatARGB32 : kTexFormatRGBAHalf);
        EXPECT_TRUE(RenderObjects(c.target, Objects({renderer->GetInstanceID()}, st), GIRenderType(c.type), &image,
                                  c.target == kRenderTextureAlbedo));
        // One object with one slot makes two draws, the filled one at index 0 and the wireframe
        // one at index 1.
        ASSERT_EQ(Device().draws.size(), 2u) << "type " << c.type;
        for (size_t i = 0; i < 2; ++i)
        {
            const SeenDraw& draw = Device().draws[i];
            EXPECT_EQ(draw.vertexControl, c.vertex) << "type " << c.type;
            EXPECT_EQ(draw.fragmentControl, c.fragment) << "type " << c.type;
            EXPECT_EQ(draw.lightmapST, st);
            EXPECT_EQ(draw.dynamicLightmapST, st);
            EXPECT_EQ(draw.wireframe, i == 1);
        }
        EXPECT_FALSE(Device().GetWireframe());
        // A missing entry would read as -1, so this also shows that the controls are still present
        // and were set to zero.
        EXPECT_EQ(GlobalVector("vorla_MetaVertexControl"), Vector4f(0, 0, 0, 0));
        EXPECT_EQ(GlobalVector("vorla_MetaFragmentControl"), Vector4f(0, 0, 0, 0));
    }
}

// Albedo is drawn into an 8-bit sRGB texture cleared transparent with sRGB
// writes on, emission into a linear half-float one cleared opaque black with
// them off; both without depth or multisampling, through an orthographic
// projection of the unit square, with the GI settings' boost. The device's
// sRGB write, matrices and target are as before afterwards.
TEST_F(MetaPassTest, EachTargetHasItsOwnTextureAndTheDeviceIsPutBack)
{
    // The test brings its own managers so that boost and colour space are known. They are put in
    // the context before the first render and taken out of it before they are destroyed.
    LightmapSettings* lightmaps = NewPlayerTestObject<LightmapSettings>();
    lightmaps->Reset();
    // The shader gets the inverse: a boost of 2 is seen by the draws as 1 / 2 = 0.5.
    lightmaps->GetWritableGISettings().m_AlbedoBoost = 2.0f;
    SetManagerPtrInContext(kLightmapSettings, lightmaps);
    PlayerSettings* player = NewPlayerTestObject<PlayerSettings>();
    player->m_ActiveColorSpace = 1;
    SetManagerPtrInContext(kPlayerSettings, player);
    MeshRenderer* renderer = NewRenderer(NewMaterial({"META"}, 1));

    // Three different matrices, none of them the identity, so a device left with the pass's own
    // matrices, or with two of them swapped, fails the checks at the end.
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetTranslate(Vector3f(-4, 5, -6));
    for (eRenderTextureType target : {kRenderTextureAlbedo, kRenderTextureEmissive})
    {
        const bool albedo = target == kRenderTextureAlbedo;
        Device().draws.clear();
        Device().clears.clear();
        // Set to the opposite of what the target needs. The draws must therefore see it changed,
        // and the check after the render must see it changed back.
        Device().SetSRGBWrite(!albedo);
        Device().SetProjectionMatrix(projection);
        Device().SetViewMatrix(view);
        Device().SetWorldMatrix(world);
        // Width and height differ so that a texture made with the two swapped is noticed.
        Image image(8, 4, albedo ? kTexFormatARGB32 : kTexFormatRGBAHalf);
        EXPECT_TRUE(RenderObjects(target, Objects({renderer->GetInstanceID()}), kGIRenderRealtimeEmissive, &image,
                                  albedo));

        // One clear for both draws: a second one before the wireframe round would wipe the filled
        // triangles.
        ASSERT_EQ(Device().clears.size(), 1u) << "target " << target;
        const SeenClear& clear = Device().clears[0];
        EXPECT_EQ(clear.flags, kGfxClearAll);
        EXPECT_EQ(clear.color, albedo ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(0, 0, 0, 1)) << "target " << target;
        EXPECT_EQ(clear.depth, 1.0f);
        EXPECT_EQ(clear.stencil, 0u);
        ASSERT_EQ(Device().draws.size(), 2u) << "target " << target;
        for (const SeenDraw& draw : Device().draws)
        {
            ASSERT_NE(draw.target, nullptr);
            EXPECT_EQ(draw.target, clear.target);
            EXPECT_EQ(draw.target->GetWidth(), 8);
            EXPECT_EQ(draw.target->GetHeight(), 4);
            EXPECT_EQ(draw.target->GetColorFormat(), albedo ? kRTFormatARGB32 : kRTFormatARGBHalf);
            EXPECT_EQ((draw.target->GetCreationFlags() & RenderTexture::kSRGB) != 0, albedo) << "target " << target;
            EXPECT_EQ(draw.target->GetDepthFormat(), kDepthFormatNone);
            EXPECT_EQ(draw.target->GetAntiAliasing(), 1);
            EXPECT_EQ(draw.sRGBWrite, albedo) << "target " << target;
            // Clip space runs from -1 to 1, so the unit square fills the target when x goes to 2x
            // - 1: 0 gives -1 and 1 gives 1.
            EXPECT_EQ(draw.projectedOrigin, Vector3f(-1, -1, 0));
            EXPECT_EQ(draw.projectedCorner, Vector3f(1, 1, 0));
            EXPECT_TRUE(SameMatrix(draw.view, Matrix4x4f::identity));
            EXPECT_TRUE(SameMatrix(draw.world, Matrix4x4f::identity));
            EXPECT_EQ(draw.oneOverOutputBoost, 0.5f);
            EXPECT_EQ(draw.maxOutputValue, 0.97f);
            EXPECT_EQ(draw.useLinearSpace, 1.0f);
        }
        EXPECT_EQ(Device().GetSRGBWrite(), !albedo) << "target " << target;
        EXPECT_TRUE(SameMatrix(Device().GetProjectionMatrix(), projection));
        EXPECT_TRUE(SameMatrix(Device().GetViewMatrix(), view));
        EXPECT_TRUE(SameMatrix(Device().GetWorldMatrix(), world));
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    }
    // The context must not keep pointing at the managers once they are destroyed below.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    DestroySingleObject(player);
    DestroySingleObject(lightmaps);
}

// An image without texels (a system's size comes from its data) takes no
// texture: the pool would answer a size below 1 with the camera's.
TEST_F(MetaPassTest, AnImageWithoutTexelsRendersNothing)
{
    // Only its address is used, as a camera that is not null. The viewport hook below ignores its
    // argument, so nothing reads the int as a camera.
    static int s_Camera = 0;
    const CameraQueryHooks saved = GetCameraQueryHooks();
    CameraQueryHooks hooks = saved;
    // The pool only hands the camera back to the viewport query.
    hooks.getCurrentCamera = []() -> Camera* { return reinterpret_cast<Camera*>(&s_Camera); };
    // With this answer a size below 1 could get a 64 × 32 texture from the pool, and the render
    // would seem to work; the checks below show that the pool is not asked.
    hooks.getScreenViewportRectInt = [](const Camera&) { return RectT<int>(0, 0, 64, 32); };
    SetCameraQueryHooks(hooks);
    MeshRenderer* renderer = NewRenderer(NewMaterial({"META"}, 1));
    // Zero and a negative size are both tried, as the width in the first call and as the height in
    // the second.
    for (int size : {0, -2})
    {
        Device().draws.clear();
        Device().clears.clear();
        Image image(size, 4, kTexFormatARGB32);
        EXPECT_FALSE(RenderObjects(kRenderTextureAlbedo, Objects({renderer->GetInstanceID()}), kGIRenderAlbedo, &image,
                                   true))
            << "width " << size;
        EXPECT_TRUE(Device().draws.empty() && Device().clears.empty()) << "width " << size;
        // A recognizable texel: after the refused call it must be unchanged.
        ColorRGBA32 out[1] = {ColorRGBA32(1, 2, 3, 4)};
        EXPECT_FALSE(RenderAlbedoAndEmissive(4, size, Objects({renderer->GetInstanceID()}), out, 1, 1,
                                             kGIRenderAlbedo, true, nullptr));
        EXPECT_EQ(out[0], ColorRGBA32(1, 2, 3, 4));
    }
    SetCameraQueryHooks(saved);
}

// A renderer's own property block is applied over its material's before
// each of its draws.
TEST_F(MetaPassTest, ARenderersPropertyBlockIsAppliedToItsDraws)
{
    MeshRenderer* renderer = NewRenderer(NewMaterial({"META"}, 1));
    // Setting one value is enough to give the renderer a block; the test then looks for that
    // block's address, not for the colour.
    renderer->GetCustomPropertiesRememberToUpdateHash()->SetVector(Lumaq::FastPropertyName("_Color"),
                                                                   Vector4f(1, 0, 0, 1));
    const ShaderPropertySheet* block = renderer->GetCustomProperties();
    ASSERT_NE(block, nullptr);
    Image image(4, 4, kTexFormatARGB32);
    // Clears what an earlier render may have left, so the address seen in the draws comes from
    // this one.
    Device().lastProperties = nullptr;
    EXPECT_TRUE(RenderObjects(kRenderTextureAlbedo, Objects({renderer->GetInstanceID()}), kGIRenderAlbedo, &image,
                              true));
    ASSERT_EQ(Device().draws.size(), 2u);
    for (const SeenDraw& draw : Device().draws)
        EXPECT_EQ(draw.properties, block);
}

// The emission target draws a material only when it emits the way the type
// asks for; flag 4 turns emission off whatever else is set.
TEST_F(MetaPassTest, TheEmissionTargetDrawsOnlyMaterialsThatEmitAsAsked)
{
    struct Case
    {
        uint32_t flags;
        int type;
        size_t draws;
    };
    // Flag 1 emits in realtime and flag 2 baked, and each is drawn only for its own type. 5 is 1
    // with 4 added, so the 4 wins and nothing is drawn. In the last case the material emits but
    // the type asks for albedo only.
    const Case cases[] = {
        {1, kGIRenderRealtimeEmissive, 2}, {5, kGIRenderRealtimeEmissive, 0}, {2, kGIRenderRealtimeEmissive, 0},
        {2, kGIRenderBakedEmissive, 2},    {0, kGIRenderRealtimeEmissive, 0}, {1, kGIRenderAlbedo, 0},
    };
    for (const Case& c : cases)
    {
        // Each case has its own renderer and material, so the flags of one case cannot reach the
        // next.
        MeshRenderer* renderer = NewRenderer(NewMaterial({"META"}, c.flags));
        Device().draws.clear();
        Image image(4, 4, kTexFormatRGBAHalf);
        RenderObjects(kRenderTextureEmissive, Objects({renderer->GetInstanceID()}), GIRenderType(c.type), &image, false);
        EXPECT_EQ(Device().draws.size(), c.draws) << "flags " << c.flags << " type " << c.type;
    }
}

// The emission target is half float whatever the type asks for, so its
// texels are copied from a half-float image (an 8-bit one would be read
// past its end).
TEST_F(MetaPassTest, EmissionIsReadBackAsHalfFloatsWhateverTheType)
{
    MeshRenderer* renderer = NewRenderer(NewMaterial({"META"}, 1));
    for (int type : {int(kGIRenderAlbedo), int(kGIRenderRealtimeEmissive)})
    {
        // The output starts at zero and the device fills only half-float images with 1.0, so
        // finding 1.0 in every texel shows which kind of image was read back.
        Geo::GeoFp16Texture::Pixel out[16] = {};
        ASSERT_TRUE(RenderEmissive(4, 4, Objects({renderer->GetInstanceID()}), out, 0, 0, GIRenderType(type), false,
                                   nullptr));
        for (const Geo::GeoFp16Texture::Pixel& texel : out)
            ASSERT_TRUE(texel.r == MetaRecordingDevice::kHalfOne && texel.a == MetaRecordingDevice::kHalfOne)
                << "type " << type;
    }
}

// Only objects in memory are found, each kind only for exactly its type; an
// object that is not a mesh renderer is not drawn.
TEST_F(MetaPassTest, LookupsAnswerForExactlyTheirTypeAndOthersDrawNothing)
{
    Material* material = NewMaterial({"META"});
    MeshRenderer* renderer = NewRenderer(material);
    MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>();
    // Other tests of this binary clean the light manager up.
    const bool ownManager = GetLightManagerPtr() == nullptr;
    // The manager is made only when there is none, and then cleaned up at the end by this test
    // alone; one that was there before is left to its owner.
    if (ownManager)
        LightManager::InitializeClass();
    // Not added to m_Objects: the lamp has to be gone before the light manager may be cleaned up,
    // which is earlier than TearDown.
    GameObject* lamp = NewActiveGameObject("lamp");
    Light* light = AddNew<Light>(*lamp);

    EXPECT_EQ(GetRendererFromInstanceId(renderer->GetInstanceID()), renderer);
    EXPECT_EQ(GetObjectFromInstanceId(material->GetInstanceID()), material);
    EXPECT_EQ(GetLightFromInstanceId(renderer->GetInstanceID()), nullptr);
    EXPECT_EQ(GetLightFromInstanceId(light->GetInstanceID()), light);
    // The light and the mesh filter are live components with valid ids, yet neither is returned as
    // a renderer. An id of 0 and an id that no object has give null in the same way.
    EXPECT_EQ(GetRendererFromInstanceId(light->GetInstanceID()), nullptr);
    EXPECT_EQ(GetRendererFromInstanceId(filter->GetInstanceID()), nullptr);
    EXPECT_EQ(GetTerrainFromInstanceId(renderer->GetInstanceID()), nullptr);
    EXPECT_EQ(GetObjectFromInstanceId(0), nullptr);
    EXPECT_EQ(GetObjectFromInstanceId(987654321), nullptr);

    Image image(4, 4, kTexFormatARGB32);
    const auto others = Objects({material->GetInstanceID(), filter->GetInstanceID(), light->GetInstanceID(), 987654321});
    // The call still returns true: ids that cannot be drawn are passed over and do not make the
    // render fail.
    EXPECT_TRUE(RenderObjects(kRenderTextureAlbedo, others, kGIRenderAlbedo, &image, true));
    EXPECT_TRUE(Device().draws.empty());
    DestroyGameObject(lamp);
    if (ownManager)
        LightManager::CleanupClass();
}

// A pass that cannot be set is reported with both names, once for each of
// the two draws, and the rest is still drawn. The broken material's programs
// are first compiled on a GL device that builds none (and no error shader
// stands in for them); the other's were built on the null renderer before.
TEST_F(MetaPassTest, AMaterialWhosePassCannotBeSetIsReportedAndTheRestDrawn)
{
    // The material's name and the object's name differ, so the message below shows that each
    // stands in its own place.
    MeshRenderer* broken = NewRenderer(NewMaterial({"META"}, 4, "broken"), "wall");
    MeshRenderer* fine = NewRenderer(NewMaterial({"META"}, 4, "fine"), "floor");
    Image image(4, 4, kTexFormatARGB32);
    ASSERT_TRUE(RenderObjects(kRenderTextureAlbedo, Objects({fine->GetInstanceID()}), kGIRenderAlbedo, &image, true));
    ASSERT_EQ(Device().draws.size(), 2u);
    // From here the recording device is also the real one, so programs not built yet are compiled
    // on it. Only the broken material still needs that, which is why the fine one is rendered
    // first.
    SetRealGfxDevice(&Device());
    Device().draws.clear();
    LogCapture log;
    EXPECT_TRUE(RenderObjects(kRenderTextureAlbedo, Objects({broken->GetInstanceID(), fine->GetInstanceID()}),
                              kGIRenderAlbedo, &image, true));
    EXPECT_EQ(log.Count("GI: Setting up material 'broken' failed. Does your shader have compilation errors? Object "
                        "'wall' will not be affecting GI."),
              2u)
        << log.Text();
    EXPECT_EQ(Device().draws.size(), 2u) << "the second object, filled and in wireframe";
}

// Without a meta pass and without a default material to fall back on, a
// slot is skipped with a console line; an empty slot's material is "N/A".
TEST_F(MetaPassTest, WithoutAMetaPassOrAFallbackTheSlotIsSkipped)
{
    // With a built-in default material the slots would have something to fall back on, and there
    // would be no message to check.
    if (Material::GetDefaultMaterial() != nullptr || Material::GetDefaultDiffuseMaterial() != nullptr)
        GTEST_SKIP() << "the built-in default material is loaded";
    MeshRenderer* plain = NewRenderer(NewMaterial({"FORWARDBASE"}, 4, "plain"), "wall");
    // Its one slot exists but holds no material.
    MeshRenderer* empty = NewRenderer(nullptr, "floor");
    LogCapture log;
    Image image(4, 4, kTexFormatARGB32);
    EXPECT_TRUE(RenderObjects(kRenderTextureAlbedo, Objects({plain->GetInstanceID(), empty->GetInstanceID()}),
                              kGIRenderAlbedo, &image, true));
    // Two lines for each object, since the slot is looked at in the filled round and again in the
    // wireframe round.
    EXPECT_EQ(log.Count("GI: material 'plain' does not have Meta pass, and could not find default material. Object "
                        "'wall' will not be affecting GI.\n"),
              2u)
        << log.Text();
    EXPECT_EQ(log.Count("GI: material 'N/A' does not have Meta pass, and could not find default material. Object "
                        "'floor' will not be affecting GI.\n"),
              2u)
        << log.Text();
    EXPECT_TRUE(Device().draws.empty());
}

// A slot whose material has no meta pass is drawn with the default
// material's; on the emission target it is still the slot's material that
// must emit.
TEST_F(MetaPassTest, WithoutAMetaPassTheDefaultMaterialsPassIsUsed)
{
    // Static, because the hook below is a lambda without captures and can only name variables that
    // need none.
    static Material* s_Default = nullptr;
    // Assigned apart from the declaration: a static's initializer runs once per process, and a
    // repeated test would then keep a material that TearDown has destroyed.
    s_Default = NewMaterial({"FORWARDBASE", "META"}, 4, "default");
    const CameraQueryHooks saved = GetCameraQueryHooks();
    CameraQueryHooks hooks = saved;
    hooks.getRenderPipelineDefaultMaterial = [] { return s_Default; };
    SetCameraQueryHooks(hooks);
    struct Case
    {
        uint32_t flags;
        eRenderTextureType target;
        size_t draws;
    };
    // The default material itself has flag 4. The second case draws all the same and the third
    // does not, so the flags that count are those of the slot's own material.
    const Case cases[] = {
        {4, kRenderTextureAlbedo, 2},
        {1, kRenderTextureEmissive, 2},
        {4, kRenderTextureEmissive, 0},
    };
    for (const Case& c : cases)
    {
        MeshRenderer* plain = NewRenderer(NewMaterial({"FORWARDBASE", "SHADOWCASTER"}, c.flags, "plain"), "wall");
        Device().draws.clear();
        LogCapture log;
        Image image(4, 4, c.target == kRenderTextureAlbedo ? kTexFormatARGB32 : kTexFormatRGBAHalf);
        EXPECT_TRUE(RenderObjects(c.target, Objects({plain->GetInstanceID()}), kGIRenderRealtimeEmissive, &image,
                                  false));
        EXPECT_EQ(Device().draws.size(), c.draws) << "flags " << c.flags << " target " << c.target;
        EXPECT_EQ(log.Count("does not have Meta pass"), 0u) << log.Text();
    }
    // The hook has to go before TearDown destroys the material it returns.
    SetCameraQueryHooks(saved);
}

// Without a device, or on the null device, nothing is rendered and the
// output is left alone.
TEST(MetaPassDevice, AlbedoNeedsARealGraphicsDevice)
{
    // There is no fixture here, so the test swaps the current device itself and has to put it back
    // at the end, after both rounds.
    GfxDevice* saved = GetUncheckedGfxDevice();
    meshtests::DeclaringRecordingDevice nullDevice(kGfxRendererNull);
    for (GfxDevice* device : {static_cast<GfxDevice*>(nullptr), static_cast<GfxDevice*>(&nullDevice)})
    {
        SetGfxDevice(device);
        LogCapture log;
        ColorRGBA32 out[4] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4), ColorRGBA32(1, 2, 3, 4),
                              ColorRGBA32(1, 2, 3, 4)};
        dynamic_array<AlbedoRendererObject> none(kMemTempAlloc);
        EXPECT_FALSE(RenderAlbedoAndEmissive(4, 4, none, out, 1, 1, kGIRenderAlbedo, true, nullptr));
        EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1u)
            << log.Text();
        EXPECT_EQ(out[0], ColorRGBA32(1, 2, 3, 4));
    }
    SetGfxDevice(saved);
}

// A system's material update on this device: with emission rendered, its
// realtime-emissive renderer is drawn into the emission target; without
// (realtime lightmaps off) the emissive texture is zero-filled and that
// target is never drawn.
TEST_F(MetaPassTest, AMaterialUpdateWithoutEmissionLeavesTheEmissionBlack)
{
    GraphicsSettings* graphics = NewPlayerTestObject<GraphicsSettings>();
    SetManagerPtrInContext(kGraphicsSettings, graphics);
    LightmapSettings* settings = NewPlayerTestObject<LightmapSettings>();
    settings->Reset();
    SetManagerPtrInContext(kLightmapSettings, settings);
    {
        gitests::GIScene scene = gitests::WriteGIScene(1, 4);
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        gitests::MapGIScene(mapping, scene, 16);
        EnlightenRendererInformation record;
        // The mapping stores the renderer by its instance id. The object itself is owned by the
        // fixture and lives until TearDown.
        record.renderer = PPtr<Object>(NewRenderer(NewMaterial({"META"}, 1))->GetInstanceID());
        // Scale 1 and offset 0: the renderer takes up the whole of the system's texture.
        record.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
        mapping.GetRenderers().push_back(record);
        // One renderer belongs to the first system, the record just added. The remap tables are
        // built after this, so that they are made from the finished lists.
        mapping.GetSystems()[0].rendererSize = 1;
        mapping.BuildRemapTables();
        EnlightenRuntimeManager manager;
        manager.SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
        ASSERT_EQ(1u, manager.GetLoadedSystems().size());
        const Geo::GeoGuid guid = manager.GetLoadedSystems()[0].guid;
        SystemCoreData* data = manager.GetDataManager().GetSystemData(manager.GetLoadedSystems()[0].radiosityHash);
        ASSERT_NE(nullptr, data);
        ASSERT_NE(nullptr, data->GetEmissiveTextureData());
        int width = 0, height = 0;
        ASSERT_TRUE(data->GetAlbedoSize(width, height));
        // The emission texels are four half floats each, 8 bytes: a 4 × 4 texture would take 128.
        const size_t bytes = size_t(width) * size_t(height) * 8;
        const std::vector<uint8_t> zero(bytes, 0);
        // Counts draws by the y of the fragment control, which is above zero only when emission
        // was asked for; the albedo draws of the same update have 0 there.
        const auto emissionDraws = [this] {
            int count = 0;
            for (const SeenDraw& draw : Device().draws)
                count += draw.fragmentControl.y > 0.0f ? 1 : 0;
            return count;
        };

        Device().draws.clear();
        ASSERT_TRUE(UpdateAlbedoAndEmission(manager, guid, mapping, true));
        EXPECT_EQ(2, emissionDraws()) << "filled, then as wireframe";

        // Fills the buffer with ones first, so the zeros found afterwards must have been written
        // by the second update and are not left from before.
        std::memset(data->emissiveTextureData, 0xFF, bytes);
        Device().draws.clear();
        ASSERT_TRUE(UpdateAlbedoAndEmission(manager, guid, mapping, false));
        EXPECT_EQ(0, std::memcmp(zero.data(), data->emissiveTextureData, bytes));
        EXPECT_EQ(0, emissionDraws());
        EXPECT_EQ(2u, Device().draws.size()) << "the albedo is drawn all the same";
    }
    // The runtime manager lived in the block above and is gone by now, so nothing of it is left
    // when the settings are withdrawn and destroyed.
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
    DestroySingleObject(settings);
    DestroySingleObject(graphics);
}
