#pragma once
// ObjectPool of T (VorlaEngine.UI.ObjectPool`1) recycles objects instead of
// making new ones; ListPool<T> keeps one pool of empty lists per element type
// for the per-frame UI code's temporary lists. Pools never shrink. Main thread.

#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstdint>

namespace UIScripts
{
using PoolAction = void (*)(DravikObject* element);

struct ObjectPoolScript
{
    DravikObject header;
    DravikObject* m_Stack;             // List<T>, its end the top
    DravikObject* m_ActionOnGet;       // VorlaAction<T>, may be null
    DravikObject* m_ActionOnRelease;   // VorlaAction<T>, may be null
    int32_t countAll;
    // Native forms of the actions, for pools the framework makes itself.
    PoolAction nativeOnGet;
    PoolAction nativeOnRelease;
};
static_assert(offsetof(ObjectPoolScript, countAll) == 40);

// A pool of the element class (constructed with its default constructor).
ObjectPoolScript* NewObjectPool(DravikClass* elementClass, PoolAction onGet, PoolAction onRelease);
DravikObject* ObjectPoolGet(ObjectPoolScript* pool);
// A second release of the object released last is logged and not pushed again.
void ObjectPoolRelease(ObjectPoolScript* pool, DravikObject* element);
int32_t ObjectPoolCountInactive(ObjectPoolScript* pool);

// The list pool of the element class, made on first use and kept alive.
ObjectPoolScript* ListPoolFor(DravikClass* elementClass);

// ListPool<T>::Get returns an empty List<T>; Release clears it and gives it
// back. T is a script struct (or tag) with kScriptClassName.
template<class T>
struct ListPool
{
    static ObjectPoolScript* Pool()
    {
        static ObjectPoolScript* const pool = ListPoolFor(VorlaEngineScripts::ScriptClassOf<T>());
        return pool;
    }
    static DravikObject* Get() { return ObjectPoolGet(Pool()); }
    static void Release(DravikObject* list) { ObjectPoolRelease(Pool(), list); }
};

// Element tags of the value lists.
struct Int32Element
{
    static constexpr const char* kScriptClassName = "System.Int32";
};
} // namespace UIScripts
