#pragma once
// The entry that hands a list of cameras to a render pipeline written in
// scripts, and the test whether one is in use. One context per pipeline
// invocation, on the invoker's stack. Main thread.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Containers/dynamic_array.h"

class Camera;
class Material;

class ScriptableRenderContext
{
public:
    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // A script runtime exists and the graphics settings' pipeline asset resolves.
    static bool ShouldUseRenderPipeline();
    // Runs the script pipeline over the cameras, then drops this frame's
    // intermediate renderers.
    static void ExtractAndExecuteRenderPipeline(const dynamic_array<Camera*>& cameras, CustomCullCallback cullingCallback,
                                                void* userData);
    static void ExtractAndExecuteRenderPipelineNoCleanup(const dynamic_array<Camera*>& cameras,
                                                         ScriptableRenderContext& context,
                                                         CustomCullCallback cullingCallback, void* userData);

    CustomCullCallback GetCullingCallback() const { return m_CullingCallback; }
    void* GetCullingUserData() const { return m_CullingUserData; }
    // The material copying colour and depth, made once from "Hidden/BlitCopyWithDepth".
    static Material* GetBlitMaterial();

private:
    CustomCullCallback m_CullingCallback = nullptr;
    void* m_CullingUserData = nullptr;
};

namespace ScriptableRenderPipeline
{
enum DefaultSRPMaterialType
{
    kDefaultMaterial = 0,
    kDefaultParticleMaterial = 1,
    kDefaultLineMaterial = 2,
    kDefaultTerrainMaterial = 3,
    kDefaultUIMaterial = 4,
    kDefaultUIOverdrawMaterial = 5,
    kDefaultUIETC1SupportedMaterial = 6,
    kDefault2DMaterial = 7,
};
// What the pipeline asset's script method of the type returns; null above 7.
Material* GetDefaultMaterial(int type);
}
