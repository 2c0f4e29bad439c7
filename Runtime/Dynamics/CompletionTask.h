#pragma once
// The continuation of a physics step: the kit runs it once the step's work is
// done, on whichever thread its dispatcher uses, while the main thread helps
// with queued engine jobs until it has run.

#include "Platform/Physics/PxTask.h"

#include <atomic>

namespace physx
{
class PxScene;
}

class CompletionTask : public physx::PxLightCpuTask
{
public:
    // Main thread: readies the task for one step of the scene, holding one reference.
    void Init(physx::PxScene* scene);
    // Any thread.
    void run() override;
    const char* getName() const override { return "Completion Task"; }
    // Main thread: runs job-queue jobs until run has been called; never sleeps.
    bool ProcessAllPhysicsTasks();

private:
    // Set on a worker, polled by the main thread: release on set, acquire on poll.
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};

// The one instance the physics step uses.
extern CompletionTask s_SceneCompletionTask;
