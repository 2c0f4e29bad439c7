#pragma once
// ScrivaneUGUI: the rich text drawn on a UI canvas. Setters only flag and
// mark dirty; the component registers once per kind with the UI framework's
// rebuild scheduler and, in the PreRender phase, parses (only when the input
// changed or was cut), lays out and uploads its meshes. A scale change
// rewrites the distance-field scale in the vertices without a layout.
// Without a font asset after Awake the component stays inert. Main thread.

#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/Text/Text.h"

#include <span>

namespace Scrivo
{
struct ScrivaneUGUIScript
{
    TextScript base;
    bool m_hasFontAssetChanged;
    float m_previousLossyScaleY;
    DravikArray* m_rectTransformCorners;   // Vector3[4]
    VorlaEngineScripts::ComponentScript* m_canvasRenderer;
    VorlaEngineScripts::BehaviourScript* m_canvas;
    int32_t m_maxCharacters;
    bool m_isMaskingEnabled;
    VorlaEngineScripts::ObjectScript* m_baseMaterial;
    bool m_isScrollRegionSet;
    int32_t m_stencilID;
    VorlaEngineScripts::Vector4Script m_maskOffset;
    VorlaEngineScripts::Matrix4x4Script m_envMapMatrix;
    bool m_isRegisteredForEvents;
    int32_t m_autoSizeIterationCount;
    DravikArray* m_subTextObjects;   // SCV_SubMeshUI[]: entry i draws material i > 0

    static constexpr const char* kScriptClassName = "Scrivo.ScrivaneUGUI";
};

std::span<const DravikClassDefinition> GetScrivaneUGUIScriptClasses();
DravikClass* ScrivaneUGUIClass();

// Lays out another text in the component's buffers without uploading; the
// returned records describe it until the next layout, and the displayed
// meshes and m_text stay.
const SCV_TextInfo* ScrivaneUGUIGetTextInfo(ScrivaneUGUIScript* text, DravikString* value);
// Rewrites the distance-field scale (second UV's y) of every visible glyph for
// a vertical lossy scale; 0 counts as 1.
void ScrivaneUGUIUpdateSDFScale(ScrivaneUGUIScript* text, float scaleY);
} // namespace Scrivo
