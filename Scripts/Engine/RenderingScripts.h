#pragma once
// Script side of the rendering objects: cameras with their static render
// callbacks, shaders, materials, renderers, culling groups with their event
// delivery, sorting layers, the scriptable render-loop entry and the legacy
// GUI layer. Every handle is a thin wrapper of internal calls. Main thread,
// except the culling group's finalizer.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

namespace VorlaEngineScripts
{
struct CameraScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Camera";
};

// Camera's static delegates (Camera/CameraCallback), null until script code
// assigns or combines handlers.
struct CameraStatics
{
    DravikObject* onPreCull;
    DravikObject* onPreRender;
    DravikObject* onPostRender;
};
CameraStatics& CameraCallbacks();

struct ShaderScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Shader";
};

struct MaterialScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Material";
};

struct RendererScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Renderer";
};

struct MeshRendererScript
{
    RendererScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.MeshRenderer";
};

struct GUIElementScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUIElement";
};

struct GUILayerScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUILayer";
};

// The native layout of one culling-group event, passed by value.
struct CullingGroupEventScript
{
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    static constexpr const char* kScriptClassName = "VorlaEngine.CullingGroupEvent";
};
static_assert(sizeof(CullingGroupEventScript) == 8);

struct CullingGroupScript
{
    DravikObject header;
    void* m_Ptr;                     // the native group; null after Dispose
    DravikObject* m_OnStateChanged;  // CullingGroup/StateChanged
    static constexpr const char* kScriptClassName = "VorlaEngine.CullingGroup";
};
static_assert(offsetof(CullingGroupScript, m_Ptr) == 16);

struct ScriptableRenderContextScript
{
    void* m_Ptr;
    static constexpr const char* kScriptClassName = "VorlaEngine.Experimental.Rendering.ScriptableRenderContext";
};

// RenderPipelineManager's statics: the pipeline asset last prepared and the
// pipeline it created (IRenderPipelineAsset, IRenderPipeline).
struct RenderPipelineManagerStatics
{
    DravikObject* s_CurrentPipelineAsset;
    DravikObject* s_CurrentPipeline;
};
RenderPipelineManagerStatics& RenderPipelines();

// Camera.
float CameraNearClipPlane(CameraScript* self);
float CameraFarClipPlane(CameraScript* self);
float CameraDepth(CameraScript* self);
int32_t CameraEventMask(CameraScript* self);
int32_t CameraClearFlags(CameraScript* self);
int32_t CameraTargetDisplay(CameraScript* self);
DravikObject* CameraTargetTexture(CameraScript* self);
RectScript CameraPixelRect(CameraScript* self);
int32_t CameraCullingMask(CameraScript* self);
Vector3Script CameraWorldToScreenPoint(CameraScript* self, Vector3Script position);
RayScript CameraScreenPointToRay(CameraScript* self, Vector3Script position);
CameraScript* CameraMain();
int32_t CameraAllCamerasCount();
int32_t CameraGetAllCameras(DravikArray* cameras);
// The game object hit, or null.
GameObjectScript* CameraRaycastTry(CameraScript* self, RayScript ray, float distance, int32_t layerMask);
GameObjectScript* CameraRaycastTry2D(CameraScript* self, RayScript ray, float distance, int32_t layerMask);
void CameraFireOnPreCull(CameraScript* camera);
void CameraFireOnPreRender(CameraScript* camera);
void CameraFireOnPostRender(CameraScript* camera);

// Shader and Material.
int32_t ShaderPropertyToID(DravikString* name);
ShaderScript* ShaderFind(DravikString* name);
void MaterialSetFloat(MaterialScript* self, int32_t id, float value);
float MaterialGetFloat(MaterialScript* self, int32_t id);
ColorScript MaterialGetColor(MaterialScript* self, int32_t id);
void MaterialSetColor(MaterialScript* self, int32_t id, ColorScript value);

// Renderer.
MaterialScript* RendererMaterial(RendererScript* self);   // its own instance, made on first access
MaterialScript* RendererSharedMaterial(RendererScript* self);
void RendererSetSharedMaterial(RendererScript* self, MaterialScript* material);
void RendererSetShadowCastingMode(RendererScript* self, int32_t mode);
void RendererSetReceiveShadows(RendererScript* self, bool receive);
int32_t RendererSortingLayerID(RendererScript* self);
void RendererSetSortingLayerID(RendererScript* self, int32_t id);
int32_t RendererSortingOrder(RendererScript* self);
GUIElementScript* GUILayerHitTest(GUILayerScript* self, Vector3Script position);
void RendererSetSortingOrder(RendererScript* self, int32_t order);

// CullingGroup.
void CullingGroupDispose(CullingGroupScript* self);
void CullingGroupSendEvents(CullingGroupScript* group, void* events, int32_t count);

// RenderPipelineManager.
void RenderPipelineManagerDoRenderLoop(DravikObject* pipelineAsset, DravikArray* cameras, void* context);
void RenderPipelineManagerCleanupRenderPipeline();

std::span<const DravikClassDefinition> GetRenderingScriptClasses();
} // namespace VorlaEngineScripts
