#pragma once
// Graphic: the base of every drawable UI element. It keeps colour, material
// and raycast target, turns its dirty states into rebuild registrations, and
// in the PreRender phase builds its mesh and material into its canvas
// renderer; it hit-tests through raycast filters and cross-fades the
// renderer's colour. GraphicRegistry keeps the enabled graphics per canvas.
// Misc destroys objects for the stencil materials. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"
#include "Scripts/UI/Utility/IndexedSet.h"
#include "Scripts/UI/Utility/TweenRunner.h"

namespace UIScripts
{
struct VertexHelperScript;

struct GraphicScript
{
    UIBehaviourScript base;
    VorlaEngineScripts::ObjectScript* m_Material;        // null for the default
    VorlaEngineScripts::ColorScript m_Color;
    bool m_RaycastTarget;
    VorlaEngineScripts::RectTransformScript* m_RectTransform;   // cached lookups
    VorlaEngineScripts::ComponentScript* m_CanvasRenderer;
    VorlaEngineScripts::BehaviourScript* m_Canvas;               // nearest active canvas
    bool m_VertsDirty;
    bool m_MaterialDirty;
    DravikObject* m_OnDirtyLayoutCallback;     // VorlaAction, multicast
    DravikObject* m_OnDirtyVertsCallback;
    DravikObject* m_OnDirtyMaterialCallback;
    TweenRunnerScript* m_ColorTweenRunner;
    bool useLegacyMeshGeneration;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Graphic";
};
static_assert(offsetof(GraphicScript, m_Material) == 24);
static_assert(offsetof(GraphicScript, m_Color) == 32);
static_assert(offsetof(GraphicScript, m_RaycastTarget) == 48);
static_assert(offsetof(GraphicScript, m_VertsDirty) == 80);
static_assert(offsetof(GraphicScript, useLegacyMeshGeneration) == 120);

// The virtual operations, dispatched to the graphic's own class.
void GraphicSetAllDirty(GraphicScript* graphic);
void GraphicSetLayoutDirty(GraphicScript* graphic);
void GraphicSetVerticesDirty(GraphicScript* graphic);
void GraphicSetMaterialDirty(GraphicScript* graphic);
void GraphicRebuild(GraphicScript* graphic, int32_t update);

void GraphicSetColor(GraphicScript* graphic, VorlaEngineScripts::ColorScript color);
VorlaEngineScripts::RectTransformScript* GraphicRectTransform(GraphicScript* graphic);
VorlaEngineScripts::ComponentScript* GraphicCanvasRenderer(GraphicScript* graphic);
VorlaEngineScripts::BehaviourScript* GraphicCanvas(GraphicScript* graphic);
VorlaEngineScripts::RectScript GraphicGetPixelAdjustedRect(GraphicScript* graphic);
bool GraphicRaycast(GraphicScript* graphic, VorlaEngineScripts::Vector2Script screenPoint, VorlaEngineScripts::ObjectScript* eventCamera);
void GraphicCrossFadeColor(GraphicScript* graphic, VorlaEngineScripts::ColorScript target, float duration, bool ignoreTimeScale, bool useAlpha,
                           bool useRGB);
void GraphicCrossFadeAlpha(GraphicScript* graphic, float alpha, float duration, bool ignoreTimeScale);
// The one worker mesh and vertex helper every graphic fills.
VorlaEngineScripts::MeshScript* GraphicWorkerMesh();
VertexHelperScript* GraphicVertexHelper();

// GraphicRegistry: a null canvas is ignored.
void GraphicRegistryRegister(VorlaEngineScripts::BehaviourScript* canvas, GraphicScript* graphic);
void GraphicRegistryUnregister(VorlaEngineScripts::BehaviourScript* canvas, GraphicScript* graphic);
// The canvas's set (an IList<Graphic>) or the shared empty list; read only.
DravikObject* GraphicRegistryGetGraphicsForCanvas(VorlaEngineScripts::BehaviourScript* canvas);
} // namespace UIScripts
