#pragma once
// Script side of the application's services: Application (with the events
// native code raises), Time, Screen, SystemInfo, Cursor, the display handles,
// the main thread's synchronization context, the notification handles and
// WaitForSecondsRealtime. Main thread unless noted.

#include "Scripts/Engine/EngineScriptClasses.h"

namespace VorlaEngineScripts
{
struct DisplayScript
{
    DravikObject header;
    void* nativeDisplay;   // null for the placeholder before the list arrives
    static constexpr const char* kScriptClassName = "VorlaEngine.Display";
};
static_assert(offsetof(DisplayScript, nativeDisplay) == 16);

struct DisplayStatics
{
    DravikArray* displays;
    DisplayScript* _mainDisplay;
    DravikObject* onDisplaysUpdated;
};
DisplayStatics& GetDisplayStatics();

// VorlaSynchronizationContext.WorkRequest
struct WorkRequestScript
{
    DravikObject* m_DelagateCallback;   // SendOrPostCallback
    DravikObject* m_DelagateState;
    DravikObject* m_WaitHandle;         // EventWaitHandle, or null
};

// The context's queue: a ring of work requests; the object is the lock.
struct WorkRequestQueueScript
{
    DravikObject header;
    DravikArray* m_Items;
    int32_t m_Head;
    int32_t m_Count;
    static constexpr const char* kScriptClassName = "VorlaEngine.VorlaSynchronizationContext/WorkRequestQueue";
};

struct SynchronizationContextScript
{
    DravikObject header;
    WorkRequestQueueScript* m_AsyncWorkQueue;
    int32_t m_MainThreadID;
    static constexpr const char* kScriptClassName = "VorlaEngine.VorlaSynchronizationContext";
};
static_assert(offsetof(SynchronizationContextScript, m_AsyncWorkQueue) == 16);

// Queues work under the queue's lock; any thread.
void PostWork(SynchronizationContextScript* context, DravikObject* callback, DravikObject* state, DravikObject* waitHandle);

float RealtimeSinceStartup();
int32_t ApplicationPlatform();

struct WaitForSecondsRealtimeScript
{
    DravikObject header;
    float m_WaitUntilTime;
    static constexpr const char* kScriptClassName = "VorlaEngine.WaitForSecondsRealtime";
};
static_assert(offsetof(WaitForSecondsRealtimeScript, m_WaitUntilTime) == 16);
WaitForSecondsRealtimeScript* NewWaitForSecondsRealtime(float seconds);
} // namespace VorlaEngineScripts
