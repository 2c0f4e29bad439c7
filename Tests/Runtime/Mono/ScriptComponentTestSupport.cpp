/*
 * Provides script classes implemented in C++ for the component tests, with helpers to create and
 * drive them. The tables describe the classes to the managed runtime, and Class registers them on
 * first use. Their methods are native functions, reached through thunks, that add to one shared
 * event list. A test creates objects, adds scripts, steps time with RunFrame and compares the
 * recorded events with the order it expects. The event list and the step hook last for the whole
 * process, so a test must clear what an earlier one left.
 */
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include <gtest/gtest.h>

namespace ScriptComponentTests
{
namespace
{
using VorlaEngineScripts::MonoBehaviourScript;

// Holds the calls in the order they happened. An entry is a name, with a value or tag after a
// colon where there is one.
std::vector<std::string> gEvents;

// The C++ view of a managed instance. The base must stay first, because a pointer to this struct
// is used as a pointer to the script object.
struct RecorderScript
{
    MonoBehaviourScript base;
    // Tells instances apart in the events; 0 means no tag and leaves the name bare.
    int32_t tag;
    DravikObject* coroutineValue;
};
// Fixes where the fields after the base begin. If the size of the base changes, the build stops
// here instead of the field moving unnoticed.
static_assert(offsetof(RecorderScript, tag) == 24);

// Update on an instance with tag 3 is recorded as "Update:3", and with tag 0 as "Update". A null
// instance is recorded by name alone.
void Record(const char* name, RecorderScript* self)
{
    gEvents.push_back(self != nullptr && self->tag != 0 ? std::string(name) + ":" + std::to_string(self->tag) : std::string(name));
}

// A thunk passes the instance but not the name of the method called. Each name therefore gets a
// function of its own, with an address the method tables can use.
template<const char* Name>
void Recorded(RecorderScript* self)
{
    Record(Name, self);
}

// Goes from the managed instance to its native component. The pointer is null once the native
// object is gone, so callers need a live component.
MonoBehaviour* NativeOf(RecorderScript* self)
{
    return static_cast<MonoBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(self)));
}

// The names are arrays and not literals because a string literal cannot be a template argument,
// while an array with static storage can.
constexpr char kAwake[] = "Awake";
constexpr char kOnEnable[] = "OnEnable";
constexpr char kOnDisable[] = "OnDisable";
constexpr char kStart[] = "Start";
constexpr char kUpdate[] = "Update";
constexpr char kLateUpdate[] = "LateUpdate";
constexpr char kFixedUpdate[] = "FixedUpdate";
constexpr char kOnDestroy[] = "OnDestroy";
constexpr char kPing[] = "Ping";
constexpr char kOnRenderObject[] = "OnRenderObject";

// The event is recorded first, because raising the exception leaves the function.
void ThrowingAwake(RecorderScript* self)
{
    Record("Awake", self);
    dravik_raise_exception(dravik_get_exception_invalid_operation("awake failed"));
}

// Destroys its own game object while its Awake is still running. The class also has OnEnable and
// Update, so any call made after that shows up in the events.
void DestroyingAwake(RecorderScript* self)
{
    Record("Awake", self);
    DestroyObjectHighLevel(NativeOf(self)->GetGameObjectPtr());
}

// Returns an enumerator where a plain Start returns nothing. Its two steps yield null and carry
// tag 7, so they appear as "step:7:" followed by the count.
DravikObject* CoroutineStart(RecorderScript* self)
{
    Record("Start", self);
    return reinterpret_cast<DravikObject*>(NewSteps(2, nullptr, 7));
}

void TakeFloat(RecorderScript*, float value)
{
    // std::to_string writes six decimals, so 1.5 is recorded as "TakeFloat:1.500000".
    gEvents.push_back("TakeFloat:" + std::to_string(value));
}

void TakeString(RecorderScript*, DravikString* value)
{
    gEvents.push_back("TakeString:" + dravik_string_to_utf8(value));
}

void OnPause(RecorderScript*, bool paused)
{
    gEvents.push_back(std::string("Pause:") + (paused ? "1" : "0"));
}

// Has the name of the pause message in its table but takes a string. "PauseText" in the events
// means it was called in spite of the wrong parameter type.
void OnPauseText(RecorderScript*, DravikString*)
{
    gEvents.push_back("PauseText");
}

void TakeTwo(RecorderScript*, int32_t, int32_t)
{
    gEvents.push_back("TakeTwo");
}

// ScriptTests.Steps: yields `value` `limit` times, recording each step.
struct StepsScript
{
    // Must stay first, for the instance is handed around as a pointer to a managed object.
    DravikObject header;
    // The number of MoveNext calls since the object was made or reset, including the one that
    // returned false.
    int32_t count;
    int32_t limit;
    int32_t tag;
    DravikObject* value;
};

// Lets a test act in the middle of a step, for example to stop a coroutine from inside it. An
// empty function is skipped.
std::function<void(int, int)> gStepHook;

// Records and calls the hook before the count changes, so both see the number of the current step.
// With a limit of 2, three calls record counts 0, 1 and 2 and return true, true and false: two
// yields and a last call that ends it.
bool StepsMoveNext(StepsScript* self)
{
    gEvents.push_back("step:" + std::to_string(self->tag) + ":" + std::to_string(self->count));
    if (gStepHook)
        gStepHook(self->tag, self->count);
    return self->count++ < self->limit;
}

DravikObject* StepsCurrent(StepsScript* self)
{
    return self->value;
}

void StepsReset(StepsScript* self)
{
    self->count = 0;
}

// ScriptTests.FailingSteps: its first step throws.
bool FailingMoveNext(StepsScript*)
{
    // Raises before anything is recorded or counted, so a failed first step leaves no step event.
    dravik_raise_exception(dravik_get_exception_invalid_operation("first step failed"));
}

// Runs the native search from within a managed call, so what it raises is caught by the runtime
// invoke in CallRaisingSearchWithNullType and does not pass through the test itself.
void SearchWithNullType(void* gameObject)
{
    ScriptingGetComponentsArgs args{static_cast<GameObject*>(gameObject), nullptr, nullptr, 0, 1, 1, 0, 1};
    ScriptingGetComponentsOfTypeFromGameObject(args);
}

constexpr uint32_t kInstance = kDravikMethodPublic;
// A method that implements an interface member must be virtual. Final keeps derived classes from
// overriding it, and a new slot keeps it apart from a base method of the same name.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;

// The offsets are taken from the C++ struct, so managed and native code read the same memory.
const DravikFieldDefinition kRecorderFields[] = {
    {"tag", "System.Int32", offsetof(RecorderScript, tag)},
    {"coroutineValue", "System.Object", offsetof(RecorderScript, coroutineValue)},
};
// A row gives the name, the return type, the parameter types, the flags and the thunk. The type
// names must agree with the C++ function's signature, because the thunk is built from that
// function: System.Single goes with float.
const DravikMethodDefinition kRecorderMethods[] = {
    {"Awake", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kAwake>>},
    {"OnEnable", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kOnEnable>>},
    {"OnDisable", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kOnDisable>>},
    {"Start", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kStart>>},
    {"Update", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kUpdate>>},
    {"LateUpdate", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kLateUpdate>>},
    {"FixedUpdate", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kFixedUpdate>>},
    {"OnDestroy", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kOnDestroy>>},
    {"Ping", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kPing>>},
    {"TakeFloat", "System.Void", "System.Single", kInstance, DravikInstanceThunkFor<&TakeFloat>},
    {"TakeString", "System.Void", "System.String", kInstance, DravikInstanceThunkFor<&TakeString>},
    {"TakeTwo", "System.Void", "System.Int32,System.Int32", kInstance, DravikInstanceThunkFor<&TakeTwo>},
};
const DravikMethodDefinition kRenderObjectMethods[] = {
    {"Start", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kStart>>},
    {"OnRenderObject", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kOnRenderObject>>},
};
const DravikMethodDefinition kUpdaterMethods[] = {
    {"Update", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kUpdate>>},
};
// OnEnable is here so that the events show whether it still runs after Awake has thrown.
const DravikMethodDefinition kThrowingMethods[] = {
    {"Awake", "System.Void", "", kInstance, DravikInstanceThunkFor<&ThrowingAwake>},
    {"OnEnable", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kOnEnable>>},
};
const DravikMethodDefinition kDestroyingMethods[] = {
    {"Awake", "System.Void", "", kInstance, DravikInstanceThunkFor<&DestroyingAwake>},
    {"OnEnable", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kOnEnable>>},
    {"Update", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kUpdate>>},
};
// Start is declared with the enumerator type, which is how a coroutine Start differs from the void
// one in the recorder's table.
const DravikMethodDefinition kCoroutineStartMethods[] = {
    {"Start", "System.Collections.IEnumerator", "", kInstance, DravikInstanceThunkFor<&CoroutineStart>},
    {"Update", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kUpdate>>},
};
const DravikMethodDefinition kPauseMethods[] = {
    {"OnApplicationPause", "System.Void", "System.Boolean", kInstance, DravikInstanceThunkFor<&OnPause>},
};
const DravikMethodDefinition kWrongPauseMethods[] = {
    {"OnApplicationPause", "System.Void", "System.String", kInstance, DravikInstanceThunkFor<&OnPauseText>},
};
// OnControllerColliderHit takes a script object: a ScriptTests.Steps here.
void TakeHit(RecorderScript*, StepsScript* hit)
{
    // Records the tag of the object passed in, or "Hit:-1" when it is null.
    gEvents.push_back("Hit:" + std::to_string(hit != nullptr ? hit->tag : -1));
}
const DravikMethodDefinition kHitMethods[] = {
    {"OnControllerColliderHit", "System.Void", "ScriptTests.Steps", kInstance, DravikInstanceThunkFor<&TakeHit>},
};
// Arrays for the same reason as the method names: the attribute initialisers take the full class
// name as a template argument.
constexpr char kRecorderName[] = "ScriptTests.Recorder";
constexpr char kMutualAName[] = "ScriptTests.MutualA";
constexpr char kMutualBName[] = "ScriptTests.MutualB";
constexpr char kNeverLoadedName[] = "ScriptTests.NeverLoaded";
constexpr char kAbstractName[] = "ScriptTests.AbstractNeed";
const DravikAttributeDefinition kRequireRecorder[] = {
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kRecorderName>}};
// MutualA requires MutualB and MutualB requires MutualA, so adding either one leads back to the
// class being added.
const DravikAttributeDefinition kRequireMutualB[] = {
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kMutualBName>}};
const DravikAttributeDefinition kRequireMutualA[] = {
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kMutualAName>}};
const DravikAttributeDefinition kRequireNeverLoaded[] = {
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kNeverLoadedName>}};
// The required class is abstract, so no instance of it can be made to meet the requirement.
const DravikAttributeDefinition kRequireAbstract[] = {
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kAbstractName>}};
// The first requirement can be met and the second cannot, which makes a failure after a partial
// success possible.
const DravikAttributeDefinition kRequireRecorderThenAbstract[] = {
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kRecorderName>},
    {"VorlaEngine.RequireComponent", &VorlaEngineScripts::InitRequireComponent<kAbstractName>}};
// This method records itself as "Ping", not as OnStateEnter.
const DravikMethodDefinition kStateMethods[] = {
    {"OnStateEnter", "System.Void", "", kInstance, DravikInstanceThunkFor<&Recorded<kPing>>},
};
const DravikAttributeDefinition kOrderFive[] = {
    {"VorlaEngine.DefaultExecutionOrder", &VorlaEngineScripts::InitDefaultExecutionOrder<5>},
};
const DravikFieldDefinition kStepsFields[] = {
    {"count", "System.Int32", offsetof(StepsScript, count)},
    {"limit", "System.Int32", offsetof(StepsScript, limit)},
    {"tag", "System.Int32", offsetof(StepsScript, tag)},
    {"value", "System.Object", offsetof(StepsScript, value)},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
// These implement IEnumerator. The getter has the special name flag that property accessors carry.
const DravikMethodDefinition kStepsMethods[] = {
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&StepsMoveNext>},
    {"get_Current", "System.Object", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepsCurrent>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&StepsReset>},
};
// Differs from the table above in MoveNext alone; the other two can be shared because both classes
// use the same instance layout.
const DravikMethodDefinition kFailingStepsMethods[] = {
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&FailingMoveNext>},
    {"get_Current", "System.Object", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepsCurrent>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&StepsReset>},
};

// The method is static, so it uses the thunk without an instance, and the native pointer travels
// as System.IntPtr.
const DravikMethodDefinition kQueriesMethods[] = {
    {"SearchWithNullType", "System.Void", "System.IntPtr", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&SearchWithNullType>},
};

// A row gives the namespace, name, base class, flags and instance size, then the fields, methods,
// attributes and interfaces. The size must be that of the struct whose offsets the fields use, or
// they would lie outside the instance. SecondRecorder has no tables of its own and relies on those
// of its base, Recorder.
const DravikClassDefinition kClasses[] = {
    {"ScriptTests", "Queries", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kQueriesMethods},
    {"ScriptTests", "Recorder", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kRecorderMethods},
    {"ScriptTests", "SecondRecorder", "ScriptTests.Recorder", kDravikClassPublic, sizeof(RecorderScript)},
    {"ScriptTests", "PauseListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kPauseMethods},
    {"ScriptTests", "WrongPauseListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     kWrongPauseMethods},
    {"ScriptTests", "StateListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kStateMethods},
    {"ScriptTests", "Runner", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields},
    {"ScriptTests", "SharedCache", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields},
    {"ScriptTests", "AssetOrdered", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kUpdaterMethods},
    {"ScriptTests", "AttributeOrdered", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     kUpdaterMethods, kOrderFive},
    {"ScriptTests", "Unordered", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kUpdaterMethods},
    {"ScriptTests", "RenderObjectListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     kRenderObjectMethods},
    {"ScriptTests", "ThrowingAwake", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     kThrowingMethods},
    {"ScriptTests", "DestroyingAwake", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     kDestroyingMethods},
    {"ScriptTests", "CoroutineStart", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     kCoroutineStartMethods},
    {"ScriptTests", "HitListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kHitMethods},
    {"ScriptTests", "Requirer", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, kUpdaterMethods,
     kRequireRecorder},
    {"ScriptTests", "MutualA", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, {}, kRequireMutualB},
    {"ScriptTests", "MutualB", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, {}, kRequireMutualA},
    {"ScriptTests", "NeverLoaded", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields},
    {"ScriptTests", "NeedsUnloaded", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, {},
     kRequireNeverLoaded},
    {"ScriptTests", "AbstractNeed", "VorlaEngine.MonoBehaviour", kDravikClassPublic | kDravikClassAbstract, sizeof(RecorderScript),
     kRecorderFields},
    {"ScriptTests", "NeedsAbstract", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields, {},
     kRequireAbstract},
    {"ScriptTests", "NeedsRecorderThenAbstract", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(RecorderScript), kRecorderFields,
     {}, kRequireRecorderThenAbstract},
    {"ScriptTests", "Steps", nullptr, kDravikClassPublic, sizeof(StepsScript), kStepsFields, kStepsMethods, {}, kEnumerator},
    {"ScriptTests", "FailingSteps", nullptr, kDravikClassPublic, sizeof(StepsScript), kStepsFields, kFailingStepsMethods, {}, kEnumerator},
};
} // namespace

std::vector<std::string>& Events()
{
    return gEvents;
}

// Puts a comma between events but not before the first: Awake followed by OnEnable gives
// "Awake,OnEnable", and no events give an empty string.
std::string JoinedEvents()
{
    std::string out;
    for (const std::string& e : gEvents)
        out += (out.empty() ? "" : ",") + e;
    return out;
}

void ClearEvents()
{
    gEvents.clear();
}

// The static initialiser registers the image and adds the classes once, on the first call, so they
// are in place before any lookup here. Code that reaches these classes by another way needs one
// call to Class first.
ScriptingClassPtr Class(const char* name)
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("ScriptingTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_from_name(image, "ScriptTests", name);
}

// The object is created and then switched off before it is returned, so scripts added by the
// caller find it already inactive.
GameObject& NewGameObject(const char* name, bool active)
{
    GameObject& go = MonoCreateGameObject(name);
    if (!active)
        go.SetSelfActive(false);
    return go;
}

// A failed add is recorded without ending the test, so the result may be null. The cast needs a
// class that derives from MonoBehaviour.
MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
{
    core::string error;
    Vorla::Component* component = AddScriptComponent(gameObject, Class(className), &error);
    EXPECT_TRUE(error.empty()) << error.c_str();
    return static_cast<MonoBehaviour*>(component);
}

// Steps one frame by hand: delayed startup calls, the fixed update, Update, LateUpdate and the end
// of the frame, with the delayed calls of each stage after it. Tests compare events in this order,
// so moving a line changes what they see.
void RunFrame()
{
    TimeManager& time = GetTimeManager();
    time.frameCount += 1;
    // The clocks move before anything runs, so scripts see the time of the new frame. Each call
    // adds a sixtieth of a second: three calls add 0.05 seconds.
    time.frameClock.curTime += 1.0 / 60.0;
    // The fixed clock is set to the frame time instead of catching up in steps, and the fixed
    // managers run exactly once per call.
    time.fixedClock.curTime = time.frameClock.curTime;
    time.activeClock.curTime = time.frameClock.curTime;
    DelayedCallManager& delayed = GetDelayedCallManager();
    delayed.Update(DelayedCallManager::kDelayedStartupFrame);
    GetFixedBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kDelayedFixedStep);
    GetBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kDelayedFrame);
    GetLateBehaviourManager().Update();
    // Frame calls get a second pass here, so those that come due during LateUpdate can still run
    // in the same frame.
    delayed.Update(DelayedCallManager::kDelayedFrame);
    delayed.Update(DelayedCallManager::kDelayedEndOfFrame);
}

// The hook stays until it is replaced; passing an empty function removes it.
void SetStepHook(std::function<void(int tag, int count)> hook)
{
    gStepHook = std::move(hook);
}

// Makes an enumerator that yields the given value count times. A null value yields null each time.
ScriptingObjectPtr NewSteps(int count, ScriptingObjectPtr value, int tag)
{
    StepsScript* steps = reinterpret_cast<StepsScript*>(scripting_object_new(Class("Steps")));
    // The running count is not set, because StepsMoveNext relies on the zero a new managed object
    // starts with.
    steps->limit = count;
    steps->tag = tag;
    steps->value = reinterpret_cast<DravikObject*>(value);
    return reinterpret_cast<ScriptingObjectPtr>(steps);
}

// Returns the exception raised by the search, or null if none was raised.
ScriptingExceptionPtr CallRaisingSearchWithNullType(GameObject& gameObject)
{
    ScriptingMethodPtr method = scripting_class_get_method_from_name(Class("Queries"), "SearchWithNullType", 1);
    void* pointer = &gameObject;
    // The runtime takes a value type argument by its address. The value here is itself a pointer,
    // so the array holds the address of the pointer and not the game object's own address.
    void* arguments[] = {&pointer};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(method, nullptr, arguments, &exception);
    return reinterpret_cast<ScriptingExceptionPtr>(exception);
}

// Boxing copies the number into a new managed object, so the address of the parameter is not
// needed after the call.
ScriptingObjectPtr BoxInt(int value)
{
    return scripting_value_box(scripting_class_from_name(scripting_get_corlib(), "System", "Int32"), &value);
}
} // namespace ScriptComponentTests
