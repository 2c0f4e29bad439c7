/*
 * Steps physics scenes and waits for them through a CompletionTask, first with a job queue and
 * then without one. The fixture creates the queue with 0 or 3 workers and a scene whose dispatcher
 * turns kit tasks into engine jobs; the later tests use the engine's own dispatcher on the calling
 * thread. A step has a fixed order: Init the task, pass it to simulate, drop the reference Init
 * gave, wait with ProcessAllPhysicsTasks, then fetch the results. Both routes share
 * s_SceneCompletionTask, so one step must end before the next begins.
 */
#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsScene.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace physx;

namespace
{
struct TestAllocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32.
        // The kit needs its blocks on 16-byte boundaries.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

// Counts errors instead of printing them. It hears from a foundation created with it; when a
// running kit is reused, the count stays 0.
struct QuietErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override { ++count; }
    int count = 0;
};

// Kit tasks as engine jobs: the task's run, then its release.
struct JobDispatcher : PxCpuDispatcher
{
    static void Run(void* data)
    {
        PxBaseTask* task = (PxBaseTask*)data;
        task->run();
        task->release();
    }
    void submitTask(PxBaseTask& task) override
    {
        // The fence is dropped without waiting because submitTask must not block. The kit follows
        // its tasks through their own references.
        JobFence fence;
        ScheduleJobInternal(fence, Run, &task);
        ClearFenceWithoutSync(fence);
    }
    // The extra one stands for the waiting thread, which runs jobs too.
    PxU32 getWorkerCount() const override { return JobSystem::GetJobQueueThreadCount() + 1; }
};

PxFilterFlags Contacts(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& flags,
    const void*, PxU32)
{
    flags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

struct SetDoneJob
{
    // Calls run alone, without release, because this task was not submitted through a dispatcher.
    static void Run(void* data) { ((CompletionTask*)data)->run(); }
};

// The parameter is the number of worker threads.
class CompletionTaskTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        CreateJobQueue("Physics Test Jobs", "Physics Test Worker", GetParam());
        // The kit is process-wide: reuse one the physics manager already started.
        physics = PxGetPhysics();
        if (physics == nullptr)
        {
            foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
            ASSERT_NE(foundation, nullptr);
            physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
            ASSERT_NE(physics, nullptr);
        }
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = Contacts;
        scene = physics->createScene(desc);
    }

    void TearDown() override
    {
        if (scene)
            scene->release();
        // A foundation is set here only when SetUp started the kit itself, so a reused kit is left
        // running. The scene goes first, then physics, then the foundation, and the queue last,
        // since the scene's dispatcher schedules on it.
        if (foundation)
        {
            physics->release();
            foundation->release();
        }
        DestroyJobQueue();
    }

    TestAllocator allocator;
    QuietErrors errors;
    JobDispatcher dispatcher;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
};
} // namespace

// With no workers the main thread runs the task inside the job loop itself.
INSTANTIATE_TEST_SUITE_P(Workers, CompletionTaskTest, ::testing::Values(0, 3));

TEST_P(CompletionTaskTest, WaitEndsOnceAJobHasRunTheTask)
{
    CompletionTask task;
    task.Init(scene);
    EXPECT_EQ(task.getReference(), 1);
    EXPECT_EQ(task.getTaskManager(), scene->getTaskManager());
    EXPECT_EQ(task.getContinuation(), nullptr);
    JobFence fence;
    ScheduleJobInternal(fence, SetDoneJob::Run, &task);
    EXPECT_TRUE(task.ProcessAllPhysicsTasks());
    // The wait above can end while the job is still returning from run. Completing the fence keeps
    // the local task alive until the job is done with it.
    CompleteFenceInternal(fence);
}

TEST_P(CompletionTaskTest, StepRunsAsJobsAndEndsWithTheTask)
{
    PxMaterial* material = physics->createMaterial(0.6f, 0.6f, 0);
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 10, 0)));
    body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    scene->addActor(*body);
    // The same instance serves every step.
    for (int k = 1; k <= 3; ++k)
    {
        s_SceneCompletionTask.Init(scene);
        scene->simulate(0.02f, &s_SceneCompletionTask);
        // Init leaves one reference and simulate holds its own until the step is done. Without
        // this line the count would never reach zero, the task would not run and the wait below
        // would not end.
        s_SceneCompletionTask.removeReference();
        EXPECT_TRUE(s_SceneCompletionTask.ProcessAllPhysicsTasks());
        // Asks without blocking, so it shows that the step was already over when the wait
        // returned.
        EXPECT_TRUE(scene->checkResults(false));
        EXPECT_TRUE(scene->fetchResults(true));
        // Velocity is updated before position, so after k steps of 0.02 the fall is g * 0.0004 *
        // (1 + ... + k). For k = 3 that is 9.81 * 0.0004 * 6 = 0.0235, leaving y at about 9.9765.
        EXPECT_NEAR(body->getGlobalPose().p.y, 10.0f - 9.81f * 0.0004f * k * (k + 1) / 2, 1e-4f);
    }
    EXPECT_EQ(errors.count, 0);
}

struct ThreadTask : PxLightCpuTask
{
    void run() override { ranOn = std::this_thread::get_id(); }
    const char* getName() const override { return "Thread"; }
    std::thread::id ranOn;
};

// Tests and benchmarks may have no job queue: the engine's dispatcher then runs kit tasks inline.
TEST(PhysxJobDispatcher, WithoutJobQueueRunsTaskOnCallingThread)
{
    ASSERT_FALSE(JobQueueCreated());
    ThreadTask task;
    gCpuDispatcher.submitTask(task);
    // Read straight after submitTask with no waiting, which is valid because the task has already
    // run inside that call.
    EXPECT_EQ(task.ranOn, std::this_thread::get_id());
}

TEST(PhysxJobDispatcher, WithoutJobQueueSceneStepCompletes)
{
    ASSERT_FALSE(JobQueueCreated());
    // Declared before the kit objects and alive until the end, because a foundation created here
    // keeps using both.
    TestAllocator allocator;
    QuietErrors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = PxGetPhysics();
    if (physics == nullptr)
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
    }
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.cpuDispatcher = &gCpuDispatcher;
    desc.filterShader = Contacts;
    PxScene* scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    PxMaterial* material = physics->createMaterial(0.6f, 0.6f, 0);
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 10, 0)));
    body->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    scene->addActor(*body);
    s_SceneCompletionTask.Init(scene);
    scene->simulate(0.02f, &s_SceneCompletionTask);
    s_SceneCompletionTask.removeReference();
    EXPECT_TRUE(s_SceneCompletionTask.ProcessAllPhysicsTasks());
    EXPECT_TRUE(scene->fetchResults(true));
    // One step falls 9.81 * 0.0004 = 0.0039.
    EXPECT_NEAR(body->getGlobalPose().p.y, 10.0f - 9.81f * 0.0004f, 1e-4f);
    scene->release();
    material->release();
    if (foundation)
    {
        physics->release();
        foundation->release();
    }
}

TEST(CompletionTask, Name)
{
    CompletionTask task;
    EXPECT_STREQ(task.getName(), "Completion Task");
}

TEST(Joint, WithoutKitJointReportsZero)
{
    Vorla::Joint joint;
    // The values start non-zero, so the zeros below must have been written by the call.
    Vector3f force(1, 2, 3), torque(4, 5, 6);
    joint.GetCurrentForces(force, torque);
    EXPECT_EQ(force.x, 0);
    EXPECT_EQ(force.y, 0);
    EXPECT_EQ(force.z, 0);
    EXPECT_EQ(torque.x, 0);
    EXPECT_EQ(torque.y, 0);
    EXPECT_EQ(torque.z, 0);
}
