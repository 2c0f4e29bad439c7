/*
 * Runs render loops over hand-made scene nodes and records their draws instead of issuing them.
 * SetUp builds a camera, a scene and a render loop on the recording device, tests add materials
 * and nodes, and RenderFrame renders and keeps copies of the object records. Each node's callbacks
 * append to global lists, which SetUp empties for every test. Nodes point to material data owned
 * by the fixture, so TearDown takes things apart from the nodes down to the shaders.
 */
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/Camera/BatchRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>
#include <list>

namespace renderlooptests
{
std::vector<std::string> g_Draws;
int g_ProgramChannels = 1;
std::vector<std::thread::id> g_DrawThreads;
std::vector<bool> g_BatchDynamic;

namespace
{
void RecordSingle(const RenderNodeQueue&, int nodeIndex, ShaderChannelMask, int)
{
    // The thread is noted along with the text, so entry i of both lists belongs to the same draw.
    g_DrawThreads.push_back(std::this_thread::get_id());
    g_Draws.push_back("single " + std::to_string(nodeIndex));
}

// One call adds one entry whatever the number of instances: nodes 4 and 7 together become "batch
// 4,7". The batching flag is stored here only, so g_BatchDynamic counts batched draws and not
// single ones.
void RecordBatch(const RenderNodeQueue&, const RenderMultipleData& data, ShaderChannelMask)
{
    g_DrawThreads.push_back(std::this_thread::get_id());
    g_BatchDynamic.push_back(data.allowDynamicBatching);
    std::string text = "batch ";
    for (size_t i = 0; i < data.count; ++i)
        text += (i != 0 ? "," : "") + std::to_string(data.instances[i].nodeIndex);
    g_Draws.push_back(text);
}
} // namespace

// The caps are copied in the initializer list, before the body changes them.
ScopedRenderTexturePool::ScopedRenderTexturePool() : m_Saved(GetGraphicsCaps())
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextureSupport = 2;
    for (int format = 0; format < kRTFormatCount; ++format)
        caps.supportsRenderTextureFormat[format] = true;
    RenderBufferManager::InitRenderBufferManager();
}

ScopedRenderTexturePool::~ScopedRenderTexturePool()
{
    // Goes in reverse: no texture stays active, the pool is emptied, then removed, and only then
    // do the old caps return.
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
    GetGraphicsCaps() = m_Saved;
}

void RenderLoopTest::SetUp()
{
    graphicstests::EnsureGraphicsObjectClasses();
    EnsureCameraClasses();
    // The camera renders with the shared pass context the player makes at graphics start-up.
    ShaderPassContextInitialize();
    meshtests::RecordingDeviceTest::SetUp();
    // Programs with the channel mask of g_ProgramChannels that run on the recording device.
    GfxDeviceBackendHooks backends = GetGfxDeviceBackendHooks();
    // Replaces only program creation and leaves the other backend hooks as they were. The channel
    // mask is read at the time of the call, so a test can change g_ProgramChannels up to the first
    // use of a program.
    backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                    CreateGpuProgramOutput& output) -> GpuProgram* {
        output.backendResult = g_ProgramChannels;
        return VORLA_NEW(GpuProgram, kMemGfxDevice)();
    };
    SetGfxDeviceBackendHooks(backends);
    g_Draws.clear();
    g_DrawThreads.clear();
    g_BatchDynamic.clear();
    m_CameraObject = NewPlayerTestGameObject("Camera");
    m_Camera = NewPlayerTestObject<Camera>();
    m_Camera->Reset();
    m_CameraObject->AddComponentInternal(m_Camera);
    m_CameraObject->Activate();
    m_Scene = VORLA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    m_Loop = CreateRenderLoop(*m_Camera);
    m_NodeMaterials.reserve(64);
}

// The order follows who points to whom: nodes before the material data they reference, that data
// before the materials, and materials before their shaders.
void RenderLoopTest::TearDown()
{
    m_Scene->renderNodeQueue.GetNodes().clear();
    m_Scene->Release();
    DeleteRenderLoop(m_Loop);
    // Gives back one reference for each AcquireSharedMaterialData call made in AddNode. A material
    // used by several nodes is in the list several times.
    for (const SharedMaterialData* shared : m_Shared)
        shared->Release();
    for (Material* material : m_Materials)
        DestroySingleObject(material);
    for (Shader* shader : m_Shaders)
        DestroySingleObject(shader);
    // Erasing the first component moves the next one to index 0, so the loop ends when none is
    // left. The camera is among them and is destroyed here, not separately.
    while (m_CameraObject->GetComponentCount() > 0)
    {
        Vorla::Component* component = m_CameraObject->GetComponentPtrAtIndex(0);
        component->Deactivate(kDeactivateToDestroyComponent);
        m_CameraObject->GetComponentContainerInternal().erase(m_CameraObject->GetComponentContainerInternal().begin());
        DestroySingleObject(component);
    }
    DestroySingleObject(m_CameraObject);
    meshtests::RecordingDeviceTest::TearDown();
}

Material* RenderLoopTest::NewMaterial(int passes, int customQueue)
{
    // Built while the device takes the test shaders' program type.
    GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
        caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
    Shader* shader = graphicstests::NewBuiltShader("Test/Loop", passes);
    m_Shaders.push_back(shader);
    Material* material = Material::CreateMaterial(*shader, 0);
    material->SetCustomRenderQueue(customQueue);
    // The lists hand ownership to the fixture, so tests must not destroy these materials or
    // shaders themselves.
    m_Materials.push_back(material);
    return material;
}

Shader* RenderLoopTest::NewTaggedShader(const std::vector<std::string>& renderTypes, int passes, bool shadowCaster)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
        caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
    Shader* shader = NewPlayerTestObject<Shader>();
    shader->GetParsedForm()->m_Name = "Test/Tagged";
    for (const std::string& renderType : renderTypes)
    {
        Lumaq::SerializedSubShader sub;
        for (int p = 0; p < passes; ++p)
            sub.m_Passes.push_back(
                TestPass("P", shadowCaster && p == passes - 1 ? "ShadowCaster" : "Always"));
        if (!renderType.empty())
            sub.m_Tags.tags[shadertag::kRenderType] = shadertag::GetShaderTagID(core::string(renderType.c_str()));
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
    }
    BuildTestShader(*shader);
    m_Shaders.push_back(shader);
    return shader;
}

Material* RenderLoopTest::NewTaggedMaterial(const char* renderType, bool shadowCaster, int customQueue)
{
    Material* material = Material::CreateMaterial(*NewTaggedShader({renderType}, 2, shadowCaster), 0);
    material->SetCustomRenderQueue(customQueue);
    m_Materials.push_back(material);
    return material;
}

// Appends a node and returns its index, which is also the number that shows up in the recorded
// draws. The first node of a test is 0.
int RenderLoopTest::AddNode(const std::vector<Material*>& materials, const Vector3f& center, uint32_t shadowCasting,
                            uint16_t staticFirst, uint16_t staticCount)
{
    m_NodeMaterials.emplace_back();
    for (Material* material : materials)
    {
        // Takes a reference that TearDown releases, so the data stays alive as long as the nodes
        // point to it.
        const SharedMaterialData* shared = material->AcquireSharedMaterialData();
        m_Shared.push_back(shared);
        m_NodeMaterials.back().push_back(RenderNodeMaterial{shared, material->GetCustomRenderQueue()});
    }
    RenderNodeQueue& queue = m_Scene->renderNodeQueue;
    const int index = queue.GetNodesCount();
    // The new element has no defined contents, hence the memset below. Growing may also move the
    // array, so references to earlier nodes should be fetched again after adding one.
    queue.GetNodes().resize_uninitialized(size_t(index) + 1);
    RenderNode& node = queue.GetNode(index);
    std::memset(&node, 0, sizeof(node));
    node.worldMatrix = Matrix4x4f::identity;
    node.worldMatrix.SetTranslate(center);
    node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
    node.globalLayeringData = {0x80008000u, 0xFFFFF000u};
    node.staticBatchInfo = {staticFirst, staticCount};
    node.rendererFlags = 1u | (shadowCasting << kShadowCastingShift);
    node.lightmapIndex = 0xFFFF;
    node.realtimeLightmapIndex = 0xFFFF;
    node.materialCount = int32_t(materials.size());
    // Points into the fixture's own list, which must stay unchanged while the node is in use.
    node.materials = m_NodeMaterials.back().data();
    node.executeCallback = &RecordSingle;
    node.executeBatchedCallback = &RecordBatch;
    node.batchingFlags = kBatchingDynamic;
    // All nodes get the same mesh index and allow dynamic batching, so the mesh never tells two of
    // them apart.
    node.meshUniqueIndex = 1;
    return index;
}

void RenderLoopTest::RenderFrame(int path)
{
    // Stays empty: the objects come from the nodes in m_Scene and not from a cull.
    CullResults results;
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    DoRenderLoop(*m_Loop, path, results, nullptr, false);
    // Replaces the records of the previous frame, so after several calls the lists describe the
    // last one only.
    m_Opaque.assign(m_Loop->context->opaqueObjects.begin(), m_Loop->context->opaqueObjects.end());
    m_Transparent.assign(m_Loop->context->transparentObjects.begin(), m_Loop->context->transparentObjects.end());
    CleanupAfterRenderLoop(*m_Loop);
}
} // namespace renderlooptests
