#pragma once
// SCV_ObjectPool of T and SCV_ListPool of T: the rich-text engine's pools, the
// same record and discipline as the UI framework's pool (a second release of
// the element released last is logged and refused). Main thread.

#include "Scripts/UI/Utility/ObjectPool.h"

namespace Scrivo
{
using UIScripts::ObjectPoolScript;
using UIScripts::PoolAction;

ObjectPoolScript* NewTextObjectPool(DravikClass* elementClass, PoolAction onGet, PoolAction onRelease);
// The list pool of the element class, made on first use and kept alive.
ObjectPoolScript* TextListPoolFor(DravikClass* elementClass);

template<class T>
struct SCV_ListPool
{
    static ObjectPoolScript* Pool()
    {
        static ObjectPoolScript* const pool = TextListPoolFor(VorlaEngineScripts::ScriptClassOf<T>());
        return pool;
    }
    static DravikObject* Get() { return UIScripts::ObjectPoolGet(Pool()); }
    static void Release(DravikObject* list) { UIScripts::ObjectPoolRelease(Pool(), list); }
};
} // namespace Scrivo
