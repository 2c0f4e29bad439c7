/*
 * Binds the scripting classes for game objects, components, behaviours and coroutines to the
 * engine, and supplies the C++ functions that other native code calls for the same operations.
 * Most functions forward to an engine call chosen by its full managed signature; the generic forms
 * first turn their type argument into a type object and, where needed, check the result against
 * it. The attribute helpers work differently: they walk a script's class chain towards
 * MonoBehaviour and read its attributes here. The constant tables pair managed names and
 * signatures with thunks over these functions, and GetGameObjectScriptClasses hands the finished
 * class table to the caller.
 */
#include "Scripts/Engine/GameObjectScripts.h"

#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <span>

namespace VorlaEngineScripts
{
namespace
{
// Looks the class up by name in the core module image on each call and keeps nothing, so callers
// that need it repeatedly hold on to the result, as MonoBehaviourClass does.
DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

DravikClass* MonoBehaviourClass()
{
    // The static is filled on the first call and kept for the life of the program, so the core
    // module must be loaded before anything here first asks for it. The class walks below compare
    // against this pointer to know where to stop.
    static DravikClass* const klass = CoreClass("VorlaEngine", "MonoBehaviour");
    return klass;
}

// ---- GameObject ----

void GameObjectConstructWithName(GameObjectScript* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GameObject::Internal_CreateGameObject(VorlaEngine.GameObject,System.String)", self, name);
}

// A null name goes through the same creation call as a real one, so both constructors share a
// single path.
void GameObjectConstruct(GameObjectScript* self)
{
    GameObjectConstructWithName(self, nullptr);
}

// Serves the public AddComponent, the private Internal_AddComponentWithType, the generic form and
// the constructor that takes a component list, so a change here reaches all of them.
ComponentScript* AddComponentWithType(GameObjectScript* self, DravikObject* type)
{
    return VORLA_INTERNAL_CALL(ComponentScript*, "VorlaEngine.GameObject::Internal_AddComponentWithType(System.Type)", self, type);
}

// The object has to be created before the loop, since each AddComponentWithType call works on it.
// Components are added in array order and the returned pointers are dropped: for {A, B}, A is
// attached first, then B. An empty array gives the same result as a null one, a bare object.
void GameObjectConstructWithComponents(GameObjectScript* self, DravikString* name, DravikArray* components)
{
    GameObjectConstructWithName(self, name);
    if (components == nullptr)
        return;
    for (uint32_t i = 0; i < dravik_array_length(components); ++i)
        AddComponentWithType(self, dravik_array_get_ref(components, i));
}

int32_t GetLayer(GameObjectScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.GameObject::get_layer()", self);
}

void SetLayer(GameObjectScript* self, int32_t layer)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GameObject::set_layer(System.Int32)", self, layer);
}

// The options travel as a plain int32_t because the managed enum is declared over System.Int32 in
// the class table: 0 is RequireReceiver and 1 is DontRequireReceiver.
void SendMessage(GameObjectScript* self, DravikString* methodName, DravikObject* value, int32_t options)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GameObject::SendMessage(System.String,System.Object,VorlaEngine.SendMessageOptions)", self,
                        methodName, value, options);
}

GameObjectScript* Find(DravikString* name)
{
    return VORLA_INTERNAL_CALL(GameObjectScript*, "VorlaEngine.GameObject::Find(System.String)", name);
}

// The native side stores the component into the slot just before slotEnd.
void GameObjectComponentFastPath(GameObjectScript* self, DravikObject* type, void* slotEnd)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", self, type, slotEnd);
}

// GetTransform is overloaded for objects and components. This wrapper has a name of its own, so
// the method table can take its address without a cast; ComponentTransform does the same for the
// other overload.
TransformScript* GameObjectTransform(GameObjectScript* self)
{
    return GetTransform(self);
}

// ---- Component ----

void ComponentConstruct(ComponentScript*) {}

TransformScript* ComponentTransform(ComponentScript* self)
{
    return GetTransform(self);
}

// Follows the same slot convention as GameObjectComponentFastPath: slotEnd is the address just
// past the slot that receives the component, not the slot itself.
void ComponentComponentFastPath(ComponentScript* self, DravikObject* type, void* slotEnd)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", self, type, slotEnd);
}

// Takes two engine calls: one to reach the owning game object, one to run the query there. The
// children and parent forms below go the same way, so a component's search starts from its game
// object.
ComponentScript* ComponentGetComponent(ComponentScript* self, DravikObject* type)
{
    return GetComponent(GetGameObject(self), type);
}

ComponentScript* ComponentGetComponentInChildren(ComponentScript* self, DravikObject* type, bool includeInactive)
{
    return GetComponentInChildren(GetGameObject(self), type, includeInactive);
}

ComponentScript* ComponentGetComponentInParent(ComponentScript* self, DravikObject* type)
{
    return GetComponentInParent(GetGameObject(self), type);
}

// Bound both as the private method of this name and as the public GetComponents that takes a type
// and a list. The results arrive in resultList, which the caller supplies; nothing is returned.
void GetComponentsForListInternal(ComponentScript* self, DravikObject* searchType, DravikObject* resultList)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Component::GetComponentsForListInternal(System.Type,System.Object)", self, searchType, resultList);
}

// ---- Generic forms: T is the instantiation's type argument ----

using TypeArguments = std::span<DravikClass* const>;

// Reads types[0] without a bounds check, so the span must hold at least one class. The generic
// rows in the method tables declare one type parameter, which is the entry read here.
DravikObject* TypeOfT(TypeArguments types)
{
    return dravik_class_get_type_object(types[0]);
}

// The runtime's cast to T: null passes, anything else must be a T.
DravikObject* CastToT(TypeArguments types, void* object)
{
    auto* value = static_cast<DravikObject*>(object);
    // The null test comes first so that a search that found nothing returns null to the script
    // instead of raising an invalid cast.
    if (value != nullptr && dravik_object_isinst(value, types[0]) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return value;
}

DravikObject* CastToArrayOfT(TypeArguments types, DravikObject* array)
{
    // Tests against the one-dimensional array class of T rather than T itself. A plain Component[]
    // would therefore fail for a more derived T, which is why the callers ask
    // GetComponentsInternal for an array typed by the search type.
    if (array != nullptr && dravik_object_isinst(array, dravik_array_class_get(types[0], 1)) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return array;
}

DravikObject* GameObjectAddComponentOfT(TypeArguments types, GameObjectScript* self)
{
    // Uses the test as a conversion: a component that is not a T comes back as null, where CastToT
    // would raise an exception.
    return dravik_object_isinst(reinterpret_cast<DravikObject*>(AddComponentWithType(self, TypeOfT(types))), types[0]);
}

// The typed fast path: no type test after it.
DravikObject* GameObjectGetComponentOfT(TypeArguments types, GameObjectScript* self)
{
    return reinterpret_cast<DravikObject*>(GetComponentFastPath(self, TypeOfT(types)));
}

// Searches with the type object of T and then checks the answer with CastToT, unlike the fast path
// above, which hands its result on as it is.
DravikObject* GameObjectGetComponentInChildrenOfT(TypeArguments types, GameObjectScript* self, bool includeInactive)
{
    return CastToT(types, GetComponentInChildren(self, TypeOfT(types), includeInactive));
}

DravikObject* GameObjectGetComponentInChildrenOfTActive(TypeArguments types, GameObjectScript* self)
{
    // The overload without a flag means active objects only, so it passes false for
    // includeInactive.
    return GameObjectGetComponentInChildrenOfT(types, self, false);
}

DravikObject* GameObjectGetComponentsOfT(TypeArguments types, GameObjectScript* self)
{
    // The flags in order: typed array true, recursive false, includeInactive true, reverse false.
    // The search stays on this object, and the null list means the result comes back as an array.
    // The first flag must stay true for CastToArrayOfT to accept that array.
    return CastToArrayOfT(types, GetComponentsInternal(self, TypeOfT(types), true, false, true, false, nullptr));
}

void GameObjectGetComponentsOfTInto(TypeArguments types, GameObjectScript* self, DravikObject* results)
{
    // With a list supplied, the output is the list and the returned value is ignored. No T[] is
    // handed back, so the typed-array flag is false and no cast follows.
    GetComponentsInternal(self, TypeOfT(types), false, false, true, false, results);
}

DravikObject* GameObjectGetComponentsInChildrenOfT(TypeArguments types, GameObjectScript* self, bool includeInactive)
{
    // Differs from GameObjectGetComponentsOfT in that recursive is true and the caller's
    // includeInactive is passed on instead of a fixed true.
    return CastToArrayOfT(types, GetComponentsInternal(self, TypeOfT(types), true, true, includeInactive, false, nullptr));
}

void GameObjectGetComponentsInChildrenOfTInto(TypeArguments types, GameObjectScript* self, bool includeInactive, DravikObject* results)
{
    GetComponentsInternal(self, TypeOfT(types), true, true, includeInactive, false, results);
}

void GameObjectGetComponentsInParentOfTInto(TypeArguments types, GameObjectScript* self, bool includeInactive, DravikObject* results)
{
    // The same call as the children form except for the last flag: reverse is true, which turns
    // the recursive search from the children to the parents.
    GetComponentsInternal(self, TypeOfT(types), true, true, includeInactive, true, results);
}

DravikObject* ComponentGetComponentOfT(TypeArguments types, ComponentScript* self)
{
    // Picks the component overload of GetComponentFastPath, so the engine is asked directly,
    // without first fetching the game object as the children and parent forms do.
    return reinterpret_cast<DravikObject*>(GetComponentFastPath(self, TypeOfT(types)));
}

DravikObject* ComponentGetComponentInChildrenOfT(TypeArguments types, ComponentScript* self, bool includeInactive)
{
    return GameObjectGetComponentInChildrenOfT(types, GetGameObject(self), includeInactive);
}

DravikObject* ComponentGetComponentInChildrenOfTActive(TypeArguments types, ComponentScript* self)
{
    return ComponentGetComponentInChildrenOfT(types, self, false);
}

DravikObject* ComponentGetComponentInParentOfT(TypeArguments types, ComponentScript* self)
{
    return CastToT(types, GetComponentInParent(GetGameObject(self), TypeOfT(types)));
}

void ComponentGetComponentsOfTInto(TypeArguments types, ComponentScript* self, DravikObject* results)
{
    // Goes through the component's own list call, while the array form below fetches the game
    // object and reuses its generic query. A change to one does not affect the other.
    GetComponentsForListInternal(self, TypeOfT(types), results);
}

DravikObject* ComponentGetComponentsOfT(TypeArguments types, ComponentScript* self)
{
    return GameObjectGetComponentsOfT(types, GetGameObject(self));
}

DravikObject* ComponentGetComponentsInChildrenOfT(TypeArguments types, ComponentScript* self, bool includeInactive)
{
    return GameObjectGetComponentsInChildrenOfT(types, GetGameObject(self), includeInactive);
}

DravikObject* ComponentGetComponentsInChildrenOfTActive(TypeArguments types, ComponentScript* self)
{
    return ComponentGetComponentsInChildrenOfT(types, self, false);
}

// Hands over to the game object version with the caller's flag and list unchanged; the form
// without a flag comes through here with false.
void ComponentGetComponentsInChildrenOfTInto(TypeArguments types, ComponentScript* self, bool includeInactive, DravikObject* results)
{
    GameObjectGetComponentsInChildrenOfTInto(types, GetGameObject(self), includeInactive, results);
}

void ComponentGetComponentsInChildrenOfTActiveInto(TypeArguments types, ComponentScript* self, DravikObject* results)
{
    ComponentGetComponentsInChildrenOfTInto(types, self, false, results);
}

void ComponentGetComponentsInParentOfTInto(TypeArguments types, ComponentScript* self, bool includeInactive, DravikObject* results)
{
    GameObjectGetComponentsInParentOfTInto(types, GetGameObject(self), includeInactive, results);
}

// ---- Behaviour ----

bool GetIsActiveAndEnabled(BehaviourScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Behaviour::get_isActiveAndEnabled()", self);
}

// ---- MonoBehaviour ----

void StopCoroutineViaEnumerator(MonoBehaviourScript* self, DravikObject* routine)
{
    // Stops a coroutine by the enumerator it was started with. StopCoroutine below takes the
    // object that StartCoroutine returned instead; both are registered under the managed name
    // StopCoroutine and told apart by parameter type.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)", self, routine);
}

void StopCoroutine(MonoBehaviourScript* self, CoroutineScript* routine)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.MonoBehaviour::StopCoroutine_Auto(VorlaEngine.Coroutine)", self, routine);
}

void StopAllCoroutines(MonoBehaviourScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.MonoBehaviour::StopAllCoroutines()", self);
}

// ---- AttributeHelperEngine ----

struct AttributeHelperStatics
{
    // This struct is the layout of the class's static storage. The field table gives offsets into
    // it and the class table gives its size, so a member added here needs a row there as well to
    // be visible to managed code.
    DravikArray* _disallowMultipleComponentArray;
    DravikArray* _executeInEditModeArray;
    DravikArray* _requireComponentArray;
};

DravikArray* OneTypeArray(DravikClass* klass)
{
    // The element class is System.Type, so the array holds the type object of klass, not the class
    // pointer itself.
    DravikArray* array = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Type"), 1);
    dravik_array_set_ref(array, 0, dravik_class_get_type_object(klass));
    return array;
}

void AttributeHelperClassConstructor()
{
    // The static storage belongs to the runtime and is found through the class, so
    // AttributeHelperEngine must already be registered with room for AttributeHelperStatics. This
    // function is its static constructor and fills each field with a one-element array.
    auto* statics = static_cast<AttributeHelperStatics*>(dravik_class_get_static_data(CoreClass("VorlaEngine", "AttributeHelperEngine")));
    statics->_disallowMultipleComponentArray = OneTypeArray(ScriptClassOf<DisallowMultipleComponentScript>());
    statics->_executeInEditModeArray = OneTypeArray(ScriptClassOf<ExecuteInEditModeScript>());
    statics->_requireComponentArray = OneTypeArray(ScriptClassOf<RequireComponentScript>());
}

// A null type becomes a null class. The walks below test for that before their first step, so a
// null type gives no disallowing parent, no required components and false for the editor check.
DravikClass* ClassOfType(DravikObject* type)
{
    return type != nullptr ? dravik_type_object_get_class(type) : nullptr;
}

DravikObject* GetParentTypeDisallowingMultipleInclusion(DravikObject* type)
{
    // The chain up to MonoBehaviour, answered from the class nearest to it.
    constexpr int kMaxDepth = 64;
    // A fixed buffer on the stack, filled from the most derived class upwards. The walk also ends
    // once its 64 entries are used, so the writes stay inside it.
    DravikClass* chain[kMaxDepth];
    int depth = 0;
    // MonoBehaviour itself is left out of the chain. A type that does not derive from it is
    // followed up to the root class, where the parent is null.
    for (DravikClass* k = ClassOfType(type); k != nullptr && k != MonoBehaviourClass() && depth < kMaxDepth; k = dravik_class_get_parent(k))
        chain[depth++] = k;
    DravikClass* disallow = ScriptClassOf<DisallowMultipleComponentScript>();
    // Reads the chain backwards, so the base class nearest MonoBehaviour is tested first. For C :
    // B : A : MonoBehaviour the chain is {C, B, A}; if both A and C carry the attribute, depth
    // drops from 3 to 2, A is tested first and A is the answer. Returning the topmost class makes
    // siblings that share it count as the same kind of component.
    while (depth > 0)
    {
        DravikClass* k = chain[--depth];
        if (dravik_class_has_attribute(k, disallow))
            return dravik_class_get_type_object(k);
    }
    return nullptr;
}

// The class's own RequireComponent attributes, into `out` (at most `capacity`); the count.
int OwnRequireComponents(DravikClass* klass, RequireComponentScript** out, int capacity)
{
    // The array can be null, which is why the loop condition tests it before asking for its
    // length; the count is then 0.
    DravikArray* attributes = dravik_class_get_custom_attributes(klass);
    int count = 0;
    DravikClass* require = ScriptClassOf<RequireComponentScript>();
    for (uint32_t i = 0; attributes != nullptr && i < dravik_array_length(attributes); ++i)
    {
        DravikObject* a = dravik_array_get_ref(attributes, i);
        // The array holds attributes of other kinds too, so each one is tested before the cast.
        // Matches beyond capacity are skipped and not counted, so the result never exceeds the
        // size of out.
        if (dravik_object_isinst(a, require) != nullptr && count < capacity)
            out[count++] = reinterpret_cast<RequireComponentScript*>(a);
    }
    return count;
}

// Returns null, not an empty array, when nothing is required. Otherwise the order runs from the
// most derived class upwards, and a type required twice appears twice.
DravikArray* GetRequiredComponents(DravikObject* type)
{
    DravikClass* typeClass = dravik_class_from_name(dravik_get_corlib(), "System", "Type");
    constexpr int kMaxTypes = 96;
    // Shared by the whole class chain. One class can supply at most 32 attributes of three types
    // each, which is exactly 96; entries beyond that total are dropped by the check further down.
    DravikObject* found[kMaxTypes];
    int foundCount = 0;
    for (DravikClass* k = ClassOfType(type); k != nullptr && k != MonoBehaviourClass(); k = dravik_class_get_parent(k))
    {
        RequireComponentScript* own[kMaxTypes / 3];
        const int count = OwnRequireComponents(k, own, kMaxTypes / 3);
        // Shortcut for a single attribute on the class directly below MonoBehaviour with nothing
        // collected from more derived classes. The three types are copied with their positions
        // kept, so an attribute naming only X gives {X, null, null}. Callers must therefore expect
        // null entries on this path, while the general path below leaves nulls out.
        if (foundCount == 0 && count == 1 && dravik_class_get_parent(k) == MonoBehaviourClass())
        {
            DravikArray* three = dravik_array_new(typeClass, 3);
            dravik_array_set_ref(three, 0, own[0]->m_Type0);
            dravik_array_set_ref(three, 1, own[0]->m_Type1);
            dravik_array_set_ref(three, 2, own[0]->m_Type2);
            return three;
        }
        // Collects the non-null types of each attribute in the order m_Type0, m_Type1, m_Type2.
        // Take C : P : MonoBehaviour, where C requires X and P requires Y and Z. C misses the
        // shortcut because its parent is P, and P misses it because foundCount is already 1, so
        // the result is {X, Y, Z}.
        for (int i = 0; i < count; ++i)
            for (DravikObject* required : {own[i]->m_Type0, own[i]->m_Type1, own[i]->m_Type2})
                if (required != nullptr && foundCount < kMaxTypes)
                    found[foundCount++] = required;
    }
    if (foundCount == 0)
        return nullptr;
    // Allocated only now, when the exact length is known, so this array has no unused slots.
    DravikArray* result = dravik_array_new(typeClass, (uint32_t)foundCount);
    for (int i = 0; i < foundCount; ++i)
        dravik_array_set_ref(result, (uint32_t)i, found[i]);
    return result;
}

// True as soon as one class in the chain below MonoBehaviour carries the attribute, so a script
// also counts when only its base class is marked. The search direction does not matter here,
// because the answer is only yes or no.
bool CheckIsEditorScript(DravikObject* type)
{
    DravikClass* executeInEditMode = ScriptClassOf<ExecuteInEditModeScript>();
    for (DravikClass* k = ClassOfType(type); k != nullptr && k != MonoBehaviourClass(); k = dravik_class_get_parent(k))
        if (dravik_class_has_attribute(k, executeInEditMode))
            return true;
    return false;
}

int32_t GetDefaultExecutionOrderFor(DravikObject* type)
{
    // Without the attribute the order is 0, so a script marked with 0 and an unmarked one give the
    // same value.
    auto* attribute = reinterpret_cast<DefaultExecutionOrderScript*>(GetCustomAttributeOfType(ClassOfType(type), ScriptClassOf<DefaultExecutionOrderScript>()));
    return attribute != nullptr ? attribute->m_Order : 0;
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kInternalStatic = kDravikMethodFamily | kDravikMethodStatic;
// Used in the tables below for constructors and property accessors, which carry the special-name
// flag in managed metadata.
constexpr uint32_t kSpecial = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPrivate = kDravikMethodPrivate;

// The generic queries, over one type parameter.
#define VORLA_GENERIC(name, result, parameters, fn) {name, result, parameters, kPublic, DravikGenericInstanceThunkFor<&fn>, {}, 1}
// In these signatures !!0 stands for the method's own first type parameter, so one string
// describes the list overload for any T.
constexpr const char* kListOfT = "System.Collections.Generic.List`1<!!0>";
constexpr const char* kFlagAndListOfT = "System.Boolean,System.Collections.Generic.List`1<!!0>";

// Each row's parameter string and result must agree with the C++ function behind its thunk, since
// overloads such as the GetComponents pair share a name and differ only in signature. Instance
// thunks expect self as the first argument; Find is static and uses DravikThunkFor instead. The
// generic rows pass the type arguments ahead of self. The static_cast rows spell out the exact
// function type so that one overload is selected.
const DravikMethodDefinition kGameObjectMethods[] = {
    {".ctor", "System.Void", "System.String", kSpecial, DravikInstanceThunkFor<&GameObjectConstructWithName>},
    {".ctor", "System.Void", "", kSpecial, DravikInstanceThunkFor<&GameObjectConstruct>},
    {".ctor", "System.Void", "System.String,System.Type[]", kSpecial, DravikInstanceThunkFor<&GameObjectConstructWithComponents>},
    {"AddComponent", "VorlaEngine.Component", "System.Type", kPublic, DravikInstanceThunkFor<&AddComponentWithType>},
    {"Internal_AddComponentWithType", "VorlaEngine.Component", "System.Type", kPrivate, DravikInstanceThunkFor<&AddComponentWithType>},
    {"GetComponent", "VorlaEngine.Component", "System.Type", kPublic,
     DravikInstanceThunkFor<static_cast<ComponentScript* (*)(GameObjectScript*, DravikObject*)>(&GetComponent)>},
    {"GetComponentInChildren", "VorlaEngine.Component", "System.Type,System.Boolean", kPublic,
     DravikInstanceThunkFor<static_cast<ComponentScript* (*)(GameObjectScript*, DravikObject*, bool)>(&GetComponentInChildren)>},
    {"GetComponentInParent", "VorlaEngine.Component", "System.Type", kPublic,
     DravikInstanceThunkFor<static_cast<ComponentScript* (*)(GameObjectScript*, DravikObject*)>(&GetComponentInParent)>},
    {"GetComponentsInternal", "System.Array", "System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object", kPrivate,
     DravikInstanceThunkFor<&GetComponentsInternal>},
    {"GetComponentFastPath", "System.Void", "System.Type,System.IntPtr", kPrivate, DravikInstanceThunkFor<&GameObjectComponentFastPath>},
    {"get_transform", "VorlaEngine.Transform", "", kSpecial, DravikInstanceThunkFor<&GameObjectTransform>},
    {"get_layer", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&GetLayer>},
    {"set_layer", "System.Void", "System.Int32", kSpecial, DravikInstanceThunkFor<&SetLayer>},
    {"SetActive", "System.Void", "System.Boolean", kPublic, DravikInstanceThunkFor<&SetActive>},
    {"get_activeSelf", "System.Boolean", "", kSpecial, DravikInstanceThunkFor<&GetActiveSelf>},
    {"get_activeInHierarchy", "System.Boolean", "", kSpecial, DravikInstanceThunkFor<&GetActiveInHierarchy>},
    {"SendMessage", "System.Void", "System.String,System.Object,VorlaEngine.SendMessageOptions", kPublic, DravikInstanceThunkFor<&SendMessage>},
    {"Find", "VorlaEngine.GameObject", "System.String", kPublicStatic, DravikThunkFor<&Find>},
    VORLA_GENERIC("AddComponent", "!!0", "", GameObjectAddComponentOfT),
    VORLA_GENERIC("GetComponent", "!!0", "", GameObjectGetComponentOfT),
    VORLA_GENERIC("GetComponentInChildren", "!!0", "", GameObjectGetComponentInChildrenOfTActive),
    VORLA_GENERIC("GetComponentInChildren", "!!0", "System.Boolean", GameObjectGetComponentInChildrenOfT),
    VORLA_GENERIC("GetComponents", "!!0[]", "", GameObjectGetComponentsOfT),
    VORLA_GENERIC("GetComponents", "System.Void", kListOfT, GameObjectGetComponentsOfTInto),
    VORLA_GENERIC("GetComponentsInChildren", "!!0[]", "System.Boolean", GameObjectGetComponentsInChildrenOfT),
    VORLA_GENERIC("GetComponentsInChildren", "System.Void", kFlagAndListOfT, GameObjectGetComponentsInChildrenOfTInto),
    VORLA_GENERIC("GetComponentsInParent", "System.Void", kFlagAndListOfT, GameObjectGetComponentsInParentOfTInto),
};

// The constructor row points at an empty function: constructing the managed object needs no engine
// call here. Behaviour and MonoBehaviour reuse the same function for their constructors.
const DravikMethodDefinition kComponentMethods[] = {
    {".ctor", "System.Void", "", kSpecial, DravikInstanceThunkFor<&ComponentConstruct>},
    {"get_transform", "VorlaEngine.Transform", "", kSpecial, DravikInstanceThunkFor<&ComponentTransform>},
    {"get_gameObject", "VorlaEngine.GameObject", "", kSpecial, DravikInstanceThunkFor<&GetGameObject>},
    {"GetComponent", "VorlaEngine.Component", "System.Type", kPublic, DravikInstanceThunkFor<&ComponentGetComponent>},
    {"GetComponentInChildren", "VorlaEngine.Component", "System.Type,System.Boolean", kPublic, DravikInstanceThunkFor<&ComponentGetComponentInChildren>},
    {"GetComponentInParent", "VorlaEngine.Component", "System.Type", kPublic, DravikInstanceThunkFor<&ComponentGetComponentInParent>},
    {"GetComponents", "System.Void", "System.Type,System.Collections.Generic.List`1<VorlaEngine.Component>", kPublic,
     DravikInstanceThunkFor<&GetComponentsForListInternal>},
    {"GetComponentsForListInternal", "System.Void", "System.Type,System.Object", kPrivate, DravikInstanceThunkFor<&GetComponentsForListInternal>},
    {"GetComponentFastPath", "System.Void", "System.Type,System.IntPtr", kPrivate, DravikInstanceThunkFor<&ComponentComponentFastPath>},
    VORLA_GENERIC("GetComponent", "!!0", "", ComponentGetComponentOfT),
    VORLA_GENERIC("GetComponentInChildren", "!!0", "", ComponentGetComponentInChildrenOfTActive),
    VORLA_GENERIC("GetComponentInChildren", "!!0", "System.Boolean", ComponentGetComponentInChildrenOfT),
    VORLA_GENERIC("GetComponentInParent", "!!0", "", ComponentGetComponentInParentOfT),
    VORLA_GENERIC("GetComponents", "System.Void", kListOfT, ComponentGetComponentsOfTInto),
    VORLA_GENERIC("GetComponents", "!!0[]", "", ComponentGetComponentsOfT),
    VORLA_GENERIC("GetComponentsInChildren", "!!0[]", "", ComponentGetComponentsInChildrenOfTActive),
    VORLA_GENERIC("GetComponentsInChildren", "!!0[]", "System.Boolean", ComponentGetComponentsInChildrenOfT),
    VORLA_GENERIC("GetComponentsInChildren", "System.Void", kListOfT, ComponentGetComponentsInChildrenOfTActiveInto),
    VORLA_GENERIC("GetComponentsInChildren", "System.Void", kFlagAndListOfT, ComponentGetComponentsInChildrenOfTInto),
    VORLA_GENERIC("GetComponentsInParent", "System.Void", kFlagAndListOfT, ComponentGetComponentsInParentOfTInto),
};

#undef VORLA_GENERIC

// Lists only what Behaviour adds. The component queries are not repeated, because the class table
// names Component as its base.
const DravikMethodDefinition kBehaviourMethods[] = {
    {".ctor", "System.Void", "", kSpecial, DravikInstanceThunkFor<&ComponentConstruct>},
    {"get_enabled", "System.Boolean", "", kSpecial, DravikInstanceThunkFor<&GetEnabled>},
    {"set_enabled", "System.Void", "System.Boolean", kSpecial, DravikInstanceThunkFor<&SetEnabled>},
    {"get_isActiveAndEnabled", "System.Boolean", "", kSpecial, DravikInstanceThunkFor<&GetIsActiveAndEnabled>},
};

// The two StopCoroutine rows differ only in parameter type, which decides whether the enumerator
// or the Coroutine version runs.
const DravikMethodDefinition kMonoBehaviourMethods[] = {
    {".ctor", "System.Void", "", kSpecial, DravikInstanceThunkFor<&ComponentConstruct>},
    {"StartCoroutine", "VorlaEngine.Coroutine", "System.Collections.IEnumerator", kPublic, DravikInstanceThunkFor<&StartCoroutine>},
    {"StopCoroutine", "System.Void", "System.Collections.IEnumerator", kPublic, DravikInstanceThunkFor<&StopCoroutineViaEnumerator>},
    {"StopCoroutine", "System.Void", "VorlaEngine.Coroutine", kPublic, DravikInstanceThunkFor<&StopCoroutine>},
    {"StopAllCoroutines", "System.Void", "", kPublic, DravikInstanceThunkFor<&StopAllCoroutines>},
};

// The offsets are into AttributeHelperStatics, not into an object, in line with the static flag on
// each row. Using offsetof keeps them correct if the struct members are reordered.
const DravikFieldDefinition kAttributeHelperFields[] = {
    {"_disallowMultipleComponentArray", "System.Type[]", offsetof(AttributeHelperStatics, _disallowMultipleComponentArray),
     kDravikFieldStatic | kDravikFieldPrivate},
    {"_executeInEditModeArray", "System.Type[]", offsetof(AttributeHelperStatics, _executeInEditModeArray), kDravikFieldStatic | kDravikFieldPrivate},
    {"_requireComponentArray", "System.Type[]", offsetof(AttributeHelperStatics, _requireComponentArray), kDravikFieldStatic | kDravikFieldPrivate},
};

// Attached to the four query methods in the next table but not to the static constructor.
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// All rows are private and static, so their thunks take no self. The .cctor row also carries the
// special-name flag.
const DravikMethodDefinition kAttributeHelperMethods[] = {
    {".cctor", "System.Void", "", kPrivateStatic | kDravikMethodSpecialName, DravikThunkFor<&AttributeHelperClassConstructor>},
    {"GetParentTypeDisallowingMultipleInclusion", "System.Type", "System.Type", kPrivateStatic,
     DravikThunkFor<&GetParentTypeDisallowingMultipleInclusion>, kRequiredByNativeCode},
    {"GetRequiredComponents", "System.Type[]", "System.Type", kPrivateStatic, DravikThunkFor<&GetRequiredComponents>, kRequiredByNativeCode},
    {"CheckIsEditorScript", "System.Boolean", "System.Type", kPrivateStatic, DravikThunkFor<&CheckIsEditorScript>, kRequiredByNativeCode},
    {"GetDefaultExecutionOrderFor", "System.Int32", "System.Type", kPrivateStatic, DravikThunkFor<&GetDefaultExecutionOrderFor>,
     kRequiredByNativeCode},
};

// These numbers are the values SendMessage receives as its options, so they must match what the
// engine call expects.
const DravikFieldDefinition kSendMessageOptionsFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.SendMessageOptions", "RequireReceiver", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.SendMessageOptions", "DontRequireReceiver", 1),
};

// The backing array of a List<T>, without copying.
DravikArray* ExtractArrayFromList(DravikObject* list)
{
    // The array's length is the list's capacity, not its Count. A list holding 5 items with room
    // for 8 yields an array of length 8, and only the first 5 entries are elements;
    // NoAllocHelpersSafeListLength gives the count to use with it.
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)", list);
}

// The SafeLength rows share a managed name: one takes an array, the other a list and declares one
// type parameter. The list version needs only the count, so the element type makes no difference
// to its body.
const DravikMethodDefinition kNoAllocHelpersMethods[] = {
    {"ExtractArrayFromList", "System.Array", "System.Object", kInternalStatic, DravikThunkFor<&ExtractArrayFromList>},
    {"SafeLength", "System.Int32", "System.Array", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<static_cast<int32_t (*)(DravikArray*)>(&NoAllocHelpersSafeLength)>},
    // SafeLength<T>(List<T>): one body serves every instance.
    {"SafeLength", "System.Int32", "System.Collections.Generic.List`1<!0>", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&NoAllocHelpersSafeListLength>, {}, 1},
};

constexpr uint32_t kClass = kDravikClassPublic;
// Base classes are given by name, which builds the chain Object, Component, Behaviour,
// MonoBehaviour that the attribute walks follow. Sealed together with abstract is how metadata
// marks a static class. Only AttributeHelperEngine reserves static storage, sized by its struct;
// the enum row has 0 in that place, followed by its underlying type.
const DravikClassDefinition kGameObjectClasses[] = {
    {"VorlaEngine", "GameObject", "VorlaEngine.Object", kClass | kDravikClassSealed, sizeof(GameObjectScript), {}, kGameObjectMethods},
    {"VorlaEngine", "Component", "VorlaEngine.Object", kClass, sizeof(ComponentScript), {}, kComponentMethods},
    {"VorlaEngine", "Behaviour", "VorlaEngine.Component", kClass, sizeof(BehaviourScript), {}, kBehaviourMethods},
    {"VorlaEngine", "MonoBehaviour", "VorlaEngine.Behaviour", kClass, sizeof(MonoBehaviourScript), {}, kMonoBehaviourMethods},
    {"VorlaEngine", "AttributeHelperEngine", nullptr, kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject), kAttributeHelperFields,
     kAttributeHelperMethods, {}, {}, nullptr, sizeof(AttributeHelperStatics)},
    {"VorlaEngine", "NoAllocHelpers", nullptr, kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject), {}, kNoAllocHelpersMethods},
    {"VorlaEngine", "SendMessageOptions", "System.Enum", kClass | kDravikClassSealed, 0, kSendMessageOptionsFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
};
} // namespace

// A null array counts as length 0, so callers need no test of their own. The unsigned length is
// converted to int32_t to match the managed signature.
int32_t NoAllocHelpersSafeLength(DravikArray* values)
{
    return values != nullptr ? int32_t(dravik_array_length(values)) : 0;
}

// Returns the number of elements in use, with a null list counted as 0.
int32_t NoAllocHelpersSafeListLength(DravikObject* list)
{
    return list != nullptr ? dravik_list_count(list) : 0;
}

// Allocation and construction are separate steps: the managed object is allocated first, then the
// constructor function makes the engine call that creates the game object for it. Without the
// second call the caller would hold a wrapper that was never passed to Internal_CreateGameObject.
GameObjectScript* NewGameObject(DravikString* name)
{
    auto* gameObject = reinterpret_cast<GameObjectScript*>(dravik_object_new(ScriptClassOf<GameObjectScript>()));
    GameObjectConstructWithName(gameObject, name);
    return gameObject;
}

// AddComponentWithType has internal linkage, so this is the way in for code outside this source
// file.
ComponentScript* AddComponent(GameObjectScript* gameObject, DravikObject* type)
{
    return AddComponentWithType(gameObject, type);
}

ComponentScript* GetComponent(GameObjectScript* gameObject, DravikObject* type)
{
    return VORLA_INTERNAL_CALL(ComponentScript*, "VorlaEngine.GameObject::GetComponent(System.Type)", gameObject, type);
}

ComponentScript* GetComponentInChildren(GameObjectScript* gameObject, DravikObject* type, bool includeInactive)
{
    return VORLA_INTERNAL_CALL(ComponentScript*, "VorlaEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)", gameObject, type,
                               includeInactive);
}

ComponentScript* GetComponentInParent(GameObjectScript* gameObject, DravikObject* type)
{
    return VORLA_INTERNAL_CALL(ComponentScript*, "VorlaEngine.GameObject::GetComponentInParent(System.Type)", gameObject, type);
}

// The two array and list styles share this call. The generic callers pass a null resultList when
// they want the returned array, and a list when the results should go there. The four bools stand
// side by side and swap without a compiler error, so check their order when adding a call.
DravikObject* GetComponentsInternal(GameObjectScript* gameObject, DravikObject* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                    bool includeInactive, bool reverse, DravikObject* resultList)
{
    return VORLA_INTERNAL_CALL(
        DravikObject*, "VorlaEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)",
        gameObject, type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList);
}

// The typed fast path: a result slot and a filler, the filler's address passed.
ComponentScript* GetComponentFastPath(GameObjectScript* gameObject, DravikObject* type)
{
    // The member order matters. The engine writes to the slot just before the address it is given,
    // and the address of filler is the end of result. With 8-byte pointers result sits at offset 0
    // and filler at 8; passing offset 8 makes the store land at 0.
    struct
    {
        ComponentScript* result;
        void* filler;
    } record{nullptr, nullptr};
    GameObjectComponentFastPath(gameObject, type, &record.filler);
    // The record starts out null, so if the engine stores nothing the caller gets null.
    return record.result;
}

ComponentScript* GetComponentFastPath(ComponentScript* component, DravikObject* type)
{
    // The same record layout as in the game object overload, and the same dependence on result
    // coming directly before filler; only the engine call differs.
    struct
    {
        ComponentScript* result;
        void* filler;
    } record{nullptr, nullptr};
    ComponentComponentFastPath(component, type, &record.filler);
    return record.result;
}

TransformScript* GetTransform(GameObjectScript* gameObject)
{
    return VORLA_INTERNAL_CALL(TransformScript*, "VorlaEngine.GameObject::get_transform()", gameObject);
}

// A separate engine call from the game object overload, chosen by the static type of the argument,
// so a component pointer needs no detour through GetGameObject.
TransformScript* GetTransform(ComponentScript* component)
{
    return VORLA_INTERNAL_CALL(TransformScript*, "VorlaEngine.Component::get_transform()", component);
}

// The component queries above that work on the owning object come through here first, which makes
// this the common step between a component and the GameObject functions.
GameObjectScript* GetGameObject(ComponentScript* component)
{
    return VORLA_INTERNAL_CALL(GameObjectScript*, "VorlaEngine.Component::get_gameObject()", component);
}

void SetActive(GameObjectScript* gameObject, bool active)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GameObject::SetActive(System.Boolean)", gameObject, active);
}

bool GetActiveSelf(GameObjectScript* gameObject)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.GameObject::get_activeSelf()", gameObject);
}

bool GetActiveInHierarchy(GameObjectScript* gameObject)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.GameObject::get_activeInHierarchy()", gameObject);
}

bool GetEnabled(BehaviourScript* behaviour)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Behaviour::get_enabled()", behaviour);
}

// Sets the component's own flag. GetIsActiveAndEnabled is a separate engine query and not derived
// from GetEnabled here.
void SetEnabled(BehaviourScript* behaviour, bool enabled)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Behaviour::set_enabled(System.Boolean)", behaviour, enabled);
}

// The returned object is what StopCoroutine takes, while the enumerator passed in is what
// StopCoroutineViaEnumerator takes, so a caller that wants to stop the routine later must keep one
// of the two.
CoroutineScript* StartCoroutine(MonoBehaviourScript* behaviour, DravikObject* enumerator)
{
    return VORLA_INTERNAL_CALL(CoroutineScript*, "VorlaEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)", behaviour,
                               enumerator);
}

// Returns a view of the constant table, not a copy. The table has static storage, so the span
// stays valid for the life of the program and the caller has nothing to free.
std::span<const DravikClassDefinition> GetGameObjectScriptClasses()
{
    return kGameObjectClasses;
}
} // namespace VorlaEngineScripts
