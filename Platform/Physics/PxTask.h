#pragma once
// The kit's tasks: the scene's step work and its continuation are tasks that
// a CPU dispatcher runs (the engine hands them to its job workers). A light
// CPU task is submitted when its reference count falls to 0; after run, the
// dispatcher calls release, which drops one reference of the continuation.

#include "Platform/Physics/PxFoundation.h"

#include <atomic>

namespace physx
{
class PxTaskManager;

class PxBaseTask
{
public:
    PxBaseTask() = default;
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxU32 mEventID = 0xFFFF;
    PxTaskManager* mTm = nullptr;
};

class PxLightCpuTask : public PxBaseTask
{
public:
    PxLightCpuTask() = default;
    ~PxLightCpuTask() override {}

    // Ready the task for one use: one reference (the caller's), the
    // continuation (when given) holds one more reference until this task is released.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont; }

    void addReference() override;
    // The last reference submits the task to the manager's dispatcher.
    void removeReference() override;
    PxI32 getReference() const override { return mRefCount.load(std::memory_order_acquire); }
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
    friend class PxTaskManager;
};

// Runs kit tasks; submitTask may be called from any thread.
class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() {}
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void setCpuDispatcher(PxCpuDispatcher& dispatcher) { m_Dispatcher = &dispatcher; }
    void addReference(PxLightCpuTask& task);
    // Without a dispatcher the task runs and is released on the calling thread.
    void decrReference(PxLightCpuTask& task);
    void submit(PxBaseTask& task);

private:
    PxCpuDispatcher* m_Dispatcher;
};
} // namespace physx
