#pragma once
// SCV_SubMeshUI: the child of a canvas rich text that draws one of its extra
// materials (a fallback font, a font or material from markup, a sprite
// sheet). It is a maskable graphic on its own canvas renderer, stretched
// over the text's rectangle with the text's pivot; the parent fills its mesh,
// so it builds no geometry and only keeps its materials right: the stencil
// copy of enclosing masks, one reference on a fallback material while it
// holds one, and its padding. Created, filled and emptied by the parent
// only. Main thread.

#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/UI/Core/MaskableGraphic.h"

#include <span>

namespace Scrivo
{
struct ScrivaneUGUIScript;
struct MaterialReference;

struct SubMeshUIScript
{
    UIScripts::MaskableGraphicScript base;
    FontAssetScript* m_fontAsset;
    SpriteAssetScript* m_spriteAsset;
    VorlaEngineScripts::ObjectScript* m_material;
    VorlaEngineScripts::ObjectScript* m_sharedMaterial;
    VorlaEngineScripts::ObjectScript* m_fallbackMaterial;
    VorlaEngineScripts::ObjectScript* m_fallbackSourceMaterial;
    bool m_isDefaultMaterial;
    float m_padding;
    VorlaEngineScripts::ComponentScript* m_canvasRenderer;
    VorlaEngineScripts::ObjectScript* m_mesh;
    ScrivaneUGUIScript* m_TextComponent;
    bool m_isRegisteredForEvents;
    bool m_materialDirty;
    int32_t m_materialReferenceIndex;
    // No fields of the class: the reference's native assets.
    SCV_FontAsset* fontAssetRecord;
    SCV_SpriteAsset* spriteAssetRecord;

    static constexpr const char* kScriptClassName = "Scrivo.SCV_SubMeshUI";
};

std::span<const DravikClassDefinition> GetSubMeshUIScriptClasses();
DravikClass* SubMeshUIClass();

// A new child of the text for the reference (which carries a material),
// named after the material.
SubMeshUIScript* SubMeshUIAddSubTextObject(ScrivaneUGUIScript* text, const MaterialReference& reference);

// The properties the parent reads and writes.
VorlaEngineScripts::ObjectScript* SubMeshUIGetMaterial(SubMeshUIScript* sub);   // the child's own instance
void SubMeshUISetSharedMaterial(SubMeshUIScript* sub, VorlaEngineScripts::ObjectScript* material);
void SubMeshUISetFallbackMaterial(SubMeshUIScript* sub, VorlaEngineScripts::ObjectScript* material);
VorlaEngineScripts::ObjectScript* SubMeshUIMaterialForRendering(SubMeshUIScript* sub);
VorlaEngineScripts::ObjectScript* SubMeshUIMesh(SubMeshUIScript* sub);   // made on first use
VorlaEngineScripts::ComponentScript* SubMeshUICanvasRenderer(SubMeshUIScript* sub);
void SubMeshUIUpdateMeshPadding(SubMeshUIScript* sub, bool extraPadding, bool isUsingBold);
void SubMeshUISetPivotDirty(SubMeshUIScript* sub);
// The font and sprite assets it draws: the native records and their script assets.
void SubMeshUISetAssets(SubMeshUIScript* sub, SCV_FontAsset* font, SCV_SpriteAsset* sprites);
} // namespace Scrivo
