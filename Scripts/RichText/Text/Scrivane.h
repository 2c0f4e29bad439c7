#pragma once
// Scrivane: the rich text shown in the scene as a mesh, drawn by the
// object's renderer through its mesh filter; extra materials are drawn by
// SCV_SubMesh children. Setters only flag and register once with
// SCV_UpdateManager, which rebuilds the text at the next camera pre-cull
// (parse when needed, layout, mesh). It is on no canvas and in no UI
// scheduler. Disabling unregisters it and detaches its mesh; enabling
// attaches it again. Without a font asset after Awake it stays inert.
// Main thread.

#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Text/Text.h"

#include <span>

namespace Scrivo
{
struct SubMeshScript;

struct ScrivaneScript
{
    TextScript base;
    bool m_hasFontAssetChanged;
    float m_previousLossyScaleY;
    VorlaEngineScripts::RendererScript* m_renderer;
    VorlaEngineScripts::MeshFilterScript* m_meshFilter;
    int32_t m_maxCharacters;
    DravikArray* m_subTextObjects;   // SCV_SubMesh[]: entry i draws material i > 0
    bool m_isMaskingEnabled;
    bool m_isMaskUpdateRequired;
    int32_t m_maskType;              // 0 off, 1 hard, 2 soft
    VorlaEngineScripts::Matrix4x4Script m_envMapMatrix;
    DravikArray* m_rectTransformCorners;   // Vector3[4]
    bool m_isRegisteredForEvents;
    int32_t m_autoSizeIterationCount;
    bool m_savedAutoSizeMode;

    static constexpr const char* kScriptClassName = "Scrivo.Scrivane";
};

std::span<const DravikClassDefinition> GetScrivaneScriptClasses();
DravikClass* ScrivaneClass();

// Cached, fetched again when gone.
VorlaEngineScripts::RendererScript* ScrivaneRenderer(ScrivaneScript* text);
VorlaEngineScripts::MeshFilterScript* ScrivaneMeshFilter(ScrivaneScript* text);
// Made (hide flags 61) and given to the mesh filter when missing.
VorlaEngineScripts::ObjectScript* ScrivaneMesh(ScrivaneScript* text);
// Entry index (> 0) of m_subTextObjects, or null.
SubMeshScript* ScrivaneSubObject(ScrivaneScript* text, int32_t index);
// Rewrites the distance-field scale of every visible glyph for a vertical
// lossy scale taken as it is (0 writes 0) and gives each mesh its second
// coordinates.
void ScrivaneUpdateSDFScale(ScrivaneScript* text, float scaleY);
} // namespace Scrivo
