/*
 * Drives the child object that draws one extra material of a world text through its own mesh
 * renderer and mesh filter. SubMeshAddSubTextObject builds the child under the text and gives it
 * its material and padding; from then on each material change goes through m_sharedMaterial, from
 * which the padding is worked out and the renderer updated. The mesh is made on first request, put
 * into the filter on enable, taken out on disable and destroyed with the child. One counted
 * reference on a fallback material is held between SetFallbackMaterial and ReleaseFallback. The
 * tables near the end expose the same functions and struct members to the managed runtime as a
 * script class.
 */
#include "Scripts/RichText/Text/SubMesh.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/Core/MaterialReference.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/TextComponentCommon.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = SubMeshScript;

// Set on meshes that SubMeshMesh creates; a mesh handed in through SetMeshField keeps its own
// flags.
constexpr int32_t kHiddenMeshFlags = 61;
// The z size of the box collider. Vertex depth is not read, so this is the same for every mesh.
constexpr float kColliderDepth = 0.1f;
// These names are template arguments of InitRequireComponent below, so they must be arrays with
// static storage; a string literal can't be used there.
constexpr char kMeshRendererName[] = "VorlaEngine.MeshRenderer";
constexpr char kMeshFilterName[] = "VorlaEngine.MeshFilter";

// The cast holds because the script base is the first member of the struct.
ComponentScript* AsComponent(Self* self) { return reinterpret_cast<ComponentScript*>(self); }
DravikObject* AsObject(void* object) { return static_cast<DravikObject*>(object); }
bool IsNull(void* object) { return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr); }
ObjectScript* Wrap(Object* object) { return object != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(object)) : nullptr; }

// Finds a managed method by name and number of arguments on the target's runtime class, so
// overloads that differ only in parameter types can't be told apart. A null result can mean a
// missing method or one that returns nothing. Value arguments are passed as pointers to the value.
DravikObject* Invoke(void* target, const char* name, std::initializer_list<void*> arguments = {})
{
    // Room for four arguments; a longer list would write past the array.
    void* params[4] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    DravikMethod* method = dravik_class_get_method_from_name(dravik_object_get_class(AsObject(target)), name, n);
    return method != nullptr ? dravik_runtime_invoke(method, target, n > 0 ? params : nullptr, nullptr) : nullptr;
}

template<class Script>
Script* ScriptAssetOf(const SCV_Asset* asset)
{
    // Instance ID 0 stands for a record without an engine object, so it is not looked up.
    Object* object = asset != nullptr && asset->GetInstanceID() != 0 ? Object::IDToPointer(asset->GetInstanceID()) : nullptr;
    return object != nullptr ? reinterpret_cast<Script*>(Scripting::ScriptingWrapperFor(object)) : nullptr;
}

// Gives the text as its TextScript base, or a plain nullptr when the engine comparison counts it
// as null, so callers can test the result directly.
TextScript* Parent(Self* self) { return IsNull(self->m_TextComponent) ? nullptr : &self->m_TextComponent->base; }

// A material without a native object needs no padding here and gives 0. The view only wraps the
// native material for the length of the call.
float PaddingOf(ObjectScript* material, bool extraPadding, bool bold)
{
    Material* native = NativeMaterialOf(material);
    if (native == nullptr)
        return 0.0f;
    NativeMaterialView view(*native);
    return ShaderUtilities::GetPadding(&view, extraPadding, bold);
}

// With a parent, the text's own settings decide the padding; without one, the material is measured
// with neither extra padding nor bold.
float GetPaddingForMaterial(Self* self)
{
    TextScript* parent = Parent(self);
    if (parent == nullptr)
        return PaddingOf(self->m_sharedMaterial, false, false);
    return TextMaterialPadding(parent, self->m_sharedMaterial);
}

// Looks the renderer up once and keeps it; a cached component that has become null is looked up
// again. The result can still be null, so callers check it.
RendererScript* Renderer(Self* self)
{
    if (IsNull(self->m_renderer))
        self->m_renderer = GetComponent<RendererScript>(reinterpret_cast<GameObjectScript*>(GetGameObject(AsComponent(self))));
    return self->m_renderer;
}

MeshFilterScript* MeshFilter(Self* self)
{
    if (IsNull(self->m_meshFilter))
        self->m_meshFilter = GetComponent<MeshFilterScript>(reinterpret_cast<GameObjectScript*>(GetGameObject(AsComponent(self))));
    return self->m_meshFilter;
}

// Takes effect at once. It is also registered as SetMaterialDirty, so for this class marking the
// material dirty and applying it are the same step.
void UpdateMaterial(Self* self)
{
    RendererScript* renderer = Renderer(self);
    if (!IsNull(renderer))
        RendererSetSharedMaterial(renderer, reinterpret_cast<MaterialScript*>(self->m_sharedMaterial));
}

// The whole text is generated again, children included.
void SetVerticesDirty(Self* self)
{
    // A disabled child does not make its text regenerate.
    if (!VORLA_INTERNAL_CALL(bool, "VorlaEngine.Behaviour::get_enabled()", AsObject(self)))
        return;
    TextScript* parent = Parent(self);
    if (parent == nullptr)
        return;
    // The setter is called through the runtime, which wants the address of the bool and not its
    // value.
    bool changed = true;
    TextSetProperty(parent, "set_havePropertiesChanged", &changed);
    // Called on the parent's graphic, because the child has no geometry of its own to rebuild: the
    // parent fills its mesh.
    UIScripts::GraphicSetVerticesDirty(&parent->base.base);
}

// Swaps the material without asking the text to regenerate, unlike SetMaterialProperty. The field
// must be set first, since both the padding and the renderer update read it.
void SetSharedMaterial(Self* self, ObjectScript* material)
{
    self->m_sharedMaterial = material;
    self->m_padding = GetPaddingForMaterial(self);
    UpdateMaterial(self);
}

// Clones the source and names the clone after it with the instance suffix added. A null source
// gives null, and the name is left alone if either native material can't be reached.
ObjectScript* CreateMaterialInstance(ObjectScript* source)
{
    if (IsNull(source))
        return nullptr;
    ObjectScript* copy = InstantiateObject(source);
    Material* from = NativeMaterialOf(source);
    if (Material* to = NativeMaterialOf(copy); to != nullptr && from != nullptr)
        to->SetName((std::string(from->GetName()) + kMaterialInstanceSuffix).c_str());
    return copy;
}

// Makes the child use its own copy of the material. Say m_sharedMaterial is S and m_material is
// null: the first call clones S to C and stores C in both fields. The next call through
// GetMaterialProperty passes C, finds it equal to m_material and makes no new copy. After
// SetSharedMaterial(T) the two differ again, so T is cloned.
ObjectScript* GetMaterialOf(Self* self, ObjectScript* material)
{
    Renderer(self);
    if (IsNull(self->m_material) || !SameEngineObject(self->m_material, material))
        self->m_material = CreateMaterialInstance(material);
    self->m_sharedMaterial = self->m_material;
    self->m_padding = GetPaddingForMaterial(self);
    SetVerticesDirty(self);
    UpdateMaterial(self);
    return self->m_sharedMaterial;
}

// Reading this property has effects: it may clone the material, and it marks the text for
// regeneration on every call while the child is enabled.
ObjectScript* GetMaterialProperty(Self* self) { return GetMaterialOf(self, self->m_sharedMaterial); }

// Uses the given object itself for both fields, with no clone, so a later read of the property
// returns this same object. Setting the material already in use does nothing.
void SetMaterialProperty(Self* self, ObjectScript* material)
{
    if (!IsNull(self->m_sharedMaterial) && SameEngineObject(self->m_sharedMaterial, material))
        return;
    self->m_material = material;
    self->m_sharedMaterial = material;
    self->m_padding = GetPaddingForMaterial(self);
    SetVerticesDirty(self);
    UpdateMaterial(self);
}

// Clearing the field makes the release happen once per reference: when OnDisable has run, the call
// from OnDestroy finds null and returns.
void ReleaseFallback(Self* self)
{
    if (IsNull(self->m_fallbackMaterial))
        return;
    SCV_MaterialManager::ReleaseFallbackMaterial(self->m_fallbackMaterial);
    self->m_fallbackMaterial = nullptr;
}

// Holds exactly one reference for the stored fallback. Setting the same material again must return
// early, because a second reference would never be matched by ReleaseFallback.
void SetFallbackMaterial(Self* self, ObjectScript* material)
{
    // The raw pointer test also ends the call when both are null.
    if (self->m_fallbackMaterial == material || SameEngineObject(self->m_fallbackMaterial, material))
        return;
    if (!IsNull(self->m_fallbackMaterial))
        SCV_MaterialManager::ReleaseFallbackMaterial(self->m_fallbackMaterial);
    self->m_fallbackMaterial = material;
    SCV_MaterialManager::AddFallbackMaterialReference(material);
    // The fallback becomes the drawn material as well, so padding and renderer follow it. The
    // text's vertices are not marked dirty here.
    self->m_sharedMaterial = material;
    self->m_padding = GetPaddingForMaterial(self);
    UpdateMaterial(self);
}

// The whole box: no rectangle clipping on the child's material.
void OnEnable(Self* self)
{
    // Undoes OnDisable by putting the mesh back into the filter; SubMeshMesh creates it if there
    // is none yet.
    self->m_isRegisteredForEvents = true;
    MeshFilterScript* filter = MeshFilter(self);
    if (!IsNull(filter))
        MeshFilterSetSharedMesh(filter, reinterpret_cast<MeshScript*>(SubMeshMesh(self)));
    // Written straight to the shared material, not to a copy, so everything else that draws with
    // this material gets the same rectangle. The four values are the lower left and upper right
    // corners.
    if (Material* material = NativeMaterialOf(self->m_sharedMaterial))
        material->SetVector(ShaderUtilities::GetShaderPropertyIDs().clipRect, Vector4f(-32767.0f, -32767.0f, 32767.0f, 32767.0f));
}

// Emptying the filter stops the drawing, while m_mesh keeps the mesh for the next OnEnable. The
// fallback reference is not taken again on enable; since the field is now null, a new
// SetFallbackMaterial call with the same material passes its early return and counts it again.
void OnDisable(Self* self)
{
    MeshFilterScript* filter = MeshFilter(self);
    if (!IsNull(filter))
        MeshFilterSetSharedMesh(filter, nullptr);
    ReleaseFallback(self);
}

// The text's buffers must not keep drawing into a mesh that is gone; a new
// child brings a new one.
void ForgetMeshInParent(Self* self, Mesh* mesh)
{
    // A raw pointer test on purpose different from Parent: a text that the engine comparison
    // already counts as null still gets its buffers cleared.
    if (mesh == nullptr || self->m_TextComponent == nullptr)
        return;
    // The native mesh pointers are compared, and every matching entry is cleared, as nothing here
    // stops two entries from sharing a mesh.
    if (SCV_TextState* state = TextStateOf(&self->m_TextComponent->base))
        for (SCV_MeshInfo& info : state->textInfo.meshInfo)
            if (info.mesh == mesh)
                info.mesh = nullptr;
}

void OnDestroy(Self* self)
{
    // The parent's entries must be cleared before the mesh is destroyed, because the native
    // pointer used to find them is read from the live mesh object.
    if (!IsNull(self->m_mesh))
    {
        ForgetMeshInParent(self, dynamic_pptr_cast<Mesh>(self->m_mesh->m_CachedPtr));
        DestroyImmediate(self->m_mesh);
    }
    ReleaseFallback(self);
    self->m_isRegisteredForEvents = false;
}

// Finds the collider or creates it, so merely reading the boxCollider property can add components
// to the object.
BoxColliderScript* BoxCollider(Self* self)
{
    if (IsNull(self->m_boxCollider))
    {
        auto* go = reinterpret_cast<GameObjectScript*>(GetGameObject(AsComponent(self)));
        self->m_boxCollider = GetComponent<BoxColliderScript>(go);
        // The rigidbody comes only with a collider created here. An object that already had a box
        // collider gets no rigidbody.
        if (IsNull(self->m_boxCollider))
        {
            self->m_boxCollider = AddComponent<BoxColliderScript>(go);
            AddComponent<RigidbodyScript>(go);
        }
    }
    // Turns whatever the engine comparison counts as null into a real nullptr, which lets
    // SubMeshUpdateColliders test with a plain comparison.
    return IsNull(self->m_boxCollider) ? nullptr : self->m_boxCollider;
}

// Destroys the whole child object and not just this component, after a delay of one second.
void DestroySelf(Self* self)
{
    Destroy(reinterpret_cast<ObjectScript*>(GetGameObject(AsComponent(self))), 1.0f);
}

ObjectScript* GetFontAsset(Self* self) { return reinterpret_cast<ObjectScript*>(self->m_fontAsset); }
ObjectScript* GetSpriteAsset(Self* self) { return reinterpret_cast<ObjectScript*>(self->m_spriteAsset); }
ObjectScript* GetSharedMaterialField(Self* self) { return self->m_sharedMaterial; }
void SetFontAsset(Self* self, FontAssetScript* value)
{
    // The script reference and the native record are a pair and must change together; here the
    // record is derived from the script object.
    self->m_fontAsset = value;
    self->fontAssetRecord = IsNull(value) ? nullptr : FontAssetOf(value);
}
void SetSpriteAsset(Self* self, SpriteAssetScript* value)
{
    self->m_spriteAsset = value;
    self->spriteAssetRecord = IsNull(value) ? nullptr : SpriteAssetOf(value);
}
// Changes only the field. The mesh filter gets the new mesh the next time OnEnable runs, and the
// previous mesh is not destroyed.
void SetMeshField(Self* self, ObjectScript* mesh) { self->m_mesh = mesh; }
// Reads what the renderer really holds, which can differ from m_sharedMaterial if the renderer was
// changed directly.
ObjectScript* GetRendererSharedMaterial(Self* self)
{
    RendererScript* renderer = Renderer(self);
    return IsNull(renderer) ? nullptr : reinterpret_cast<ObjectScript*>(RendererSharedMaterial(renderer));
}
ObjectScript* GetFallbackMaterial(Self* self) { return self->m_fallbackMaterial; }
ObjectScript* GetFallbackSourceMaterial(Self* self) { return self->m_fallbackSourceMaterial; }
void SetFallbackSourceMaterial(Self* self, ObjectScript* value) { self->m_fallbackSourceMaterial = value; }
bool GetIsDefaultMaterial(Self* self) { return self->m_isDefaultMaterial; }
void SetIsDefaultMaterial(Self* self, bool value) { self->m_isDefaultMaterial = value; }
float GetPadding(Self* self) { return self->m_padding; }
void SetPadding(Self* self, float value) { self->m_padding = value; }
// Goes through SubMeshMesh, so a read creates the mesh when there is none.
ObjectScript* GetMeshProperty(Self* self) { return SubMeshMesh(self); }
RendererScript* GetRendererProperty(Self* self) { return Renderer(self); }
MeshFilterScript* GetMeshFilterProperty(Self* self) { return MeshFilter(self); }
BoxColliderScript* GetBoxColliderProperty(Self* self) { return BoxCollider(self); }
ObjectScript* GetTextComponent(Self* self) { return reinterpret_cast<ObjectScript*>(self->m_TextComponent); }
void UpdateMeshPadding(Self* self, bool extra, bool bold) { SubMeshUpdateMeshPadding(self, extra, bold); }
void UpdateColliders(Self* self, int32_t vertexCount) { SubMeshUpdateColliders(self, vertexCount); }

// OnEnable, OnDisable and OnDestroy are private messages that the engine finds by name, so those
// names must not change.
constexpr uint32_t kMessage = kDravikMethodPrivate;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// For state that belongs to one live object, such as its mesh and its counted fallback reference,
// and must not be restored from saved data.
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// Ties each managed field to a struct member by offset. Name, type and member must stay in
// agreement; the two native asset records are left out, so the runtime knows nothing of them.
const DravikFieldDefinition kFields[] = {
    {"m_fontAsset", "Scrivo.SCV_FontAsset", offsetof(Self, m_fontAsset), kDravikFieldPrivate, kStored},
    {"m_spriteAsset", "Scrivo.SCV_SpriteAsset", offsetof(Self, m_spriteAsset), kDravikFieldPrivate, kStored},
    {"m_material", "VorlaEngine.Material", offsetof(Self, m_material), kDravikFieldPrivate, kStored},
    {"m_sharedMaterial", "VorlaEngine.Material", offsetof(Self, m_sharedMaterial), kDravikFieldPrivate, kStored},
    {"m_fallbackMaterial", "VorlaEngine.Material", offsetof(Self, m_fallbackMaterial), kNotStored},
    {"m_fallbackSourceMaterial", "VorlaEngine.Material", offsetof(Self, m_fallbackSourceMaterial), kNotStored},
    {"m_isDefaultMaterial", "System.Boolean", offsetof(Self, m_isDefaultMaterial), kDravikFieldPrivate, kStored},
    {"m_padding", "System.Single", offsetof(Self, m_padding), kDravikFieldPrivate, kStored},
    {"m_renderer", "VorlaEngine.Renderer", offsetof(Self, m_renderer), kDravikFieldPrivate, kStored},
    {"m_meshFilter", "VorlaEngine.MeshFilter", offsetof(Self, m_meshFilter), kDravikFieldPrivate, kStored},
    {"m_mesh", "VorlaEngine.Mesh", offsetof(Self, m_mesh), kNotStored},
    {"m_boxCollider", "VorlaEngine.BoxCollider", offsetof(Self, m_boxCollider), kDravikFieldPrivate, kStored},
    {"m_TextComponent", "Scrivo.Scrivane", offsetof(Self, m_TextComponent), kDravikFieldPrivate, kStored},
    {"m_isRegisteredForEvents", "System.Boolean", offsetof(Self, m_isRegisteredForEvents), kNotStored},
};

// Property names differ from what they reach: get_sharedMaterial returns the field,
// GetSharedMaterial asks the renderer, and get_material may clone.
const DravikMethodDefinition kMethods[] = {
    {"OnEnable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDisable>},
    {"OnDestroy", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDestroy>},
    {"get_fontAsset", "Scrivo.SCV_FontAsset", "", kAccessor, DravikInstanceThunkFor<&GetFontAsset>},
    {"set_fontAsset", "System.Void", "Scrivo.SCV_FontAsset", kAccessor, DravikInstanceThunkFor<&SetFontAsset>},
    {"get_spriteAsset", "Scrivo.SCV_SpriteAsset", "", kAccessor, DravikInstanceThunkFor<&GetSpriteAsset>},
    {"set_spriteAsset", "System.Void", "Scrivo.SCV_SpriteAsset", kAccessor, DravikInstanceThunkFor<&SetSpriteAsset>},
    {"get_material", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&GetMaterialProperty>},
    {"set_material", "System.Void", "VorlaEngine.Material", kAccessor, DravikInstanceThunkFor<&SetMaterialProperty>},
    {"get_sharedMaterial", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&GetSharedMaterialField>},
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
    {"set_mesh", "System.Void", "VorlaEngine.Mesh", kAccessor, DravikInstanceThunkFor<&SetMeshField>},
    {"get_renderer", "VorlaEngine.Renderer", "", kAccessor, DravikInstanceThunkFor<&GetRendererProperty>},
    {"get_meshFilter", "VorlaEngine.MeshFilter", "", kAccessor, DravikInstanceThunkFor<&GetMeshFilterProperty>},
    {"get_boxCollider", "VorlaEngine.BoxCollider", "", kAccessor, DravikInstanceThunkFor<&GetBoxColliderProperty>},
    {"get_textComponent", "Scrivo.Scrivane", "", kAccessor, DravikInstanceThunkFor<&GetTextComponent>},
    {"SetSharedMaterial", "System.Void", "VorlaEngine.Material", kDravikMethodPublic, DravikInstanceThunkFor<&SetSharedMaterial>},
    {"GetSharedMaterial", "VorlaEngine.Material", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetRendererSharedMaterial>},
    {"GetPaddingForMaterial", "System.Single", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetPaddingForMaterial>},
    {"UpdateMeshPadding", "System.Void", "System.Boolean,System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateMeshPadding>},
    {"SetVerticesDirty", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&SetVerticesDirty>},
    {"SetMaterialDirty", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateMaterial>},
    {"UpdateMaterial", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&UpdateMaterial>},
    {"UpdateColliders", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateColliders>},
    {"DestroySelf", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&DestroySelf>},
};

// The required components are added along with this one. SubMeshAddSubTextObject counts on that:
// it only looks for the mesh filter and the renderer and never adds them.
const DravikAttributeDefinition kAttributes[] = {
    {"VorlaEngine.ExecuteInEditMode"},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kMeshRendererName>},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kMeshFilterName>},
};

// The instance size is that of the whole struct, which makes room for the native records after the
// listed fields.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_SubMesh", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(Self), kFields, kMethods, kAttributes},
};
} // namespace

std::span<const DravikClassDefinition> GetSubMeshScriptClasses() { return kClasses; }

DravikClass* SubMeshClass()
{
    // Looked up on the first call and kept, so the script classes have to be registered before
    // anyone asks.
    static DravikClass* const klass = RichTextClass("SCV_SubMesh");
    return klass;
}

// Builds the child in a fixed order: object and component, transform, layer, assets and material,
// then sorting. Returns null when the component can't be added.
SubMeshScript* SubMeshAddSubTextObject(ScrivaneScript* text, const MaterialReference& reference)
{
    ObjectScript* material = Wrap(reference.material);
    const std::string name = std::string(kSubMeshPrefix) + UIScripts::ObjectName(material) + kSubMeshSuffix;
    GameObjectScript* go = NewGameObject(dravik_string_new(name.c_str()));
    auto* sub = reinterpret_cast<Self*>(AddComponent(go, dravik_class_get_type_object(SubMeshClass())));
    if (IsNull(sub))
        return nullptr;
    TransformScript* transform = GetTransform(go);
    // With false the local values are kept instead of the world position; they are then reset to
    // no offset, no rotation and scale 1, so the child's vertices share the text's local space.
    TransformSetParent(transform, GetTransform(reinterpret_cast<ComponentScript*>(text)), false);
    TransformSetLocalPosition(transform, {0.0f, 0.0f, 0.0f});
    QuaternionScript identity{0.0f, 0.0f, 0.0f, 1.0f};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localRotation(VorlaEngine.Quaternion&)", AsObject(transform), &identity);
    Vector3Script one{1.0f, 1.0f, 1.0f};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localScale(VorlaEngine.Vector3&)", AsObject(transform), &one);
    // The getter returns a boxed integer; unboxing gives the address of the value, which is the
    // form the setter's argument needs.
    if (DravikObject* layer = Invoke(GetGameObject(reinterpret_cast<ComponentScript*>(text)), "get_layer"))
        Invoke(go, "set_layer", {dravik_object_unbox(layer)});
    sub->m_meshFilter = GetComponent<MeshFilterScript>(go);
    sub->m_TextComponent = text;
    SubMeshSetAssets(sub, reference.fontAsset, reference.spriteAsset);
    sub->m_isDefaultMaterial = reference.isDefaultMaterial;
    sub->m_sharedMaterial = material;
    // Reads m_TextComponent and m_sharedMaterial, so both must be set by now. Without the parent,
    // the text's extra padding and bold would be missed.
    sub->m_padding = GetPaddingForMaterial(sub);
    UpdateMaterial(sub);
    RendererScript* own = ScrivaneRenderer(text);
    RendererScript* child = Renderer(sub);
    // Copied once at creation so that the child sorts together with its text.
    if (!IsNull(own) && !IsNull(child))
    {
        RendererSetSortingLayerID(child, RendererSortingLayerID(own));
        RendererSetSortingOrder(child, RendererSortingOrder(own));
    }
    return sub;
}

ObjectScript* SubMeshGetMaterial(SubMeshScript* sub) { return GetMaterialProperty(sub); }
void SubMeshSetSharedMaterial(SubMeshScript* sub, ObjectScript* material) { SetSharedMaterial(sub, material); }
void SubMeshSetFallbackMaterial(SubMeshScript* sub, ObjectScript* material) { SetFallbackMaterial(sub, material); }
RendererScript* SubMeshRenderer(SubMeshScript* sub) { return Renderer(sub); }
MeshFilterScript* SubMeshMeshFilter(SubMeshScript* sub) { return MeshFilter(sub); }

// Creates the mesh on the first call, or again after the old one is gone, and hands it to the
// filter right away so that what the parent writes into it is drawn.
ObjectScript* SubMeshMesh(SubMeshScript* sub)
{
    if (IsNull(sub->m_mesh))
    {
        sub->m_mesh = reinterpret_cast<ObjectScript*>(NewMesh());
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(sub->m_mesh), kHiddenMeshFlags);
        if (MeshFilterScript* filter = MeshFilter(sub); !IsNull(filter))
            MeshFilterSetMesh(filter, reinterpret_cast<MeshScript*>(sub->m_mesh));
    }
    return sub->m_mesh;
}

// Takes extra padding and bold from the caller instead of reading them from the text, as
// GetPaddingForMaterial does. Changes only the stored number; no geometry is touched.
void SubMeshUpdateMeshPadding(SubMeshScript* sub, bool extraPadding, bool isUsingBold)
{
    sub->m_padding = PaddingOf(sub->m_sharedMaterial, extraPadding, isUsingBold);
}

void SubMeshSetAssets(SubMeshScript* sub, SCV_FontAsset* font, SCV_SpriteAsset* sprites)
{
    // The opposite direction to SetFontAsset: the native record is given and the script object is
    // found from its instance ID. A record without an engine object is kept while its script
    // reference is null.
    sub->fontAssetRecord = font;
    sub->spriteAssetRecord = sprites;
    sub->m_fontAsset = ScriptAssetOf<FontAssetScript>(font);
    sub->m_spriteAsset = ScriptAssetOf<SpriteAssetScript>(sprites);
}

void SubMeshUpdateColliders(SubMeshScript* sub, int32_t vertexCount)
{
    BoxColliderScript* collider = BoxCollider(sub);
    if (collider == nullptr)
        return;
    // Starts inside out so that the first vertex replaces all four limits. This works for
    // coordinates between -32767 and 32767.
    float minX = 32767.0f, minY = 32767.0f, maxX = -32767.0f, maxY = -32767.0f;
    DravikArray* vertices = MeshVertices(reinterpret_cast<MeshScript*>(SubMeshMesh(sub)));
    // Never reads past the array: asked for 12 vertices with 8 in the mesh, it uses 8.
    const int32_t count = vertices != nullptr ? std::min<int32_t>(vertexCount, static_cast<int32_t>(dravik_array_length(vertices))) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3Script& v = dravik_array_data<Vector3Script>(vertices)[i];
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // For vertices spanning x from -2 to 4 and y from 0 to 3, the centre is (1, 1.5, 0) and the
    // size (6, 3, 0.1).
    BoxColliderSetCenter(collider, {(minX + maxX) / 2.0f, (minY + maxY) / 2.0f, 0.0f});
    BoxColliderSetSize(collider, {maxX - minX, maxY - minY, kColliderDepth});
}
} // namespace Scrivo
