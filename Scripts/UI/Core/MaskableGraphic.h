#pragma once
// MaskableGraphic: the graphic that takes part in stencil masking by the
// masks above it and in rectangle clipping by its nearest rect mask. Its
// stencil depth is recomputed lazily on the next material rebuild after any
// change; it holds at most one stencil copy, released on disable. Subclasses
// embed the struct first and may call the base bodies below. Main thread.

#include "Scripts/UI/Core/Graphic.h"

namespace UIScripts
{
struct MaskableGraphicScript
{
    GraphicScript base;
    bool m_RecalculateStencil;
    VorlaEngineScripts::ObjectScript* m_MaskMaterial;   // held from StencilMaterial
    DravikObject* m_ClipParent;                           // the RectMask2D this graphic is registered with
    bool m_Maskable;
    bool m_IncludeForMasking;
    DravikObject* m_OnCullStateChanged;                 // CullStateChangedEvent
    bool m_ShouldRecalculate;
    int32_t m_StencilDepth;                             // active masks above, as last computed
    DravikArray* m_Corners;                             // Vector3[4] scratch
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.MaskableGraphic";
};

// The virtual operations, dispatched to the graphic's own class.
VorlaEngineScripts::ObjectScript* MaskableGraphicGetModifiedMaterial(MaskableGraphicScript* graphic,
                                                                     VorlaEngineScripts::ObjectScript* baseMaterial);
void MaskableGraphicCull(MaskableGraphicScript* graphic, VorlaEngineScripts::RectScript clipRect, bool validRect);
void MaskableGraphicSetClipRect(MaskableGraphicScript* graphic, VorlaEngineScripts::RectScript clipRect, bool validRect);
void MaskableGraphicRecalculateClipping(MaskableGraphicScript* graphic);
void MaskableGraphicRecalculateMasking(MaskableGraphicScript* graphic);
void MaskableGraphicSetMaskable(MaskableGraphicScript* graphic, bool maskable);

// The base bodies, for overrides that call them; the constructor runs the
// graphic's.
void MaskableGraphicConstruct(MaskableGraphicScript* self);
VorlaEngineScripts::ObjectScript* MaskableGraphicGetModifiedMaterialBody(MaskableGraphicScript* self,
                                                                         VorlaEngineScripts::ObjectScript* baseMaterial);
void MaskableGraphicCullBody(MaskableGraphicScript* self, VorlaEngineScripts::RectScript clipRect, bool validRect);
void MaskableGraphicRecalculateClippingBody(MaskableGraphicScript* self);
void MaskableGraphicRecalculateMaskingBody(MaskableGraphicScript* self);
void MaskableGraphicOnEnable(MaskableGraphicScript* self);
void MaskableGraphicOnDisable(MaskableGraphicScript* self);
void MaskableGraphicOnTransformParentChanged(MaskableGraphicScript* self);
void MaskableGraphicOnCanvasHierarchyChanged(MaskableGraphicScript* self);
} // namespace UIScripts
