/*
 * Init has to come before the step is submitted: it clears the flag that run sets and
 * ProcessAllPhysicsTasks polls.
 */
#include "Runtime/Dynamics/CompletionTask.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Jobs/JobSystem.h"

CompletionTask s_SceneCompletionTask;

void CompletionTask::Init(physx::PxScene* scene)
{
    mTm = scene->getTaskManager();
    mRefCount.store(1, std::memory_order_relaxed);
    mCont = nullptr;
    m_Scene = scene;
    m_Done.store(false, std::memory_order_relaxed);
}

void CompletionTask::run()
{
    // The release makes the step's writes visible to the thread that sees the flag.
    m_Done.store(true, std::memory_order_release);
}

bool CompletionTask::ProcessAllPhysicsTasks()
{
    while (!m_Done.load(std::memory_order_acquire))
        JobSystem::ExecuteOneJobQueueJob();
    return true;
}
