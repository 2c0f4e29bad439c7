#pragma once
// SCV_SubMesh: the child of a world rich text that draws one of its extra
// materials (a fallback font, a font or material from markup, a sprite
// sheet) with its own mesh renderer and mesh filter, at the text's origin
// in its space. The parent fills its mesh; the child keeps its materials,
// its padding and one reference on a fallback material while it holds one,
// and can fit a box collider to its mesh. Created, filled and emptied by the
// parent only. Main thread.

#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"

#include <span>

namespace Scrivo
{
struct ScrivaneScript;
struct MaterialReference;

struct SubMeshScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    FontAssetScript* m_fontAsset;
    SpriteAssetScript* m_spriteAsset;
    VorlaEngineScripts::ObjectScript* m_material;
    VorlaEngineScripts::ObjectScript* m_sharedMaterial;
    VorlaEngineScripts::ObjectScript* m_fallbackMaterial;
    VorlaEngineScripts::ObjectScript* m_fallbackSourceMaterial;
    bool m_isDefaultMaterial;
    float m_padding;
    VorlaEngineScripts::RendererScript* m_renderer;
    VorlaEngineScripts::MeshFilterScript* m_meshFilter;
    VorlaEngineScripts::ObjectScript* m_mesh;
    VorlaEngineScripts::BoxColliderScript* m_boxCollider;
    ScrivaneScript* m_TextComponent;
    bool m_isRegisteredForEvents;
    // No fields of the class: the reference's native assets.
    SCV_FontAsset* fontAssetRecord;
    SCV_SpriteAsset* spriteAssetRecord;

    static constexpr const char* kScriptClassName = "Scrivo.SCV_SubMesh";
};

std::span<const DravikClassDefinition> GetSubMeshScriptClasses();
DravikClass* SubMeshClass();

// A new child of the text for the reference (which carries a material),
// named after the material, with the text's layer, sorting layer and order.
SubMeshScript* SubMeshAddSubTextObject(ScrivaneScript* text, const MaterialReference& reference);

VorlaEngineScripts::ObjectScript* SubMeshGetMaterial(SubMeshScript* sub);   // the child's own instance
void SubMeshSetSharedMaterial(SubMeshScript* sub, VorlaEngineScripts::ObjectScript* material);
void SubMeshSetFallbackMaterial(SubMeshScript* sub, VorlaEngineScripts::ObjectScript* material);
VorlaEngineScripts::ObjectScript* SubMeshMesh(SubMeshScript* sub);   // made on first use
VorlaEngineScripts::RendererScript* SubMeshRenderer(SubMeshScript* sub);
VorlaEngineScripts::MeshFilterScript* SubMeshMeshFilter(SubMeshScript* sub);
void SubMeshUpdateMeshPadding(SubMeshScript* sub, bool extraPadding, bool isUsingBold);
void SubMeshSetAssets(SubMeshScript* sub, SCV_FontAsset* font, SCV_SpriteAsset* sprites);
// Fits the box collider (made with a rigidbody when missing) around the
// first vertexCount vertices of the mesh, 0.1 deep.
void SubMeshUpdateColliders(SubMeshScript* sub, int32_t vertexCount);
} // namespace Scrivo
