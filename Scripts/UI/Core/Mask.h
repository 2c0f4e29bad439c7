#pragma once
// Mask: limits the drawing of everything below it to the shape of its own
// graphic through the stencil buffer. Its graphic draws with a
// stencil-writing copy of its material and, after the children, once more
// with a pop copy that takes the mask's bit away again; masks nest up to
// eight levels under one sort-overriding canvas. Main thread.

#include "Scripts/UI/Core/Graphic.h"

namespace UIScripts
{
struct MaskScript
{
    UIBehaviourScript base;
    VorlaEngineScripts::RectTransformScript* m_RectTransform;
    bool m_ShowMaskGraphic;
    GraphicScript* m_Graphic;
    VorlaEngineScripts::ObjectScript* m_MaskMaterial;     // held from StencilMaterial
    VorlaEngineScripts::ObjectScript* m_UnmaskMaterial;   // the pop copy, held likewise
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Mask";
};

// The graphic on the mask's object, null when there is none.
GraphicScript* MaskGraphic(MaskScript* mask);
// Dispatched to the mask's own class.
bool MaskEnabled(MaskScript* mask);
void MaskSetShowMaskGraphic(MaskScript* mask, bool value);
VorlaEngineScripts::ObjectScript* MaskGetModifiedMaterial(MaskScript* mask, VorlaEngineScripts::ObjectScript* baseMaterial);
} // namespace UIScripts
