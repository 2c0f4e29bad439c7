/*
 * Starts, prioritises and joins one pthread on behalf of a Thread. Create launches it and records
 * the priority the system gave it, which UpdatePriority later uses as the middle of its scale.
 * Scheduling calls pass through a table of replaceable hooks that falls back to the system
 * functions. A zero m_Thread means there is no thread to join, and both Create and Join restore
 * that state.
 */
#include "Runtime/Threads/PlatformThread.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadHelper.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sched.h>

ThreadQoSClass ThreadPriorityToQoSClass(ThreadPriority priority)
{
    switch (priority)
    {
        case kThreadPriorityLow: return kThreadQoSBackground;
        case kThreadPriorityBelowNormal: return kThreadQoSUtility;
        case kThreadPriorityUserInitiated: return kThreadQoSUserInitiated;
        case kThreadPriorityUserInteractive: return kThreadQoSUserInteractive;
        default: return kThreadQoSDefault;
    }
}

// Maps onto the range of the thread's current policy. With minimum 10, maximum 50 and default 30,
// below-normal gives 10 + 20 / 2 = 20, both user classes give 50, and low falls to the default
// case with 10.
int ComputeThreadSchedulingPriority(ThreadPriority priority, int policyMinimum, int policyMaximum, int defaultPriority)
{
    switch (priority)
    {
        case kThreadPriorityBelowNormal: return policyMinimum + (defaultPriority - policyMinimum) / 2;
        case kThreadPriorityNormal: return defaultPriority;
        case kThreadPriorityUserInitiated:
        case kThreadPriorityUserInteractive: return policyMaximum;
        default: return policyMinimum;
    }
}

namespace
{
typedef int (*QoSSetter)(pthread_attr_t*, uint32_t, int);

int NoQoSClass(pthread_attr_t*, uint32_t, int)
{
    return 0;
}

// Looked up by name once: systems without quality-of-service classes get the
// do-nothing setter.
QoSSetter SystemQoSSetter()
{
    // A function-local static, so the lookup runs once even when several threads arrive here
    // together.
    static QoSSetter setter = [] {
        void* sym = dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np");
        return sym ? reinterpret_cast<QoSSetter>(sym) : &NoQoSClass;
    }();
    return setter;
}

int SystemGetSchedParam(pthread_t thread, int* policy, int* priority)
{
    sched_param param{};
    int r = pthread_getschedparam(thread, policy, &param);
    // The output is written only on success; on failure the caller's value stays as it was.
    if (r == 0)
        *priority = param.sched_priority;
    return r;
}

int SystemSetSchedParam(pthread_t thread, int policy, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(thread, policy, &param);
}

// Each entry is optional: a null one selects the system call in the wrappers below. The table is
// read without a lock.
ThreadSchedulingHooks gHooks;

int SetQoSClass(pthread_attr_t* attr, uint32_t qos)
{
    return (gHooks.setQoSClass ? gHooks.setQoSClass : SystemQoSSetter())(attr, qos, 0);
}
int GetSchedParam(pthread_t t, int* policy, int* priority)
{
    return (gHooks.getSchedParam ? gHooks.getSchedParam : &SystemGetSchedParam)(t, policy, priority);
}
int SetSchedParam(pthread_t t, int policy, int priority)
{
    return (gHooks.setSchedParam ? gHooks.setSchedParam : &SystemSetSchedParam)(t, policy, priority);
}
int PriorityMin(int policy)
{
    return gHooks.priorityMin ? gHooks.priorityMin(policy) : sched_get_priority_min(policy);
}
int PriorityMax(int policy)
{
    return gHooks.priorityMax ? gHooks.priorityMax(policy) : sched_get_priority_max(policy);
}
}

ThreadSchedulingHooks& GetThreadSchedulingHooks()
{
    return gHooks;
}

void ResetThreadSchedulingHooks()
{
    gHooks = ThreadSchedulingHooks{};
}

bool PlatformThread::Create(Thread* thread, size_t stackSize, int processor)
{
    m_DefaultPriority = 0;
    m_Processor = processor;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // An explicit stack size leaves the quality-of-service class unset; only threads with the
    // default stack size get one from their priority.
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, stackSize);
    else
        SetQoSClass(&attr, ThreadPriorityToQoSClass(thread->m_Priority));

    int r = pthread_create(&m_Thread, &attr, &Thread::RunThreadWrapper, thread);
    pthread_attr_destroy(&attr);
    if (r != 0)
    {
        // Zero marks "no thread" for IsCurrentThread and Join, as a failed pthread_create leaves
        // the ID undefined.
        m_Thread = 0;
        return false;
    }

    int policy = 0;
    int priority = 0;
    // Must come before UpdatePriority, which would otherwise change the very value recorded here.
    // If the query fails, the default stays 0.
    if (GetSchedParam(m_Thread, &policy, &priority) == 0)
        m_DefaultPriority = priority;
    if (thread->m_Priority != kThreadPriorityNormal)
        UpdatePriority(thread);
    return true;
}

void PlatformThread::UpdatePriority(const Thread* thread) const
{
    int policy = 0;
    int current = 0;
    if (GetSchedParam(m_Thread, &policy, &current) != 0)
        return;
    // The limits depend on the policy, so they are asked for the one the thread runs under now.
    int target = ComputeThreadSchedulingPriority(thread->GetPriority(), PriorityMin(policy), PriorityMax(policy), m_DefaultPriority);
    if (target != current)
        SetSchedParam(m_Thread, policy, target);
}

void PlatformThread::Enter(const Thread* thread)
{
    ThreadHelper::SetThreadProcessor(thread, m_Processor);
}

void PlatformThread::Exit(const Thread*, void*)
{
}

bool PlatformThread::IsCurrentThread() const
{
    return m_Thread != 0 && pthread_equal(m_Thread, pthread_self());
}

void PlatformThread::Join(const Thread* thread)
{
    char message[256];
    // Taken before the join, because m_Thread is cleared at the end and the error path still needs
    // the answer.
    const bool self = IsCurrentThread();
    if (self)
    {
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", thread->GetName() ? thread->GetName() : "");
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogMessageFlagError);
    }
    if (m_Thread != 0)
    {
        int r = pthread_join(m_Thread, nullptr);
        if (r != 0)
        {
            snprintf(message, sizeof(message), "Error joining threads: %d", r);
            DebugStringToFile(message, 0, __FILE__, __LINE__, kLogMessageFlagError);
            // Nobody can join a thread that tried to join itself: let the
            // system release it when it ends.
            if (self)
                pthread_detach(m_Thread);
        }
        // Cleared even after a failed join, so a second Join does nothing instead of using an ID
        // the system may have given to another thread.
        m_Thread = 0;
    }
}
