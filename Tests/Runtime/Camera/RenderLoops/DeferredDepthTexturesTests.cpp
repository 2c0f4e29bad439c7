/*
 * Tests three steps around the deferred path's depth: drawing forward objects into an existing
 * depth target, resolving depth into a texture, and combining depth and normals with a shader. The
 * fixture widens the device capabilities and starts the render buffer manager so that render
 * textures can be created, and undoes both afterwards. Callbacks on the nodes append the current
 * depth bias to s_DrawBias, so its length counts draws and its values show the bias in force. The
 * resolve and combine results are kept as built-in targets of the current camera stack, so those
 * tests open a stack scope first.
 */
#include "Runtime/Camera/RenderLoops/DeferredDepthTextures.h"

#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Camera/BatchRendering.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>

using namespace renderlooptests;

namespace
{
// The global depth bias at each draw.
std::vector<float> s_DrawBias;

void RecordBias()
{
    float factor = 0.0f, units = 0.0f;
    GetGfxDevice().GetGlobalDepthBias(factor, units);
    // Only the factor is kept, one entry per drawn object; the units are read because the getter
    // returns both.
    s_DrawBias.push_back(factor);
}

class DeferredDepthTexturesTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // A full copy taken before the changes below, so TearDown can put back whatever a test
        // alters as well.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        RenderBufferManager::InitRenderBufferManager();
        // No stack state is set, so a test starts outside a camera stack and has to open one
        // itself.
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
        s_DrawBias.clear();
    }
    void TearDown() override
    {
        // Deactivated first, so that no render texture is still active when the buffer manager
        // below releases its own.
        RenderTexture::SetActive(nullptr);
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        GetGraphicsCaps() = m_SavedCaps;
        RenderLoopTest::TearDown();
    }
    // A material over a shader drawn only by the deferred path, with a shadow caster.
    Material* NewDeferredOnlyMaterial()
    {
        Shader* shader = NewPlayerTestObject<Shader>();
        shader->GetParsedForm()->m_Name = "Test/DeferredOnly";
        Lumaq::SerializedSubShader sub;
        sub.m_Passes.push_back(TestPass("D", "Deferred"));
        sub.m_Passes.push_back(TestPass("S", "ShadowCaster"));
        // The sub-shader is copied into the parsed form, so both passes have to be in it by now,
        // and the shader is built only after that.
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
        BuildTestShader(*shader);
        m_Shaders.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        m_Materials.push_back(material);
        return material;
    }
    // Adds a node at depth 5 plus the current node count, so the first lies at 5, the second at 6
    // and the third at 7. Its callbacks record the bias instead of drawing.
    int AddBiasNode(Material* material, bool receivesShadows)
    {
        const int index = AddNode({material}, Vector3f(0, 0, 5.0f + float(m_Scene->renderNodeQueue.GetNodesCount())));
        // Looked up by index after the add, since a reference taken earlier could be left dangling
        // if the queue grows.
        RenderNode& node = m_Scene->renderNodeQueue.GetNode(index);
        if (receivesShadows)
            node.rendererFlags |= kReceiveShadowsBit;
        node.executeCallback = [](const RenderNodeQueue&, int, ShaderChannelMask, int) { RecordBias(); };
        node.executeBatchedCallback = [](const RenderNodeQueue&, const RenderMultipleData& data, ShaderChannelMask) {
            // A batch records once per object, so the expected lists hold whether the nodes are
            // drawn singly or together.
            for (size_t i = 0; i < data.count; ++i)
                RecordBias();
        };
        return index;
    }
    // The frame's opaque records, as the deferred loop would hand them over.
    dynamic_array<RenderObjectData> Records()
    {
        // The frame may run the recording callbacks too, so s_DrawBias has to be cleared before
        // draws are counted.
        RenderFrame();
        dynamic_array<RenderObjectData> records(kMemTempAlloc);
        for (const RenderObjectData& record : m_Opaque)
            records.push_back(record);
        return records;
    }

    GraphicsCaps m_SavedCaps;
};
} // namespace

// Only objects that receive shadows and can draw forward go into the depth
// target, unless all are asked for; the depth bias the capability asks for
// holds while they draw and is 0 afterwards.
TEST_F(DeferredDepthTexturesTest, ForwardObjectsIntoDepthKeepReceiversWithAForwardSubShader)
{
    AddBiasNode(NewTaggedMaterial("Opaque", true), true);
    AddBiasNode(NewTaggedMaterial("Opaque", true), false);
    // Node 0 meets both conditions, node 1 receives no shadows, and node 2 receives them but has
    // no forward sub-shader. The filter therefore keeps node 0 alone, while asking for all objects
    // gives three draws.
    AddBiasNode(NewDeferredOnlyMaterial(), true);
    const dynamic_array<RenderObjectData> records = Records();
    ASSERT_EQ(records.size(), 3u);
    RenderTexture* target = NewPlayerTestObject<RenderTexture>();
    target->SetWidth(16);
    target->SetHeight(16);
    target->Create();

    struct Case
    {
        const char* what;
        bool useAll;
        bool biasCapability;
        std::vector<float> biases;
    } cases[] = {
        {"receivers with a forward sub-shader", false, false, {0.0f}},
        {"with the bias capability", false, true, {1.0f}},
        {"all objects", true, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // Changed for each case and put back by TearDown with the other capabilities.
        GetGraphicsCaps().usesDepthBiasForForwardDepth = c.biasCapability;
        s_DrawBias.clear();
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        RenderForwardObjectsIntoDepth(*m_Loop->context, target, &records, target->GetColorSurfaceHandle(),
                                      target->GetDepthSurfaceHandle(), c.useAll);
        CleanupAfterRenderLoop(*m_Loop);
        EXPECT_EQ(s_DrawBias, c.biases) << c.what;
        // Starting from -1 shows that the 0 really comes from the device and is not a leftover
        // initial value.
        float factor = -1.0f, units = -1.0f;
        GetGfxDevice().GetGlobalDepthBias(factor, units);
        EXPECT_EQ(factor, 0.0f) << c.what;
        EXPECT_EQ(units, 0.0f) << c.what;
        EXPECT_EQ(RenderTexture::GetActive(), target) << c.what;
    }

    // A null list, an empty one and one without a suitable object leave the target alone.
    RenderTexture::SetActive(nullptr);
    // The last case left three entries here, which would hide whether the calls below draw
    // anything.
    s_DrawBias.clear();
    const dynamic_array<RenderObjectData> none(kMemTempAlloc);
    dynamic_array<RenderObjectData> unsuitable(kMemTempAlloc);
    // Dropping node 0 leaves nodes 1 and 2, each failing one of the two conditions.
    for (const RenderObjectData& record : records)
        if (record.nodeIndex != 0)
            unsuitable.push_back(record);
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    // The casts give all three list elements the same pointer type, which the deduced initializer
    // list needs.
    for (const dynamic_array<RenderObjectData>* list : {static_cast<const dynamic_array<RenderObjectData>*>(nullptr),
                                                         &none, const_cast<const dynamic_array<RenderObjectData>*>(&unsuitable)})
        RenderForwardObjectsIntoDepth(*m_Loop->context, target, list, target->GetColorSurfaceHandle(),
                                      target->GetDepthSurfaceHandle(), false);
    CleanupAfterRenderLoop(*m_Loop);
    // Still null, so none of the three calls made the target active, unlike the cases above, which
    // left it active.
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_TRUE(s_DrawBias.empty());
    DestroySingleObject(target);
}

// On the OpenGL ES 3 device of the tests the depth buffer is resolved into
// the stack's point-filtered "Deferred Depth" texture; outside a stack the
// outputs stay.
TEST_F(DeferredDepthTexturesTest, DepthResolvesIntoTheStacksDeferredDepthTexture)
{
    RenderTexture* texture = nullptr;
    TextureID id;
    bool resolved = false;
    ResolveDepthIntoTextureIfNeeded(GetGfxDevice(), *m_Loop, kDepthFormatMin24bits_Stencil, texture, id, resolved);
    // The outputs keep their initial values, so the same variables can show in the second call
    // that the open stack makes the difference.
    EXPECT_EQ(texture, nullptr);
    EXPECT_FALSE(resolved);

    // Stays open to the end of the test, because the resolved texture is the stack's and is
    // inspected below.
    AutoScopedCameraStackRenderingState stack(*m_Camera);
    ResolveDepthIntoTextureIfNeeded(GetGfxDevice(), *m_Loop, kDepthFormatMin24bits_Stencil, texture, id, resolved);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(resolved);
    EXPECT_STREQ(texture->GetName(), "Deferred Depth");
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(id, texture->GetTextureID());
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormatMin24bits_Stencil);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraStackState()->GetBuiltinRT(5), texture);
}

// Without its shader the combine gives nothing; with it, the stack's
// "Camera DepthNormals" texture, published under both names.
TEST_F(DeferredDepthTexturesTest, CombinedDepthNormalsTextureNeedsItsShader)
{
    AutoScopedCameraStackRenderingState stack(*m_Camera);
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    const dynamic_array<RenderObjectData> none(kMemTempAlloc);
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    // The mapper is registered empty, so the lookup of the combine shader finds nothing and the
    // first call returns null.
    SetManagerPtrInContext(kScriptMapper, mapper);
    EXPECT_EQ(CombineDepthNormalsTexture(*m_Loop->context, none), nullptr);

    Shader* combine = NewTaggedShader({""}, 1, false);
    mapper->AddShader(combine, core::string("Hidden/Internal-CombineDepthNormals"));
    RenderTexture* texture = nullptr;
    {
        LogCapture log; // the test shader's pass draws nothing
        // The same call now succeeds with only the shader added, so the earlier failure is not
        // remembered.
        texture = CombineDepthNormalsTexture(*m_Loop->context, none);
    }
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Camera DepthNormals");
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatARGB32);
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormatNone);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraStackState()->GetBuiltinRT(4), texture);
    for (const char* name : {"_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture"})
    {
        // Both names are looked up in the shared pass properties and must lead to the one texture.
        const ShaderPropertySheet::TextureProperty* property =
            g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName(name));
        ASSERT_NE(property, nullptr) << name;
        EXPECT_EQ(property->texEnv.textureID, texture->GetTextureID()) << name;
    }
    CleanupAfterRenderLoop(*m_Loop);
    // Unregistered before it is destroyed, so the manager slot does not keep a pointer to a dead
    // object.
    SetManagerPtrInContext(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
}
