/*
 * Hands a list of cameras to a script method, as a managed array together with the pipeline
 * asset's wrapper and the address of a native context, and asks the same asset for its default
 * materials. The culling callback and its user data travel inside the context, so they are stored
 * before the call. The asset is resolved anew from the graphics settings at each use, while the
 * blit material is one pointer shared by all contexts and filled in by a constructor.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
Material* s_BlitMaterial = nullptr;

Object* RenderPipelineAsset()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? InstanceIDToObject(settings->GetRenderPipeline()) : nullptr;
}
} // namespace

// While the shared pointer is null, each new context tries again, so a shader that is not found
// yet costs one error message per context and the blit can still become available later.
ScriptableRenderContext::ScriptableRenderContext()
{
    if (s_BlitMaterial != nullptr)
        return;
    Shader* shader = FindBuiltinShader("Hidden/BlitCopyWithDepth");
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return;
    }
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    // The material is made through a hook; with none installed the pointer stays null and
    // GetBlitMaterial returns null.
    if (hooks.createMaterialIfNeeded != nullptr)
        hooks.createMaterialIfNeeded(&s_BlitMaterial, *shader);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
}

Material* ScriptableRenderContext::GetBlitMaterial()
{
    return s_BlitMaterial;
}

bool ScriptableRenderContext::ShouldUseRenderPipeline()
{
    return GetMonoManagerPtr() != nullptr && RenderPipelineAsset() != nullptr;
}

void ScriptableRenderContext::ExtractAndExecuteRenderPipelineNoCleanup(const dynamic_array<Camera*>& cameras,
                                                                       ScriptableRenderContext& context,
                                                                       CustomCullCallback cullingCallback, void* userData)
{
    if (GetMonoManagerPtr() == nullptr)
        return;
    const CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    if (classes == nullptr || classes->doRenderLoop_Internal == nullptr || classes->camera == nullptr)
        return;
    Object* asset = RenderPipelineAsset();
    // A null asset does not stop the call: the script method then receives null in its place.
    ScriptingObjectPtr assetObject = asset != nullptr ? Scripting::GetScriptingWrapperForInstanceID(asset->GetInstanceID()) : nullptr;
    context.m_CullingCallback = cullingCallback;
    context.m_CullingUserData = userData;

    // One slot per camera, in the order of the list; an empty list still leads to a call, with an
    // array of length 0.
    ScriptingArrayPtr array = scripting_array_new(classes->camera, sizeof(ScriptingObjectPtr), uint32_t(cameras.size()));
    for (size_t i = 0; i < cameras.size(); ++i)
        *static_cast<ScriptingObjectPtr*>(scripting_array_element_ptr(array, uint32_t(i), sizeof(ScriptingObjectPtr))) =
            Scripting::ScriptingWrapperFor(cameras[i]);
    ScriptingInvocation invocation(classes->doRenderLoop_Internal);
    invocation.AddObject(assetObject);
    invocation.AddArray(array);
    // The script side gets a bare address. ExtractAndExecuteRenderPipeline keeps the context on
    // its stack, so there the address is good until that function returns.
    invocation.AddIntPtr(&context);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void ScriptableRenderContext::ExtractAndExecuteRenderPipeline(const dynamic_array<Camera*>& cameras,
                                                              CustomCullCallback cullingCallback, void* userData)
{
    ScriptableRenderContext context;
    ExtractAndExecuteRenderPipelineNoCleanup(cameras, context, cullingCallback, userData);
    // Runs even when the call above returned early for want of a script runtime or its classes.
    ClearFrameIntermediateRenderers();
}

namespace ScriptableRenderPipeline
{
Material* GetDefaultMaterial(int type)
{
    // Indexed by DefaultSRPMaterialType, so the order must match the enum: type 4 picks
    // "GetDefaultUIMaterial". A new type needs an entry here and a new upper bound in the test
    // below.
    static const char* const kMethods[] = {"GetDefaultMaterial",   "GetDefaultParticleMaterial",
                                           "GetDefaultLineMaterial", "GetDefaultTerrainMaterial",
                                           "GetDefaultUIMaterial", "GetDefaultUIOverdrawMaterial",
                                           "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial"};
    if (type < 0 || type > kDefault2DMaterial)
        return nullptr;
    Object* asset = RenderPipelineAsset();
    if (asset == nullptr || !asset->Is<MonoBehaviour>())
        return nullptr;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*asset);
    ScriptingMethodPtr method = behaviour.FindMethod(kMethods[type]);
    ScriptingObjectPtr object = behaviour.GetInstance();
    if (method == nullptr || object == nullptr)
        return nullptr;
    ScriptingInvocation invocation(object, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (result == nullptr || exception != nullptr)
        return nullptr;
    // The material layer's class; only its native pointer is handed on.
    return reinterpret_cast<Material*>(Scripting::GetCachedPtrFromScriptingWrapper(result));
}
}
