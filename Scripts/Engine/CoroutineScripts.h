#pragma once
// Script side of waiting: the values a coroutine yields, the stepping entry
// points native code calls, asynchronous-operation handles, resources by path,
// scenes and their events, and text assets. The waiting rules are native.

#include "Scripts/Engine/ObjectScripts.h"

#include <cstdint>

namespace VorlaEngineScripts
{
struct YieldInstructionScript
{
    DravikObject header;
};

struct WaitForSecondsScript
{
    YieldInstructionScript base;
    float m_Seconds;   // read by the native waiting rule
    static constexpr const char* kScriptClassName = "VorlaEngine.WaitForSeconds";
};
static_assert(offsetof(WaitForSecondsScript, m_Seconds) == 16);

// VorlaEngine.Coroutine: the native record of a running coroutine.
struct CoroutineScript
{
    YieldInstructionScript base;
    void* m_Ptr;
    static constexpr const char* kScriptClassName = "VorlaEngine.Coroutine";
};
static_assert(offsetof(CoroutineScript, m_Ptr) == 16);

// VorlaEngine.AsyncOperation: the native operation and the completion callback
// (System.Action`1<VorlaEngine.AsyncOperation>).
struct AsyncOperationScript
{
    YieldInstructionScript base;
    void* m_Ptr;
    DravikObject* m_completeCallback;
    static constexpr const char* kScriptClassName = "VorlaEngine.AsyncOperation";
};
static_assert(offsetof(AsyncOperationScript, m_Ptr) == 16);
static_assert(offsetof(AsyncOperationScript, m_completeCallback) == 24);

struct ResourceRequestScript
{
    AsyncOperationScript base;
    DravikString* m_Path;
    DravikObject* m_Type;
};
static_assert(offsetof(ResourceRequestScript, m_Path) == 32);

// VorlaEngine.WaitUntil: keeps waiting while the predicate (System.Func`1<System.Boolean>) is false.
struct WaitUntilScript
{
    DravikObject header;
    DravikObject* m_Predicate;
    static constexpr const char* kScriptClassName = "VorlaEngine.WaitUntil";
};

// VorlaEngine.SceneManagement.Scene, a value type.
struct SceneScript
{
    int32_t m_Handle;
};

struct TextAssetScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.TextAsset";
};

WaitForSecondsScript* NewWaitForSeconds(float seconds);
WaitUntilScript* NewWaitUntil(DravikObject* predicate);

ObjectScript* ResourcesLoad(DravikString* path, DravikObject* type);
ObjectScript* GetBuiltinResource(DravikObject* type, DravikString* path);

template<class T>
T* ResourcesLoad(DravikString* path)
{
    DravikObject* loaded = reinterpret_cast<DravikObject*>(ResourcesLoad(path, ScriptTypeOf<T>()));
    if (loaded != nullptr && dravik_object_isinst(loaded, ScriptClassOf<T>()) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return reinterpret_cast<T*>(loaded);
}

template<class T>
T* GetBuiltinResource(DravikString* path)
{
    DravikObject* found = reinterpret_cast<DravikObject*>(GetBuiltinResource(ScriptTypeOf<T>(), path));
    if (found != nullptr && dravik_object_isinst(found, ScriptClassOf<T>()) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return reinterpret_cast<T*>(found);
}
} // namespace VorlaEngineScripts
