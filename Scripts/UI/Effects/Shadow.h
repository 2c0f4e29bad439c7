#pragma once
// Shadow adds an offset, tinted copy of every triangle of the graphic's mesh
// beneath it; Outline adds four, one per diagonal. Both work on a pooled
// vertex list whose capacity grows once per rebuild. Main thread.

#include "Scripts/UI/Effects/BaseMeshEffect.h"

namespace UIScripts
{
struct ShadowScript
{
    BaseMeshEffectScript base;
    VorlaEngineScripts::ColorScript m_EffectColor;
    VorlaEngineScripts::Vector2Script m_EffectDistance;
    bool m_UseGraphicAlpha;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Shadow";
};

// Each component is clamped to -600..600.
void ShadowSetEffectDistance(ShadowScript* shadow, VorlaEngineScripts::Vector2Script distance);
void ShadowSetEffectColor(ShadowScript* shadow, VorlaEngineScripts::ColorScript color);
void ShadowSetUseGraphicAlpha(ShadowScript* shadow, bool value);
// verts is a List<UIVertex>: the range [start, end) becomes the shadow copy,
// offset by (x, y) and tinted, and the unshadowed vertices are appended.
void ShadowApplyShadowZeroAlloc(ShadowScript* shadow, DravikObject* verts, VorlaEngineScripts::Color32Script color, int32_t start, int32_t end,
                                float x, float y);
} // namespace UIScripts
