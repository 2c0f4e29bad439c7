/*
 * Connects native GameKit code with the script class that receives its answers. GameKit classes
 * are found by name on first use and kept in globals. An immediate answer goes through
 * TriggerCallback, which packs its values and invokes the script method at once. A queued answer
 * becomes a GcCallback in a queue guarded by a mutex, and ExecuteGameCenterCallbacks, installed as
 * a player-loop step, later passes it to the same InvokeGameCenterCallback. Handles keep a queued
 * record's script objects alive until that call has returned.
 */
#include "Modules/GameCenter/GameCenter.h"

#include "Modules/GameCenter/GameCenterBindings.h"
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <deque>

namespace GameCenter
{
// These references stay null until InitGCClasses has run, and remain null afterwards if the bundle
// could not be loaded, so users of the Query functions must expect null.
GKClassRef gGKScoreClass = nullptr;
GKClassRef gGKAchievementClass = nullptr;
GKClassRef gGKAchievementDescriptionClass = nullptr;
GKClassRef gGKLeaderboardClass = nullptr;
GKClassRef gGKPlayerClass = nullptr;
GKClassRef gGKGameCenterViewControllerClass = nullptr;
GKClassRef gGKLocalPlayerClass = nullptr;
bool gGCClassesInited = false;

ScriptingDomainPtr s_ScriptingDomain = nullptr;

namespace
{
// Delivered in the order queued: Enqueue adds at the back and ExecuteGameCenterCallbacks takes
// from the front. Each access to the queue holds s_callbackQueueMutex.
std::deque<GcCallback, stl_allocator<GcCallback, kMemScriptManagerId>> s_callbackQueue;
Mutex s_callbackQueueMutex;
// The queue's length, stored under the mutex and read without it each frame:
// a zero means nothing was queued before the read (release/acquire); a record
// queued concurrently from another thread runs next frame.
std::atomic<size_t> s_callbackCount{0};

// The parameter is a reference to one of the globals, so what InitGCClasses stores there is seen
// by the return below. After a failed load each query comes through here again, but InitGCClasses
// returns at once and the result is null.
GKClassRef Query(GKClassRef& reference)
{
    if (reference == nullptr)
        InitGCClasses();
    return reference;
}

// Appends one value to the pack in the form its kind selects. kNone appends nothing, so
// TriggerCallback with a single value of 5 builds a pack of one integer, not two arguments.
void AddValue(ScriptingArguments& arguments, const CallbackValue& value)
{
    switch (value.kind)
    {
    case CallbackValue::kNone: break;
    case CallbackValue::kInt: arguments.AddInt(value.intValue); break;
    case CallbackValue::kText: GcAddArg(arguments, value.text); break;
    case CallbackValue::kRecord: arguments.AddStruct(value.record); break;
    case CallbackValue::kObject: arguments.AddObject(value.object); break;
    case CallbackValue::kArray: arguments.AddArray(value.array); break;
    }
}

// The object a handle refers to now: a strong handle's cached object, null
// for the empty handle, else what the runtime resolves.
ScriptingObjectPtr HandleTarget(const ScriptingGCHandle& handle)
{
    if (handle.GetHandle() == ScriptingGCHandle::kEmpty)
        return nullptr;
    if (handle.GetWeakness() == GCHANDLE_STRONG)
        return handle.GetCachedObject();
    return handle.Resolve();
}

// Strong handles are taken before the record enters the queue, so its objects are held from the
// moment another thread could deliver it. Slot i of keptArguments belongs to argument i; integers
// and null objects leave their slot empty.
void Enqueue(GcCallback& record)
{
    for (int i = 0; i < record.arguments.GetCount(); ++i)
    {
        const ScriptingArguments::Type type = record.arguments.GetType(i);
        if (type == ScriptingArguments::ARGTYPE_STRING || type == ScriptingArguments::ARGTYPE_OBJECT ||
            type == ScriptingArguments::ARGTYPE_ARRAY)
        {
            if (ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(record.arguments.GetArgument(i)))
                record.keptArguments[i].AcquireStrong(object);
        }
    }
    Mutex::AutoLock lock(s_callbackQueueMutex);
    s_callbackQueue.push_back(record);
    // Stored after the push and still under the lock, so the count matches the queue whenever the
    // mutex is free.
    s_callbackCount.store(s_callbackQueue.size(), std::memory_order_release);
}

GcCallback NewRecord(const char* name, ScriptingGCHandle handle)
{
    GcCallback record;
    record.methodName = name;
    record.callbackHandle = handle;
    return record;
}
} // namespace

// The flag is set even when the bundle is missing or does not load, so a failure is final for the
// process and later calls cost only the test at the top.
void InitGCClasses()
{
    if (gGCClassesInited)
        return;
    gamekit::GKBundle* bundle = gamekit::GKBundle::bundleWithPath(gamekit::kGameKitBundlePath);
    if (bundle != nullptr && bundle->load())
    {
        // The names are looked up only after the bundle has loaded, since GameKit is not linked by
        // these references but found at run time.
        gGKScoreClass = gamekit::ClassFromString("GKScore");
        gGKAchievementClass = gamekit::ClassFromString("GKAchievement");
        gGKAchievementDescriptionClass = gamekit::ClassFromString("GKAchievementDescription");
        gGKLeaderboardClass = gamekit::ClassFromString("GKLeaderboard");
        gGKPlayerClass = gamekit::ClassFromString("GKPlayer");
        gGKGameCenterViewControllerClass = gamekit::ClassFromString("GKGameCenterViewController");
        gGKLocalPlayerClass = gamekit::ClassFromString("GKLocalPlayer");
    }
    gGCClassesInited = true;
}

GKClassRef QueryGKScoreClass() { return Query(gGKScoreClass); }
GKClassRef QueryGKAchievementClass() { return Query(gGKAchievementClass); }
GKClassRef QueryGKAchievementDescriptionClass() { return Query(gGKAchievementDescriptionClass); }
GKClassRef QueryGKLeaderboardClass() { return Query(gGKLeaderboardClass); }
GKClassRef QueryGKPlayerClass() { return Query(gGKPlayerClass); }
GKClassRef QueryGKLocalPlayerClass() { return Query(gGKLocalPlayerClass); }
GKClassRef QueryGKGameCenterViewControllerClass() { return Query(gGKGameCenterViewControllerClass); }

// Keeps only the pointer. The script string is made later, in AddValue, so the caller's buffer
// must live until TriggerCallback returns.
CallbackValue CallbackValue::Text(const char* utf8)
{
    CallbackValue value;
    value.kind = kText;
    value.text = utf8;
    return value;
}

CallbackValue CallbackValue::Record(void* data)
{
    CallbackValue value;
    value.kind = kRecord;
    value.record = data;
    return value;
}

// Holds the bare object without a handle, which suits an immediate call; a value that must wait
// goes through the queue, where Enqueue takes strong handles.
CallbackValue CallbackValue::Object(ScriptingObjectPtr object)
{
    CallbackValue value;
    value.kind = kObject;
    value.object = object;
    return value;
}

CallbackValue CallbackValue::Array(ScriptingArrayPtr array)
{
    CallbackValue value;
    value.kind = kArray;
    value.array = array;
    return value;
}

ScriptingClassPtr GetGameCenterPlatformClass()
{
    return GetGameCenterScriptingClasses().gameCenterPlatform;
}

void InvokeGameCenterCallback(const char* name, const ScriptingArguments& arguments)
{
    // A request answered before the local player was first asked for still
    // finds the domain.
    if (s_ScriptingDomain == nullptr)
        s_ScriptingDomain = scripting_domain_get();
    // The attachment is scoped: it covers the method lookup, the call and the early return below.
    ScopedThreadAttach attach(s_ScriptingDomain);
    ScriptingInvocation invocation(GetGameCenterPlatformClass(), name);
    // Without the script class or the method there is nobody to answer; the
    // class table names what it misses when it is built.
    if (invocation.method == nullptr)
        return;
    invocation.Arguments().CopyFromOther(arguments);
    // The exception ends in this local variable and is not passed on, so the caller continues as
    // after a normal return and cannot tell the two apart.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void TriggerCallback(const char* name, CallbackValue first, CallbackValue second)
{
    ScriptingArguments arguments;
    AddValue(arguments, first);
    AddValue(arguments, second);
    InvokeGameCenterCallback(name, arguments);
}

// Null text still adds an argument, so the number of arguments stays what the script method
// expects.
void GcAddArg(ScriptingArguments& arguments, const char* text)
{
    arguments.AddScriptingString(text != nullptr ? scripting_string_new(text) : nullptr);
}

void TriggerCallbackOnMainThread(const char* name, int value, const char* text)
{
    GcCallback record = NewRecord(name, ScriptingGCHandle());
    record.arguments.AddInt(value);
    GcAddArg(record.arguments, text);
    Enqueue(record);
}

void TriggerCallbackOnMainThread(const char* name, int value)
{
    GcCallback record = NewRecord(name, ScriptingGCHandle());
    record.arguments.AddInt(value);
    Enqueue(record);
}

// The object is looked up now, not at delivery. Enqueue then holds it strongly, so even an object
// reached through a weak handle stays alive until the call.
void TriggerCallbackOnMainThread(const char* name, ScriptingGCHandle handle)
{
    GcCallback record = NewRecord(name, handle);
    record.arguments.AddObject(HandleTarget(record.callbackHandle));
    Enqueue(record);
}

void TriggerCallbackOnMainThread(const char* name, ScriptingGCHandle handle, int value)
{
    GcCallback record = NewRecord(name, handle);
    record.arguments.AddObject(HandleTarget(record.callbackHandle));
    record.arguments.AddInt(value);
    Enqueue(record);
}

void ExecuteGameCenterCallbacks()
{
    // Spares frames with nothing queued the cost of the lock. The queue is tested again under the
    // mutex, because this read is made outside it.
    if (s_callbackCount.load(std::memory_order_acquire) == 0)
        return;
    // The script call runs under the lock; the mutex is recursive, so a
    // callback that queues another record on this thread goes on.
    Mutex::AutoLock lock(s_callbackQueueMutex);
    if (s_callbackQueue.empty())
        return;
    // The record stays in the queue during the script call. With two records waiting, a callback
    // that asks GetQueuedCallbackCount sees 2, and the count falls to 1 only after the pop. Other
    // threads that want to queue a record wait until the callback returns.
    GcCallback& front = s_callbackQueue.front();
    const char* name = front.methodName;
    ScriptingGCHandle handle = front.callbackHandle;
    ScriptingArguments arguments(front.arguments);
    InvokeGameCenterCallback(name, arguments);
    // Released only after the call, because these handles keep the arguments alive while script
    // code runs. This also happens when the method was not found: the record is then dropped, not
    // tried again.
    handle.ReleaseAndClear();
    for (ScriptingGCHandle& kept : s_callbackQueue.front().keptArguments)
        kept.ReleaseAndClear();
    s_callbackQueue.pop_front();
    s_callbackCount.store(s_callbackQueue.size(), std::memory_order_release);
}

// Takes the lock rather than reading the atomic count, so a call from another thread waits while a
// callback is being delivered.
size_t GetQueuedCallbackCount()
{
    Mutex::AutoLock lock(s_callbackQueueMutex);
    return s_callbackQueue.size();
}
} // namespace GameCenter

namespace
{
void InitializeModule_GameCenter()
{
    // From here on the player loop drains the queue; records queued earlier simply wait for the
    // first step.
    gPlayerLoopCallbacks.PostLateUpdate.ExecuteGameCenterCallbacks = &GameCenter::ExecuteGameCenterCallbacks;
}

// The step stays: it only drains the queue, which is empty once nothing asks.
void CleanupModule_GameCenter()
{
}
} // namespace

// Only enters the three functions into the manager's lists; the player-loop step is installed when
// the manager runs the initialise callback.
void RegisterModule_GameCenter()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_GameCenter);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_GameCenter);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_GameCenter);
}
