/*
 * Drives the child object that draws one extra material of a canvas text through its own canvas
 * renderer. SubMeshUIAddSubTextObject stretches the child over the text's rectangle and gives it
 * its material; later changes go through m_sharedMaterial, from which padding, rendering material
 * and texture are derived. Material changes are applied at once and again in the next pre-render
 * rebuild, while geometry changes are passed up to the parent text, which regenerates everything.
 * The child holds up to two counted materials, a stencil variant for masks and a fallback, and
 * gives both back on disable. The tables near the end register these functions as overrides and
 * members of a managed graphic class.
 */
#include "Scripts/RichText/Text/SubMeshUI.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/Core/MaterialReference.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/UpdateManager.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::GraphicScript;
using UIScripts::MaskableGraphicScript;
using Self = SubMeshUIScript;

// Set on the meshes that SubMeshUIMesh creates, not on one assigned through the mesh property.
constexpr int32_t kHiddenMeshFlags = 61;

MaskableGraphicScript* AsMaskable(Self* self) { return &self->base; }
GraphicScript* AsGraphic(Self* self) { return &self->base.base; }
// Valid because the graphic base is the first member, so both pointers have the same address.
ComponentScript* AsComponent(Self* self) { return reinterpret_cast<ComponentScript*>(self); }
DravikObject* AsObject(void* object) { return static_cast<DravikObject*>(object); }
bool IsNull(void* object) { return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr); }
ObjectScript* Wrap(Object* object) { return object != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(object)) : nullptr; }
// Compares by instance ID. Two nulls do not count as the same object, so callers that want null to
// equal null need a pointer test as well.
bool SameObject(ObjectScript* a, ObjectScript* b) { return !IsNull(a) && !IsNull(b) && GetInstanceID(a) == GetInstanceID(b); }
bool IsActiveGraphic(Self* self) { return UIScripts::IsActive(&AsGraphic(self)->base); }

// Gives nullptr both for a missing material and for a script object whose native side is not a
// material.
Material* NativeMaterial(ObjectScript* material)
{
    return IsNull(material) ? nullptr : dynamic_pptr_cast<Material>(material->m_CachedPtr);
}

// Looks the method up by name and argument count on the target's runtime class. A missing method
// is skipped without notice and gives null, just like a method with no return value.
DravikObject* Invoke(void* target, const char* name, std::initializer_list<void*> arguments = {})
{
    // Holds at most four arguments; the loop does not check for more.
    void* params[4] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    DravikMethod* method = dravik_class_get_method_from_name(dravik_object_get_class(AsObject(target)), name, n);
    return method != nullptr ? dravik_runtime_invoke(method, target, n > 0 ? params : nullptr, nullptr) : nullptr;
}

// The script asset a native record was made for; null for a record made without one.
template<class Script>
Script* ScriptAssetOf(const SCV_Asset* asset)
{
    // An instance ID of 0 means the record has no engine object behind it.
    Object* object = asset != nullptr && asset->GetInstanceID() != 0 ? Object::IDToPointer(asset->GetInstanceID()) : nullptr;
    return object != nullptr ? reinterpret_cast<Script*>(Scripting::ScriptingWrapperFor(object)) : nullptr;
}

TextScript* Parent(Self* self) { return IsNull(self->m_TextComponent) ? nullptr : &self->m_TextComponent->base; }

// Reads one bool member of the text, chosen by the caller through a member pointer. Without a
// parent each flag counts as false.
bool ParentFlag(Self* self, bool TextScript::*flag)
{
    TextScript* parent = Parent(self);
    return parent != nullptr && parent->*flag;
}

// Whether bold is in use is kept in the text's native state, not in a script member, so ParentFlag
// can't read it. No parent or no state means false.
bool ParentUsesBold(Self* self)
{
    TextScript* parent = Parent(self);
    SCV_TextState* state = parent != nullptr ? TextStateOf(parent) : nullptr;
    return state != nullptr && state->m_isUsingBold;
}

// Returns 0 when there is no native material to measure.
float PaddingOf(ObjectScript* material, bool extraPadding, bool bold)
{
    Material* native = NativeMaterial(material);
    if (native == nullptr)
        return 0.0f;
    NativeMaterialView view(*native);
    return ShaderUtilities::GetPadding(&view, extraPadding, bold);
}

// Measures any material with the text's current extra padding and bold settings, without storing
// the result. GetPaddingForMaterial is the same for the child's own material.
float GetPaddingForMaterialOf(Self* self, ObjectScript* material)
{
    return PaddingOf(material, ParentFlag(self, &TextScript::m_enableExtraPadding), ParentUsesBold(self));
}

float GetPaddingForMaterial(Self* self) { return GetPaddingForMaterialOf(self, self->m_sharedMaterial); }

// Fetched through the base graphic once and then kept. Callers still check for null, since the
// lookup itself may give nothing.
ComponentScript* CanvasRenderer(Self* self)
{
    if (IsNull(self->m_canvasRenderer))
        self->m_canvasRenderer = UIScripts::GraphicCanvasRenderer(AsGraphic(self));
    return self->m_canvasRenderer;
}

// Taken from the shared material and not from the rendering material, so a stencil variant does
// not affect which texture is bound.
ObjectScript* MainTexture(Self* self) { return UIScripts::MaterialMainTextureOf(self->m_sharedMaterial); }

// The material that is really drawn with. It can differ from m_sharedMaterial, for example under a
// mask, where GetModifiedMaterial returns a stencil variant.
ObjectScript* MaterialForRendering(Self* self)
{
    return SCV_MaterialManager::GetMaterialForRendering(AsGraphic(self), self->m_sharedMaterial);
}

void UpdateMaterial(Self* self)
{
    ComponentScript* renderer = CanvasRenderer(self);
    if (IsNull(renderer))
        return;
    // The slot count comes first, so that slot 0 exists when the material is put into it.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_materialCount(System.Int32)", AsObject(renderer), 1);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetMaterial(VorlaEngine.Material,System.Int32)", AsObject(renderer),
                        AsObject(MaterialForRendering(self)), 0);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetTexture(VorlaEngine.Texture)", AsObject(renderer), AsObject(MainTexture(self)));
}

// Applies the material now and also leaves the flag set, so Rebuild applies it once more before
// rendering. Listeners registered on the graphic are told last, when the renderer already has the
// new material.
void SetMaterialDirty(Self* self)
{
    self->m_materialDirty = true;
    UpdateMaterial(self);
    if (DravikObject* callback = AsGraphic(self)->m_OnDirtyMaterialCallback)
        dravik_delegate_invoke(callback, nullptr, nullptr);
}

// The whole text is generated again, children included.
void SetVerticesDirty(Self* self)
{
    // An inactive child does not cause its text to regenerate.
    if (!IsActiveGraphic(self))
        return;
    TextScript* parent = Parent(self);
    if (parent == nullptr)
        return;
    // Passed by address, as the runtime expects for a value argument.
    bool changed = true;
    TextSetProperty(parent, "set_havePropertiesChanged", &changed);
    // Goes to the parent's graphic. The child's own geometry is never rebuilt by itself.
    UIScripts::GraphicSetVerticesDirty(&parent->base.base);
}

// Stands in for SetAllDirty and SetLayoutDirty, which keeps the base graphic's versions from
// running on a child whose layout and vertices come from the text.
void Nothing(Self*) {}

// Also updates the material inherited from the graphic, which SetMaterialProperty leaves alone.
// The field is written before the padding is worked out, because the padding is measured from it.
void SetSharedMaterial(Self* self, ObjectScript* material)
{
    self->m_sharedMaterial = material;
    AsGraphic(self)->m_Material = material;
    self->m_padding = GetPaddingForMaterial(self);
    SetMaterialDirty(self);
}

// The clone carries the source's name plus the instance suffix. A null source gives null.
ObjectScript* CreateMaterialInstance(ObjectScript* source)
{
    if (IsNull(source))
        return nullptr;
    ObjectScript* copy = InstantiateObject(source);
    Material* from = NativeMaterial(source);
    if (Material* to = NativeMaterial(copy); to != nullptr && from != nullptr)
        to->SetName((std::string(from->GetName()) + kMaterialInstanceSuffix).c_str());
    return copy;
}

// Gives the child a copy of its own. If m_sharedMaterial is S and m_material is null, S is cloned
// to C and both fields become C; reading the property again passes C, which matches, so no second
// clone is made. A different shared material set in between leads to a new clone.
ObjectScript* GetMaterialOf(Self* self, ObjectScript* material)
{
    if (IsNull(self->m_material) || !SameObject(self->m_material, material))
        self->m_material = CreateMaterialInstance(material);
    self->m_sharedMaterial = self->m_material;
    self->m_padding = GetPaddingForMaterial(self);
    SetVerticesDirty(self);
    SetMaterialDirty(self);
    return self->m_sharedMaterial;
}

// A read with side effects: it can clone the material, and each read dirties the text and the
// material.
ObjectScript* GetMaterialProperty(Self* self) { return GetMaterialOf(self, self->m_sharedMaterial); }

// The inherited graphic material stays as it was.
void SetMaterialProperty(Self* self, ObjectScript* material)
{
    // Assigning the material already in use is cheap and dirties nothing. A null m_sharedMaterial
    // never takes this way out.
    if (!IsNull(self->m_sharedMaterial) && SameObject(self->m_sharedMaterial, material))
        return;
    // The caller's object goes into both fields, so the next read of the property hands it back
    // without cloning it.
    self->m_material = material;
    self->m_sharedMaterial = material;
    self->m_padding = GetPaddingForMaterial(self);
    SetVerticesDirty(self);
    SetMaterialDirty(self);
}

// Safe to repeat in effect: the field is cleared after the release, so the call in OnDestroy does
// nothing when OnDisable came first.
void ReleaseFallback(Self* self)
{
    if (IsNull(self->m_fallbackMaterial))
        return;
    SCV_MaterialManager::ReleaseFallbackMaterial(self->m_fallbackMaterial);
    self->m_fallbackMaterial = nullptr;
}

void SetFallbackMaterial(Self* self, ObjectScript* material)
{
    // The pointer test covers null against null, which SameObject reports as different. Returning
    // here also keeps the count at one reference per child.
    if (self->m_fallbackMaterial == material || SameObject(self->m_fallbackMaterial, material))
        return;
    if (!IsNull(self->m_fallbackMaterial))
        SCV_MaterialManager::ReleaseFallbackMaterial(self->m_fallbackMaterial);
    self->m_fallbackMaterial = material;
    // Balanced by the release in ReleaseFallback or by the next different fallback set here.
    SCV_MaterialManager::AddFallbackMaterialReference(material);
    self->m_sharedMaterial = material;
    // Keeps the inherited graphic material in step with the shared one, as SetSharedMaterial does.
    AsGraphic(self)->m_Material = material;
    self->m_padding = GetPaddingForMaterial(self);
    SetMaterialDirty(self);
}

// Gives back the stencil material, if one is held. Passing false leaves the pointer in place,
// which suits only the last call in OnDestroy; anywhere else the same material could be released
// twice.
void ReleaseStencil(Self* self, bool forget)
{
    MaskableGraphicScript* maskable = AsMaskable(self);
    if (IsNull(maskable->m_MaskMaterial))
        return;
    SCV_MaterialManager::ReleaseStencilMaterial(maskable->m_MaskMaterial);
    if (forget)
        maskable->m_MaskMaterial = nullptr;
}

// Swaps the base material for its stencil variant when the child lies under a mask.
ObjectScript* GetModifiedMaterial(Self* self, ObjectScript* baseMaterial)
{
    MaskableGraphicScript* maskable = AsMaskable(self);
    // The depth is found only when something has asked for it through the flag, and is reused
    // until then. Code that moves the child in the hierarchy has to set the flag.
    if (maskable->m_RecalculateStencil)
    {
        maskable->m_StencilDepth = SCV_MaterialManager::GetStencilID(GetGameObject(AsComponent(self)));
        maskable->m_RecalculateStencil = false;
    }
    // Depth 0 means no mask above, so the base material is drawn unchanged. At depth 2 the variant
    // for 2 is fetched and stored.
    if (maskable->m_StencilDepth < 1)
        return baseMaterial;
    // The new variant is taken before the old one is released. When both are the same material,
    // its count therefore does not drop to nothing in between.
    ObjectScript* stencil = SCV_MaterialManager::GetStencilMaterial(baseMaterial, maskable->m_StencilDepth);
    ReleaseStencil(self, true);
    maskable->m_MaskMaterial = stencil;
    return stencil;
}

void RecalculateClipping(Self* self) { UIScripts::MaskableGraphicRecalculateClippingBody(AsMaskable(self)); }

// The flag has to be set before the material is dirtied, because that update asks for the
// rendering material straight away and would otherwise use the old depth.
void RecalculateMasking(Self* self)
{
    AsMaskable(self)->m_RecalculateStencil = true;
    SetMaterialDirty(self);
}

// When the text ignores rectangle mask culling, its children must too; otherwise parts of the text
// in other materials would vanish while the rest stayed visible.
void Cull(Self* self, RectScript clipRect, bool validRect)
{
    if (ParentFlag(self, &TextScript::m_ignoreRectMaskCulling))
        return;
    UIScripts::MaskableGraphicCullBody(AsMaskable(self), clipRect, validRect);
}

// The child may have been moved while it was disabled, so both clipping and stencil depth are
// worked out afresh.
void OnEnable(Self* self)
{
    self->m_isRegisteredForEvents = true;
    AsMaskable(self)->m_RecalculateStencil = true;
    RecalculateClipping(self);
    RecalculateMasking(self);
}

// Both counted materials are given back before the base class runs, which then finds
// m_MaskMaterial already null.
void OnDisable(Self* self)
{
    SCV_UpdateRegistry::UnRegisterCanvasElementForRebuild(AsObject(self));
    ReleaseStencil(self, true);
    ReleaseFallback(self);
    UIScripts::MaskableGraphicOnDisable(AsMaskable(self));
}

// The text's buffers must not keep uploading into a mesh that is gone; a
// new child brings a new one.
void ForgetMeshInParent(Self* self, Mesh* mesh)
{
    // Tests the raw pointer where Parent uses the engine comparison, so a text that already counts
    // as null still has its entries cleared.
    if (mesh == nullptr || self->m_TextComponent == nullptr)
        return;
    if (SCV_TextState* state = TextStateOf(&self->m_TextComponent->base))
        for (SCV_MeshInfo& info : state->textInfo.meshInfo)
            if (info.mesh == mesh)
                info.mesh = nullptr;
}

void OnDestroy(Self* self)
{
    // The entries in the parent go first: they are found through the native pointer, which has to
    // be read while the mesh still exists.
    if (!IsNull(self->m_mesh))
    {
        ForgetMeshInParent(self, dynamic_pptr_cast<Mesh>(self->m_mesh->m_CachedPtr));
        DestroyImmediate(self->m_mesh);
    }
    // After OnDisable nothing is held any more, and this and the next call return at once. They
    // matter when the child is destroyed with materials still held.
    ReleaseStencil(self, false);
    ReleaseFallback(self);
    self->m_isRegisteredForEvents = false;
    RecalculateClipping(self);
}

void OnTransformParentChanged(Self* self)
{
    // An inactive child can skip this, since OnEnable does the same work when it becomes active.
    if (!IsActiveGraphic(self))
        return;
    AsMaskable(self)->m_RecalculateStencil = true;
    RecalculateClipping(self);
    RecalculateMasking(self);
}

// Acts in the pre-render step alone and only if the material was dirtied. The flag is cleared
// after the update, so several changes in one frame cost one extra update here.
void Rebuild(Self* self, int32_t update)
{
    if (update != UIScripts::kCanvasUpdatePreRender || !self->m_materialDirty)
        return;
    UpdateMaterial(self);
    self->m_materialDirty = false;
}

// Only writes a log message: the geometry comes from the parent text, so there is nothing to
// build.
void UpdateGeometry(Self*) { DebugLogText(kScriptLogLog, kSubMeshUIGeometryLog, nullptr); }

// Passes the address of the local copy, which lives until the call is over.
void SetRectVector(RectTransformScript* rect, const char* name, Vector2Script value) { Invoke(rect, name, {&value}); }

ObjectScript* GetFontAsset(Self* self) { return reinterpret_cast<ObjectScript*>(self->m_fontAsset); }
ObjectScript* GetSpriteAsset(Self* self) { return reinterpret_cast<ObjectScript*>(self->m_spriteAsset); }
ObjectScript* GetSharedMaterial(Self* self) { return self->m_sharedMaterial; }
void SetFontAsset(Self* self, FontAssetScript* value)
{
    // The native record follows the script object; changing one without the other would leave the
    // two describing different assets.
    self->m_fontAsset = value;
    self->fontAssetRecord = IsNull(value) ? nullptr : FontAssetOf(value);
}
void SetSpriteAsset(Self* self, SpriteAssetScript* value)
{
    self->m_spriteAsset = value;
    self->spriteAssetRecord = IsNull(value) ? nullptr : SpriteAssetOf(value);
}
// Replaces the reference only. The earlier mesh is neither destroyed nor removed from the parent's
// buffers.
void SetMeshProperty(Self* self, ObjectScript* mesh) { self->m_mesh = mesh; }
// What the canvas renderer draws with in its first slot.
ObjectScript* GetRendererMaterial(Self* self)
{
    ComponentScript* renderer = CanvasRenderer(self);
    if (IsNull(renderer))
        return nullptr;
    const int32_t first = 0;
    return VORLA_INTERNAL_CALL(ObjectScript*, "VorlaEngine.CanvasRenderer::GetMaterial(System.Int32)", AsObject(renderer), first);
}
ObjectScript* GetFallbackMaterial(Self* self) { return self->m_fallbackMaterial; }
ObjectScript* GetFallbackSourceMaterial(Self* self) { return self->m_fallbackSourceMaterial; }
void SetFallbackSourceMaterial(Self* self, ObjectScript* value) { self->m_fallbackSourceMaterial = value; }
bool GetIsDefaultMaterial(Self* self) { return self->m_isDefaultMaterial; }
void SetIsDefaultMaterial(Self* self, bool value) { self->m_isDefaultMaterial = value; }
float GetPadding(Self* self) { return self->m_padding; }
void SetPadding(Self* self, float value) { self->m_padding = value; }
// A read creates the mesh if there is none.
ObjectScript* GetMeshProperty(Self* self) { return SubMeshUIMesh(self); }
ComponentScript* GetCanvasRendererProperty(Self* self) { return CanvasRenderer(self); }
void UpdateMeshPadding(Self* self, bool extra, bool bold) { SubMeshUIUpdateMeshPadding(self, extra, bold); }
void SetPivotDirty(Self* self) { SubMeshUISetPivotDirty(self); }

// Virtual with the same name and signature as in the base class, so calls made through the base
// graphic arrive here.
constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kAccessorOverride = kPublicOverride | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// Used for what belongs to one running object: the mesh, the counted fallback and the dirty flag.
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// Each row ties a managed field to a struct member by its offset, so a change to a member's type
// has to be made here too. The native asset records are not listed and stay unknown to the
// runtime.
const DravikFieldDefinition kFields[] = {
    {"m_fontAsset", "Scrivo.SCV_FontAsset", offsetof(Self, m_fontAsset), kDravikFieldPrivate, kStored},
    {"m_spriteAsset", "Scrivo.SCV_SpriteAsset", offsetof(Self, m_spriteAsset), kDravikFieldPrivate, kStored},
    {"m_material", "VorlaEngine.Material", offsetof(Self, m_material), kDravikFieldPrivate, kStored},
    {"m_sharedMaterial", "VorlaEngine.Material", offsetof(Self, m_sharedMaterial), kDravikFieldPrivate, kStored},
    {"m_fallbackMaterial", "VorlaEngine.Material", offsetof(Self, m_fallbackMaterial), kNotStored},
    {"m_fallbackSourceMaterial", "VorlaEngine.Material", offsetof(Self, m_fallbackSourceMaterial), kNotStored},
    {"m_isDefaultMaterial", "System.Boolean", offsetof(Self, m_isDefaultMaterial), kDravikFieldPrivate, kStored},
    {"m_padding", "System.Single", offsetof(Self, m_padding), kDravikFieldPrivate, kStored},
    {"m_canvasRenderer", "VorlaEngine.CanvasRenderer", offsetof(Self, m_canvasRenderer), kDravikFieldPrivate, kStored},
    {"m_mesh", "VorlaEngine.Mesh", offsetof(Self, m_mesh), kNotStored},
    {"m_TextComponent", "Scrivo.ScrivaneUGUI", offsetof(Self, m_TextComponent), kDravikFieldPrivate, kStored},
    {"m_isRegisteredForEvents", "System.Boolean", offsetof(Self, m_isRegisteredForEvents), kNotStored},
    {"m_materialDirty", "System.Boolean", offsetof(Self, m_materialDirty), kNotStored},
    {"m_materialReferenceIndex", "System.Int32", offsetof(Self, m_materialReferenceIndex), kDravikFieldPrivate, kStored},
};

// Several names look alike but differ: get_material may clone, GetMaterial returns the shared
// material field, and GetSharedMaterial reads slot 0 of the canvas renderer. The two
// GetPaddingForMaterial rows are overloads, with and without a material argument.
const DravikMethodDefinition kMethods[] = {
    {"OnEnable", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnDestroy", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDestroy>},
    {"OnTransformParentChanged", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnTransformParentChanged>},
    {"SetAllDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&Nothing>},
    {"SetLayoutDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&Nothing>},
    {"SetVerticesDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetVerticesDirty>},
    {"SetMaterialDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetMaterialDirty>},
    {"get_material", "VorlaEngine.Material", "", kAccessorOverride, DravikInstanceThunkFor<&GetMaterialProperty>},
    {"set_material", "System.Void", "VorlaEngine.Material", kAccessorOverride, DravikInstanceThunkFor<&SetMaterialProperty>},
    {"get_materialForRendering", "VorlaEngine.Material", "", kAccessorOverride, DravikInstanceThunkFor<&MaterialForRendering>},
    {"get_mainTexture", "VorlaEngine.Texture", "", kAccessorOverride, DravikInstanceThunkFor<&MainTexture>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kPublicOverride, DravikInstanceThunkFor<&Rebuild>},
    {"UpdateMaterial", "System.Void", "", kOverride, DravikInstanceThunkFor<&UpdateMaterial>},
    {"UpdateGeometry", "System.Void", "", kOverride, DravikInstanceThunkFor<&UpdateGeometry>},
    {"GetModifiedMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kPublicOverride, DravikInstanceThunkFor<&GetModifiedMaterial>},
    {"Cull", "System.Void", "VorlaEngine.Rect,System.Boolean", kPublicOverride, DravikInstanceThunkFor<&Cull>},
    {"RecalculateClipping", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&RecalculateClipping>},
    {"RecalculateMasking", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&RecalculateMasking>},
    {"get_fontAsset", "Scrivo.SCV_FontAsset", "", kAccessor, DravikInstanceThunkFor<&GetFontAsset>},
    {"get_spriteAsset", "Scrivo.SCV_SpriteAsset", "", kAccessor, DravikInstanceThunkFor<&GetSpriteAsset>},
    {"set_fontAsset", "System.Void", "Scrivo.SCV_FontAsset", kAccessor, DravikInstanceThunkFor<&SetFontAsset>},
    {"set_spriteAsset", "System.Void", "Scrivo.SCV_SpriteAsset", kAccessor, DravikInstanceThunkFor<&SetSpriteAsset>},
    {"get_sharedMaterial", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&GetSharedMaterial>},
    {"set_sharedMaterial", "System.Void", "VorlaEngine.Material", kAccessor, DravikInstanceThunkFor<&SetSharedMaterial>},
    {"get_fallbackMaterial", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&GetFallbackMaterial>},
    {"set_fallbackMaterial", "System.Void", "VorlaEngine.Material", kAccessor, DravikInstanceThunkFor<&SetFallbackMaterial>},
    {"get_fallbackSourceMaterial", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&GetFallbackSourceMaterial>},
    {"set_fallbackSourceMaterial", "System.Void", "VorlaEngine.Material", kAccessor, DravikInstanceThunkFor<&SetFallbackSourceMaterial>},
    {"get_isDefaultMaterial", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsDefaultMaterial>},
    {"set_isDefaultMaterial", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetIsDefaultMaterial>},
    {"get_padding", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetPadding>},
    {"set_padding", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetPadding>},
    {"get_mesh", "VorlaEngine.Mesh", "", kAccessor, DravikInstanceThunkFor<&GetMeshProperty>},
    {"set_mesh", "System.Void", "VorlaEngine.Mesh", kAccessor, DravikInstanceThunkFor<&SetMeshProperty>},
    {"GetSharedMaterial", "VorlaEngine.Material", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetRendererMaterial>},
    {"get_canvasRenderer", "VorlaEngine.CanvasRenderer", "", kAccessor, DravikInstanceThunkFor<&GetCanvasRendererProperty>},
    {"SetSharedMaterial", "System.Void", "VorlaEngine.Material", kDravikMethodPublic, DravikInstanceThunkFor<&SetSharedMaterial>},
    {"GetMaterial", "VorlaEngine.Material", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetSharedMaterial>},
    {"GetPaddingForMaterial", "System.Single", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetPaddingForMaterial>},
    {"GetPaddingForMaterial", "System.Single", "VorlaEngine.Material", kDravikMethodPublic, DravikInstanceThunkFor<&GetPaddingForMaterialOf>},
    {"UpdateMeshPadding", "System.Void", "System.Boolean,System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateMeshPadding>},
    {"SetPivotDirty", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&SetPivotDirty>},
    {"RefreshMaterial", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateMaterial>},
};

const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_SubMeshUI", "VorlaEngine.UI.MaskableGraphic", kDravikClassPublic, sizeof(Self), kFields, kMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetSubMeshUIScriptClasses() { return kClasses; }

DravikClass* SubMeshUIClass()
{
    // Kept from the first call on, so the class has to be registered before then.
    static DravikClass* const klass = RichTextClass("SCV_SubMeshUI");
    return klass;
}

// Places the rectangle first and adds the graphic afterwards, so that the stencil and clipping
// work in OnEnable starts with the child already under its text. Returns null when the graphic
// can't be added.
SubMeshUIScript* SubMeshUIAddSubTextObject(ScrivaneUGUIScript* text, const MaterialReference& reference)
{
    ObjectScript* material = Wrap(reference.material);
    const std::string name = std::string(kSubMeshUIPrefix) + UIScripts::ObjectName(material) + kSubMeshSuffix;
    GameObjectScript* go = NewGameObject(dravik_string_new(name.c_str()));
    // Adding a RectTransform replaces the object's plain transform, so the transform must not be
    // fetched before this line.
    AddComponent(go, ScriptTypeOf<RectTransformScript>());
    auto* rect = reinterpret_cast<RectTransformScript*>(GetTransform(go));
    RectTransformScript* parentRect = TextRectTransform(&text->base);
    TransformSetParent(&rect->base, reinterpret_cast<TransformScript*>(parentRect), false);
    // The layer comes back boxed; the address of the unboxed value is passed on as the setter's
    // argument.
    DravikObject* layer = Invoke(GetGameObject(reinterpret_cast<ComponentScript*>(text)), "get_layer");
    if (layer != nullptr)
        Invoke(go, "set_layer", {dravik_object_unbox(layer)});
    // Anchors at 0 and 1 with a size delta of 0 make the child exactly as large as its parent:
    // under a text of 200 by 50 it is 200 by 50, and it follows later size changes.
    SetRectVector(rect, "set_anchorMin", {0.0f, 0.0f});
    SetRectVector(rect, "set_anchorMax", {1.0f, 1.0f});
    SetRectVector(rect, "set_sizeDelta", {0.0f, 0.0f});
    // The pivot is the origin of local coordinates. With the same pivot as the text, vertices
    // computed for the text land in the same place on the child.
    SetRectVector(rect, "set_pivot", UIScripts::RectTransformPivot(parentRect));

    auto* sub = reinterpret_cast<Self*>(AddComponent(go, dravik_class_get_type_object(SubMeshUIClass())));
    if (IsNull(sub))
        return nullptr;
    // Called to fill the cached field; the result is not needed here.
    CanvasRenderer(sub);
    sub->m_TextComponent = text;
    sub->m_materialReferenceIndex = reference.index;
    SubMeshUISetAssets(sub, reference.fontAsset, reference.spriteAsset);
    sub->m_isDefaultMaterial = reference.isDefaultMaterial;
    sub->m_sharedMaterial = material;
    // The parent and the shared material must both be set before the next line, as the padding
    // depends on them.
    AsGraphic(sub)->m_Material = material;
    sub->m_padding = GetPaddingForMaterial(sub);
    SetMaterialDirty(sub);
    return sub;
}

ObjectScript* SubMeshUIGetMaterial(SubMeshUIScript* sub) { return GetMaterialProperty(sub); }
void SubMeshUISetSharedMaterial(SubMeshUIScript* sub, ObjectScript* material) { SetSharedMaterial(sub, material); }
void SubMeshUISetFallbackMaterial(SubMeshUIScript* sub, ObjectScript* material) { SetFallbackMaterial(sub, material); }
ObjectScript* SubMeshUIMaterialForRendering(SubMeshUIScript* sub) { return MaterialForRendering(sub); }
ComponentScript* SubMeshUICanvasRenderer(SubMeshUIScript* sub) { return CanvasRenderer(sub); }

// Creates the mesh on the first call or when the old one is gone. It is not handed to the canvas
// renderer here.
ObjectScript* SubMeshUIMesh(SubMeshUIScript* sub)
{
    if (IsNull(sub->m_mesh))
    {
        sub->m_mesh = reinterpret_cast<ObjectScript*>(NewMesh());
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(sub->m_mesh), kHiddenMeshFlags);
    }
    return sub->m_mesh;
}

// Uses the caller's extra padding and bold settings where GetPaddingForMaterial would read the
// text's. The stored padding changes, and nothing is marked dirty.
void SubMeshUIUpdateMeshPadding(SubMeshUIScript* sub, bool extraPadding, bool isUsingBold)
{
    sub->m_padding = PaddingOf(sub->m_sharedMaterial, extraPadding, isUsingBold);
}

// Must follow a change of the text's pivot. Anchors and size adjust through the rectangle, but the
// pivot is a plain copy and would leave the child's vertices shifted against the text.
void SubMeshUISetPivotDirty(SubMeshUIScript* sub)
{
    if (!IsActiveGraphic(sub) || IsNull(sub->m_TextComponent))
        return;
    auto* rect = reinterpret_cast<RectTransformScript*>(GetTransform(AsComponent(sub)));
    SetRectVector(rect, "set_pivot", UIScripts::RectTransformPivot(TextRectTransform(&sub->m_TextComponent->base)));
}

void SubMeshUISetAssets(SubMeshUIScript* sub, SCV_FontAsset* font, SCV_SpriteAsset* sprites)
{
    // Starts from the native records and finds the script objects through their instance IDs, the
    // reverse of SetFontAsset. A record without an engine object leaves the script reference null
    // but stays usable as a record.
    sub->fontAssetRecord = font;
    sub->spriteAssetRecord = sprites;
    sub->m_fontAsset = ScriptAssetOf<FontAssetScript>(font);
    sub->m_spriteAsset = ScriptAssetOf<SpriteAssetScript>(sprites);
}
} // namespace Scrivo
