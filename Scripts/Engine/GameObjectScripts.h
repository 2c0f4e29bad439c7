#pragma once
// Script side of the scene graph: game objects, components, behaviours and
// script components. The handles hold no fields of their own; every access is
// an internal call. Main thread.

#include "Scripts/Engine/ObjectScripts.h"

namespace VorlaEngineScripts
{
struct GameObjectScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.GameObject";
};

struct ComponentScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Component";
};

struct BehaviourScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Behaviour";
};

// The base of every script component; script classes put their fields after it.
struct MonoBehaviourScript
{
    BehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.MonoBehaviour";
};

// Its class and members are the transforms' script side (TransformScripts).
struct TransformScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Transform";
};

struct CoroutineScript;

GameObjectScript* NewGameObject(DravikString* name);
ComponentScript* AddComponent(GameObjectScript* gameObject, DravikObject* type);
ComponentScript* GetComponent(GameObjectScript* gameObject, DravikObject* type);
ComponentScript* GetComponentInChildren(GameObjectScript* gameObject, DravikObject* type, bool includeInactive);
ComponentScript* GetComponentInParent(GameObjectScript* gameObject, DravikObject* type);
// GameObject.GetComponentsInternal: an array, or null after filling the given list.
DravikObject* GetComponentsInternal(GameObjectScript* gameObject, DravikObject* type, bool useSearchTypeAsArrayReturnType,
                                    bool recursive, bool includeInactive, bool reverse, DravikObject* resultList);
ComponentScript* GetComponentFastPath(GameObjectScript* gameObject, DravikObject* type);
ComponentScript* GetComponentFastPath(ComponentScript* component, DravikObject* type);
TransformScript* GetTransform(GameObjectScript* gameObject);
TransformScript* GetTransform(ComponentScript* component);
GameObjectScript* GetGameObject(ComponentScript* component);
void SetActive(GameObjectScript* gameObject, bool active);
bool GetActiveSelf(GameObjectScript* gameObject);
bool GetActiveInHierarchy(GameObjectScript* gameObject);
bool GetEnabled(BehaviourScript* behaviour);
void SetEnabled(BehaviourScript* behaviour, bool enabled);
CoroutineScript* StartCoroutine(MonoBehaviourScript* behaviour, DravikObject* enumerator);

// The generic forms of the queries.
template<class T>
T* AddComponent(GameObjectScript* gameObject)
{
    return reinterpret_cast<T*>(dravik_object_isinst(reinterpret_cast<DravikObject*>(AddComponent(gameObject, ScriptTypeOf<T>())),
                                                     ScriptClassOf<T>()));
}

template<class T>
T* GetComponent(GameObjectScript* gameObject)
{
    return reinterpret_cast<T*>(GetComponentFastPath(gameObject, ScriptTypeOf<T>()));
}

template<class T>
T* GetComponent(ComponentScript* component)
{
    return reinterpret_cast<T*>(GetComponentFastPath(component, ScriptTypeOf<T>()));
}

template<class T>
T* GetComponentInChildren(GameObjectScript* gameObject, bool includeInactive = false)
{
    return reinterpret_cast<T*>(GetComponentInChildren(gameObject, ScriptTypeOf<T>(), includeInactive));
}

template<class T>
T* GetComponentInParent(GameObjectScript* gameObject)
{
    return reinterpret_cast<T*>(GetComponentInParent(gameObject, ScriptTypeOf<T>()));
}

// T[] of the game object's own components.
template<class T>
DravikArray* GetComponents(GameObjectScript* gameObject)
{
    return reinterpret_cast<DravikArray*>(GetComponentsInternal(gameObject, ScriptTypeOf<T>(), true, false, true, false, nullptr));
}

// Appends into a List<T>.
template<class T>
void GetComponents(GameObjectScript* gameObject, DravikObject* results)
{
    GetComponentsInternal(gameObject, ScriptTypeOf<T>(), false, false, true, false, results);
}

template<class T>
DravikArray* GetComponentsInChildren(GameObjectScript* gameObject, bool includeInactive = false)
{
    return reinterpret_cast<DravikArray*>(GetComponentsInternal(gameObject, ScriptTypeOf<T>(), true, true, includeInactive, false, nullptr));
}

template<class T>
void GetComponentsInChildren(GameObjectScript* gameObject, bool includeInactive, DravikObject* results)
{
    GetComponentsInternal(gameObject, ScriptTypeOf<T>(), true, true, includeInactive, false, results);
}

template<class T>
void GetComponentsInParent(GameObjectScript* gameObject, bool includeInactive, DravikObject* results)
{
    GetComponentsInternal(gameObject, ScriptTypeOf<T>(), true, true, includeInactive, true, results);
}

// NoAllocHelpers: the length of an array and the count of a list, 0 for null.
int32_t NoAllocHelpersSafeLength(DravikArray* values);
int32_t NoAllocHelpersSafeListLength(DravikObject* list);
// The generic form over a List<T>; the count does not depend on T.
template<class T>
int32_t NoAllocHelpersSafeLength(DravikObject* list)
{
    return NoAllocHelpersSafeListLength(list);
}
} // namespace VorlaEngineScripts
