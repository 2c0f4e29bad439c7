#include "Runtime/Scripting/ScopedThreadAttach.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Thread.h"

ScopedThreadAttach::ScopedThreadAttach(ScriptingDomainPtr domain)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    if (!scripting_thread_is_attached())
        scripting_thread_attach(domain);
}

namespace
{
thread_local void* t_BehaviourBeingTransferred = nullptr;
} // namespace

void ThreadAndSerializationSafeCheckSetMonoBehaviourBeingTransferred(void* behaviour)
{
    t_BehaviourBeingTransferred = behaviour;
}

void* ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred()
{
    return t_BehaviourBeingTransferred;
}

void ThreadAndSerializationSafeCheckInitFromMainThread() {}
void ThreadAndSerializationSafeCheckSetMonoBehaviourConstructorBeingCalled(void*) {}
