// A clip's events on the managed runtime: which events an interval fires
// (loops, reverse play, the loop-boundary flag), and what the script method
// receives for each kind of parameter.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipEvents.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Scripts/Engine/AnimatorScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One list shared by the receiver functions, which are plain functions and cannot reach the
// fixture. The fixture clears it for each test, and a test that plays several times has to clear
// it in between.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Native layout of the test's script class. The MonoBehaviour block comes first, and the class
// definition below takes its instance size from this struct.
struct ReceiverScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

using VorlaEngineScripts::AnimationEventScript;

// The engine fills the script class's field block through its own record:
// both must place every field alike.
constexpr size_t kHeader = kScriptingObjectHeaderSize;
// The script struct includes the object header and the engine's record does not, which is why each
// comparison below adds kHeader to the record's offset.
static_assert(sizeof(DravikObject) == kHeader);
// A field moved on one side only stops the build here instead of letting the engine write into the
// wrong field. The closing size comparison catches a trailing field that makes just one of the two
// larger.
static_assert(offsetof(AnimationEventScript, m_Time) == kHeader + offsetof(AnimationEventMono, m_EventTime) &&
              offsetof(AnimationEventScript, m_FunctionName) == kHeader + offsetof(AnimationEventMono, m_MethodName) &&
              offsetof(AnimationEventScript, m_StringParameter) == kHeader + offsetof(AnimationEventMono, m_TextArgument) &&
              offsetof(AnimationEventScript, m_ObjectReferenceParameter) == kHeader + offsetof(AnimationEventMono, m_ObjectArgument) &&
              offsetof(AnimationEventScript, m_FloatParameter) == kHeader + offsetof(AnimationEventMono, m_FloatArgument) &&
              offsetof(AnimationEventScript, m_IntParameter) == kHeader + offsetof(AnimationEventMono, m_IntArgument) &&
              offsetof(AnimationEventScript, m_MessageOptions) == kHeader + offsetof(AnimationEventMono, m_MessageFlags) &&
              offsetof(AnimationEventScript, m_Source) == kHeader + offsetof(AnimationEventMono, m_Source) &&
              offsetof(AnimationEventScript, m_StateSender) == kHeader + offsetof(AnimationEventMono, m_StateSender) &&
              offsetof(AnimationEventScript, m_AnimatorStateInfo) == kHeader + offsetof(AnimationEventMono, m_StateInfo) &&
              offsetof(AnimationEventScript, m_AnimatorClipInfo) == kHeader + offsetof(AnimationEventMono, m_ClipInfo) &&
              sizeof(AnimationEventScript) == kHeader + sizeof(AnimationEventMono));

// Each receiver writes its own prefix plus the value it was given, so a recorded string shows both
// which method ran and which argument reached it. OnTwo and OnBool record as well, so a call that
// should have been refused would show up.
void OnPlain(ReceiverScript*) { Calls().push_back("plain"); }
void OnInt(ReceiverScript*, int32_t value) { Calls().push_back("int " + std::to_string(value)); }
// The enum parameter arrives as its underlying 32-bit integer, so the native signature equals that
// of OnInt.
void OnMode(ReceiverScript*, int32_t value) { Calls().push_back("mode " + std::to_string(value)); }
void OnFloat(ReceiverScript*, float value) { Calls().push_back("float " + std::to_string(value)); }
void OnText(ReceiverScript*, DravikString* value) { Calls().push_back("text " + dravik_string_to_utf8(value)); }
void OnTwo(ReceiverScript*, int32_t, float) { Calls().push_back("two"); }
void OnBool(ReceiverScript*, bool) { Calls().push_back("bool"); }
// A null reference is a legal argument and is recorded as such; the native object is read only
// after that check.
void OnObject(ReceiverScript*, VorlaEngineScripts::GameObjectScript* object)
{
    Calls().push_back(object == nullptr ? "object null" : "object " + std::to_string(object->base.m_CachedPtr->GetInstanceID()));
}
// Flattens the whole event into one string while the call is running, so nothing has to keep the
// event object afterwards. std::to_string prints floats with six decimals, which is why 0.5 is
// expected as 0.500000.
void OnEvent(ReceiverScript*, AnimationEventScript* e)
{
    Calls().push_back("event " + dravik_string_to_utf8(e->m_FunctionName) + " t " + std::to_string(e->m_Time) + " text " +
                      dravik_string_to_utf8(e->m_StringParameter) + " int " + std::to_string(e->m_IntParameter) + " flags " +
                      std::to_string(e->m_MessageOptions) + " source " + std::to_string(e->m_Source) + " state " +
                      std::to_string(e->m_AnimatorStateInfo.m_FullPath) + " clip " +
                      std::to_string(e->m_AnimatorClipInfo.m_ClipInstanceID) + " weight " +
                      std::to_string(e->m_AnimatorClipInfo.m_Weight));
}

constexpr uint32_t kMethod = kDravikMethodPublic | kDravikMethodHideBySig;
// The parameter types are given by name, separated by commas, and have to agree with the native
// functions. OnInt and OnMode differ here only by that name, which is what lets the test cover an
// int and an enum parameter separately.
const DravikMethodDefinition kReceiverMethods[] = {
    {"OnPlain", "System.Void", "", kMethod, DravikInstanceThunkFor<&OnPlain>},
    {"OnInt", "System.Void", "System.Int32", kMethod, DravikInstanceThunkFor<&OnInt>},
    {"OnMode", "System.Void", "EventTests.Mode", kMethod, DravikInstanceThunkFor<&OnMode>},
    {"OnFloat", "System.Void", "System.Single", kMethod, DravikInstanceThunkFor<&OnFloat>},
    {"OnText", "System.Void", "System.String", kMethod, DravikInstanceThunkFor<&OnText>},
    {"OnTwo", "System.Void", "System.Int32,System.Single", kMethod, DravikInstanceThunkFor<&OnTwo>},
    {"OnBool", "System.Void", "System.Boolean", kMethod, DravikInstanceThunkFor<&OnBool>},
    {"OnObject", "System.Void", "VorlaEngine.GameObject", kMethod, DravikInstanceThunkFor<&OnObject>},
    {"OnEvent", "System.Void", "VorlaEngine.AnimationEvent", kMethod, DravikInstanceThunkFor<&OnEvent>},
};
// On has the value 7, the same integer the parameter test sends to OnMode.
const DravikFieldDefinition kModeFields[] = {
    VORLA_ENUM_MEMBER("EventTests.Mode", "Off", 0),
    VORLA_ENUM_MEMBER("EventTests.Mode", "On", 7),
};
// Receiver derives from MonoBehaviour so that it can be added to a game object as a script
// component. Mode has no instance struct; it names System.Int32 as its underlying type instead.
const DravikClassDefinition kClasses[] = {
    {"EventTests", "Receiver", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(ReceiverScript), {}, kReceiverMethods},
    {"EventTests", "Mode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
};

// Registers the test assembly on the first call and looks the class up by name on each call. The
// static initializer keeps the registration to once per process, however many fixtures are built.
ScriptingClassPtr ReceiverClass()
{
    // The order matters: the image gets its classes first, then the manager is replaced with a
    // list that names that image, and only then are the animation module's classes looked up.
    static const bool registered = [] {
        const bool added = dravik_image_add_classes(dravik_image_register("AnimationEventTests.dll"), kClasses);
        // The standard assemblies, the animation module's and this file's.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll",
                                            "VorlaEngine.AnimationModule.dll", "AnimationEventTests.dll"});
        InitializeAnimationScriptingClasses();
        return added;
    }();
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("AnimationEventTests.dll"), "EventTests", "Receiver");
}

// Holds a game object with one receiver script and a looping clip of one second, and plays time
// windows on that clip directly, without an animator. The clip refers to m_Muscle rather than to a
// copy, so a test can change the length or the loop flag between plays. m_Muscle is declared
// before m_Clip and therefore outlives it.
class AnimationClipEventsTest : public ::testing::Test
{
protected:
    AnimationClipEventsTest()
    {
        Calls().clear();
        // Batch deletion is set up before the game object exists and is cleaned up in the
        // destructor only after the object has been destroyed.
        InitializeBatchDelete();
        m_Object = &CreateGameObject("animated", nullptr);
        core::string error;
        m_Receiver = static_cast<MonoBehaviour*>(AddScriptComponent(*m_Object, ReceiverClass(), &error));
        m_Muscle.m_StopTime = 1.0f;
        m_Muscle.m_LoopTime = 1;
        m_Clip.SetRuntimeAsset(&m_Muscle);
    }
    ~AnimationClipEventsTest() override
    {
        // Only the game object is destroyed explicitly; the receiver is a component of it and must
        // not be used after this.
        DestroyObjectHighLevel(m_Object);
        CleanupBatchDelete();
    }

    void SetEvents(const std::vector<AnimationEvent>& events) { m_Clip.SetEvents(events.data(), events.size()); }
    // One event per time, each calling OnInt with its index.
    void SetTimes(const std::vector<float>& times)
    {
        std::vector<AnimationEvent> events;
        for (size_t i = 0; i < times.size(); ++i)
        {
            AnimationEvent& event = events.emplace_back();
            event.eventTime = times[i];
            event.methodName = "OnInt";
            // The index travels as the int argument, so "int 1" in an expectation means that the
            // second time in the list fired.
            event.intArgument = int32_t(i);
        }
        SetEvents(events);
    }
    // Fires the events for one step from before to now. Either value may be the larger, and now
    // may lie outside the clip's length, as it does after a wrap.
    void Play(float before, float now, float speed = 1.0f, bool fireAtBoundary = true)
    {
        AnimationClipEventInfo info;
        info.m_Clip = &m_Clip;
        info.m_PreviousTime = before;
        info.m_Time = now;
        info.m_Speed = speed;
        info.m_FireEvents = fireAtBoundary;
        // An arbitrary mark that the event test looks for again in the delivered state info; the
        // weight below serves the same way.
        info.m_StateInfo.m_FullPath = 77;
        // The clip is not registered as an object, and an ID that does not resolve is reported as
        // 0. The game object's ID is used because it resolves, so the test can see it arrive.
        info.m_ClipInfo.m_ClipInstanceID = m_Object->GetInstanceID();
        info.m_ClipInfo.m_Weight = 0.5f;
        m_Clip.FireAnimationEvents(info, *m_Receiver);
    }

    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Receiver = nullptr;
    jorvel::animation::ClipMuscleConstant m_Muscle;
    // Without the type system's numbering in this process: never registered as an object.
    AnimationClip m_Clip{kMemAnimation, kCreateObjectDefault};
};
} // namespace

// Each row plays one window and lists the expected calls in order. Forwards, an event fires when
// its time is above the previous time and at most the current one; backwards, when it is below the
// previous time and at least the current one. In a looping clip the event repeats once per length:
// from 0.9 to 2.1 an event at 0.5 has passes at 0.5, 1.5 and 2.5, and only 1.5 lies inside.
TEST_F(AnimationClipEventsTest, IntervalsFireTheEventsTheyCoverAcrossLoopsAndBackwards)
{
    struct Case
    {
        const char* what;
        std::vector<float> times;
        float stop;
        bool loop;
        // The order of before and now gives the direction: one backward row has a speed of 1 and
        // still fires. A negative speed suppresses a forward window. Since -0.0f < 0 is false in
        // floating point, the minus zero row needs the sign itself to be examined.
        float before, now, speed;
        bool fireAtBoundary;
        std::vector<std::string> calls;
    };
    // Backward windows below 0 work by subtracting lengths. From 0.05 to -0.1 the event at 0.95
    // has a pass at -0.05 and fires, while 0.3 has one at -0.7 and does not. From 0.6 to -1.7 the
    // event at 0.5 passes at 0.5, -0.5 and -1.5, hence three calls. With length 0 there is nothing
    // to step by, so each event may fire only once.
    const Case cases[] = {
        // The pass for 0.5 is excluded: 0.5 is not above 0.9.
        {"0.9 to 2.1 over a looping clip of 1 s", {0.5f}, 1.0f, true, 0.9f, 2.1f, 1.0f, true, {"int 0"}},
        {"an event at the previous time stays, one at the current time fires", {0.25f, 0.5f}, 1.0f, false, 0.25f, 0.5f, 1.0f, true, {"int 1"}},
        {"a clip that does not loop fires nothing past its end", {0.5f}, 1.0f, false, 0.9f, 2.1f, 1.0f, true, {}},
        {"time 0 fires when the clip wraps", {0.0f, 0.5f}, 1.0f, true, 0.9f, 1.1f, 1.0f, true, {"int 0"}},
        {"but not in the last pass without the boundary flag", {0.0f, 0.5f}, 1.0f, true, 0.9f, 1.1f, 1.0f, false, {}},
        {"a negative speed fires nothing forwards", {0.5f}, 1.0f, true, 0.25f, 0.75f, -1.0f, true, {}},
        {"minus zero is negative too", {0.5f}, 1.0f, true, 0.25f, 0.75f, -0.0f, true, {}},
        {"backwards: last to first, the current time included", {0.2f, 0.5f, 0.8f}, 1.0f, true, 0.6f, 0.2f, -1.0f, true, {"int 1", "int 0"}},
        {"backwards: the previous time excluded", {0.2f, 0.5f}, 1.0f, false, 0.5f, 0.1f, 1.0f, true, {"int 0"}},
        // The clip playable reports a backward window across the loop start as
        // reaching below 0: the previous loop's end lies one length down.
        {"backwards across the loop start: the previous loop's end fires", {0.3f, 0.95f}, 1.0f, true, 0.05f, -0.1f, -1.0f, true, {"int 1"}},
        {"backwards across the start: time 0 then the end, once each", {0.0f, 1.0f}, 1.0f, true, 0.05f, -0.05f, -1.0f, true, {"int 0", "int 1"}},
        {"backwards over two wraps: once per loop", {0.5f}, 1.0f, true, 0.6f, -1.7f, -1.0f, true, {"int 0", "int 0", "int 0"}},
        {"a clip that does not loop fires nothing below its start", {0.95f}, 1.0f, false, 0.05f, -0.1f, -1.0f, true, {}},
        {"a looping clip of length 0 fires each event once backwards", {0.0f}, 0.0f, true, 0.5f, -3.0f, -1.0f, true, {"int 0"}},
        {"a looping clip of length 0 fires each event once", {0.0f}, 0.0f, true, -0.5f, 3.0f, 1.0f, true, {"int 0"}},
        {"equal times fire nothing", {0.5f}, 1.0f, true, 0.5f, 0.5f, 1.0f, true, {}},
        {"an infinite time bounds no interval", {0.5f}, 1.0f, true, 0.25f, INFINITY, 1.0f, true, {}},
        {"nor does a time that is not a number", {0.5f}, 1.0f, true, NAN, 0.75f, 1.0f, true, {}},
    };
    for (const Case& c : cases)
    {
        // The fixture clears the list once per test, so without this a row would also see the
        // calls of the rows before it.
        Calls().clear();
        SetTimes(c.times);
        // The clip reads both values through the constant it was given, so changing them here is
        // enough for the next play.
        m_Muscle.m_StopTime = c.stop;
        m_Muscle.m_LoopTime = c.loop ? 1 : 0;
        Play(c.before, c.now, c.speed, c.fireAtBoundary);
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
}

// All events carry the full set of arguments, so it is the receiving method's parameter type that
// decides which one is delivered. The calls come in list order because the events share one time.
TEST_F(AnimationClipEventsTest, EachParameterKindGetsItsArgumentAndTwoParametersOnlyLog)
{
    std::vector<AnimationEvent> events;
    // OnMissing has no entry in the method table. It must produce neither a call nor the failure
    // message checked below.
    for (const char* method : {"OnPlain", "OnInt", "OnMode", "OnFloat", "OnText", "OnTwo", "OnBool", "OnObject", "OnMissing"})
    {
        AnimationEvent& event = events.emplace_back();
        event.eventTime = 0.5f;
        event.methodName = method;
        event.intArgument = 7;
        event.floatArgument = 2.5f;
        event.textArgument = "hello";
        event.objectArgument = PPtr<Object>(m_Object->GetInstanceID());
    }
    SetEvents(events);
    ScriptingTests::LogEntries log;
    Play(0.25f, 0.75f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"plain", "int 7", "mode 7", "float 2.500000", "text hello",
                                                 "object " + std::to_string(m_Object->GetInstanceID())}));
    const std::string expected = "Failed to call AnimationEvent %s of class Receiver.\nThe function must have either 0 or 1 "
                                 "parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.";
    std::vector<std::string> errors;
    // Only messages that begin with the failure text are compared, so other log output does not
    // disturb the test. Each must name the receiver as its object.
    for (const auto& entry : log.entries)
        if (entry.message.rfind("Failed to call AnimationEvent", 0) == 0)
        {
            errors.push_back(entry.message);
            EXPECT_EQ(entry.instanceID, m_Receiver->GetInstanceID());
        }
    // The %s is a plain marker replaced by hand, once for each refused method. The expected order
    // is that of the events: OnTwo, then OnBool.
    std::string two = expected, boolean = expected;
    two.replace(two.find("%s"), 2, "OnTwo");
    boolean.replace(boolean.find("%s"), 2, "OnBool");
    EXPECT_EQ(errors, (std::vector<std::string>{two, boolean}));
}

// The text, int and flags come from the event itself, while state 77 and the weight of 0.5 come
// from the info that Play builds. This shows that both sources meet in the one object the script
// receives.
TEST_F(AnimationClipEventsTest, AnEventParameterDescribesTheEventTheStateAndTheClip)
{
    AnimationEvent event;
    event.eventTime = 0.5f;
    event.methodName = "OnEvent";
    event.textArgument = "step";
    event.intArgument = 3;
    event.messageFlags = 1;
    SetEvents({event});
    Play(0.25f, 0.75f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"event OnEvent t 0.500000 text step int 3 flags 1 source 2 state 77 clip " +
                                                 std::to_string(m_Object->GetInstanceID()) + " weight 0.500000"}));
    // The delivery references are cleared afterwards.
    EXPECT_EQ(m_Clip.GetEvents()[0].animatorStateInfo, nullptr);
    // Both references belong to a single delivery. Play's info is a local variable, so a pointer
    // kept in the stored event would dangle once Play returns.
    EXPECT_EQ(m_Clip.GetEvents()[0].animatorClipInfo, nullptr);

    // A clip that does not resolve reports 0; without a clip info the source is 0.
    AnimatorClipInfo info{123456789, 1.0f};
    AnimatorClipInfoMono mono{};
    AnimatorClipInfoToMono(info, mono);
    EXPECT_EQ(mono.m_ClipInstanceID, 0);
    AnimationEventMono block{};
    // This is the local event, not the clip's stored copy. It was never given a state or clip
    // info, so the source is 0 here and not the 2 seen in the delivered event.
    AnimationEventToMono(event, block);
    EXPECT_EQ(block.m_Source, 0);
    EXPECT_EQ(block.m_ObjectArgument, nullptr);
}

// The assertions at the top compare two C++ structs; this test checks the field offsets that the
// scripting runtime itself reports for the registered class.
TEST_F(AnimationClipEventsTest, TheModulesEventClassHasItsFieldsInOrderWhereTheEngineWritesThem)
{
    // Filled by InitializeAnimationScriptingClasses, which the fixture has already triggered
    // through ReceiverClass.
    ScriptingClassPtr klass = GetAnimationScriptingClasses().animationEvent;
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(dravik_image_get_name(dravik_class_get_image(reinterpret_cast<DravikClass*>(klass))),
              std::string("VorlaEngine.AnimationModule.dll"));
    // The list is compared as a sequence, so a swapped declaration order fails as well as a wrong
    // offset, and so does a missing or additional field.
    const std::vector<std::pair<std::string, int>> expected = {
        {"m_Time", kHeader + offsetof(AnimationEventMono, m_EventTime)},
        {"m_FunctionName", kHeader + offsetof(AnimationEventMono, m_MethodName)},
        {"m_StringParameter", kHeader + offsetof(AnimationEventMono, m_TextArgument)},
        {"m_ObjectReferenceParameter", kHeader + offsetof(AnimationEventMono, m_ObjectArgument)},
        {"m_FloatParameter", kHeader + offsetof(AnimationEventMono, m_FloatArgument)},
        {"m_IntParameter", kHeader + offsetof(AnimationEventMono, m_IntArgument)},
        {"m_MessageOptions", kHeader + offsetof(AnimationEventMono, m_MessageFlags)},
        {"m_Source", kHeader + offsetof(AnimationEventMono, m_Source)},
        {"m_StateSender", kHeader + offsetof(AnimationEventMono, m_StateSender)},
        {"m_AnimatorStateInfo", kHeader + offsetof(AnimationEventMono, m_StateInfo)},
        {"m_AnimatorClipInfo", kHeader + offsetof(AnimationEventMono, m_ClipInfo)},
    };
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    scripting_class_get_fields(klass, fields);
    std::vector<std::pair<std::string, int>> actual;
    for (ScriptingFieldPtr field : fields)
        actual.emplace_back(scripting_field_get_name(field), scripting_field_get_offset(field));
    EXPECT_EQ(actual, expected);
}

// The same event is played twice over the same window with only the active state changed, so the
// silence of the first play is due to the inactive object and not to the time window.
TEST_F(AnimationClipEventsTest, AnInactiveGameObjectReceivesNothingAndUnresolvedObjectsArriveAsNull)
{
    AnimationEvent event;
    event.eventTime = 0.5f;
    event.methodName = "OnObject";
    event.objectArgument = PPtr<Object>(123456789);
    SetEvents({event});
    m_Object->SetSelfActive(false);
    Play(0.25f, 0.75f);
    EXPECT_TRUE(Calls().empty());
    // Calls the delivery step directly, past the clip's window test, to show that it reports the
    // refusal through its result.
    EXPECT_FALSE(FireEvent(event, *m_Receiver, nullptr, nullptr, nullptr));

    m_Object->SetSelfActive(true);
    Play(0.25f, 0.75f);
    // Exactly one entry: the deliveries refused while the object was inactive are dropped, not
    // made up for later. The unresolved ID does not prevent the call; the method runs with null.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"object null"}));
}
