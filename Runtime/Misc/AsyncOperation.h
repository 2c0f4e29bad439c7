#pragma once
// Base of every asynchronous operation that scripts can wait on. Shared with
// loading threads through its reference count; the coroutine and script
// object members are used on the main thread only.

#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

struct ScriptingObject;
typedef ScriptingObject* ScriptingObjectPtr;

// What the operation asks of the scripting layer. Until the scripting layer
// installs itself, no handle is taken and no completion event is raised.
struct AsyncOperationScriptingHooks
{
    // A strong handle on the script object; 0 when none is taken.
    uint64_t (*createStrongHandle)(ScriptingObjectPtr object);
    void (*releaseHandle)(uint64_t handle);
    // Invokes the script object's completion event; exceptions are ignored.
    void (*invokeCompletionEvent)(uint64_t handle);
};
// Null members fall back to the defaults.
void SetAsyncOperationScriptingHooks(const AsyncOperationScriptingHooks& hooks);

class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
public:
    explicit AsyncOperation(MemLabelId label);
    ~AsyncOperation() override;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Called by the concrete operation when it completes: resumes the waiting
    // coroutine (once) and raises the script completion event.
    virtual void InvokeCoroutine();

    void SetCoroutineCallback(DelayedCallFunction callback, Object* owner, void* coroutine,
                              DelayedCallCleanupFunction cleanup);
    // Releases a waiting coroutine without resuming it.
    void CleanupCoroutine();

    void SetCachedScriptingObject(ScriptingObjectPtr object);
    void ClearCachedScriptingObject();
    bool HasCachedScriptingObject() const { return m_ScriptingHandle != 0; }
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // True while the operation still owes this coroutine its resume and clean-up.
    bool WaitsToResume(const void* coroutine) const { return m_CoroutineCallback != nullptr && m_Coroutine == coroutine; }

private:
    uint64_t m_ScriptingHandle;
    DelayedCallFunction m_CoroutineCallback;
    int32_t m_CoroutineOwner;
    void* m_Coroutine;
    DelayedCallCleanupFunction m_CoroutineCleanup;
};
