/*
 * Records which loaded objects need main-thread integration and works through them within a time
 * budget. The preload thread writes instance IDs into two rings, one for objects with an upload
 * fence and one for those without, while the main thread reads them. Each integration runs under
 * the integration mutex, which the integrate hook must release.
 */
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/PreloadManager/PreloadTicks.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"

// Records are stored in the rings as raw bytes of exactly these sizes.
static_assert(sizeof(TimeSliceAwakeFromLoadQueue::SyncCommand) == 4, "sync record");
static_assert(sizeof(TimeSliceAwakeFromLoadQueue::AsyncInstance) == 24, "async record");

namespace
{
constexpr uint32_t kInitialRecords = 1024;

// Without a persistent manager a local mutex stands in, so callers always get one to lock.
Mutex* DefaultIntegrationMutex()
{
    static Mutex s_Fallback;
    PersistentManager* pm = GetPersistentManagerPtr();
    return pm != nullptr ? &pm->GetIntegrationMutex() : &s_Fallback;
}

// Enters with the mutex locked and leaves it unlocked on both paths. A mutex that is not the
// current manager's is just released, and the object is not integrated.
void DefaultIntegrate(int32_t instanceID, Mutex& integrationMutex)
{
    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm != nullptr && &pm->GetIntegrationMutex() == &integrationMutex)
        pm->IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
    else
        integrationMutex.Unlock();
}

void AddSyncCommandThunk(int32_t instanceID, void* queue)
{
    static_cast<TimeSliceAwakeFromLoadQueue*>(queue)->AddSyncCommand(instanceID);
}

TimeSliceIntegrationHooks s_Hooks{&DefaultIntegrationMutex, &DefaultIntegrate};

bool DerivesFromNamed(const Vorla::Type* type, const char* name)
{
    if (type == nullptr)
        return false;
    // A name with no registered type counts as no match.
    const Vorla::Type* base = Vorla::Type::FindTypeByName(name);
    return base != nullptr && type->IsDerivedFrom(base);
}
}

void SetTimeSliceIntegrationHooks(const TimeSliceIntegrationHooks& hooks)
{
    s_Hooks.getIntegrationMutex = hooks.getIntegrationMutex ? hooks.getIntegrationMutex : &DefaultIntegrationMutex;
    s_Hooks.integrateObjectAndUnlock = hooks.integrateObjectAndUnlock ? hooks.integrateObjectAndUnlock : &DefaultIntegrate;
}

bool IsTimeSlicableAssetAndHasNoDependencies(const Vorla::Type* type)
{
    return DerivesFromNamed(type, "AnimationClip") || DerivesFromNamed(type, "Texture") ||
           DerivesFromNamed(type, "AudioClip") || DerivesFromNamed(type, "Mesh");
}

bool IsTimeslicableSceneAsset(const Vorla::Type* type)
{
    // Material and Sprite are accepted only here; Add uses the narrower test.
    return DerivesFromNamed(type, "Material") || DerivesFromNamed(type, "Sprite") ||
           IsTimeSlicableAssetAndHasNoDependencies(type);
}

// Room for 1024 records is 4096 bytes in m_Sync and 24576 in m_Async, which the ring rounds up to
// 32768. No maximum is passed, so the rings grow and the writers need not handle a full one.
TimeSliceAwakeFromLoadQueue::TimeSliceAwakeFromLoadQueue()
    : m_Sync(kMemSerialization, kInitialRecords * sizeof(SyncCommand))
    , m_Async(kMemSerialization, kInitialRecords * sizeof(AsyncInstance))
{
}

TimeSliceAwakeFromLoadQueue::~TimeSliceAwakeFromLoadQueue() = default;

// A fence takes precedence over the type: any object that has one goes to m_Async. Without a
// fence, only the sliceable asset types are recorded.
void TimeSliceAwakeFromLoadQueue::Add(Object& object)
{
    AsyncFence fence = GetAsyncUploadHooks().getAsyncFence(&object);
    if (!fence.IsEmpty())
    {
        AsyncInstance record{fence, object.GetInstanceID()};
        RingbufferTemplates::WriteValueToRingBuffer(m_Async, record);
    }
    else if (IsTimeSlicableAssetAndHasNoDependencies(object.GetType()))
    {
        SyncCommand record{object.GetInstanceID()};
        RingbufferTemplates::WriteValueToRingBuffer(m_Sync, record);
    }
}

void TimeSliceAwakeFromLoadQueue::AddSyncCommand(int32_t instanceID)
{
    SyncCommand record{instanceID};
    RingbufferTemplates::WriteValueToRingBuffer(m_Sync, record);
}

void TimeSliceAwakeFromLoadQueue::ExtractFromPersistentManager(PersistentManager& manager)
{
    manager.ExtractTimeSliceAwakeFromLoadQueue(&AddSyncCommandThunk, this);
}

void AddToTimeSliceAwakeFromLoadQueueProgressCallback(Object& object, void* queue)
{
    static_cast<TimeSliceAwakeFromLoadQueue*>(queue)->Add(object);
}

// True means both rings are empty now; Perform may still add records, so the caller checks the
// operation's state as well.
bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int budgetMilliseconds)
{
    if (m_Sync.IsEmpty() && m_Async.IsEmpty())
        return true;

    uint64_t start = GetPreloadTicks();
    Mutex& integrationMutex = *s_Hooks.getIntegrationMutex();

    // The clock is tested before each record, so one begun at 3 ms of a 4 ms budget may overrun
    // it, and a budget of 0 integrates nothing.
    while (ElapsedWholeMilliseconds(start) < budgetMilliseconds)
    {
        AsyncInstance* record = RingbufferTemplates::PeekValueFromRingBuffer<AsyncInstance>(m_Async);
        if (record == nullptr)
            break;
        // Fences are handled in order: an unfinished one at the front ends the slice and holds
        // back the sync records too.
        if (!GetAsyncUploadHooks().hasCompleted(record->fence))
            return false;
        // Trying instead of blocking keeps the main thread from stalling on a held mutex; the
        // record stays queued for the next call.
        if (!integrationMutex.TryLock())
            return false;
        s_Hooks.integrateObjectAndUnlock(record->instanceID, integrationMutex);
        // Consumed only after integration, since the record pointer refers to memory inside the
        // ring.
        RingbufferTemplates::ConsumeValueFromRingBuffer<AsyncInstance>(m_Async);
    }

    while (ElapsedWholeMilliseconds(start) < budgetMilliseconds)
    {
        SyncCommand* record = RingbufferTemplates::PeekValueFromRingBuffer<SyncCommand>(m_Sync);
        if (record == nullptr)
            break;
        if (!integrationMutex.TryLock())
            return false;
        s_Hooks.integrateObjectAndUnlock(record->instanceID, integrationMutex);
        RingbufferTemplates::ConsumeValueFromRingBuffer<SyncCommand>(m_Sync);
    }

    return m_Sync.IsEmpty() && m_Async.IsEmpty();
}
