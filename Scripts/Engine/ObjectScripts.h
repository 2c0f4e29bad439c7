#pragma once
// Script side of engine objects: VorlaEngine.Object's null semantics and
// instance IDs, scriptable objects and tracked references. A handle whose
// native object is gone compares equal to null. Main thread, like the
// internal calls they reach.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstdint>

namespace VorlaEngineScripts
{
struct ObjectStatics
{
    int32_t OffsetOfInstanceIDInCPlusPlusObject;   // -1 until first asked
};

// VorlaEngine.ScriptableObject and VorlaEngine.FailedToLoadScriptObject add no field.
struct ScriptableObjectScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.ScriptableObject";
};

// VorlaEngine.TrackedReference: a handle of a native record that is no engine object.
struct TrackedReferenceScript
{
    DravikObject header;
    void* m_Ptr;
};
static_assert(offsetof(TrackedReferenceScript, m_Ptr) == 16);

bool CompareBaseObjects(ObjectScript* a, ObjectScript* b);
// Engine equality with null, CompareBaseObjects(object, nullptr): null, or an
// engine object whose native object is gone. Inline for per-element loops.
inline bool IsNullObject(const void* object)
{
    return object == nullptr || static_cast<const ObjectScript*>(object)->m_CachedPtr == nullptr;
}
int32_t GetInstanceID(ObjectScript* object);
DravikString* GetName(ObjectScript* object);
void Destroy(ObjectScript* object, float delay = 0.0f);
void DestroyImmediate(ObjectScript* object, bool allowDestroyingAssets = false);
ObjectScript* InstantiateObject(ObjectScript* original);

// Instantiate<T>: the clone cast to T (the runtime's cast error otherwise).
template<class T>
T* Instantiate(T* original)
{
    DravikObject* clone = &InstantiateObject(reinterpret_cast<ObjectScript*>(original))->header;
    if (clone != nullptr && dravik_object_isinst(clone, ScriptClassOf<T>()) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return reinterpret_cast<T*>(clone);
}

ScriptableObjectScript* CreateScriptableObjectInstance(DravikObject* type);
template<class T>
T* CreateScriptableObjectInstance()
{
    DravikObject* made = reinterpret_cast<DravikObject*>(CreateScriptableObjectInstance(ScriptTypeOf<T>()));
    if (made != nullptr && dravik_object_isinst(made, ScriptClassOf<T>()) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return reinterpret_cast<T*>(made);
}
} // namespace VorlaEngineScripts
