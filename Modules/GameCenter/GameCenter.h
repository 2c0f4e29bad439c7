#pragma once
// The social platform's native module: GameKit found at run time by name,
// and the two ways of answering script code, at once on the calling thread or
// queued for the player loop, which delivers one queued call a frame. Calls
// go to static methods of the script class GameCenterPlatform by name.

#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

namespace gamekit
{
struct GKClass;
}

namespace GameCenter
{
typedef const gamekit::GKClass* GKClassRef;

extern GKClassRef gGKScoreClass;
extern GKClassRef gGKAchievementClass;
extern GKClassRef gGKAchievementDescriptionClass;
extern GKClassRef gGKLeaderboardClass;
extern GKClassRef gGKPlayerClass;
extern GKClassRef gGKGameCenterViewControllerClass;
extern GKClassRef gGKLocalPlayerClass;
// The lookup has run, whether or not it found anything.
extern bool gGCClassesInited;

// Opens the framework and looks the seven classes up, once.
void InitGCClasses();
// The class, looking the table up first while the reference is empty.
GKClassRef QueryGKScoreClass();
GKClassRef QueryGKAchievementClass();
GKClassRef QueryGKAchievementDescriptionClass();
GKClassRef QueryGKLeaderboardClass();
GKClassRef QueryGKPlayerClass();
GKClassRef QueryGKLocalPlayerClass();
GKClassRef QueryGKGameCenterViewControllerClass();

// The managed domain every call into script code attaches to.
extern ScriptingDomainPtr s_ScriptingDomain;

// A call waiting for the player loop. `methodName` is a literal of this
// module; the record owns `callbackHandle` and releases it after delivery.
struct GcCallback
{
    const char* methodName = nullptr;
    ScriptingGCHandle callbackHandle;
    ScriptingArguments arguments;
    // The pack's strings and objects, held until delivery: the queue lives
    // outside the collected heap, which would not see them there.
    ScriptingGCHandle keptArguments[ScriptingArguments::kMaxArgs];
};

// One argument of an immediate call.
struct CallbackValue
{
    enum Kind { kNone, kInt, kText, kRecord, kObject, kArray };
    Kind kind = kNone;
    int intValue = 0;
    const char* text = nullptr;
    void* record = nullptr;
    ScriptingObjectPtr object = nullptr;
    ScriptingArrayPtr array = nullptr;

    CallbackValue() = default;
    CallbackValue(int value) : kind(kInt), intValue(value) {}
    static CallbackValue Text(const char* utf8);
    static CallbackValue Record(void* data);
    static CallbackValue Object(ScriptingObjectPtr value);
    static CallbackValue Array(ScriptingArrayPtr value);
};

// The script class the calls go to: the class table's platform class, so the
// first call builds the table. Null when the script manager did not list the
// module's assembly when the table was built.
ScriptingClassPtr GetGameCenterPlatformClass();

// Calls GameCenterPlatform.`name` now, on the calling thread, attached to
// the managed domain for the call. A script exception is logged and stops there.
void InvokeGameCenterCallback(const char* name, const ScriptingArguments& arguments);
// An immediate call with one or two values.
void TriggerCallback(const char* name, CallbackValue first, CallbackValue second = CallbackValue());

// Queued calls; any thread. The text becomes a script string now, while the
// caller's buffer lives. Forms with a handle take it over and pass the
// object it refers to first.
void TriggerCallbackOnMainThread(const char* name, int value, const char* text);
void TriggerCallbackOnMainThread(const char* name, int value);
void TriggerCallbackOnMainThread(const char* name, ScriptingGCHandle handle);
void TriggerCallbackOnMainThread(const char* name, ScriptingGCHandle handle, int value);

// A new script string of the text, or a null string for null.
void GcAddArg(ScriptingArguments& arguments, const char* text);

// Delivers at most one queued call: the player-loop step
// "PostLateUpdate.ExecuteGameCenterCallbacks". Main thread.
void ExecuteGameCenterCallbacks();
// Calls waiting for delivery (tests and diagnostics).
size_t GetQueuedCallbackCount();
} // namespace GameCenter

// The module's registration: its initialisation installs the player-loop step.
void RegisterModule_GameCenter();
