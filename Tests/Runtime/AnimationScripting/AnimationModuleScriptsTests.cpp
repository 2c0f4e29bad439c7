// The animation module's script side: the playable value types' handle
// checks, equality and null values, the animation event's constructor, and
// the native forms of the values that cross into native code.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Scripts/Engine/AnimationPlayableScripts.h"
#include "Scripts/Engine/AnimatorScripts.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace VorlaEngineScripts;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

namespace
{
// No native playable has the offset type; this one answers as one.
class OffsetPlayable : public Playable
{
public:
    // The base is given 0 and nothing is overridden but GetType, so this node can stand in a graph
    // and answer the type question without doing any animation work.
    OffsetPlayable() : Playable(0) {}
    ScriptingClassPtr GetType() const override { return GetAnimationScriptingClasses().animationOffsetPlayable; }
};

// Carries the node pointer and the version over together. Both are needed: a node's address can
// come back with a later playable, and then the version alone tells the two handles apart.
PlayableHandleScript ScriptHandle(const HPlayable& handle)
{
    return PlayableHandleScript{handle.node, int32_t(handle.version)};
}

DravikClass* ModuleClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.AnimationModule.dll"), nameSpace, name);
}

DravikClass* PlayableClass(const char* name)
{
    return ModuleClass("VorlaEngine.Animations", name);
}

// Copies the payload out of a boxed value type. T has to be trivially copyable and as large as the
// boxed type's data, because sizeof(T) bytes are taken unchecked. A null box gives a
// value-initialised T, so a call that returned nothing fails in the caller's comparison instead of
// crashing here.
template<class T>
T Unboxed(DravikObject* boxed)
{
    T value{};
    if (boxed != nullptr)
        std::memcpy(&value, dravik_object_unbox(boxed), sizeof(T));
    return value;
}

// The value a type's handle constructor makes, and what it raised.
struct Constructed
{
    PlayableHandleScript handle{};
    std::string exception;
};

// Runs the constructor with the address of made.handle as its instance, so what it stores lands
// directly in the returned struct. This relies on these playable types having the handle as their
// whole content. When exception is not empty, the handle means nothing and callers leave it alone.
Constructed Construct(const char* type, PlayableHandleScript handle)
{
    Constructed made;
    Outcome outcome = Call(PlayableClass(type), ".ctor", &made.handle, {&handle});
    made.exception = outcome.ExceptionClass();
    return made;
}

// Runs native code that raises as managed code does.
template<class F>
std::string RaisedBy(F body, std::string* message = nullptr)
{
    // A body that returns normally gives an empty string and leaves message as it was. Other C++
    // exceptions are not caught and fail the test by themselves.
    try
    {
        body();
    }
    catch (const DravikManagedException& raised)
    {
        if (message != nullptr)
            *message = dravik_string_to_utf8(dravik_exception_get_message(raised.exception));
        return dravik_class_get_full_name(dravik_object_get_class(raised.exception));
    }
    return {};
}

// Runs each test with the animation module among the script manager's assemblies, and puts the
// standard manager back afterwards.
class AnimationModuleScripts : public DirectorTest
{
protected:
    AnimationModuleScripts()
    {
        // The manager is swapped first and the class table filled second, so that the table is
        // filled while the animation module is among the manager's assemblies.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll"});
        InitializeAnimationScriptingClasses();
    }
    ~AnimationModuleScripts() override
    {
        // Same order as in the constructor: the table is filled again under the restored manager,
        // so later tests do not go on with the entries made for this fixture.
        ScriptingTests::RestoreStandardMonoManager();
        InitializeAnimationScriptingClasses();
    }

    // Member initialisers run before the constructor's body, so the graph already exists when the
    // manager is swapped.
    PlayableGraph* graph = MakeGraph();
};
} // namespace

TEST_F(AnimationModuleScripts, EveryClassOfTheModuleTableIsFound)
{
    // The capture starts after the fixture has filled the table once. The second call below
    // therefore has its whole log output checked, and a class that is reported as missing would
    // make the text non-empty.
    LogCapture log;
    InitializeAnimationScriptingClasses();
    EXPECT_EQ(log.Text(), "");
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    for (ScriptingClassPtr klass : {classes.animationEvent, classes.animationPlayableOutput, classes.animationState, classes.animator,
                                    classes.animatorClipInfo, classes.animatorTransitionInfo, classes.humanBone, classes.skeletonBone})
        EXPECT_NE(klass, nullptr);
    // The native component's wrapper, where the script manager looks for it.
    EXPECT_EQ(scripting_class_get_parent(classes.animator), GetCoreScriptingClasses().behaviour);
}

TEST_F(AnimationModuleScripts, TypedConstructorsCheckALiveHandlesTypeAndTakeAnInvalidOneAsItIs)
{
    const HPlayable layerMixer = graph->ConstructPlayable<AnimationLayerMixerPlayable>()->Handle();
    const HPlayable clip = graph->ConstructPlayable<AnimationClipPlayable>()->Handle();
    const HPlayable offset = graph->ConstructPlayable<OffsetPlayable>()->Handle();
    HPlayable gone = graph->ConstructPlayable<OffsetPlayable>()->Handle();
    // Scheduling does not destroy the playable yet; the Update that follows does. After it, gone
    // still has its node pointer and version but no longer names a live playable.
    graph->SchedulePlayableDestruction(gone);
    graph->Update();
    struct Case
    {
        const char* type;
        HPlayable handle;
        const char* exception;
    };
    // Each type meets a handle that is not live, and that one is taken without an exception. A
    // live handle has to match: a clip offered to the layer mixer type raises
    // InvalidCastException, while a real layer mixer passes. No native controller playable is
    // built here, so that type has just a null and a mismatched row.
    const Case cases[] = {
        {"AnimationLayerMixerPlayable", layerMixer, ""},
        {"AnimationLayerMixerPlayable", clip, "System.InvalidCastException"},
        {"AnimationLayerMixerPlayable", HPlayable::Null(), ""},
        {"AnimationOffsetPlayable", offset, ""},
        {"AnimationOffsetPlayable", layerMixer, "System.InvalidCastException"},
        {"AnimationOffsetPlayable", gone, ""},
        {"AnimatorControllerPlayable", HPlayable::Null(), ""},
        {"AnimatorControllerPlayable", clip, "System.InvalidCastException"},
    };
    for (const Case& c : cases)
    {
        const Constructed made = Construct(c.type, ScriptHandle(c.handle));
        EXPECT_EQ(made.exception, c.exception) << c.type;
        if (made.exception.empty())
        {
            // Accepted handles must be stored unchanged. For the destroyed playable this means
            // that its old node and version are kept and not replaced by the null handle.
            EXPECT_TRUE(PlayableHandleEquals(made.handle, ScriptHandle(c.handle))) << c.type;
        }
    }
}

TEST_F(AnimationModuleScripts, ControllerPlayableTakesAHandleOnlyWhileItHoldsNoValidOne)
{
    HPlayable first = graph->ConstructPlayable<OffsetPlayable>()->Handle();
    // Starts from the null handle, so the first SetHandle below finds nothing valid to protect and
    // goes through.
    AnimatorControllerPlayableScript controller = NewAnimatorControllerPlayable(ScriptHandle(HPlayable::Null()));
    PlayableHandleScript null = PlayableHandleNull();
    Outcome again = Call(PlayableClass("AnimatorControllerPlayable"), "SetHandle", &controller, {&null});
    EXPECT_EQ(again.ExceptionClass(), "");

    // A stale handle counts as none: the next one is taken (and type-checked).
    controller.m_Handle = ScriptHandle(first);
    graph->SchedulePlayableDestruction(first);
    graph->Update();
    Outcome afterStale = Call(PlayableClass("AnimatorControllerPlayable"), "SetHandle", &controller, {&null});
    EXPECT_EQ(afterStale.ExceptionClass(), "");

    // Again put in past the type check, but this time left alive. The argument passed next is the
    // null handle, which has no type to object to, so the exception can come just from the valid
    // handle already held.
    controller.m_Handle = ScriptHandle(graph->ConstructPlayable<OffsetPlayable>()->Handle());
    Outcome overLive = Call(PlayableClass("AnimatorControllerPlayable"), "SetHandle", &controller, {&null});
    EXPECT_EQ(overLive.ExceptionClass(), "System.InvalidOperationException");
    // The refused call must leave the old handle in place; had the null argument been stored
    // before the check, this pointer would be null.
    EXPECT_NE(controller.m_Handle.m_Handle, nullptr);
}

// Equality has to look at the version as well as the node, since a destroyed playable's memory can
// be handed out again.
TEST_F(AnimationModuleScripts, ValuesOverAReusedNodeDifferFromTheOldOnes)
{
    const HPlayable first = graph->ConstructPlayable<OffsetPlayable>()->Handle();
    const Constructed a = Construct("AnimationOffsetPlayable", ScriptHandle(first));
    Constructed b = Construct("AnimationOffsetPlayable", ScriptHandle(first));
    ASSERT_EQ(a.exception, "");
    // Call takes a mutable instance pointer, hence the const_cast on a value that is otherwise
    // kept constant as the reference for the later comparisons.
    EXPECT_TRUE(Call(PlayableClass("AnimationOffsetPlayable"), "Equals", const_cast<PlayableHandleScript*>(&a.handle), {&b.handle}).Bool());

    graph->SchedulePlayableDestruction(first);
    graph->Update();
    const HPlayable reused = graph->ConstructPlayable<OffsetPlayable>()->Handle();
    // The rest of the test has meaning just when the new playable got the old one's node, so the
    // test stops here if the memory was not reused.
    ASSERT_EQ(reused.node, first.node);
    Constructed c = Construct("AnimationOffsetPlayable", ScriptHandle(reused));
    ASSERT_EQ(c.exception, "");
    // Same node pointer in both values, yet Equals must say false on the next line: the version is
    // the one part that can differ.
    EXPECT_EQ(c.handle.m_Handle, a.handle.m_Handle);
    EXPECT_FALSE(Call(PlayableClass("AnimationOffsetPlayable"), "Equals", const_cast<PlayableHandleScript*>(&a.handle), {&c.handle}).Bool());
    Outcome got = Call(PlayableClass("AnimationOffsetPlayable"), "GetHandle", &c.handle);
    EXPECT_TRUE(PlayableHandleEquals(Unboxed<PlayableHandleScript>(got.result), ScriptHandle(reused)));
}

TEST_F(AnimationModuleScripts, StaticNullValuesHoldTheNullHandle)
{
    for (const char* type : {"AnimationLayerMixerPlayable", "AnimationOffsetPlayable", "AnimatorControllerPlayable"})
    {
        // The getter is static, so there is no instance to pass. The result comes back boxed and
        // is copied out below.
        Outcome null = Call(PlayableClass(type), "get_Null", nullptr);
        ASSERT_EQ(null.exception, nullptr) << type;
        const PlayableHandleScript handle = Unboxed<PlayableHandleScript>(null.result);
        EXPECT_EQ(handle.m_Handle, nullptr) << type;
        // The null handle carries version 10 and not 0, so a zero-filled handle is not the same
        // value as the null one, though both have a null pointer.
        EXPECT_EQ(handle.m_Version, 10) << type;
    }
}

TEST_F(AnimationModuleScripts, NewAnimationEventHasOneLiteralForBothStringsAndZeroSlots)
{
    auto* event = reinterpret_cast<AnimationEventScript*>(
        EngineScriptTests::New(GetAnimationScriptingClasses().animationEvent));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->m_Time, 0.0f);
    ASSERT_NE(event->m_FunctionName, nullptr);
    // Compares the pointers, not the text: both fields must refer to one and the same string
    // object, which is empty but not null.
    EXPECT_EQ(event->m_FunctionName, event->m_StringParameter);
    EXPECT_EQ(dravik_string_to_utf8(event->m_FunctionName), "");
    EXPECT_EQ(event->m_ObjectReferenceParameter, nullptr);
    EXPECT_EQ(event->m_StateSender, nullptr);
    // Reads 32 raw bytes from the object reference field onwards, so the fields behind it are
    // covered without being named, along with any padding between them.
    const unsigned char* slots = reinterpret_cast<const unsigned char*>(event) + offsetof(AnimationEventScript, m_ObjectReferenceParameter);
    EXPECT_EQ(std::vector<unsigned char>(slots, slots + 32), std::vector<unsigned char>(32, 0));
}

TEST_F(AnimationModuleScripts, AnimationEventRefusesMarshallingBothWays)
{
    auto* event = reinterpret_cast<AnimationEventScript*>(dravik_object_new(GetAnimationScriptingClasses().animationEvent));
    // The native side is opaque here and never touched: marshalling refuses first.
    alignas(16) unsigned char nativeStorage[256] = {};
    AnimationEventNative& native = *reinterpret_cast<AnimationEventNative*>(nativeStorage);
    for (bool toNative : {true, false})
    {
        // Declared inside the loop so that a message from the first direction cannot satisfy the
        // check of the second.
        std::string message;
        const std::string raised = RaisedBy(
            [&] {
                if (toNative)
                    MarshalToNative(*event, native);
                else
                    MarshalFromNative(native, *event);
            },
            &message);
        EXPECT_EQ(raised, "System.Runtime.InteropServices.MarshalDirectiveException");
        // Both directions must give the same text, naming the field that cannot cross and the type
        // that holds it.
        EXPECT_EQ(message, "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field marshaling is not supported.");
    }
}

TEST_F(AnimationModuleScripts, TransitionInfoWidensItsFlagsNativelyAndNarrowsAnyNonZeroToTrue)
{
    const AnimatorTransitionInfoScript value{11, 12, 13, true, 0.25f, 0.5f, false, 3};
    AnimatorTransitionInfoNative native{};
    // Fills the record with a pattern first, so that a flag written too narrowly shows. If true
    // were stored as a single byte, its word would read 0xEEEEEE01 on a little-endian machine
    // instead of 1.
    std::memset(&native, 0xEE, sizeof(native));
    MarshalToNative(value, native);
    // The native record as a C reader sees it: eight 32-bit words.
    uint32_t words[8];
    // Words 3 and 6 are the two flags, true and false, widened to 1 and 0. Words 4 and 5 hold
    // floats and are copied out on their own, since their bits mean nothing as integers.
    std::memcpy(words, &native, sizeof(words));
    float duration, time;
    std::memcpy(&duration, &words[4], 4);
    std::memcpy(&time, &words[5], 4);
    EXPECT_EQ(std::vector<uint32_t>({words[0], words[1], words[2], words[3], words[6], words[7]}),
              std::vector<uint32_t>({11, 12, 13, 1, 0, 3}));
    EXPECT_EQ(duration, 0.25f);
    EXPECT_EQ(time, 0.5f);

    // The native flag is a full 32-bit integer. 0 gives false, while 1, 7 and -1 must each give
    // true, so a conversion that compared with 1 would fail on the last two.
    for (int32_t flag : {0, 1, 7, -1})
    {
        native.m_HasFixedDuration = flag;
        native.m_AnyState = flag;
        AnimatorTransitionInfoScript back{};
        MarshalFromNative(native, back);
        EXPECT_EQ(back.m_HasFixedDuration, flag != 0) << flag;
        EXPECT_EQ(back.m_AnyState, flag != 0) << flag;
        // The fields next to the flags must come back as they were, which shows that the flags are
        // read at their native width and do not shift what follows.
        EXPECT_EQ(back.m_TransitionType, 3);
        EXPECT_EQ(back.m_Name, 13);
    }
}

TEST_F(AnimationModuleScripts, BonesCrossWithUtf8StringsAndTheirBlockUnchangedAndCleanUpClearsThem)
{
    // One name contains a non-ASCII letter and the other is null, so that encoding and the null
    // case are covered by the same record.
    HumanBoneScript human{};
    human.m_BoneName = dravik_string_new("Hüfte");
    human.m_HumanName = nullptr;
    human.limit = HumanLimitScript{{-1.5f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}, 0.125f, 1};
    HumanBoneNative humanNative{};
    MarshalToNative(human, humanNative);
    ASSERT_NE(humanNative.m_BoneName, nullptr);
    // The letter ü becomes the two bytes C3 BC. The literal is split because a hex escape takes in
    // every hex digit after it, and the f of "fte" is one.
    EXPECT_EQ(std::string(humanNative.m_BoneName), "H\xc3\xbc" "fte");
    // A null string crosses as a null pointer, not as an empty string, and comes back as null
    // below.
    EXPECT_EQ(humanNative.m_HumanName, nullptr);
    EXPECT_EQ(std::memcmp(&humanNative.limit, &human.limit, sizeof(HumanLimitScript)), 0);
    HumanBoneScript humanBack{};
    MarshalFromNative(humanNative, humanBack);
    EXPECT_EQ(dravik_string_to_utf8(humanBack.m_BoneName), "Hüfte");
    EXPECT_EQ(humanBack.m_HumanName, nullptr);
    EXPECT_EQ(std::memcmp(&humanBack.limit, &human.limit, sizeof(HumanLimitScript)), 0);
    // Cleanup comes after the way back, which still reads the native strings. It has to reset the
    // pointers too, including the one that was null from the start.
    MarshalCleanup(humanNative);
    EXPECT_EQ(humanNative.m_BoneName, nullptr);
    EXPECT_EQ(humanNative.m_HumanName, nullptr);

    SkeletonBoneScript skeleton{dravik_string_new("Spine"), dravik_string_new("Hips"), {1, 2, 3}, {0, 0, 0.5f, 0.75f}, {2, 2, 2}};
    SkeletonBoneNative skeletonNative{};
    MarshalToNative(skeleton, skeletonNative);
    EXPECT_EQ(std::string(skeletonNative.name), "Spine");
    EXPECT_EQ(std::string(skeletonNative.parentName), "Hips");
    SkeletonBoneScript skeletonBack{};
    MarshalFromNative(skeletonNative, skeletonBack);
    EXPECT_EQ(dravik_string_to_utf8(skeletonBack.parentName), "Hips");
    // 40 bytes are ten floats: three for the position, four for the second group of the
    // initialiser and three for the last, so one comparison from position on covers the lot.
    EXPECT_EQ(std::memcmp(&skeletonBack.position, &skeleton.position, 40), 0);
    MarshalCleanup(skeletonNative);
    EXPECT_EQ(skeletonNative.name, nullptr);
    EXPECT_EQ(skeletonNative.parentName, nullptr);
}
