/*
 * Keeps a list of material copies that carry stencil settings, so that equal requests share one
 * copy. StencilMaterialAdd returns the base itself when no copy is needed or possible, and
 * otherwise finds or builds an entry and counts a reference. StencilMaterialRemove gives back one
 * reference and destroys the copy with the last one, so each Add that returned a copy needs its
 * own Remove. StencilMaterialClearAll drops everything regardless of the counts. All of them reach
 * the list through Statics, and the tables describe the classes and enums to the managed runtime.
 */
#include "Scripts/UI/Core/StencilMaterial.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Runtime/Utilities/Word.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <array>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Layout of the class's static data; the s_Entries field definition takes its offset from here.
struct StencilMaterialStatics
{
    DravikObject* s_Entries;   // List<MatEntry>
};

// Takes any pointer without a type check, so the argument must be an object that begins with its
// DravikObject header.
DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Uses engine equality, so a material that has been destroyed counts as null although its pointer
// is not.
bool IsNull(ObjectScript* object)
{
    return CompareBaseObjects(object, nullptr);
}

DravikClass* EntryClass()
{
    static DravikClass* const klass = UIClass("StencilMaterial/MatEntry");
    return klass;
}

StencilMaterialStatics& Statics()
{
    static DravikClass* const klass = UIClass("StencilMaterial");
    auto& statics = *static_cast<StencilMaterialStatics*>(dravik_class_get_static_data(klass));
    // The list is made by whichever call comes first, so every user of Statics can rely on a
    // non-null s_Entries.
    if (statics.s_Entries == nullptr)
        statics.s_Entries = dravik_list_new(EntryClass(), 0);
    return statics;
}

MatEntryScript* EntryAt(DravikObject* list, int32_t i)
{
    // The list stores references, so the slot's address is read once more to get the entry.
    // Changes made through the result reach the entry in the list.
    return *static_cast<MatEntryScript**>(dravik_list_element_addr(list, i));
}

void RemoveEntryAt(DravikObject* list, int32_t i)
{
    // The method is resolved from the class of the first list passed and then reused, so later
    // calls must pass a list of the same class.
    static DravikMethod* const removeAt = dravik_class_get_method_from_name(dravik_object_get_class(list), "RemoveAt", 1);
    // An index is a value and goes in by address, unlike the material in DestroyCopy, which is a
    // reference and goes in directly.
    void* params[] = {&i};
    dravik_runtime_invoke(removeAt, list, params, nullptr);
}

void DestroyCopy(ObjectScript* material)
{
    static DravikMethod* const destroy = UIMethod("Misc", "DestroyImmediate", 1);
    void* params[] = {material};
    dravik_runtime_invoke(destroy, nullptr, params, nullptr);
}

int32_t PropertyID(const char* name)
{
    return ShaderPropertyToID(dravik_string_new(name));
}

// In the order a base material is checked and a copy is set.
struct StencilProperty
{
    const char* name;
    int32_t id;
};
// The order matters: StencilMaterialAdd pairs these entries with its values array by index. The
// ids are resolved on first use and then kept, so later calls look up no names.
std::array<StencilProperty, 6>& StencilProperties()
{
    static std::array<StencilProperty, 6> properties = [] {
        std::array<StencilProperty, 6> p{{{UI::kStencilRef, 0},
                                          {UI::kStencilOp, 0},
                                          {UI::kStencilComp, 0},
                                          {UI::kStencilReadMask, 0},
                                          {UI::kStencilWriteMask, 0},
                                          {UI::kColorMask, 0}}};
        for (StencilProperty& property : p)
            property.id = PropertyID(property.name);
        return p;
    }();
    return properties;
}

bool HasProperty(ObjectScript* material, int32_t id)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Material::HasProperty(System.Int32)", AsObject(material), id);
}

void SetInt(ObjectScript* material, int32_t id, int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetIntImpl(System.Int32,System.Int32)", AsObject(material), id, value);
}

void SetKeyword(ObjectScript* material, const char* keyword, bool enabled)
{
    if (enabled)
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::EnableKeyword(System.String)", AsObject(material), dravik_string_new(keyword));
    else
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::DisableKeyword(System.String)", AsObject(material), dravik_string_new(keyword));
}

// Allocates the managed object first, then has the engine create the material behind it from the
// source. The copy belongs to its entry and is destroyed through DestroyCopy.
ObjectScript* CopyOf(ObjectScript* source)
{
    auto* copy = reinterpret_cast<ObjectScript*>(dravik_object_new(ScriptClassOf<MaterialScript>()));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::Internal_CreateWithMaterial(VorlaEngine.Material,VorlaEngine.Material)", AsObject(copy),
                        AsObject(source));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(copy), 61);
    return copy;
}

// Backs the five-argument managed overload; the read and write masks take the default values of
// StencilMaterialAdd.
ObjectScript* AddFive(ObjectScript* baseMaterial, int32_t stencilId, int32_t operation, int32_t compareFunction, int32_t colorWriteMask)
{
    return StencilMaterialAdd(baseMaterial, stencilId, operation, compareFunction, colorWriteMask);
}

// The two-argument overload ignores its input and yields null, without touching the list.
ObjectScript* AddWithoutStencil(ObjectScript*, int32_t)
{
    return nullptr;
}

constexpr const char* kStencilOpType = "VorlaEngine.Rendering.StencilOp";
constexpr const char* kCompareFunctionType = "VorlaEngine.Rendering.CompareFunction";
constexpr const char* kColorWriteMaskType = "VorlaEngine.Rendering.ColorWriteMask";
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;

const DravikFieldDefinition kEntryFields[] = {
    {"baseMaterial", "VorlaEngine.Material", offsetof(MatEntryScript, baseMaterial)},
    {"customMaterial", "VorlaEngine.Material", offsetof(MatEntryScript, customMaterial)},
    {"referenceCount", "System.Int32", offsetof(MatEntryScript, referenceCount)},
    {"stencilId", "System.Int32", offsetof(MatEntryScript, stencilId)},
    {"operation", kStencilOpType, offsetof(MatEntryScript, operation)},
    {"compareFunction", kCompareFunctionType, offsetof(MatEntryScript, compareFunction)},
    {"readMask", "System.Int32", offsetof(MatEntryScript, readMask)},
    {"writeMask", "System.Int32", offsetof(MatEntryScript, writeMask)},
    {"useAlphaClip", "System.Boolean", offsetof(MatEntryScript, useAlphaClip)},
    {"colorMask", kColorWriteMaskType, offsetof(MatEntryScript, colorMask)},
};
// Gives a new entry the compare function Always. StencilMaterialAdd calls this first and then
// overwrites the value with the requested one.
void ConstructEntry(MatEntryScript* self)
{
    self->compareFunction = kCompareAlways;
}
const DravikMethodDefinition kEntryMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEntry>},
};

const DravikFieldDefinition kStencilMaterialFields[] = {
    {"s_Entries", "System.Collections.Generic.List`1<VorlaEngine.UI.StencilMaterial/MatEntry>", offsetof(StencilMaterialStatics, s_Entries),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// The three Add overloads differ only in their parameter lists, so each signature string must
// match the native function behind it.
const DravikMethodDefinition kStencilMaterialMethods[] = {
    {"Add", "VorlaEngine.Material", "VorlaEngine.Material,System.Int32", kPublicStatic, DravikThunkFor<&AddWithoutStencil>},
    {"Add", "VorlaEngine.Material",
     "VorlaEngine.Material,System.Int32,VorlaEngine.Rendering.StencilOp,VorlaEngine.Rendering.CompareFunction,"
     "VorlaEngine.Rendering.ColorWriteMask",
     kPublicStatic, DravikThunkFor<&AddFive>},
    {"Add", "VorlaEngine.Material",
     "VorlaEngine.Material,System.Int32,VorlaEngine.Rendering.StencilOp,VorlaEngine.Rendering.CompareFunction,"
     "VorlaEngine.Rendering.ColorWriteMask,System.Int32,System.Int32",
     kPublicStatic, DravikThunkFor<&StencilMaterialAdd>},
    {"Remove", "System.Void", "VorlaEngine.Material", kPublicStatic, DravikThunkFor<&StencilMaterialRemove>},
    {"ClearAll", "System.Void", "", kPublicStatic, DravikThunkFor<&StencilMaterialClearAll>},
};

#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER(type, name, value)
const DravikFieldDefinition kStencilOpFields[] = {
    ENUM_MEMBER(kStencilOpType, "Keep", 0),          ENUM_MEMBER(kStencilOpType, "Zero", 1),
    ENUM_MEMBER(kStencilOpType, "Replace", 2),       ENUM_MEMBER(kStencilOpType, "IncrementSaturate", 3),
    ENUM_MEMBER(kStencilOpType, "DecrementSaturate", 4), ENUM_MEMBER(kStencilOpType, "Invert", 5),
    ENUM_MEMBER(kStencilOpType, "IncrementWrap", 6), ENUM_MEMBER(kStencilOpType, "DecrementWrap", 7),
};
const DravikFieldDefinition kCompareFunctionFields[] = {
    ENUM_MEMBER(kCompareFunctionType, "Disabled", 0), ENUM_MEMBER(kCompareFunctionType, "Never", 1),
    ENUM_MEMBER(kCompareFunctionType, "Less", 2),     ENUM_MEMBER(kCompareFunctionType, "Equal", 3),
    ENUM_MEMBER(kCompareFunctionType, "LessEqual", 4), ENUM_MEMBER(kCompareFunctionType, "Greater", 5),
    ENUM_MEMBER(kCompareFunctionType, "NotEqual", 6), ENUM_MEMBER(kCompareFunctionType, "GreaterEqual", 7),
    ENUM_MEMBER(kCompareFunctionType, "Always", 8),
};
// The channels are single bits, and All is their sum: 1 + 2 + 4 + 8 = 15.
const DravikFieldDefinition kColorWriteMaskFields[] = {
    ENUM_MEMBER(kColorWriteMaskType, "Alpha", 1), ENUM_MEMBER(kColorWriteMaskType, "Blue", 2), ENUM_MEMBER(kColorWriteMaskType, "Green", 4),
    ENUM_MEMBER(kColorWriteMaskType, "Red", 8),   ENUM_MEMBER(kColorWriteMaskType, "All", 15),
};
#undef ENUM_MEMBER

constexpr uint32_t kEnum = kDravikClassPublic | kDravikClassSealed;
// The enums have no instance size of their own and name System.Int32 as their underlying type.
// StencilMaterial is both abstract and sealed, the form of a static class, so it has only static
// data.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine.Rendering", "StencilOp", "System.Enum", kEnum, 0, kStencilOpFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Rendering", "CompareFunction", "System.Enum", kEnum, 0, kCompareFunctionFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Rendering", "ColorWriteMask", "System.Enum", kEnum, 0, kColorWriteMaskFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kUINamespace, "StencilMaterial", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject),
     kStencilMaterialFields, kStencilMaterialMethods, {}, {}, nullptr, sizeof(StencilMaterialStatics)},
    {kUINamespace, "MatEntry", nullptr, kDravikClassNestedPrivate, sizeof(MatEntryScript), kEntryFields, kEntryMethods, {}, {},
     "VorlaEngine.UI.StencilMaterial"},
};
} // namespace

ObjectScript* StencilMaterialAdd(ObjectScript* baseMaterial, int32_t stencilId, int32_t operation, int32_t compareFunction,
                                 int32_t colorWriteMask, int32_t readMask, int32_t writeMask)
{
    // A copy is pointless when it would neither use the stencil nor limit colour writes. With id 0
    // and colour mask 15 the base comes back; with id 0 and colour mask 0 the work goes on,
    // because the copy must still block colour.
    if ((stencilId <= 0 && colorWriteMask == kColorWriteAll) || IsNull(baseMaterial))
        return baseMaterial;
    // The base must have all six properties, since the copy has each of them set. The first one
    // missing logs a warning and returns the base, with no entry made and no reference counted.
    for (const StencilProperty& property : StencilProperties())
    {
        if (HasProperty(baseMaterial, property.id))
            continue;
        const core::string message = Format("Material \"%s\" has no %s property; it is drawn without a stencil copy",
                                            dravik_string_to_utf8(GetName(baseMaterial)).c_str(), property.name);
        DebugLogText(kScriptLogWarning, message.c_str(), baseMaterial);
        return baseMaterial;
    }

    DravikObject* entries = Statics().s_Entries;
    for (int32_t i = 0; i < dravik_list_count(entries); ++i)
    {
        MatEntryScript* entry = EntryAt(entries, i);
        // Sharing requires the same base and all six settings. useAlphaClip is left out because it
        // follows from the write mask and operation, which are compared. A second equal request
        // raises the count from 1 to 2 and gets the same copy.
        if (CompareBaseObjects(entry->baseMaterial, baseMaterial) && entry->stencilId == stencilId && entry->operation == operation &&
            entry->compareFunction == compareFunction && entry->readMask == readMask && entry->writeMask == writeMask &&
            entry->colorMask == colorWriteMask)
        {
            ++entry->referenceCount;
            return entry->customMaterial;
        }
    }

    auto* entry = reinterpret_cast<MatEntryScript*>(dravik_object_new(EntryClass()));
    ConstructEntry(entry);
    entry->referenceCount = 1;
    entry->baseMaterial = baseMaterial;
    entry->customMaterial = CopyOf(baseMaterial);
    entry->stencilId = stencilId;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Alpha clipping is wanted only when the draw can change the stencil. Write mask 255 with
    // Replace (2) gives true; the same mask with Keep (0) gives false, and so does write mask 0
    // with any operation.
    entry->useAlphaClip = writeMask > 0 && operation != kStencilOpKeep;

    // The name lists the write mask before the read mask, the reverse of the values array below,
    // so the arguments must follow the format string.
    const core::string name = Format("Stencil copy (ref %d, op %d, compare %d, write %d, read %d, colour %d, alpha clip %d) of %s", stencilId,
                                     operation, compareFunction, writeMask, readMask, colorWriteMask, entry->useAlphaClip ? 1 : 0,
                                     dravik_string_to_utf8(GetName(baseMaterial)).c_str());
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_name(System.String)", AsObject(entry->customMaterial), dravik_string_new(name.c_str()));

    ObjectScript* copy = entry->customMaterial;
    const std::array<StencilProperty, 6>& properties = StencilProperties();
    // Must stay in the order of StencilProperties: reference, operation, compare, read mask, write
    // mask, colour mask. Swapping two would set the wrong property without any error.
    const int32_t values[] = {stencilId, operation, compareFunction, readMask, writeMask, colorWriteMask};
    for (size_t i = 0; i < properties.size(); ++i)
        SetInt(copy, properties[i].id, values[i]);
    static const int32_t alphaClip = PropertyID(UI::kUseAlphaClip);
    // This property is optional, unlike the six above, so a shader without it is accepted and just
    // skips the write.
    if (HasProperty(copy, alphaClip))
        SetInt(copy, alphaClip, entry->useAlphaClip ? 1 : 0);
    // Set either way, because the copy starts from the base's state and may have inherited the
    // keyword switched on.
    SetKeyword(copy, UI::kAlphaClipKeyword, entry->useAlphaClip);

    // Added last, once the copy is fully set up, so the list holds only finished entries.
    dravik_list_add(entries, entry);
    return copy;
}

void StencilMaterialRemove(ObjectScript* customMaterial)
{
    // A destroyed copy counts as none: under engine equality it would match
    // any entry whose copy is also gone.
    if (IsNull(customMaterial))
        return;
    // The search goes by the copy, not the base. A material that is no entry's copy runs through
    // the loop and changes nothing.
    DravikObject* entries = Statics().s_Entries;
    for (int32_t i = 0; i < dravik_list_count(entries); ++i)
    {
        MatEntryScript* entry = EntryAt(entries, i);
        if (!CompareBaseObjects(entry->customMaterial, customMaterial))
            continue;
        // Other users still hold the copy while the count stays above zero. From 2 the first call
        // leaves 1 and returns; the next reaches 0 and goes on to destroy it.
        if (--entry->referenceCount > 0)
            return;
        DestroyCopy(entry->customMaterial);
        entry->baseMaterial = nullptr;
        // Removal shifts the later entries down, which would upset the loop index, but the
        // function returns at once.
        RemoveEntryAt(entries, i);
        return;
    }
}

// Destroys copies even when references remain, so holders are left with destroyed materials. A
// later StencilMaterialRemove for one of them stops at its null check.
void StencilMaterialClearAll()
{
    DravikObject* entries = Statics().s_Entries;
    for (int32_t i = 0; i < dravik_list_count(entries); ++i)
    {
        MatEntryScript* entry = EntryAt(entries, i);
        DestroyCopy(entry->customMaterial);
        entry->baseMaterial = nullptr;
    }
    // Empties the list after the loop instead of removing entries during it, so no index shifts.
    // The list object itself stays in use.
    dravik_list_clear(entries);
}

DravikObject* StencilMaterialEntries()
{
    // Hands out the live list, not a snapshot, so later adds and removes show in it.
    return Statics().s_Entries;
}

std::span<const DravikClassDefinition> GetStencilMaterialScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
