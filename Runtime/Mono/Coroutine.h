#pragma once
// The native record of a running script coroutine: a script enumerator that
// its behaviour steps once per wait. Reference counted by the creator's
// first step, each running step and each pending wait (a delayed call, an
// operation's callback, a wait on another coroutine); a VorlaEngine.Coroutine
// wrapper keeps the record (not the enumerator) until it is finalized.
// Main thread only, but CleanupCoroutineGC (the finalizer thread hands it over).

#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class AsyncOperation;
class MonoBehaviour;
class Object;

class Coroutine : public ListNode<Coroutine>
{
public:
    Coroutine();
    ~Coroutine();

    // One step; 0 when the record went away during it.
    int Run(bool* exceptionThrown = nullptr);
    bool InvokeMoveNext(ScriptingExceptionPtr* exception);
    void ProcessCoroutineCurrent();
    void HandleIEnumerableCurrentReturnValue(ScriptingObjectPtr value);

    // Callbacks given to the delayed-call manager and operations.
    static int ContinueCoroutine(Object* object, void* coroutine);
    static int CleanupCoroutine(void* coroutine);
    static bool CompareCoroutineEnumerator(void* coroutine, void* enumeratorSlot);
    static bool CompareCoroutineDirect(void* coroutine, void* other);
    // The wrapper was finalized (main thread).
    static void CleanupCoroutineGC(void* coroutine);
    // The wrapper's finalizer, on the finalizer thread: queues the record for
    // ReleaseFinalizedWrappers, which the main thread runs once per frame.
    static void QueueWrapperFinalized(void* coroutine);
    static void ReleaseFinalizedWrappers();

    void AddReference() { ++m_RefCount; }
    bool IsFinished() const { return m_IsFinished; }
    bool IsInList() const { return ListElement::IsInList(); }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    ScriptingObjectPtr GetEnumerator() const { return m_CoroutineEnumeratorGCHandle.Resolve(); }
    int32_t GetRefCount() const { return m_RefCount; }
    bool HasScriptWrapper() const { return m_HasScriptWrapper; }
    void SetHasScriptWrapper() { m_HasScriptWrapper = true; }

    // Live records, for tests of their release.
    static int GetLiveCount();

private:
    friend class MonoBehaviour;
    void ScheduleContinue(float delay, int mode);
    // Unlinks from the list, forgets the owner, drops what this waits on.
    void DoStopCoroutine();

    ScriptingGCHandle m_CoroutineEnumeratorGCHandle;
    ScriptingMethodPtr m_CoroutineMethod;
    ScriptingMethodPtr m_MoveNext;
    ScriptingMethodPtr m_Current;
    MonoBehaviour* m_Behaviour;
    int32_t m_RefCount;
    bool m_HasScriptWrapper;
    bool m_IsFinished;
    Coroutine* m_WaitingFor;
    Coroutine* m_ContinueWhenFinished;
    AsyncOperation* m_AsyncOperation;
    bool m_IsIEnumeratorCoroutine;
    // The nested enumerator this one yielded failed on its first step: the
    // wait reference it took is dropped when this one is stopped.
    bool m_HoldsFailedNestedWait;
};
