/*
 * Attaches the calling thread to the scripting runtime if it is neither the main thread nor
 * already attached, and keeps one pointer per thread for a set and get pair. A pointer set on one
 * thread is not seen by a get on another.
 */
#include "Runtime/Scripting/ScopedThreadAttach.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

ScopedThreadAttach::ScopedThreadAttach(ScriptingDomainPtr domain)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    // Nested scopes on one thread attach it only once, and the domain matters only for that
    // attach.
    if (!scripting_thread_is_attached())
        scripting_thread_attach(domain);
}

namespace
{
ThreadSpecificValue<void*>& BehaviourBeingTransferred()
{
    static ThreadSpecificValue<void*> value;
    return value;
}

// Re-creating the key at clean-up resets the record on every thread.
void RecreateBehaviourBeingTransferred(void*)
{
    BehaviourBeingTransferred().Recreate();
}
RegisterRuntimeInitializeAndCleanup s_ResetBehaviourBeingTransferred(nullptr, &RecreateBehaviourBeingTransferred, -1000000);
} // namespace

void ThreadAndSerializationSafeCheckSetMonoBehaviourBeingTransferred(void* behaviour)
{
    BehaviourBeingTransferred() = behaviour;
}

void* ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred()
{
    return BehaviourBeingTransferred();
}

void ThreadAndSerializationSafeCheckInitFromMainThread() {}
void ThreadAndSerializationSafeCheckSetMonoBehaviourConstructorBeingCalled(void*) {}
