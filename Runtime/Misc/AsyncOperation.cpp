/*
 * Lets a coroutine and a script object wait on an asynchronous operation and hands both back on
 * completion. SetCoroutineCallback and SetCachedScriptingObject park them on the operation, and
 * InvokeCoroutine resumes the one and raises the event of the other. CleanupCoroutine and
 * ClearCachedScriptingObject give them up without a completion. All operations reach the scripting
 * layer through one shared table of hooks.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
uint64_t NoHandle(ScriptingObjectPtr)
{
    return 0;
}
void NoRelease(uint64_t)
{
}
void NoEvent(uint64_t)
{
}

AsyncOperationScriptingHooks s_Hooks = {&NoHandle, &NoRelease, &NoEvent};
} // namespace

void SetAsyncOperationScriptingHooks(const AsyncOperationScriptingHooks& hooks)
{
    // Each null member is replaced on its own, so a partly filled table is valid and calls through
    // s_Hooks need no null test.
    s_Hooks.createStrongHandle = hooks.createStrongHandle != nullptr ? hooks.createStrongHandle : &NoHandle;
    s_Hooks.releaseHandle = hooks.releaseHandle != nullptr ? hooks.releaseHandle : &NoRelease;
    s_Hooks.invokeCompletionEvent = hooks.invokeCompletionEvent != nullptr ? hooks.invokeCompletionEvent : &NoEvent;
}

AsyncOperation::AsyncOperation(MemLabelId label)
    : ThreadSharedObject<AsyncOperation>(label), m_ScriptingHandle(0), m_CoroutineCallback(nullptr), m_CoroutineOwner(0),
      m_Coroutine(nullptr), m_CoroutineCleanup(nullptr)
{
}

AsyncOperation::~AsyncOperation()
{
    ClearCachedScriptingObject();
}

void AsyncOperation::SetCoroutineCallback(DelayedCallFunction callback, Object* owner, void* coroutine,
                                          DelayedCallCleanupFunction cleanup)
{
    m_CoroutineCallback = callback;
    // Kept as an ID rather than a pointer, so InvokeCoroutine can find out that the owner has gone
    // and skip the callback.
    m_CoroutineOwner = owner != nullptr ? owner->GetInstanceID() : 0;
    m_Coroutine = coroutine;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback != nullptr)
    {
        // Forgotten before the call so that a completion raised from inside
        // the coroutine cannot resume it a second time.
        DelayedCallFunction callback = m_CoroutineCallback;
        DelayedCallCleanupFunction cleanup = m_CoroutineCleanup;
        void* coroutine = m_Coroutine;
        const int32_t owner = m_CoroutineOwner;
        m_CoroutineCallback = nullptr;
        m_CoroutineCleanup = nullptr;
        m_Coroutine = nullptr;
        if (Object* object = Object::IDToPointer(owner))
            callback(object, coroutine);
        // Runs even when the owner is gone and the callback was skipped, because the coroutine
        // still has to be released.
        if (cleanup != nullptr)
            cleanup(coroutine);
    }
    if (m_ScriptingHandle != 0)
    {
        const uint64_t handle = m_ScriptingHandle;
        // Zeroed first, so a ClearCachedScriptingObject call from inside the event does nothing
        // and the handle is released once, after its last use.
        m_ScriptingHandle = 0;
        s_Hooks.invokeCompletionEvent(handle);
        s_Hooks.releaseHandle(handle);
    }
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    DelayedCallCleanupFunction cleanup = m_CoroutineCleanup;
    void* coroutine = m_Coroutine;
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_Coroutine = nullptr;
    if (cleanup != nullptr)
        cleanup(coroutine);
}

void AsyncOperation::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    // Overwriting a handle that is still held would leak it.
    ClearCachedScriptingObject();
    m_ScriptingHandle = s_Hooks.createStrongHandle(object);
}

void AsyncOperation::ClearCachedScriptingObject()
{
    if (m_ScriptingHandle == 0)
        return;
    const uint64_t handle = m_ScriptingHandle;
    m_ScriptingHandle = 0;
    s_Hooks.releaseHandle(handle);
}
