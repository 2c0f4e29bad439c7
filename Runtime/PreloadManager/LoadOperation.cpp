/*
 * Perform fills the operation's time-slice queue on the preload thread while objects are read, and
 * the main thread may already be draining it in slices. The final main-thread step frees the
 * queue.
 */
#include "Runtime/PreloadManager/LoadOperation.h"

#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"

LoadOperation::LoadOperation(MemLabelId label)
    : PreloadManagerOperation(label)
    , m_InstanceIDs(label)
    , m_TimeSliceQueue(VORLA_NEW(TimeSliceAwakeFromLoadQueue, kMemSerialization)())
{
}

LoadOperation::~LoadOperation()
{
    FreeTimeSliceQueue();
}

void LoadOperation::FreeTimeSliceQueue()
{
    if (m_TimeSliceQueue != nullptr)
        VORLA_DELETE(m_TimeSliceQueue, kMemSerialization);
    // Nulling the pointer lets the destructor call this again after IntegrateMainThread has freed
    // the queue.
    m_TimeSliceQueue = nullptr;
}

void LoadOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress(&m_Progress, 0.9f, static_cast<float>(m_InstanceIDs.size()));
    progress.AddCallback(&AddToTimeSliceAwakeFromLoadQueueProgressCallback, m_TimeSliceQueue);
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()), &progress, true);
    // Adds the instance IDs the manager hands over as sync commands, behind those the progress
    // callback wrote.
    m_TimeSliceQueue->ExtractFromPersistentManager(manager);
    m_InstanceIDs.clear();
    m_Progress.store(1.0f, std::memory_order_relaxed);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMilliseconds)
{
    if (m_TimeSliceQueue != nullptr && !m_TimeSliceQueue->IntegrateTimeSliced(budgetMilliseconds))
        return false;
    const LoadModuleHooks& modules = GetLoadModuleHooks();
    // A drained queue is not enough: busy procedural textures keep the operation unfinished too.
    return modules.isProceduralProcessing == nullptr || !modules.isProceduralProcessing();
}

void LoadOperation::IntegrateMainThread()
{
    FreeTimeSliceQueue();
}
