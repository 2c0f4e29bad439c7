#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace graphicstests;

namespace
{
// A built shader with one pass of a vertex and a fragment sub-program.
Shader* NewBuiltShader()
{
    Shader* shader = NewPlayerTestObject<Shader>();
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Flatten";
    Lumaq::SerializedPass pass;
    pass.m_Name = "P";
    pass.m_State.m_Name = "P";
    pass.m_State.stencilOp.comp.val = 8;
    pass.m_State.stencilOpFront.comp.val = 8;
    pass.m_State.stencilOpBack.comp.val = 8;
    pass.m_State.stencilReadMask.val = 255;
    pass.m_State.stencilWriteMask.val = 255;
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        Lumaq::SerializedSubProgram sub;
        sub.m_GpuProgramType = 4;
        pass.m_Programs[stage].m_SubPrograms.push_back(sub);
    }
    Lumaq::SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}

class RendererFlattenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        m_Shader = NewBuiltShader();
        m_Object = NewActiveGameObject("flatten");
        m_Renderer = AddNew<MeshRenderer>(*m_Object);
    }
    void TearDown() override
    {
        DestroyGameObject(m_Object);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        DestroySingleObject(m_Shader);
    }

    Material* NewMaterial(int customQueue = -1)
    {
        Material* material = NewPlayerTestObject<Material>();
        material->Reset();
        material->SetShader(m_Shader);
        material->SetCustomRenderQueue(customQueue);
        m_Materials.push_back(material);
        return material;
    }

    static void ReleaseMaterials(RenderNode& node)
    {
        for (int i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedMaterialData != nullptr)
                node.materials[i].sharedMaterialData->Release();
    }

    AtomicPageAllocator m_Pages{"flatten", kMemTempAlloc};
    PerThreadPageAllocator m_Thread{m_Pages};
    Shader* m_Shader = nullptr;
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    std::vector<Material*> m_Materials;
};
} // namespace

TEST_F(RendererFlattenTest, WithoutMaterialsTheNodeHasNone)
{
    m_Renderer->SetMaterialCount(0);
    RenderNode node;
    node.materialCount = 7;
    node.materials = reinterpret_cast<RenderNodeMaterial*>(&node);
    EXPECT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(*m_Renderer, m_Thread, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_TRUE(BaseRenderer::FlattenSharedMaterialData<true>(*m_Renderer, m_Thread, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
}

TEST_F(RendererFlattenTest, EachSlotTakesOneReferenceAndItsQueueAndAnEmptySlotTakesTheDefault)
{
    Material* material = NewMaterial(2450);
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterial(material, 1);
    const SharedMaterialData* shared = material->AcquireSharedMaterialData();
    ASSERT_NE(shared, nullptr);
    const int before = shared->GetRefCount();

    RenderNode node;
    ASSERT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(*m_Renderer, m_Thread, node));
    ASSERT_EQ(node.materialCount, 2);
    Material* fallback = Material::GetDefault();
    const SharedMaterialData* defaultData = fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr;
    EXPECT_EQ(node.materials[0].sharedMaterialData, defaultData);
    EXPECT_EQ(node.materials[0].customRenderQueue, -1);
    EXPECT_EQ(node.materials[1].sharedMaterialData, shared);
    EXPECT_EQ(node.materials[1].customRenderQueue, 2450);
    EXPECT_EQ(shared->GetRefCount(), before + 1);
    if (defaultData != nullptr)
        defaultData->Release();
    ReleaseMaterials(node);
    EXPECT_EQ(shared->GetRefCount(), before);
    shared->Release();
}

TEST_F(RendererFlattenTest, AJobGivesBackWhatItTookWhenAMaterialIsUnbuiltAndTheMainThreadBuildsIt)
{
    Material* built = NewMaterial();
    const SharedMaterialData* shared = built->AcquireSharedMaterialData();
    ASSERT_NE(shared, nullptr);
    const int before = shared->GetRefCount();
    Material* unbuilt = NewMaterial(3000);
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterial(built, 0);
    m_Renderer->SetMaterial(unbuilt, 1);
    unbuilt->ClearProperties(); // built again on its next main-thread use

    RenderNode node;
    EXPECT_FALSE(BaseRenderer::FlattenSharedMaterialData<true>(*m_Renderer, m_Thread, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(shared->GetRefCount(), before);

    ASSERT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(*m_Renderer, m_Thread, node));
    ASSERT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.materials[0].sharedMaterialData, shared);
    EXPECT_NE(node.materials[1].sharedMaterialData, nullptr);
    EXPECT_EQ(node.materials[1].customRenderQueue, 3000);
    ReleaseMaterials(node);
    EXPECT_EQ(shared->GetRefCount(), before);
    shared->Release();
}

TEST_F(RendererFlattenTest, ProxyVolumeProbeUsageWithoutAVolumeBlendsProbes)
{
    struct Case
    {
        int usage, expected;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}})
    {
        m_Renderer->GetRendererData().SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, uint32_t(c.usage));
        RenderNode node;
        BaseRenderer::FlattenCommonData(*m_Renderer, m_Renderer->GetTransformInfo(), 0.0f, node);
        BaseRenderer::FlattenProbeData(*m_Renderer, m_Renderer->GetTransformInfo(), nullptr, node);
        EXPECT_EQ(node.GetLightProbeUsage(), c.expected) << c.usage;
        EXPECT_EQ(node.lppvHandle, -1);
        EXPECT_EQ(node.anchorProbeIndex, -1);
        EXPECT_EQ(std::memcmp(&node.probeSampleBounds, &node.worldAABB, sizeof(AABB)), 0);
        if (c.usage == 1)
            EXPECT_EQ(node.lightProbeCoords.tetIndex, -1);
    }
}
