/*
 * Runs script enumerators step by step for a MonoBehaviour. A step calls MoveNext, then reads
 * Current, whose class decides what wakes the coroutine next: a delayed call, the end of another
 * coroutine or an asynchronous operation. Records are reference counted, and a pending wait holds
 * one reference that its clean-up callback, the coroutine waited for or a stop gives back. The
 * stop methods cancel delayed calls first and then detach the record from its behaviour. Wrappers
 * collected on the finalizer thread are queued, and the main thread releases their records.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <mutex>
#include <vector>
#include <cmath>

namespace
{
constexpr int kFrameMode = DelayedCallManager::kDelayedFrame | DelayedCallManager::kDelayedNotBeforeNextFrame;
constexpr int kFixedMode = DelayedCallManager::kDelayedFixedStep;
constexpr int kEndOfFrameMode = DelayedCallManager::kDelayedEndOfFrame;

std::atomic<int> gLiveCoroutines{0};

// Records whose wrappers the finalizer thread collected, for the main thread.
std::mutex gFinalizedMutex;
std::vector<void*> gFinalized;
// Whether gFinalized holds records, set and cleared under gFinalizedMutex and
// read without it every frame: false means nothing was queued before the read
// (release under the lock, acquire there); a record queued concurrently by
// the collector's thread waits for the next frame.
std::atomic<bool> gAnyFinalized{false};

// The native pointer a yield object keeps after its header.
template<class T>
T ReadField(ScriptingObjectPtr object)
{
    // Nothing is checked here: the caller must have tested the object's class first, so that the
    // field after the header really is a T.
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}

bool IsOfClass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // A class that is not available matches nothing; without the null tests, two nulls would
    // compare as equal.
    return klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
}

// Drops one reference; at zero the record lets go of everything and is
// deleted unless a wrapper still refers to it. 0 when it was deleted.
int ReleaseReference(Coroutine* coroutine)
{
    return Coroutine::CleanupCoroutine(coroutine);
}
} // namespace

// The single starting reference belongs to the creator, which gives it back after the first step.
Coroutine::Coroutine()
    : ListNode<Coroutine>(this), m_CoroutineMethod(nullptr), m_MoveNext(nullptr), m_Current(nullptr), m_Behaviour(nullptr),
      m_RefCount(1), m_HasScriptWrapper(false), m_IsFinished(false), m_WaitingFor(nullptr), m_ContinueWhenFinished(nullptr),
      m_AsyncOperation(nullptr), m_IsIEnumeratorCoroutine(false), m_HoldsFailedNestedWait(false)
{
    gLiveCoroutines.fetch_add(1);
}

Coroutine::~Coroutine()
{
    gLiveCoroutines.fetch_sub(1);
}

int Coroutine::GetLiveCount()
{
    // Counts records rather than running coroutines: a finished one that a script wrapper still
    // refers to is included.
    return gLiveCoroutines.load();
}

int Coroutine::Run(bool* exceptionThrown)
{
    // Script code run by MoveNext may stop this very coroutine and drop its other references, so
    // the step holds one of its own.
    AddReference();
    ScriptingExceptionPtr exception = nullptr;
    const bool keepGoing = InvokeMoveNext(&exception);
    // Read before the release, which may delete the record. When the step's own reference is the
    // last one, no member may be touched afterwards and exceptionThrown is left unwritten.
    const bool wasLast = m_RefCount == 1;
    ReleaseReference(this);
    if (wasLast)
        return 0;
    if (exceptionThrown != nullptr)
        *exceptionThrown = exception != nullptr;
    // A waiter is not resumed after an exception. It stays linked until this record's clean-up,
    // which drops the waiter's reference without running it.
    if (exception != nullptr)
        return 1;

    if (!keepGoing)
    {
        if (Coroutine* waiter = m_ContinueWhenFinished)
        {
            // Both links are cut before the waiter runs, because its next step may start a new
            // wait. Marking this record finished lets a waiter that yields it again continue at
            // once.
            waiter->m_WaitingFor = nullptr;
            m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour != nullptr)
            {
                m_IsFinished = true;
                waiter->Run();
            }
            // Gives back the reference the waiter took when it began to wait, whether or not it
            // was run.
            ReleaseReference(waiter);
        }
        return 1;
    }
    // The behaviour is null when MoveNext stopped this coroutine; scheduling another step would
    // then bring it back.
    if (m_Behaviour != nullptr)
        ProcessCoroutineCurrent();
    return 1;
}

bool Coroutine::InvokeMoveNext(ScriptingExceptionPtr* exception)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    ScriptingObjectPtr enumerator = m_CoroutineEnumeratorGCHandle.Resolve();
    if (core == nullptr || core->invokeMoveNext == nullptr || enumerator == nullptr)
        return false;
    // The invoked helper writes its answer through this pointer. It starts as false, so a failed
    // call ends the coroutine instead of repeating it.
    bool result = false;
    ScriptingInvocation invocation(core->invokeMoveNext);
    invocation.objectInstanceIDContextForException = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
    invocation.AddObject(enumerator);
    invocation.AddIntPtr(&result);
    invocation.Invoke(exception);
    return result && *exception == nullptr;
}

void Coroutine::ProcessCoroutineCurrent()
{
    ScriptingObjectPtr enumerator = m_CoroutineEnumeratorGCHandle.Resolve();
    if (enumerator == nullptr || m_Current == nullptr)
        return;
    ScriptingInvocation invocation(enumerator, m_Current);
    // Methods of a value type expect a pointer to the data itself, not to the boxed object around
    // it.
    if (scripting_class_is_valuetype(scripting_object_get_class(enumerator)))
    {
        invocation.object = nullptr;
        invocation.valueTypeObject = scripting_object_unbox(enumerator);
    }
    invocation.objectInstanceIDContextForException = m_Behaviour->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr current = invocation.Invoke(&exception);
    // No reference is taken on this path, so nothing is pending and the record is cleaned up once
    // its caller lets go.
    if (exception != nullptr)
        return;
    if (current != nullptr)
    {
        HandleIEnumerableCurrentReturnValue(current);
        return;
    }
    AddReference();
    ScheduleContinue(0.0f, kFrameMode);
}

// The caller must have added a reference for the pending call. CleanupCoroutine is handed over
// with it and drops that reference when the call is cleaned up.
void Coroutine::ScheduleContinue(float delay, int mode)
{
    CallDelayed(&ContinueCoroutine, PPtr<Object>(m_Behaviour), delay, this, 0.0f, &CleanupCoroutine, mode);
}

// Picks the wait by the class of the yielded value, tested in order. A path that leaves something
// pending adds a reference first; a path that returns without one lets the coroutine end when its
// current holder releases it.
void Coroutine::HandleIEnumerableCurrentReturnValue(ScriptingObjectPtr value)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClassPtr klass = scripting_object_get_class(value);
    const int32_t ownerID = m_Behaviour->GetInstanceID();

    if (core != nullptr && IsOfClass(klass, core->waitForSeconds))
    {
        AddReference();
        const float seconds = ReadField<float>(value);
        // The NaN is only reported here; the wait is still scheduled with it.
        if (std::isnan(seconds))
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.", ownerID);
        ScheduleContinue(seconds, kFrameMode);
        return;
    }
    if (core != nullptr && IsOfClass(klass, core->waitForFixedUpdate))
    {
        AddReference();
        ScheduleContinue(0.0f, kFixedMode);
        return;
    }
    if (core != nullptr && IsOfClass(klass, core->waitForEndOfFrame))
    {
        AddReference();
        ScheduleContinue(-1.0f, kEndOfFrameMode);
        return;
    }
    if (common != nullptr && IsOfClass(klass, common->iEnumerator))
    {
        // Taken before the nested coroutine starts, because its first step runs inside the call
        // below and may run script code that stops this one.
        AddReference();
        Coroutine* nested = nullptr;
        const bool started = m_Behaviour->TryCreateAndRunCoroutine(value, nullptr, &nested);
        if (!started)
        {
            // Never resumed; the reference is dropped when this one stops.
            m_HoldsFailedNestedWait = true;
            return;
        }
        // The nested enumerator finished within its first step, so there is nothing to wait for
        // and this coroutine goes on by a delayed call.
        if (nested == nullptr)
        {
            ScheduleContinue(0.0f, kFrameMode);
            return;
        }
        // The links run both ways: the nested record knows whom to resume, and this one knows whom
        // to detach from when stopped. The flag lets the compare functions find the nested
        // record's pending call when this coroutine is the one being stopped.
        nested->m_ContinueWhenFinished = this;
        m_WaitingFor = nested;
        nested->m_IsIEnumeratorCoroutine = true;
        m_IsIEnumeratorCoroutine = true;
        return;
    }
    if (core != nullptr && IsOfClass(klass, core->coroutine))
    {
        Coroutine* other = ReadField<Coroutine*>(value);
        if (other == nullptr)
        {
            AddReference();
            ScheduleContinue(0.0f, kFrameMode);
            return;
        }
        if (other->m_IsFinished)
        {
            // The next step runs immediately, inside this call. Nothing stays pending, so no
            // reference is added.
            ContinueCoroutine(m_Behaviour, this);
            return;
        }
        // A record has room for one waiter. The second one gets a log message and no reference, so
        // it is not resumed.
        if (other->m_ContinueWhenFinished != nullptr)
        {
            VORLA_LOG_AT("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another "
                         "coroutine!",
                         kLogMessageFlagLog, ownerID);
            return;
        }
        AddReference();
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return;
    }
    AsyncOperation* operation = nullptr;
    if (core != nullptr && IsOfClass(klass, core->asyncOperation))
        operation = ReadField<AsyncOperation*>(value);
    if (operation != nullptr)
    {
        AddReference();
        if (operation->IsDone())
        {
            ScheduleContinue(0.0f, kFrameMode);
            return;
        }
        if (!operation->HasCoroutineCallback())
        {
            // The operation now holds the reference added above. It is retained in turn, because
            // the clean-up must still reach it to clear the callback; an operation kept from an
            // earlier yield is released first.
            operation->SetCoroutineCallback(&ContinueCoroutine, m_Behaviour, this, &CleanupCoroutine);
            if (m_AsyncOperation != nullptr)
                m_AsyncOperation->Release();
            operation->Retain();
            m_AsyncOperation = operation;
            return;
        }
        ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can "
                          "only be yielded once.",
                          ownerID);
        ScheduleContinue(0.0f, kFrameMode);
        return;
    }
    // Values of other classes, and operation objects without a native operation, wait like a null
    // yield.
    AddReference();
    ScheduleContinue(0.0f, kFrameMode);
}

int Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A stopped coroutine has a null behaviour and a destroyed owner resolves to null, so neither
    // is resumed.
    if (object != nullptr && object == static_cast<Object*>(coroutine->m_Behaviour))
        return coroutine->Run();
    ErrorString("Coroutine continue failure");
    return 1;
}

// Drops one reference and, at zero, takes the record apart. It serves as the clean-up callback of
// delayed calls and asynchronous operations and is also called directly. The answer is 0 only when
// the record was deleted, after which the pointer must not be used.
int Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return 1;
    coroutine->m_IsFinished = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // Unlinked before the recursive call, so that the waiter's own clean-up does not reach
        // back into this record. The waiter only loses a reference here; it is not run.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        CleanupCoroutine(waiter);
    }
    if (Coroutine* waitee = coroutine->m_WaitingFor)
    {
        // The coroutine waited for carries on, but must no longer point at a record that may be
        // deleted below.
        waitee->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        // Cleared before the release, since the operation may outlive this record and would
        // otherwise call into it.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    coroutine->m_CoroutineEnumeratorGCHandle.ReleaseAndClear();
    // The script object still holds the pointer, so the finished record stays readable until the
    // wrapper is collected; CleanupCoroutineGC deletes it then.
    if (coroutine->m_HasScriptWrapper)
        return 1;
    delete coroutine;
    return 0;
}

// Decides whether a pending call belongs to the enumerator being stopped. It matches the
// coroutine's own enumerator, or that of the coroutine waiting for it when it was started by
// yielding an enumerator. A record already cleaned up has none and matches nothing.
bool Coroutine::CompareCoroutineEnumerator(void* userData, void* enumeratorSlot)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    ScriptingObjectPtr enumerator = *static_cast<ScriptingObjectPtr*>(enumeratorSlot);
    ScriptingObjectPtr own = coroutine->m_CoroutineEnumeratorGCHandle.Resolve();
    if (own == nullptr)
        return false;
    if (own == enumerator)
        return true;
    Coroutine* waiter = coroutine->m_ContinueWhenFinished;
    return coroutine->m_IsIEnumeratorCoroutine && waiter != nullptr &&
           waiter->m_CoroutineEnumeratorGCHandle.Resolve() == enumerator;
}

bool Coroutine::CompareCoroutineDirect(void* userData, void* other)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A nested coroutine also matches through its waiter, so stopping the outer one cancels the
    // pending call of the inner one.
    return coroutine == other || (coroutine->m_IsIEnumeratorCoroutine && coroutine->m_ContinueWhenFinished == other);
}

void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (!coroutine->m_HasScriptWrapper)
        return;
    // With no references left, the record was kept only for its wrapper and is deleted now.
    // Otherwise the flag is cleared and the last release deletes it.
    if (coroutine->m_RefCount <= 0)
    {
        if (coroutine->IsInList())
            ErrorString("coroutine->IsInList()");
        delete coroutine;
        return;
    }
    coroutine->m_HasScriptWrapper = false;
}

// Runs on the finalizer thread and only stores the pointer; the record itself is touched later on
// the main thread.
void Coroutine::QueueWrapperFinalized(void* coroutine)
{
    std::lock_guard<std::mutex> lock(gFinalizedMutex);
    gFinalized.push_back(coroutine);
    gAnyFinalized.store(true, std::memory_order_release);
}

void Coroutine::ReleaseFinalizedWrappers()
{
    if (!gAnyFinalized.load(std::memory_order_acquire))
        return;
    std::vector<void*> records;
    {
        // The queue is emptied and the flag cleared under one lock. Done separately, a record
        // queued in between could sit behind a false flag. The clean-up runs after the lock is
        // released, so it does not hold up the finalizer thread.
        std::lock_guard<std::mutex> lock(gFinalizedMutex);
        records.swap(gFinalized);
        gAnyFinalized.store(false, std::memory_order_release);
    }
    for (void* record : records)
        CleanupCoroutineGC(record);
}

// Detaches the coroutine and drops the reference of a wait that is not a delayed call. Delayed
// calls must be cancelled beforehand, because their clean-up drops their own reference. The
// release may delete the record, so each branch ends with it.
void Coroutine::DoStopCoroutine()
{
    RemoveFromList();
    m_Behaviour = nullptr;
    if (Coroutine* waitee = m_WaitingFor)
    {
        waitee->m_ContinueWhenFinished = nullptr;
        m_WaitingFor = nullptr;
        ReleaseReference(this);
        return;
    }
    // An operation that already resumed this coroutine keeps no reference of
    // it: its own clean-up drops that one once the resumed step returns.
    if (m_AsyncOperation != nullptr && m_AsyncOperation->WaitsToResume(this))
    {
        ReleaseReference(this);
        return;
    }
    if (m_HoldsFailedNestedWait)
    {
        // No call or operation owns this reference, so the stop has to drop it. The flag is
        // cleared first, because the record may be gone afterwards and a second stop must not
        // release again.
        m_HoldsFailedNestedWait = false;
        ReleaseReference(this);
    }
}

// MonoBehaviour's coroutine operations.

bool MonoBehaviour::TryCreateAndRunCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** out)
{
    *out = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (common != nullptr && enumerator != nullptr)
    {
        // The lookup goes through the object's own class, giving its implementation of the
        // interface method. Either method stays null when the object or the interface is missing,
        // and the start is then refused.
        if (common->iEnumerator_MoveNext != nullptr)
            moveNext = scripting_object_get_virtual_method(enumerator, common->iEnumerator_MoveNext);
        if (common->iEnumerator_Current != nullptr)
            current = scripting_object_get_virtual_method(enumerator, common->iEnumerator_Current);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        if (method != nullptr)
            VORLA_LOG_AT(Format("Coroutine '%s' couldn't be started!", scripting_method_get_name(method)).c_str(), kLogMessageFlagLog,
                         GetInstanceID());
        else
            VORLA_LOG_AT("Coroutine couldn't be started!", kLogMessageFlagLog, GetInstanceID());
        return false;
    }

    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumeratorGCHandle.AcquireStrong(enumerator);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;
    // Linked before the first step, so script code in that step can already find and stop the
    // coroutine.
    m_ActiveCoroutines.push_front(*coroutine);

    bool threw = false;
    coroutine->Run(&threw);
    // Read before the creator's reference is released. A count above 1 means a wait holds the
    // record, so it survives and can be handed out; at 1 the release cleans it up and out stays
    // null.
    const bool waiting = coroutine->m_RefCount > 1;
    ReleaseReference(coroutine);
    if (waiting)
    {
        *out = coroutine;
        return true;
    }
    // A coroutine that ended in its first step counts as started unless MoveNext threw.
    return !threw;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged2(ScriptingObjectPtr enumerator)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()).c_str(),
                          GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    TryCreateAndRunCoroutine(enumerator, nullptr, &coroutine);
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    // A coroutine that finished or failed in its first step has no record left, so the script gets
    // null instead of a wrapper.
    if (coroutine == nullptr || core == nullptr || core->coroutine == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = scripting_object_new(core->coroutine);
    if (wrapper == nullptr)
        return nullptr;
    *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) = coroutine;
    // From here the record outlives its last reference until the wrapper is collected, so the
    // pointer stored in the wrapper stays valid.
    coroutine->SetHasScriptWrapper();
    return wrapper;
}

Coroutine* MonoBehaviour::HandleCoroutineReturnValue(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (method == nullptr || common == nullptr || !IsCoroutine(method, *common))
        return nullptr;
    Coroutine* coroutine = nullptr;
    TryCreateAndRunCoroutine(result, method, &coroutine);
    // Null as well when the started coroutine already ended in its first step.
    return coroutine;
}

// Cancelling its pending step cleans the record up, which deletes it when
// that was its last reference: it is held for the stop and let go of after.
void MonoBehaviour::StopCoroutineManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    coroutine->AddReference();
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineDirect, coroutine);
    // False when the cancelled call's clean-up or an earlier stop has already detached the
    // coroutine, or when it belongs to another behaviour.
    if (coroutine->m_Behaviour == this)
        coroutine->DoStopCoroutine();
    ReleaseReference(coroutine);
}

void MonoBehaviour::StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // The comparer reads the enumerator through this address of a local, which is needed only
    // during the call. Cancelling comes before the walk below because its clean-up may unlink and
    // delete records of the list.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &Coroutine::CompareCoroutineEnumerator,
                                   &enumerator);
    // The list holds the newest first: the oldest match is the last one.
    Coroutine* match = nullptr;
    for (ListNode<Coroutine>& node : m_ActiveCoroutines)
    {
        if (node->GetEnumerator() == enumerator)
            match = node.GetData();
    }
    if (match != nullptr)
        match->DoStopCoroutine();
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Without a compare function, the call is not limited to one coroutine of this behaviour.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine);
    // Oldest first: the list holds the newest at the front.
    while (!m_ActiveCoroutines.empty())
    {
        // The walk restarts from the front each time, because a stop can delete other records and
        // leave an iterator dangling. Each stop unlinks its record first, so the loop ends; four
        // coroutines take 4 + 3 + 2 + 1 visits.
        Coroutine* oldest = nullptr;
        for (ListNode<Coroutine>& node : m_ActiveCoroutines)
            oldest = node.GetData();
        oldest->DoStopCoroutine();
    }
}

int MonoBehaviour::GetActiveCoroutineCount()
{
    // Stopped and cleaned-up coroutines have left the list, even where a wrapper keeps the record
    // alive.
    return m_ActiveCoroutines.size();
}
