#pragma once
// A camera, a shared scene of hand-made render nodes and the recording
// device, for driving the render loops without a cull. Node draws are
// recorded as "single N" and "batch N,M,..." in draw order.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace renderlooptests
{
// The device renders every render-texture format up to 4096 texels, with
// the temporary pool; the caps and the pool go back when it goes.
class ScopedRenderTexturePool
{
public:
    ScopedRenderTexturePool();
    ~ScopedRenderTexturePool();
    ScopedRenderTexturePool(const ScopedRenderTexturePool&) = delete;
    ScopedRenderTexturePool& operator=(const ScopedRenderTexturePool&) = delete;

private:
    GraphicsCaps m_Saved;
};

extern std::vector<std::string> g_Draws;
// The vertex channels the test shaders' programs read (1: positions), read when a program is first used.
extern int g_ProgramChannels;
// The thread of each recorded draw.
extern std::vector<std::thread::id> g_DrawThreads;
// Per batched draw: whether dynamic batching was allowed.
extern std::vector<bool> g_BatchDynamic;

class RenderLoopTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A material over a built shader with `passes` passes (light mode "Always").
    Material* NewMaterial(int passes = 1, int customQueue = -1);
    // Sub-shaders of `passes` passes tagged "RenderType" (one per entry; "" no
    // tag); the last pass of each is a "ShadowCaster" pass when asked.
    Shader* NewTaggedShader(const std::vector<std::string>& renderTypes, int passes, bool shadowCaster);
    Material* NewTaggedMaterial(const char* renderType, bool shadowCaster, int customQueue = -1);
    // A node at the centre with the materials; shadowCasting 3 casts shadows only.
    int AddNode(const std::vector<Material*>& materials, const Vector3f& center, uint32_t shadowCasting = 1,
                uint16_t staticFirst = 0, uint16_t staticCount = 0);
    // The frame on the forward path; the records are copied out before the clean-up.
    void RenderFrame(int path = kRenderPathForward);

    Camera* m_Camera = nullptr;
    GameObject* m_CameraObject = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    RenderLoop* m_Loop = nullptr;
    std::vector<Material*> m_Materials;
    std::vector<Shader*> m_Shaders;
    std::vector<const SharedMaterialData*> m_Shared;
    std::vector<std::vector<RenderNodeMaterial>> m_NodeMaterials;
    std::vector<RenderObjectData> m_Opaque, m_Transparent;
};
} // namespace renderlooptests
