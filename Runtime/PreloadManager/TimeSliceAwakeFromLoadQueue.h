#pragma once
// Carries loaded objects of expensive asset types from the preload thread to
// the main thread, which integrates them a few per frame within a budget.
// The preload thread writes (through the progress callback); the main thread
// reads (IntegrateTimeSliced). Never blocks the main thread.

#include "Runtime/PreloadManager/AsyncUploadHooks.h"
#include "Runtime/PreloadManager/GrowingRingbuffer.h"

#include <cstdint>

class Mutex;
class Object;
class PersistentManager;
namespace Vorla { class Type; }

class TimeSliceAwakeFromLoadQueue
{
public:
    struct SyncCommand
    {
        int32_t instanceID;
    };
    struct AsyncInstance
    {
        AsyncFence fence;
        int32_t instanceID;
    };

    TimeSliceAwakeFromLoadQueue();
    ~TimeSliceAwakeFromLoadQueue();

    // Main thread. True when both rings are empty at the end.
    bool IntegrateTimeSliced(int budgetMilliseconds);

    // Preload thread: queues the object when its type is integrated time-sliced.
    void Add(Object& object);
    // Preload thread: one plain integration command.
    void AddSyncCommand(int32_t instanceID);
    // Preload thread: every object still waiting in the persistent manager's
    // activation queue, as sync commands in waking order.
    void ExtractFromPersistentManager(PersistentManager& manager);

    GrowingRingbuffer& GetSyncRing() { return m_Sync; }
    GrowingRingbuffer& GetAsyncRing() { return m_Async; }

private:
    GrowingRingbuffer m_Sync;
    GrowingRingbuffer m_Async;
};

// The per-object callback of a load progress; `queue` is the queue.
void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object& object, void* queue);

bool IsTimeSlicableAssetAndHasNoDependencies(const Vorla::Type* type);
bool IsTimeslicableSceneAsset(const Vorla::Type* type);

// How an object is integrated once the integration mutex is held: the function
// registers the object, releases the mutex and awakens the object. The
// defaults are the persistent manager's integration mutex and its
// integrate-and-unlock; without a persistent manager only the mutex is released.
struct TimeSliceIntegrationHooks
{
    Mutex* (*getIntegrationMutex)();
    void (*integrateObjectAndUnlock)(int32_t instanceID, Mutex& integrationMutex);
};
void SetTimeSliceIntegrationHooks(const TimeSliceIntegrationHooks& hooks);
