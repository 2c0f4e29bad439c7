/*
 * Checks what BaseRenderer writes into a RenderNode for one MeshRenderer, and how scripts read and
 * set that renderer's material. FlattenSharedMaterialData<true> is the job variant, which fails
 * when a material is not ready; <false> is the main-thread variant, which builds it. A node filled
 * with materials holds a reference for each slot that has data, so the tests pair a successful
 * flatten with ReleaseMaterials before they compare counts. The fixture owns the shader, the
 * object and whatever is put in m_Materials.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererScripting.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace graphicstests;

namespace
{
class RendererFlattenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs first, since the lines below already create objects of the graphics classes.
        EnsureGraphicsObjectClasses();
        m_Shader = NewBuiltShader("Test/Flatten", 1);
        m_Object = NewActiveGameObject("flatten");
        m_Renderer = AddNew<MeshRenderer>(*m_Object);
    }
    void TearDown() override
    {
        // Users go before what they use: the object takes its renderer with it, then the materials
        // go, then the shader they were set to.
        DestroyGameObject(m_Object);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        DestroySingleObject(m_Shader);
    }

    // The fixture owns the result and destroys it in TearDown, so a test must not destroy it. The
    // default queue of -1 is also what a slot without a material reports.
    Material* NewMaterial(int customQueue = -1)
    {
        Material* material = NewPlayerTestObject<Material>();
        material->Reset();
        material->SetShader(m_Shader);
        material->SetCustomRenderQueue(customQueue);
        m_Materials.push_back(material);
        return material;
    }

    // Gives back the references a successful flatten took. The pointers stay in the node, so a
    // second call on the same node would release them twice. A slot may hold null when there is no
    // default material.
    static void ReleaseMaterials(RenderNode& node)
    {
        for (int i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedMaterialData != nullptr)
                node.materials[i].sharedMaterialData->Release();
    }

    AtomicPageAllocator m_Pages{"flatten", kMemTempAlloc};
    // Built from m_Pages, so it has to be declared after it: members are initialised in
    // declaration order and destroyed in reverse.
    PerThreadPageAllocator m_Thread{m_Pages};
    Shader* m_Shader = nullptr;
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    // Also takes the instances that RendererScripting::GetMaterial creates, which nothing else
    // here destroys.
    std::vector<Material*> m_Materials;
};
} // namespace

TEST_F(RendererFlattenTest, WithoutMaterialsTheNodeHasNone)
{
    m_Renderer->SetMaterialCount(0);
    RenderNode node;
    // A junk count and a non-null pointer, so the zero and null expected below can only have been
    // written by the call.
    node.materialCount = 7;
    node.materials = reinterpret_cast<RenderNodeMaterial*>(&node);
    EXPECT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(*m_Renderer, m_Thread, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    // With no slots there is nothing to build, so the job variant succeeds as well.
    EXPECT_TRUE(BaseRenderer::FlattenSharedMaterialData<true>(*m_Renderer, m_Thread, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
}

TEST_F(RendererFlattenTest, EachSlotTakesOneReferenceAndItsQueueAndAnEmptySlotTakesTheDefault)
{
    Material* material = NewMaterial(2450);
    m_Renderer->SetMaterialCount(2);
    // Slot 0 is left empty on purpose; it has to come out with the default material's data and
    // queue -1.
    m_Renderer->SetMaterial(material, 1);
    // This acquire is the test's own reference and is released on the last line. The count read
    // next already includes it, so flattening must add exactly one and ReleaseMaterials take
    // exactly one away.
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
    // Drops only the reference acquired for the comparison; the one the node holds for slot 0 goes
    // with ReleaseMaterials.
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
    // The built material comes ahead of the unbuilt one, so a walk from slot 0 already holds a
    // reference when it fails at slot 1 and has something to give back.
    m_Renderer->SetMaterial(built, 0);
    m_Renderer->SetMaterial(unbuilt, 1);
    unbuilt->ClearProperties(); // built again on its next main-thread use

    RenderNode node;
    EXPECT_FALSE(BaseRenderer::FlattenSharedMaterialData<true>(*m_Renderer, m_Thread, node));
    // After a failure the node looks like one without materials, so a later release loop over it
    // does nothing.
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(shared->GetRefCount(), before);

    // The same renderer and node now succeed, because this variant may build the second material.
    ASSERT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(*m_Renderer, m_Thread, node));
    ASSERT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.materials[0].sharedMaterialData, shared);
    EXPECT_NE(node.materials[1].sharedMaterialData, nullptr);
    EXPECT_EQ(node.materials[1].customRenderQueue, 3000);
    ReleaseMaterials(node);
    EXPECT_EQ(shared->GetRefCount(), before);
    shared->Release();
}

// A damaged file may name, in a material slot, an object of another class;
// it is never used as a material: the slot draws with the default material.
TEST_F(RendererFlattenTest, AMaterialSlotNamingAnotherClassIsNoMaterial)
{
    Material* material = NewMaterial(2100);
    m_Renderer->SetMaterialCount(2);
    // The reference is typed as a material but carries the shader's instance ID, so looking it up
    // finds a live object of the wrong class rather than nothing.
    m_Renderer->SetMaterial(PPtr<Material>(m_Shader->GetInstanceID()), 0);
    m_Renderer->SetMaterial(material, 1);
    const SharedMaterialData* shared = material->AcquireSharedMaterialData();
    ASSERT_NE(shared, nullptr);
    const int before = shared->GetRefCount();

    RenderNode node;
    EXPECT_FALSE(BaseRenderer::FlattenSharedMaterialData<true>(*m_Renderer, m_Thread, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(shared->GetRefCount(), before);

    ASSERT_TRUE(BaseRenderer::FlattenSharedMaterialData<false>(*m_Renderer, m_Thread, node));
    ASSERT_EQ(node.materialCount, 2);
    Material* fallback = Material::GetDefault();
    const SharedMaterialData* defaultData = fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr;
    EXPECT_EQ(node.materials[0].sharedMaterialData, defaultData);
    EXPECT_EQ(node.materials[0].customRenderQueue, -1);
    EXPECT_EQ(node.materials[1].sharedMaterialData, shared);
    if (defaultData != nullptr)
        defaultData->Release();
    ReleaseMaterials(node);
    shared->Release();

    EXPECT_EQ(RendererScripting::GetSharedMaterial(m_Renderer), nullptr);
    // Null and a new instance are both accepted here; what is ruled out is getting the shader back
    // under a material's type.
    Material* instance = RendererScripting::GetMaterial(m_Renderer);
    if (instance != nullptr)
        m_Materials.push_back(instance);
    EXPECT_NE(static_cast<Object*>(instance), static_cast<Object*>(m_Shader));
}

TEST_F(RendererFlattenTest, ProxyVolumeProbeUsageWithoutAVolumeBlendsProbes)
{
    struct Case
    {
        int usage, expected;
    };
    // Only usage 2 changes, to 1, as there is no volume to sample; 0, 1 and 3 pass through.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}})
    {
        m_Renderer->GetRendererData().SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, uint32_t(c.usage));
        RenderNode node;
        BaseRenderer::FlattenCommonData(*m_Renderer, m_Renderer->GetTransformInfo(), 0.0f, node);
        BaseRenderer::FlattenProbeData(*m_Renderer, m_Renderer->GetTransformInfo(), nullptr, node);
        EXPECT_EQ(node.GetLightProbeUsage(), c.expected) << c.usage;
        EXPECT_EQ(node.lppvHandle, -1);
        EXPECT_EQ(node.anchorProbeIndex, -1);
        // Without an anchor the probes are sampled over the renderer's own world box, copied bit
        // for bit.
        EXPECT_EQ(std::memcmp(&node.probeSampleBounds, &node.worldAABB, sizeof(AABB)), 0);
        if (c.usage == 1)
        {
            EXPECT_EQ(node.lightProbeCoords.tetIndex, -1);
        }
    }
}

namespace
{
// At namespace scope because the hook's lambda captures nothing and so could not reach a fixture
// member.
Material* s_PipelineDefault = nullptr;
}

TEST_F(RendererFlattenTest, ScriptsGetMaterialMakesOneInstanceOfTheDefaultMaterialAndReusesIt)
{
    s_PipelineDefault = NewMaterial();
    s_PipelineDefault->SetName("Fallback");
    const CameraQueryHooks saved = GetCameraQueryHooks();
    // Starts from a copy of the current hooks, so the one replaced below is the only difference.
    CameraQueryHooks hooks = saved;
    hooks.getRenderPipelineDefaultMaterial = [] { return s_PipelineDefault; };
    SetCameraQueryHooks(hooks);

    m_Renderer->SetMaterialCount(0);
    EXPECT_EQ(RendererScripting::GetSharedMaterial(m_Renderer), nullptr);
    Material* first = RendererScripting::GetMaterial(m_Renderer);
    ASSERT_NE(first, nullptr);
    // Made by the call and not by NewMaterial, so it has to be handed to the fixture by hand.
    m_Materials.push_back(first);
    EXPECT_NE(first, s_PipelineDefault);
    EXPECT_STREQ(first->GetName(), "Fallback (Instance)");
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
    // The first call stored its instance in the new slot 0. The second must recognise it and not
    // copy again, and the shared getter now returns it too.
    EXPECT_EQ(RendererScripting::GetMaterial(m_Renderer), first);
    EXPECT_EQ(RendererScripting::GetSharedMaterial(m_Renderer), first);
    SetCameraQueryHooks(saved);
}

TEST_F(RendererFlattenTest, ScriptsGetMaterialCopiesASharedMaterialOnceAndSetMaterialMakesASlot)
{
    Material* shared = NewMaterial();
    shared->SetName("Shared");
    m_Renderer->SetMaterialCount(0);
    RendererScripting::SetMaterial(m_Renderer, shared);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
    EXPECT_EQ(RendererScripting::GetSharedMaterial(m_Renderer), shared);
    Material* copy = RendererScripting::GetMaterial(m_Renderer);
    ASSERT_NE(copy, nullptr);
    m_Materials.push_back(copy);
    EXPECT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Shared (Instance)");
    EXPECT_EQ(RendererScripting::GetMaterial(m_Renderer), copy);
    // Setting null empties the slot but does not remove it: the count stays 1.
    RendererScripting::SetMaterial(m_Renderer, nullptr);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
    EXPECT_TRUE(m_Renderer->GetMaterial(0).IsNull());
}

TEST_F(RendererFlattenTest, AChangedMeshSendsAJobSideNodeToTheMainThread)
{
    Mesh* mesh = NewMesh("changed");
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(p, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    m_Renderer->SetSharedMesh(mesh);
    m_Renderer->SetMaterialCount(0);
    // The precondition of the test: the vertices or indices are still marked dirty, which is why
    // the job may not draw from this mesh.
    ASSERT_NE(mesh->GetStateBits() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty), 0u);

    SceneNode sceneNode;
    sceneNode.renderer = m_Renderer;
    sceneNode.flags = 0;
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // One visible entry, index 0, which selects the single bounds and scene node set up below.
    const int visible[1] = {0};
    RenderNode nodes[1];
    RenderNodeQueuePrepareThreadContext thread;
    thread.nodes = nodes;
    thread.listIndex = kDynamicRenderers;
    thread.indices = visible;
    thread.end = 1;
    thread.reservedSize = 1;
    thread.bounds = &bounds;
    thread.sceneNodes = &sceneNode;
    thread.count = 1;
    thread.pageAllocator.Initialize(m_Pages);
    // Runs the job callback directly on this thread.
    GetRenderNodeCallbacks(kRendererMesh).jobCallback(thread);
    ASSERT_EQ(thread.mainThreadNodes.size(), 1u);
    EXPECT_EQ(thread.mainThreadNodes[0].listIndex, int(kDynamicRenderers));
    EXPECT_EQ(thread.mainThreadNodes[0].visibleIndex, 0);
    // No node was written; the list and visible index recorded above are what the main thread
    // needs to find the renderer again.
    EXPECT_EQ(thread.writeIndex, 0);

    // Detached before the mesh is destroyed, as the renderer lives on until TearDown.
    m_Renderer->SetSharedMesh(PPtr<Mesh>());
    DestroySingleObject(mesh);
}
