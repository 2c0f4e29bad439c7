/*
 * Hands out derived copies of materials and shares them by reference count. Stencil copies sit in
 * a list that is scanned linearly, and they are destroyed at once when the last release comes in.
 * Fallback copies are reached through two dictionaries and destroyed late: a release queues the
 * entry and marks the state dirty, and the next camera or canvas pre-render callback empties the
 * queue. The collections live in the static fields of a script class, created by its static
 * constructor, and the definition tables expose the same functions to scripts.
 */
#include "Scripts/RichText/Core/MaterialManager.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/MaskUtilities.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;

constexpr int32_t kDerivedHideFlags = 61;

// Carries no data. It only gives GetComponents the script name of the interface to look for, since
// an interface has no native struct of its own here.
struct ModifierTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.IMaterialModifier";
};
// The two comparison values used with the stencil reference. Both are integers cast to float at
// the write, because the material property is set through SetFloat.
constexpr int32_t kStencilCompareMasked = 4;
constexpr int32_t kStencilCompareAlways = 8;

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Asks the engine's comparison instead of testing the pointer, so whatever that comparison counts
// as null is null here too. The fallback reference functions test the raw pointer instead.
bool IsNull(ObjectScript* object)
{
    return CompareBaseObjects(object, nullptr);
}

// This lookup and the two below resolve their class on the first call and keep it in a
// function-local static. Nested classes are named with a slash after the outer class.
DravikClass* ManagerClass()
{
    static DravikClass* const klass = RichTextClass("SCV_MaterialManager");
    return klass;
}

DravikClass* MaskingClass()
{
    static DravikClass* const klass = RichTextClass("SCV_MaterialManager/MaskingMaterial");
    return klass;
}

DravikClass* FallbackClass()
{
    static DravikClass* const klass = RichTextClass("SCV_MaterialManager/FallbackMaterial");
    return klass;
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// The list stores object references, so the element address points at a slot holding a pointer,
// and one dereference yields the object. T is not checked against the list's element class; the
// caller must name the right one.
template<class T>
T* ElementAt(DravikObject* list, int32_t i)
{
    return *static_cast<T**>(dravik_list_element_addr(list, i));
}

// The method is looked up from the first list passed and then reused for every later call, so pass
// only lists of that same class. The callers here all pass m_materialList.
void RemoveAt(DravikObject* list, int32_t i)
{
    static DravikMethod* const removeAt = dravik_class_get_method_from_name(dravik_object_get_class(list), "RemoveAt", 1);
    void* params[] = {&i};
    dravik_runtime_invoke(removeAt, list, params, nullptr);
}

std::string NameOf(ObjectScript* object)
{
    return IsNull(object) ? std::string("null") : dravik_string_to_utf8(GetName(object));
}

void Log(int32_t type, const std::string& message, ObjectScript* context = nullptr)
{
    DebugLogText(type, message.c_str(), context);
}

// The material's property surface as scripts see it.
bool HasProperty(ObjectScript* material, Lumaq::FastPropertyName id)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Material::HasProperty(System.Int32)", AsObject(material), id.index);
}

float GetFloat(ObjectScript* material, Lumaq::FastPropertyName id)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Material::GetFloatImpl(System.Int32)", AsObject(material), id.index);
}

void SetFloat(ObjectScript* material, Lumaq::FastPropertyName id, float value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetFloatImpl(System.Int32,System.Single)", AsObject(material), id.index, value);
}

ObjectScript* GetTexture(ObjectScript* material, Lumaq::FastPropertyName id)
{
    return VORLA_INTERNAL_CALL(ObjectScript*, "VorlaEngine.Material::GetTextureImpl(System.Int32)", AsObject(material), id.index);
}

void SetTexture(ObjectScript* material, Lumaq::FastPropertyName id, ObjectScript* texture)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetTextureImpl(System.Int32,VorlaEngine.Texture)", AsObject(material), id.index,
                        AsObject(texture));
}

// Hands the whole keyword array of one material to the other, replacing the target's set instead
// of merging into it.
void CopyKeywords(ObjectScript* from, ObjectScript* to)
{
    DravikArray* keywords = VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.Material::get_shaderKeywords()", AsObject(from));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::set_shaderKeywords(System.String[])", AsObject(to), keywords);
}

// new Material(source) with the derived materials' hide flags.
ObjectScript* CopyOf(ObjectScript* source)
{
    auto* copy = reinterpret_cast<ObjectScript*>(dravik_object_new(ScriptClassOf<MaterialScript>()));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::Internal_CreateWithMaterial(VorlaEngine.Material,VorlaEngine.Material)", AsObject(copy),
                        AsObject(source));
    // Set right after creation, so both kinds of derived material, stencil and fallback, carry the
    // same flags before any caller sees them.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(copy), kDerivedHideFlags);
    return copy;
}

// Goes from a fallback material to its entry in two steps: instance ID to 64-bit key, then key to
// entry. Returns null if either step misses, which is the normal result for a material that
// GetFallbackMaterial did not make.
FallbackMaterialScript* FindFallback(ObjectScript* fallbackMaterial)
{
    MaterialManagerStatics& s = SCV_MaterialManager::State();
    const int32_t id = GetInstanceID(fallbackMaterial);
    int64_t key = 0;
    FallbackMaterialScript* entry = nullptr;
    // The second lookup reads the key written by the first, so the order of the two operands
    // matters; a miss in the first stops before the key is used.
    if (dravik_dictionary_try_get(s.m_fallbackMaterialLookup, const_cast<int32_t*>(&id), &key) &&
        dravik_dictionary_try_get(s.m_fallbackMaterials, &key, &entry))
        return entry;
    return nullptr;
}

// Both removals queue an entry whose count drops to 0 or below.
bool DropFallbackReference(ObjectScript* fallbackMaterial)
{
    FallbackMaterialScript* entry = FindFallback(fallbackMaterial);
    if (entry == nullptr)
        return false;
    // An entry going from 2 to 1 stays in use; one going from 1 to 0 is queued. A fresh entry that
    // was never referenced has count 0, so a removal takes it to -1 and queues it as well. Nothing
    // is destroyed here, so the material stays usable until the cleanup runs.
    if (--entry->count <= 0)
        dravik_list_add(SCV_MaterialManager::State().m_fallbackCleanupList, entry);
    return true;
}

void ManagedOnPreRender(DravikObject* camera)
{
    SCV_MaterialManager::OnPreRender(camera);
}

// Creates the collections first and registers the callbacks last, so a callback finds the lists
// already in place. The element and key classes given here must match the field types declared in
// kManagerFields.
void StaticConstructor()
{
    auto& s = *static_cast<MaterialManagerStatics*>(dravik_class_get_static_data(ManagerClass()));
    s.m_materialList = dravik_list_new(MaskingClass(), 0);
    s.m_fallbackMaterials = dravik_dictionary_new(CorlibClass("Int64"), FallbackClass());
    s.m_fallbackMaterialLookup = dravik_dictionary_new(CorlibClass("Int32"), CorlibClass("Int64"));
    s.m_fallbackCleanupList = dravik_list_new(FallbackClass(), 0);
    s.m_isFallbackListDirty = false;

    DravikImage* core = dravik_image_loaded("VorlaEngine.CoreModule.dll");
    DravikClass* cameraCallback = dravik_class_from_name(core, "VorlaEngine", "Camera/CameraCallback");
    // The target is null because the handler is a static method. It is found by name and argument
    // count, so renaming OnPreRender or changing its parameters in kManagerMethods must be matched
    // here.
    DravikObject* onPreRender = dravik_delegate_new(cameraCallback, nullptr, dravik_class_get_method_from_name(ManagerClass(), "OnPreRender", 1));
    CameraStatics& cameras = CameraCallbacks();
    // Combined with the delegate already stored, so handlers that others registered on the camera
    // callback are kept.
    cameras.onPreRender = dravik_delegate_combine(cameras.onPreRender, onPreRender);

    DravikImage* uiModule = dravik_image_loaded("VorlaEngine.UIModule.dll");
    DravikClass* canvas = dravik_class_from_name(uiModule, "VorlaEngine", "Canvas");
    DravikClass* willRender = dravik_class_from_name(uiModule, "VorlaEngine", "Canvas/WillRenderCanvases");
    DravikObject* handler = dravik_delegate_new(willRender, nullptr, dravik_class_get_method_from_name(ManagerClass(), "OnPreRenderCanvas", 0));
    void* arguments[] = {handler};
    // The canvas event is joined by invoking its add accessor, unlike the camera callback, which
    // is a plain static field. Both routes end in OnPreRenderCanvas, so a cleanup can start from
    // whichever fires first.
    dravik_runtime_invoke(dravik_class_get_method_from_name(canvas, "add_willRenderCanvases", 1), nullptr, arguments, nullptr);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr const char* kMaterial = "VorlaEngine.Material";

// Each row ties a script field name and type to an offset in the native struct. Native code and
// scripts share that memory, so a field that is moved or retyped in the struct has to stay in step
// with its row.
const DravikFieldDefinition kMaskingFields[] = {
    {"baseMaterial", kMaterial, offsetof(MaskingMaterialScript, baseMaterial)},
    {"stencilMaterial", kMaterial, offsetof(MaskingMaterialScript, stencilMaterial)},
    {"count", "System.Int32", offsetof(MaskingMaterialScript, count)},
    {"stencilID", "System.Int32", offsetof(MaskingMaterialScript, stencilID)},
};
const DravikFieldDefinition kFallbackFields[] = {
    {"baseID", "System.Int32", offsetof(FallbackMaterialScript, baseID)},
    {"baseMaterial", kMaterial, offsetof(FallbackMaterialScript, baseMaterial)},
    {"fallbackID", "System.Int64", offsetof(FallbackMaterialScript, fallbackID)},
    {"fallbackMaterial", kMaterial, offsetof(FallbackMaterialScript, fallbackMaterial)},
    {"count", "System.Int32", offsetof(FallbackMaterialScript, count)},
};
// Empty on purpose: the functions below allocate entries with dravik_object_new and assign every
// field themselves, so a constructor has nothing to set up.
void ConstructEntry(DravikObject*) {}
const DravikMethodDefinition kNestedMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEntry>},
};

constexpr uint32_t kPrivateStatic = kDravikFieldPrivate | kDravikFieldStatic;
// Offsets into MaterialManagerStatics, the block that State returns. The size of that struct is
// passed in kClasses as the static storage size, so a field added there needs a row here to be
// visible to the runtime.
const DravikFieldDefinition kManagerFields[] = {
    {"m_materialList", "System.Collections.Generic.List`1<Scrivo.SCV_MaterialManager/MaskingMaterial>",
     offsetof(MaterialManagerStatics, m_materialList), kPrivateStatic},
    {"m_fallbackMaterials", "System.Collections.Generic.Dictionary`2<System.Int64,Scrivo.SCV_MaterialManager/FallbackMaterial>",
     offsetof(MaterialManagerStatics, m_fallbackMaterials), kPrivateStatic},
    {"m_fallbackMaterialLookup", "System.Collections.Generic.Dictionary`2<System.Int32,System.Int64>",
     offsetof(MaterialManagerStatics, m_fallbackMaterialLookup), kPrivateStatic},
    {"m_fallbackCleanupList", "System.Collections.Generic.List`1<Scrivo.SCV_MaterialManager/FallbackMaterial>",
     offsetof(MaterialManagerStatics, m_fallbackCleanupList), kPrivateStatic},
    {"m_isFallbackListDirty", "System.Boolean", offsetof(MaterialManagerStatics, m_isFallbackListDirty), kPrivateStatic},
};

// Each row gives name, return type, comma-separated parameter types, flags and native thunk. The
// type strings must agree with the signature of the native function, because they are written by
// hand next to it.
const DravikMethodDefinition kManagerMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&StaticConstructor>},
    {"OnPreRender", "System.Void", "VorlaEngine.Camera", kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&ManagedOnPreRender>},
    {"OnPreRenderCanvas", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&SCV_MaterialManager::OnPreRenderCanvas>},
    {"GetStencilMaterial", kMaterial, "VorlaEngine.Material,System.Int32", kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::GetStencilMaterial>},
    {"ReleaseStencilMaterial", "System.Void", kMaterial, kPublicStatic, DravikThunkFor<&SCV_MaterialManager::ReleaseStencilMaterial>},
    {"GetBaseMaterial", kMaterial, kMaterial, kPublicStatic, DravikThunkFor<&SCV_MaterialManager::GetBaseMaterial>},
    {"SetStencil", kMaterial, "VorlaEngine.Material,System.Int32", kPublicStatic, DravikThunkFor<&SCV_MaterialManager::SetStencil>},
    {"AddMaskingMaterial", "System.Void", "VorlaEngine.Material,VorlaEngine.Material,System.Int32", kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::AddMaskingMaterial>},
    {"RemoveStencilMaterial", "System.Void", kMaterial, kPublicStatic, DravikThunkFor<&SCV_MaterialManager::RemoveStencilMaterial>},
    {"ReleaseBaseMaterial", "System.Void", kMaterial, kPublicStatic, DravikThunkFor<&SCV_MaterialManager::ReleaseBaseMaterial>},
    {"ClearMaterials", "System.Void", "", kPublicStatic, DravikThunkFor<&SCV_MaterialManager::ClearMaterials>},
    {"GetStencilID", "System.Int32", "VorlaEngine.GameObject", kPublicStatic, DravikThunkFor<&SCV_MaterialManager::GetStencilID>},
    {"FindRootSortOverrideCanvas", "VorlaEngine.Transform", "VorlaEngine.Transform", kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::FindRootSortOverrideCanvas>},
    {"GetMaterialForRendering", kMaterial, "VorlaEngine.UI.MaskableGraphic,VorlaEngine.Material", kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::GetMaterialForRendering>},
    {"GetFallbackMaterial", kMaterial, "VorlaEngine.Material,VorlaEngine.Material", kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::GetFallbackMaterial>},
    {"AddFallbackMaterialReference", "System.Void", kMaterial, kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::AddFallbackMaterialReference>},
    {"RemoveFallbackMaterialReference", "System.Void", kMaterial, kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::RemoveFallbackMaterialReference>},
    {"ReleaseFallbackMaterial", "System.Void", kMaterial, kPublicStatic, DravikThunkFor<&SCV_MaterialManager::ReleaseFallbackMaterial>},
    {"CleanupFallbackMaterials", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&SCV_MaterialManager::CleanupFallbackMaterials>},
    {"CopyMaterialPresetProperties", "System.Void", "VorlaEngine.Material,VorlaEngine.Material", kPublicStatic,
     DravikThunkFor<&SCV_MaterialManager::CopyMaterialPresetProperties>},
};

// Abstract together with sealed is how metadata expresses a static class, so the manager has no
// instance fields, only static storage. The two entry classes name it as their outer class and
// have no static storage.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_MaterialManager", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject),
     kManagerFields, kManagerMethods, {}, {}, nullptr, sizeof(MaterialManagerStatics)},
    {kRichTextNamespace, "MaskingMaterial", nullptr, kDravikClassNestedPrivate, sizeof(MaskingMaterialScript), kMaskingFields,
     kNestedMethods, {}, {}, "Scrivo.SCV_MaterialManager"},
    {kRichTextNamespace, "FallbackMaterial", nullptr, kDravikClassNestedPrivate, sizeof(FallbackMaterialScript), kFallbackFields,
     kNestedMethods, {}, {}, "Scrivo.SCV_MaterialManager"},
};
} // namespace

// Returns the live static block, not a snapshot, so writes through the reference are seen by later
// calls and by scripts reading the same fields.
MaterialManagerStatics& SCV_MaterialManager::State()
{
    return *static_cast<MaterialManagerStatics*>(dravik_class_get_static_data(ManagerClass()));
}

// Returns a shared copy of the base material set up for one stencil ID. An entry is identified by
// base instance ID and stencil ID together, so one base used with IDs 1 and 3 has two copies. Each
// successful call adds one reference and should be paired with one ReleaseStencilMaterial.
ObjectScript* SCV_MaterialManager::GetStencilMaterial(ObjectScript* baseMaterial, int32_t stencilID)
{
    const ShaderUtilities::PropertyIDs& ids = ShaderUtilities::GetShaderPropertyIDs();
    if (!HasProperty(baseMaterial, ids.stencilID))
    {
        Log(kScriptLogWarning, kNoStencilPropertyWarning[0] + NameOf(baseMaterial) + kNoStencilPropertyWarning[1], baseMaterial);
        // The caller gets its own material back, unmodified and uncounted. No entry is added for
        // it, so the result is not necessarily a copy and must not be destroyed as one.
        return baseMaterial;
    }
    DravikObject* list = State().m_materialList;
    const int32_t baseID = GetInstanceID(baseMaterial);
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* entry = ElementAt<MaskingMaterialScript>(list, i);
        if (GetInstanceID(entry->baseMaterial) == baseID && entry->stencilID == stencilID)
        {
            ++entry->count;
            return entry->stencilMaterial;
        }
    }
    ObjectScript* copy = CopyOf(baseMaterial);
    CopyKeywords(baseMaterial, copy);
    SetFloat(copy, ids.stencilID, static_cast<float>(stencilID));
    SetFloat(copy, ids.stencilComp, static_cast<float>(kStencilCompareMasked));
    auto* entry = reinterpret_cast<MaskingMaterialScript*>(dravik_object_new(MaskingClass()));
    entry->baseMaterial = baseMaterial;
    entry->stencilMaterial = copy;
    // The caller that triggered the copy holds the first reference, so a single release is enough
    // to destroy it.
    entry->count = 1;
    entry->stencilID = stencilID;
    dravik_list_add(list, entry);
    return copy;
}

// Looks the entry up by the copy, not by the base. With count 3, two calls only lower the number
// and the third destroys the material and drops its entry. A material that is not in the list is
// ignored.
void SCV_MaterialManager::ReleaseStencilMaterial(ObjectScript* stencilMaterial)
{
    DravikObject* list = State().m_materialList;
    const int32_t id = GetInstanceID(stencilMaterial);
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* entry = ElementAt<MaskingMaterialScript>(list, i);
        if (GetInstanceID(entry->stencilMaterial) != id)
            continue;
        if (entry->count > 1)
        {
            --entry->count;
            return;
        }
        // Destroyed while the entry is still at index i, since the entry is the source of the
        // pointer. Returning straight after the removal means the shifted indexes are never used.
        DestroyImmediate(entry->stencilMaterial);
        RemoveAt(list, i);
        return;
    }
}

// Reverse lookup from a stencil copy to its source. It leaves the count alone and returns null for
// a material that has no entry.
ObjectScript* SCV_MaterialManager::GetBaseMaterial(ObjectScript* stencilMaterial)
{
    DravikObject* list = State().m_materialList;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* entry = ElementAt<MaskingMaterialScript>(list, i);
        if (CompareBaseObjects(entry->stencilMaterial, stencilMaterial))
            return entry->baseMaterial;
    }
    return nullptr;
}

// Changes the given material in place and returns that same object, with no copy, entry or count
// involved. Everything that shares the material sees the new values.
ObjectScript* SCV_MaterialManager::SetStencil(ObjectScript* material, int32_t stencilID)
{
    const ShaderUtilities::PropertyIDs& ids = ShaderUtilities::GetShaderPropertyIDs();
    SetFloat(material, ids.stencilID, static_cast<float>(stencilID));
    // ID 0 means no mask, so the comparison is switched to the always value; any other ID uses the
    // masked one.
    SetFloat(material, ids.stencilComp, static_cast<float>(stencilID != 0 ? kStencilCompareMasked : kStencilCompareAlways));
    return material;
}

// Registers a stencil copy made elsewhere. The match is on the copy alone: if it is already
// listed, only the count rises, and the base material and stencil ID passed in are ignored.
void SCV_MaterialManager::AddMaskingMaterial(ObjectScript* baseMaterial, ObjectScript* stencilMaterial, int32_t stencilID)
{
    DravikObject* list = State().m_materialList;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* entry = ElementAt<MaskingMaterialScript>(list, i);
        if (CompareBaseObjects(entry->stencilMaterial, stencilMaterial))
        {
            ++entry->count;
            return;
        }
    }
    auto* entry = reinterpret_cast<MaskingMaterialScript*>(dravik_object_new(MaskingClass()));
    entry->baseMaterial = baseMaterial;
    entry->stencilMaterial = stencilMaterial;
    entry->count = 1;
    entry->stencilID = stencilID;
    dravik_list_add(list, entry);
}

// Forgets the entry whatever its count and does not destroy the material, which then belongs to
// whoever still holds it. ReleaseStencilMaterial is the counterpart that destroys.
void SCV_MaterialManager::RemoveStencilMaterial(ObjectScript* stencilMaterial)
{
    DravikObject* list = State().m_materialList;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        if (CompareBaseObjects(ElementAt<MaskingMaterialScript>(list, i)->stencilMaterial, stencilMaterial))
        {
            RemoveAt(list, i);
            return;
        }
}

// Releases by base material instead of by copy. Only the first entry with that base is touched, so
// a base with several stencil IDs needs further calls to reach the others.
void SCV_MaterialManager::ReleaseBaseMaterial(ObjectScript* baseMaterial)
{
    DravikObject* list = State().m_materialList;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* entry = ElementAt<MaskingMaterialScript>(list, i);
        if (!CompareBaseObjects(entry->baseMaterial, baseMaterial))
            continue;
        if (entry->count > 1)
        {
            --entry->count;
            Log(kScriptLogLog, kStencilCopyKeptLog[0] + NameOf(entry->stencilMaterial) + kStencilCopyKeptLog[1] + std::to_string(entry->count));
            return;
        }
        // Logged before the destruction, because the message needs the copy's name and instance
        // ID.
        Log(kScriptLogLog, kStencilCopyDestroyedLog[0] + NameOf(entry->stencilMaterial) + kStencilCopyDestroyedLog[1] +
                               std::to_string(GetInstanceID(entry->stencilMaterial)));
        DestroyImmediate(entry->stencilMaterial);
        RemoveAt(list, i);
        return;
    }
    Log(kScriptLogLog, kNoStencilCopyOfLog[0] + NameOf(baseMaterial) + kNoStencilCopyOfLog[1]);
}

// Destroys every stencil copy regardless of its count, so holders of those copies must fetch new
// ones. The base materials are left untouched.
void SCV_MaterialManager::ClearMaterials()
{
    DravikObject* list = State().m_materialList;
    if (dravik_list_count(list) == 0)
    {
        Log(kScriptLogLog, kNoStencilCopiesLog);
        return;
    }
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        DestroyImmediate(ElementAt<MaskingMaterialScript>(list, i)->stencilMaterial);
    dravik_list_clear(list);
}

// Turns the mask depth into a reference with one low bit set per level: depth 0 gives 0, depth 1
// gives 1, depth 3 gives (1 << 3) - 1 = 7.
int32_t SCV_MaterialManager::GetStencilID(GameObjectScript* gameObject)
{
    TransformScript* transform = GetTransform(gameObject);
    TransformScript* root = FindRootSortOverrideCanvas(transform);
    // Counted from the parent up to and including the root canvas; 0 on the root itself.
    const int32_t count = UIScripts::MaskUtilitiesGetStencilDepth(transform, root);
    // Unsigned, so 31 masks wrap to the signed maximum without overflow.
    const auto reference = static_cast<int32_t>((uint32_t{1} << (static_cast<uint32_t>(count) % 32u)) - 1u);
    // Capped at 255, eight set bits. Depth 8 gives exactly 255, and depth 10 gives 1023, which is
    // cut to 255, so deeper levels share one reference.
    return reference < 255 ? reference : 255;
}

TransformScript* SCV_MaterialManager::FindRootSortOverrideCanvas(TransformScript* transform)
{
    return UIScripts::MaskUtilitiesFindRootSortOverrideCanvas(transform);
}

// Passes the material through each modifier component on the graphic's object in list order. Each
// one receives the result of the one before, so the order affects the outcome; with no modifiers
// the base material comes back unchanged.
ObjectScript* SCV_MaterialManager::GetMaterialForRendering(UIScripts::GraphicScript* graphic, ObjectScript* baseMaterial)
{
    if (IsNull(baseMaterial))
        return nullptr;
    static DravikMethod* const modify = UIScripts::UIMethod("IMaterialModifier", "GetModifiedMaterial", 1);
    DravikObject* list = UIScripts::ListPool<ComponentScript>::Get();
    GetComponents<ModifierTag>(GetGameObject(reinterpret_cast<ComponentScript*>(graphic)), list);
    ObjectScript* material = baseMaterial;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        void* arguments[] = {material};
        material = reinterpret_cast<ObjectScript*>(UIScripts::CallVirtual(modify, AsObject(ElementAt<ComponentScript>(list, i)), arguments));
    }
    // The list is borrowed from a shared pool and goes back once the loop is done; it must not be
    // read after this point.
    UIScripts::ListPool<ComponentScript>::Release(list);
    return material;
}

// Returns the material for drawing text styled by the source with the atlas of the target. The
// cache key is made of the source and the target's main texture, so two targets sharing a texture
// also share one result.
ObjectScript* SCV_MaterialManager::GetFallbackMaterial(ObjectScript* sourceMaterial, ObjectScript* targetMaterial)
{
    const ShaderUtilities::PropertyIDs& ids = ShaderUtilities::GetShaderPropertyIDs();
    MaterialManagerStatics& s = State();
    const int32_t sourceID = GetInstanceID(sourceMaterial);
    ObjectScript* texture = GetTexture(targetMaterial, ids.mainTex);
    // A target without an atlas keys as texture 0 rather than failing.
    const uint32_t textureID = texture != nullptr ? static_cast<uint32_t>(GetInstanceID(texture)) : 0u;
    // Source ID in the high half, texture ID in the low half: 2 and 5 give 2 * 4294967296 + 5 =
    // 8589934597. IDs can be negative, so both pass through uint32_t first; a sign-extended
    // texture ID of -2 would otherwise fill the high half with ones and erase the source.
    int64_t key = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(sourceID)) << 32) | textureID);

    FallbackMaterialScript* cached = nullptr;
    if (dravik_dictionary_try_get(s.m_fallbackMaterials, &key, &cached))
        return cached->fallbackMaterial;

    ObjectScript* made = nullptr;
    if (HasProperty(sourceMaterial, ids.gradientScale) && HasProperty(targetMaterial, ids.gradientScale))
    {
        // The look comes from the source, while the texture and the five values below come from
        // the target, because they have to agree with the atlas being sampled.
        made = CopyOf(sourceMaterial);
        SetTexture(made, ids.mainTex, texture);
        for (Lumaq::FastPropertyName id : {ids.gradientScale, ids.textureWidth, ids.textureHeight, ids.weightNormal, ids.weightBold})
            SetFloat(made, id, GetFloat(targetMaterial, id));
    }
    else
    {
        // Without the gradient scale on both sides the values cannot be carried over, so the
        // target is copied whole. It is still filed under the source's ID, so each source gets its
        // own copy.
        made = CopyOf(targetMaterial);
    }

    auto* entry = reinterpret_cast<FallbackMaterialScript*>(dravik_object_new(FallbackClass()));
    entry->baseID = sourceID;
    entry->baseMaterial = sourceMaterial;
    entry->fallbackID = key;
    entry->fallbackMaterial = made;
    // Starts unreferenced, unlike a stencil entry. The caller claims it with
    // AddFallbackMaterialReference; until a count drops, the entry is not queued and stays cached.
    entry->count = 0;
    dravik_dictionary_set(s.m_fallbackMaterials, &key, entry);
    const int32_t madeID = GetInstanceID(made);
    // The reverse mapping lets FindFallback start from the material alone. Both dictionaries must
    // be filled and emptied together.
    dravik_dictionary_set(s.m_fallbackMaterialLookup, const_cast<int32_t*>(&madeID), &key);
    return made;
}

void SCV_MaterialManager::AddFallbackMaterialReference(ObjectScript* fallbackMaterial)
{
    if (fallbackMaterial == nullptr)
        return;
    if (FallbackMaterialScript* entry = FindFallback(fallbackMaterial))
        ++entry->count;
}

// Lowers the count and may queue the entry, but leaves the dirty flag alone, so the queue waits
// until ReleaseFallbackMaterial sets the flag or the cleanup is called directly.
void SCV_MaterialManager::RemoveFallbackMaterialReference(ObjectScript* fallbackMaterial)
{
    if (fallbackMaterial == nullptr)
        return;
    DropFallbackReference(fallbackMaterial);
}

void SCV_MaterialManager::ReleaseFallbackMaterial(ObjectScript* fallbackMaterial)
{
    if (fallbackMaterial == nullptr)
        return;
    DropFallbackReference(fallbackMaterial);
    // Set even when the material was unknown or is still referenced; the cleanup then finds an
    // empty queue or whatever was queued earlier.
    State().m_isFallbackListDirty = true;
}

void SCV_MaterialManager::CleanupFallbackMaterials()
{
    MaterialManagerStatics& s = State();
    DravikObject* list = s.m_fallbackCleanupList;
    if (dravik_list_count(list) == 0)
        return;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* entry = ElementAt<FallbackMaterialScript>(list, i);
        // The entry was referenced again after it was queued, so it survives. It leaves the queue
        // with the rest and is queued again when its count next drops to 0.
        if (entry->count > 0)
            continue;
        int64_t key = entry->fallbackID;
        // Both mappings go along with the material, so a later GetFallbackMaterial with the same
        // key builds a new copy instead of returning a destroyed one.
        dravik_dictionary_remove(s.m_fallbackMaterials, &key);
        int32_t id = GetInstanceID(entry->fallbackMaterial);
        dravik_dictionary_remove(s.m_fallbackMaterialLookup, &id);
        DestroyImmediate(entry->fallbackMaterial);
    }
    dravik_list_clear(list);
}

// Applies the source's look to the destination while the destination keeps its own atlas texture
// and the five values tied to it. Does nothing unless both have the gradient scale property.
void SCV_MaterialManager::CopyMaterialPresetProperties(ObjectScript* source, ObjectScript* destination)
{
    const ShaderUtilities::PropertyIDs& ids = ShaderUtilities::GetShaderPropertyIDs();
    if (!HasProperty(source, ids.gradientScale) || !HasProperty(destination, ids.gradientScale))
        return;
    ObjectScript* texture = GetTexture(destination, ids.mainTex);
    const Lumaq::FastPropertyName kept[] = {ids.gradientScale, ids.textureWidth, ids.textureHeight, ids.weightNormal, ids.weightBold};
    float values[5];
    // Read before the bulk copy, which overwrites these values in the destination, and written
    // back after it. The same index pairs names and values in both loops, so the size 5 must
    // follow the length of kept.
    for (int k = 0; k < 5; ++k)
        values[k] = GetFloat(destination, kept[k]);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::CopyPropertiesFromMaterial(VorlaEngine.Material)", AsObject(destination),
                        AsObject(source));
    CopyKeywords(source, destination);
    SetTexture(destination, ids.mainTex, texture);
    for (int k = 0; k < 5; ++k)
        SetFloat(destination, kept[k], values[k]);
}

void SCV_MaterialManager::OnPreRender(DravikObject*)
{
    OnPreRenderCanvas();
}

// Runs before rendering and returns at once on most frames' worth of calls where nothing was
// released. Deferring the destruction to this point lets a material released and claimed again in
// between survive.
void SCV_MaterialManager::OnPreRenderCanvas()
{
    MaterialManagerStatics& s = State();
    if (!s.m_isFallbackListDirty)
        return;
    CleanupFallbackMaterials();
    s.m_isFallbackListDirty = false;
}

// The span points at a static array, so it stays valid for the life of the program.
std::span<const DravikClassDefinition> GetMaterialManagerScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
