#pragma once
// POSIX side of Thread: creation with quality-of-service class or stack size,
// scheduling priority, join.

#include <cstddef>
#include <cstdint>
#include <pthread.h>

class Thread;

typedef pthread_t ThreadId;

enum ThreadPriority : int32_t
{
    kThreadPriorityLow = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHigh = 3,
    kThreadPriorityUserInitiated = 4,
    kThreadPriorityUserInteractive = 5,
};

// Quality-of-service classes as the platform's qos_class_t numbers them.
enum ThreadQoSClass : uint32_t
{
    kThreadQoSBackground = 0x09,
    kThreadQoSUtility = 0x11,
    kThreadQoSDefault = 0x15,
    kThreadQoSUserInitiated = 0x19,
    kThreadQoSUserInteractive = 0x21,
};

ThreadQoSClass ThreadPriorityToQoSClass(ThreadPriority priority);
// Target scheduling priority for `priority` given the policy's range and the
// thread's default priority.
int ComputeThreadSchedulingPriority(ThreadPriority priority, int policyMinimum, int policyMaximum, int defaultPriority);

// What PlatformThread asks of the system, replaceable so the computation can
// be exercised without real-time scheduling (which needs privileges on Linux
// and does nothing under its default policy).
struct ThreadSchedulingHooks
{
    int (*setQoSClass)(pthread_attr_t* attr, uint32_t qosClass, int relativePriority);
    int (*getSchedParam)(pthread_t thread, int* policy, int* priority);
    int (*setSchedParam)(pthread_t thread, int policy, int priority);
    int (*priorityMin)(int policy);
    int (*priorityMax)(int policy);
};
// The hooks in use; null members fall back to the system's.
ThreadSchedulingHooks& GetThreadSchedulingHooks();
void ResetThreadSchedulingHooks();

class PlatformThread
{
public:
    PlatformThread() : m_Thread(0), m_DefaultPriority(0), m_Processor(-1) {}

    // False when the system refused to create the thread.
    bool Create(Thread* thread, size_t stackSize, int processor);
    void UpdatePriority(const Thread* thread) const;
    void Enter(const Thread* thread);
    void Exit(const Thread* thread, void* result);
    void Join(const Thread* thread);

    bool HasHandle() const { return m_Thread != 0; }
    bool IsCurrentThread() const;
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessor() const { return m_Processor; }

    static ThreadId GetCurrentThreadID() { return pthread_self(); }

private:
    pthread_t m_Thread;
    int32_t m_DefaultPriority;
    int32_t m_Processor;
};
