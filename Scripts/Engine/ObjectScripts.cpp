/*
 * Implements the script methods of the engine's base object, scriptable objects and tracked
 * references, and describes them to the runtime in tables. Most methods forward to an engine
 * internal call, while equality, hashing and instance IDs are worked out here from the cached
 * native pointer. Equality treats a handle with a null m_CachedPtr as null, and the operators,
 * Equals and the bool conversion all go through CompareBaseObjects to keep that rule the same. The
 * class constructor must run before the first GetInstanceID, because it sets the marker that makes
 * the ID offset be queried.
 */
#include "Scripts/Engine/ObjectScripts.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <cstring>

namespace VorlaEngineScripts
{
namespace
{
// The lookup runs once, on the first call, and its result is kept for the rest of the run, so the
// core module has to be loaded by then.
DravikClass* EngineObjectClass()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Object");
    return klass;
}

ObjectStatics& Statics()
{
    return *static_cast<ObjectStatics*>(dravik_class_get_static_data(EngineObjectClass()));
}

void ObjectClassConstructor()
{
    // The marker has to be a value that no real offset takes. A 0 left here would count as a known
    // offset, and GetInstanceID would read the ID from the start of the native object without
    // asking the engine.
    Statics().OffsetOfInstanceIDInCPlusPlusObject = -1;
}

void ObjectConstructor(ObjectScript*) {}

int32_t GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()");
}

void* GetCachedPtr(ObjectScript* self)
{
    return self->m_CachedPtr;
}

// Reads through the handle, so the caller must have ruled out null first, as CompareBaseObjects
// does.
bool IsNativeObjectAlive(ObjectScript* object)
{
    return object->m_CachedPtr != nullptr;
}

// Runs System.Object's own GetHashCode on the handle. Neither the instance ID nor m_CachedPtr
// enters into the hash, so it does not depend on whether the native object still exists.
int32_t ObjectGetHashCode(ObjectScript* self)
{
    static DravikMethod* const identity = dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "GetHashCode", 0);
    return dravik_runtime_invoke_result<int32_t>(identity, self, nullptr);
}

// An object that is not an engine object is unequal straight away and is never cast to
// ObjectScript. A null other skips that type test and goes on to CompareBaseObjects, so
// Equals(null) is true on a handle whose native object is gone.
bool ObjectEquals(ObjectScript* self, DravikObject* other)
{
    if (other != nullptr && dravik_object_isinst(other, EngineObjectClass()) == nullptr)
        return false;
    return CompareBaseObjects(self, reinterpret_cast<ObjectScript*>(other));
}

// True only for a non-null handle whose native object still exists, which is what lets scripts
// write a bare object as a condition.
bool ObjectImplicitBool(ObjectScript* object)
{
    return !CompareBaseObjects(object, nullptr);
}

bool ObjectEquality(ObjectScript* a, ObjectScript* b)
{
    return CompareBaseObjects(a, b);
}

bool ObjectInequality(ObjectScript* a, ObjectScript* b)
{
    return !CompareBaseObjects(a, b);
}

void SetName(ObjectScript* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_name(System.String)", self, name);
}

// The flags are bits that add up: DontSave is 4 + 16 + 32 = 52, and HideAndDontSave adds
// HideInHierarchy (1) and NotEditable (8) to that, giving 61.
void SetHideFlags(ObjectScript* self, int32_t flags)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", self, flags);
}

DravikString* ObjectToString(ObjectScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Object::ToString()", self);
}

// The default arguments in the header do not carry over to a function pointer, so the one-argument
// script overload needs a function of its own that supplies the zero delay. DestroyImmediateNow
// exists for the same reason.
void DestroyNow(ObjectScript* object)
{
    Destroy(object, 0.0f);
}

void DestroyImmediateNow(ObjectScript* object)
{
    DestroyImmediate(object, false);
}

void DontDestroyOnLoad(ObjectScript* object)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::DontDestroyOnLoad(VorlaEngine.Object)", object);
}

ObjectScript* CloneSingle(ObjectScript* object)
{
    return VORLA_INTERNAL_CALL(ObjectScript*, "VorlaEngine.Object::Internal_CloneSingle(VorlaEngine.Object)", object);
}

// Tests the reference alone, without the engine's idea of null: a handle whose native object is
// gone passes. The exception gets the message but no parameter name.
void CheckNullArgument(DravikObject* argument, DravikString* message)
{
    if (argument == nullptr)
        dravik_raise_exception(dravik_get_exception_argument(nullptr, dravik_string_to_utf8(message).c_str()));
}

void ScriptableObjectConstructor(ScriptableObjectScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.ScriptableObject::Internal_CreateScriptableObject(VorlaEngine.ScriptableObject)", self);
}

ScriptableObjectScript* CreateInstanceFromType(DravikObject* type)
{
    return VORLA_INTERNAL_CALL(ScriptableObjectScript*, "VorlaEngine.ScriptableObject::CreateInstanceFromType(System.Type)", type);
}

// Compares the native records and not the handles: two separate handles with the same m_Ptr are
// equal. A null handle equals one whose m_Ptr is null, so each side is tested for null before its
// m_Ptr is read.
bool TrackedReferenceEquality(TrackedReferenceScript* x, TrackedReferenceScript* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReferenceInequality(TrackedReferenceScript* x, TrackedReferenceScript* y)
{
    return !TrackedReferenceEquality(x, y);
}

// An other of a different type becomes null in the cast and is then compared as a null handle, so
// the answer depends on whether this handle's own m_Ptr is null.
bool TrackedReferenceEquals(TrackedReferenceScript* self, DravikObject* other)
{
    static DravikClass* const tracked = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "TrackedReference");
    return TrackedReferenceEquality(self, reinterpret_cast<TrackedReferenceScript*>(dravik_object_isinst(other, tracked)));
}

// Keeps the low 32 bits of the pointer, for example 0x123456789 gives 0x23456789. Handles that
// compare equal share m_Ptr and therefore the hash, while different records may still collide.
int32_t TrackedReferenceGetHashCode(TrackedReferenceScript* self)
{
    return (int32_t)(uintptr_t)self->m_Ptr;
}

void TrackedReferenceConstructor(TrackedReferenceScript*) {}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kSpecial = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kConstructor = kDravikMethodPublic | kDravikMethodSpecialName;

// The two offsets have different bases: m_CachedPtr is measured within the instance, the static
// field within ObjectStatics. The static flag is what tells them apart.
const DravikFieldDefinition kObjectFields[] = {
    {"m_CachedPtr", "System.IntPtr", offsetof(ObjectScript, m_CachedPtr), kDravikFieldPrivate},
    {"OffsetOfInstanceIDInCPlusPlusObject", "System.Int32", offsetof(ObjectStatics, OffsetOfInstanceIDInCPlusPlusObject),
     kDravikFieldStatic | kDravikFieldPrivate},
};

// Each row gives name, return type, parameter types, flags and thunk. Instance rows leave the self
// parameter out of the type list, although the C++ function takes it first. The type strings have
// to be changed together with the C++ signature they describe, and the two Destroy and two
// DestroyImmediate rows differ only by them.
const DravikMethodDefinition kObjectMethods[] = {
    {".ctor", "System.Void", "", kConstructor, DravikInstanceThunkFor<&ObjectConstructor>},
    {".cctor", "System.Void", "", kPrivateStatic | kDravikMethodSpecialName, DravikThunkFor<&ObjectClassConstructor>},
    {"GetInstanceID", "System.Int32", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetInstanceID>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&ObjectGetHashCode>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&ObjectEquals>},
    {"CompareBaseObjects", "System.Boolean", "VorlaEngine.Object,VorlaEngine.Object", kPrivateStatic, DravikThunkFor<&CompareBaseObjects>},
    {"IsNativeObjectAlive", "System.Boolean", "VorlaEngine.Object", kPrivateStatic, DravikThunkFor<&IsNativeObjectAlive>},
    {"GetCachedPtr", "System.IntPtr", "", kDravikMethodPrivate, DravikInstanceThunkFor<&GetCachedPtr>},
    {"op_Implicit", "System.Boolean", "VorlaEngine.Object", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&ObjectImplicitBool>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Object,VorlaEngine.Object", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&ObjectEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Object,VorlaEngine.Object", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&ObjectInequality>},
    {"get_name", "System.String", "", kSpecial, DravikInstanceThunkFor<&GetName>},
    {"set_name", "System.Void", "System.String", kSpecial, DravikInstanceThunkFor<&SetName>},
    {"set_hideFlags", "System.Void", "VorlaEngine.HideFlags", kSpecial, DravikInstanceThunkFor<&SetHideFlags>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ObjectToString>},
    {"Destroy", "System.Void", "VorlaEngine.Object,System.Single", kPublicStatic, DravikThunkFor<&Destroy>},
    {"Destroy", "System.Void", "VorlaEngine.Object", kPublicStatic, DravikThunkFor<&DestroyNow>},
    {"DestroyImmediate", "System.Void", "VorlaEngine.Object,System.Boolean", kPublicStatic, DravikThunkFor<&DestroyImmediate>},
    {"DestroyImmediate", "System.Void", "VorlaEngine.Object", kPublicStatic, DravikThunkFor<&DestroyImmediateNow>},
    {"DontDestroyOnLoad", "System.Void", "VorlaEngine.Object", kPublicStatic, DravikThunkFor<&DontDestroyOnLoad>},
    {"Internal_CloneSingle", "VorlaEngine.Object", "VorlaEngine.Object", kPrivateStatic, DravikThunkFor<&CloneSingle>},
    {"GetOffsetOfInstanceIDInCPlusPlusObject", "System.Int32", "", kPrivateStatic, DravikThunkFor<&GetOffsetOfInstanceIDInCPlusPlusObject>},
    {"CheckNullArgument", "System.Void", "System.Object,System.String", kPrivateStatic, DravikThunkFor<&CheckNullArgument>},
};

// The public and the private name share one function, so a script call to CreateInstance reaches
// the engine without passing through a second managed method.
const DravikMethodDefinition kScriptableObjectMethods[] = {
    {".ctor", "System.Void", "", kConstructor, DravikInstanceThunkFor<&ScriptableObjectConstructor>},
    {"CreateInstance", "VorlaEngine.ScriptableObject", "System.Type", kPublicStatic, DravikThunkFor<&CreateInstanceFromType>},
    {"CreateInstanceFromType", "VorlaEngine.ScriptableObject", "System.Type", kPrivateStatic, DravikThunkFor<&CreateInstanceFromType>},
};

const DravikFieldDefinition kTrackedReferenceFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(TrackedReferenceScript, m_Ptr), kDravikFieldFamily},
};

const DravikMethodDefinition kTrackedReferenceMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&TrackedReferenceConstructor>},
    {"op_Equality", "System.Boolean", "VorlaEngine.TrackedReference,VorlaEngine.TrackedReference", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&TrackedReferenceEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.TrackedReference,VorlaEngine.TrackedReference", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&TrackedReferenceInequality>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&TrackedReferenceEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&TrackedReferenceGetHashCode>},
};

// HideFlags members as the engine numbers them.
const DravikFieldDefinition kHideFlagsFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "None", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "HideInHierarchy", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "HideInInspector", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "DontSaveInEditor", 4),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "NotEditable", 8),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "DontSaveInBuild", 16),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "DontUnloadUnusedAsset", 32),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "DontSave", 52),
    VORLA_ENUM_MEMBER("VorlaEngine.HideFlags", "HideAndDontSave", 61),
};

// Object's last value reserves static storage the size of ObjectStatics, which is the block
// Statics() reads and writes. HideFlags is an enum, so it has no instance size and names
// System.Int32 as its underlying type instead.
const DravikClassDefinition kObjectClasses[] = {
    {"VorlaEngine", "Object", nullptr, kDravikClassPublic | kDravikClassSerializable | kDravikClassSequentialLayout, sizeof(ObjectScript),
     kObjectFields, kObjectMethods, {}, {}, nullptr, sizeof(ObjectStatics)},
    {"VorlaEngine", "ScriptableObject", "VorlaEngine.Object", kDravikClassPublic | kDravikClassSerializable, sizeof(ScriptableObjectScript), {},
     kScriptableObjectMethods},
    {"VorlaEngine", "FailedToLoadScriptObject", "VorlaEngine.Object", kDravikClassPublic | kDravikClassSequentialLayout, sizeof(ObjectScript)},
    {"VorlaEngine", "TrackedReference", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSequentialLayout,
     sizeof(TrackedReferenceScript), kTrackedReferenceFields, kTrackedReferenceMethods},
    {"VorlaEngine", "HideFlags", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kHideFlagsFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
};
} // namespace

// With one side null, the answer is whether the other side's native object is gone: a destroyed
// handle equals null, a live one does not.
bool CompareBaseObjects(ObjectScript* a, ObjectScript* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    if (b == nullptr)
        return !IsNativeObjectAlive(a);
    if (a == nullptr)
        return !IsNativeObjectAlive(b);
    // Two non-null handles are compared by reference. Two different destroyed handles are
    // therefore unequal, even though each of them equals null.
    return a == b;
}

// Reads the ID straight out of the native object's memory and spares an engine call per query. The
// handle must not be null; one whose native object is gone gives 0.
int32_t GetInstanceID(ObjectScript* object)
{
    if (object->m_CachedPtr == nullptr)
        return 0;
    ObjectStatics& statics = Statics();
    // The offset is asked for once and then kept in the class's static data for every later
    // object.
    if (statics.OffsetOfInstanceIDInCPlusPlusObject == -1)
        statics.OffsetOfInstanceIDInCPlusPlusObject = GetOffsetOfInstanceIDInCPlusPlusObject();
    int32_t id;
    // The offset counts bytes, hence the char pointer: an offset of 8 would read bytes 8 to 11.
    // Copying the bytes avoids any demand on alignment or on the type stored there.
    std::memcpy(&id, reinterpret_cast<const char*>(object->m_CachedPtr) + statics.OffsetOfInstanceIDInCPlusPlusObject, sizeof(id));
    return id;
}

DravikString* GetName(ObjectScript* object)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Object::get_name()", object);
}

void Destroy(ObjectScript* object, float delay)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::Destroy(VorlaEngine.Object,System.Single)", object, delay);
}

void DestroyImmediate(ObjectScript* object, bool allowDestroyingAssets)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::DestroyImmediate(VorlaEngine.Object,System.Boolean)", object, allowDestroyingAssets);
}

// The null test comes first so that a null original ends in an argument exception with this
// message and is not passed to the engine. The message string is created on every call, also when
// the original is valid.
ObjectScript* InstantiateObject(ObjectScript* original)
{
    CheckNullArgument(reinterpret_cast<DravikObject*>(original), dravik_string_new("The Object you want to instantiate is null."));
    return CloneSingle(original);
}

// Gives the header's template a way to the file-local function. The result is still untyped here,
// and the template checks it against T.
ScriptableObjectScript* CreateScriptableObjectInstance(DravikObject* type)
{
    return CreateInstanceFromType(type);
}

// The span points at a constant table with static storage, so it stays valid for the whole run and
// the caller frees nothing.
std::span<const DravikClassDefinition> GetObjectScriptClasses()
{
    return kObjectClasses;
}
} // namespace VorlaEngineScripts
