/*
 * Holds the process-wide kit handles and ties the kit to the engine: its memory to the physics
 * label, its messages to the log, its tasks to the job queue and its pair filtering to the physics
 * manager's rules. The filter depends on the word layout that ShapeFilterBits describes, so
 * whatever writes a shape's filter data must keep to it.
 */
#include "Runtime/Dynamics/PhysicsScene.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

physx::PxFoundation* gFoundation = nullptr;
physx::PxPhysics* gPhysicsSDK = nullptr;
physx::PxCooking* gCooking = nullptr;
physx::PxScene* gPhysicsScene = nullptr;

TransformChangeSystemHandle gColliderChangeHandle_S;
TransformChangeSystemHandle gColliderChangeHandle_TR;
TransformChangeSystemHandle gBodyChangeHandle;
TransformChangeSystemHandle gBodyPhysicsAnimationHandle;
TransformHierarchyChangeSystemHandle gColliderHierarchyChangeHandle = -1;

NovodexAllocator gAllocator;
ErrorStream gErrorStream;
PhysxJobDispatcher gCpuDispatcher;

physx::PxScene* GetDynamicsScene()
{
    return gPhysicsScene;
}

physx::PxFilterFlags _SimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                             physx::PxFilterData filterData0,
                                             physx::PxFilterObjectAttributes attributes1,
                                             physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                             const void*, physx::PxU32)
{
    // Without a manager no layer rule or ignore list exists yet.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool ignoreLayers = manager != nullptr &&
                              manager->GetIgnoreCollision(int(filterData0.word0 & kFilterLayerMask),
                                                          int(filterData1.word0 & kFilterLayerMask));
    const bool ignorePair = manager != nullptr && manager->GetIgnoreCollision(filterData0, filterData1);
    if ((filterData0.word2 & kFilterCollisionsDisabled) != 0 || (filterData1.word2 & kFilterCollisionsDisabled) != 0 ||
        ignoreLayers || ignorePair)
        return physx::PxFilterFlag::eSUPPRESS;

    const bool trigger = ((attributes0 | attributes1) & physx::PxFilterObjectFlag::eTRIGGER) != 0;
    const physx::PxPairFlags base = trigger ? physx::PxPairFlag::eTRIGGER_DEFAULT : physx::PxPairFlag::eCONTACT_DEFAULT;
    const uint32_t a = filterData0.word2;
    const uint32_t b = filterData1.word2;
    // Bit n+2 of one shape asks for bit n of the other. With a = 4 and b = 1, (4 >> 2) & 1 is 1
    // and continuous detection is on; with 4 on both sides, 1 & 4 is 0 and it stays off.
    const physx::PxPairFlags ccd = ((((a >> 2) & b) | ((b >> 2) & a)) & kFilterContinuousMask) != 0
                                       ? physx::PxPairFlag::eSOLVE_CONTACT | physx::PxPairFlag::eDETECT_CCD_CONTACT
                                       : 0;
    // The shift drops the layers and keeps the extra flags of both shapes: 0x405 and 0x003 combine
    // to 0x407, which leaves 4.
    pairFlags = ((filterData0.word0 | filterData1.word0) >> kFilterPairFlagsShift) | base | ccd;
    return physx::PxFilterFlag::eDEFAULT;
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return malloc_internal(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* ptr)
{
    free_alloc_internal(ptr, kMemPhysics);
}

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == physx::PxErrorCode::eDEBUG_WARNING || code == physx::PxErrorCode::ePERF_WARNING)
        return;
    char text[10240];
    VFormatBuffer(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
    text[sizeof(text) - 1] = '\0';
    // Information is logged under this file's position, while errors carry the kit's own file and
    // line.
    if (code == physx::PxErrorCode::eDEBUG_INFO)
        DebugStringToFile(text, 0, __FILE__, __LINE__, kLogMessageFlagLog);
    else
        DebugStringToFile(text, 0, file != nullptr ? file : "", line, kLogMessageFlagError);
}

namespace
{
void PhysxJobFunc(void* data)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(data);
    task->run();
    // Releasing comes last because it lets dependent tasks start and may end the task's life; the
    // task must not be touched afterwards.
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    // Without a job queue (tests, tools) the caller's thread is the only worker.
    if (!JobQueueCreated())
    {
        PhysxJobFunc(&task);
        return;
    }
    // The fence is dropped without waiting, as the kit tracks completion through its own task
    // references.
    JobFence fence;
    ScheduleJobInternal(fence, &PhysxJobFunc, &task);
    ClearFenceWithoutSync(fence);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    // The extra one keeps the count above zero even when there are no job threads.
    return JobSystem::GetJobQueueThreadCount() + 1;
}
