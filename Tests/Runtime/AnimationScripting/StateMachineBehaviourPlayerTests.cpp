// State-machine behaviours on the managed runtime: which behaviours of a
// state receive a message, the arguments they get, and what stops or skips
// a call.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/StateMachineBehaviourScripts.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VorlaEngineScripts::AnimatorControllerPlayableScript;
using VorlaEngineScripts::AnimatorScript;
using VorlaEngineScripts::AnimatorStateInfoScript;
using VorlaEngineScripts::StateMachineBehaviourScript;

namespace
{
// Shared by the script methods below, which have no access to the fixture. The constructor empties
// it, and a test that fires twice may clear it in between.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// What the calls compare against: the animator's script object and the
// controller's handle of the running test.
struct Expected
{
    DravikObject* animator = nullptr;
    HPlayable controller = HPlayable::Null();
};
// Filled by the fixture's constructor, because the script methods receive only what the player
// passes them and need something to compare it with.
Expected gExpected;

// Plain public data behind the interface the player reads. The answers are computed from the
// fields on each call, so a behaviour that changes a field in the middle of a dispatch is noticed
// at the next question.
class Sender : public IStateMachineBehaviourSender
{
public:
    bool IsInitialized() const override { return initialized; }
    bool HasStateMachineBehaviour() const override { return !behaviours.empty(); }
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }

    bool initialized = true;
    dynamic_array<PPtr<MonoBehaviour>> behaviours;
    StateMachineBehaviourVectorDescription description;
};
// Lets a script method reach the running test's sender. It is set by the fixture's constructor and
// null again after its destructor.
Sender* gSender = nullptr;

// Builds the start of each record, such as Enter:3 for a call with three arguments. A mismatch of
// the animator is written into the text, so the ordinary comparison of lists catches it without a
// separate assertion.
std::string Tag(const char* name, int arguments, DravikObject* animator)
{
    return std::string(name) + ":" + std::to_string(arguments) + (animator == gExpected.animator ? "" : ":wrong animator");
}

void Enter(StateMachineBehaviourScript*, AnimatorScript* animator, AnimatorStateInfoScript info, int32_t layer)
{
    // The normalized time is printed with six decimals, so the 0.5 set by Info appears as 0.500000
    // in the expected lists.
    Calls().push_back(Tag("Enter", 3, reinterpret_cast<DravikObject*>(animator)) + " state " + std::to_string(info.m_FullPath) +
                      " layer " + std::to_string(layer) + " time " + std::to_string(info.m_NormalizedTime));
}
void EnterWithController(StateMachineBehaviourScript*, AnimatorScript* animator, AnimatorStateInfoScript info, int32_t layer,
                         AnimatorControllerPlayableScript controller)
{
    // Both halves of the handle must match: the node says which playable, the version which use of
    // it. The cast only brings the script's version field to the native type.
    const bool same = controller.m_Handle.m_Handle == gExpected.controller.node &&
                      uint32_t(controller.m_Handle.m_Version) == gExpected.controller.version;
    Calls().push_back(Tag("Enter", 4, reinterpret_cast<DravikObject*>(animator)) + " state " + std::to_string(info.m_FullPath) +
                      " layer " + std::to_string(layer) + (same ? " controller" : " other controller"));
}
void EnterAndTearDown(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript, int32_t)
{
    // Recorded first, then the sender reports itself uninitialized while the player is still
    // inside its loop over the state's behaviours.
    Calls().push_back("TearDown");
    gSender->initialized = false;
}
void EnterAndThrow(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript, int32_t)
{
    // The record has to come before the raise, since the exception ends the method.
    Calls().push_back("Throw");
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "InvalidOperationException", "behaviour failed"));
}
void MachineEnter(StateMachineBehaviourScript*, AnimatorScript* animator, int32_t machine)
{
    Calls().push_back(Tag("MachineEnter", 2, reinterpret_cast<DravikObject*>(animator)) + " machine " + std::to_string(machine));
}
void MachineExit(StateMachineBehaviourScript*, AnimatorScript* animator, int32_t machine, AnimatorControllerPlayableScript controller)
{
    // Compares the node alone, unlike the state variant above, which also checks the version.
    const bool same = controller.m_Handle.m_Handle == gExpected.controller.node;
    Calls().push_back(Tag("MachineExit", 3, reinterpret_cast<DravikObject*>(animator)) + " machine " + std::to_string(machine) +
                      (same ? " controller" : " other controller"));
}

constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr const char* kState = "VorlaEngine.Animator,VorlaEngine.AnimatorStateInfo,System.Int32";
constexpr const char* kController = "VorlaEngine.Animations.AnimatorControllerPlayable";
// The method tables keep the raw character pointers of these two strings, so they must live as
// long as the tables. Standing above them in the same file, they are also initialized first.
const std::string kStateController = std::string(kState) + "," + kController;
const std::string kMachineController = std::string("VorlaEngine.Animator,System.Int32,") + kController;

const DravikMethodDefinition kPlainMethods[] = {
    {"OnStateEnter", "System.Void", kState, kOverride, DravikInstanceThunkFor<&Enter>},
};
// The same method name as in the plain table, but with a fourth parameter. The player has to
// choose the arguments from the signature it finds, not from the name.
const DravikMethodDefinition kControllerMethods[] = {
    {"OnStateEnter", "System.Void", kStateController.c_str(), kOverride, DravikInstanceThunkFor<&EnterWithController>},
};
const DravikMethodDefinition kTearDownMethods[] = {
    {"OnStateEnter", "System.Void", kState, kOverride, DravikInstanceThunkFor<&EnterAndTearDown>},
};
const DravikMethodDefinition kThrowingMethods[] = {
    {"OnStateEnter", "System.Void", kState, kOverride, DravikInstanceThunkFor<&EnterAndThrow>},
};
// The enter method goes without the controller and the exit method takes it, so one class covers
// both forms of the state machine messages.
const DravikMethodDefinition kMachineMethods[] = {
    {"OnStateMachineEnter", "System.Void", "VorlaEngine.Animator,System.Int32", kOverride, DravikInstanceThunkFor<&MachineEnter>},
    {"OnStateMachineExit", "System.Void", kMachineController.c_str(), kOverride, DravikInstanceThunkFor<&MachineExit>},
};

constexpr const char* kBase = "VorlaEngine.StateMachineBehaviour";
constexpr uint32_t kSize = sizeof(StateMachineBehaviourScript);
// One class for each kind of behaviour, all derived directly from the base and of its size, as
// none adds a field. A class implements only the messages in its own table.
const DravikClassDefinition kClasses[] = {
    {"BehaviourTests", "Plain", kBase, kDravikClassPublic, kSize, {}, kPlainMethods},
    {"BehaviourTests", "WithController", kBase, kDravikClassPublic, kSize, {}, kControllerMethods},
    {"BehaviourTests", "TearDown", kBase, kDravikClassPublic, kSize, {}, kTearDownMethods},
    {"BehaviourTests", "Throwing", kBase, kDravikClassPublic, kSize, {}, kThrowingMethods},
    {"BehaviourTests", "Machine", kBase, kDravikClassPublic, kSize, {}, kMachineMethods},
};

// The animator names and validates slots 22-28 at start-up; here every
// method found under the name is taken.
ScriptingMethodPtr AcceptMethod(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}

ScriptingClassPtr Class(const char* name)
{
    // Runs once per process, on the first class asked for. The order of the names is the order of
    // the slots: entry 0 belongs to kSlotFirstAnimation and entry 6 to the slot six further on, so
    // a name moved here would be looked up for the wrong message.
    static const bool registered = [] {
        static const char* const kNames[] = {"OnStateEnter", "OnStateExit",         "OnStateUpdate",     "OnStateMove",
                                             "OnStateIK",    "OnStateMachineEnter", "OnStateMachineExit"};
        for (int i = 0; i < 7; ++i)
            RegisterValidateMethodCallback(kSlotFirstAnimation + i, &AcceptMethod, kNames[i]);
        return dravik_image_add_classes(dravik_image_register("StateMachineBehaviourTests.dll"), kClasses);
    }();
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("StateMachineBehaviourTests.dll"), "BehaviourTests", name);
}

class StateMachineBehaviourPlayerTest : public DirectorTest
{
protected:
    // The player is driven directly, without a real animator: a plain game object takes the
    // animator's place and a bare playable the controller's. That is enough, as the tests check
    // only which object and which handle are passed on.
    StateMachineBehaviourPlayerTest()
    {
        Calls().clear();
        gSender = &m_Sender;
        m_Animator = &CreateGameObject("animator", nullptr);
        PlayableGraph* graph = MakeGraph();
        m_Controller = graph->ConstructPlayable<Playable>(nullptr, DirectorPlayerType(0));
        m_Player.m_Animator = m_Animator;
        m_Player.m_Playable = m_Controller;
        // The script methods compare this pointer with the argument they get, so the player must
        // pass the same wrapper object and not a second one for the same native object.
        gExpected.animator = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(m_Animator));
        gExpected.controller = m_Controller->Handle();
    }
    // Destroys every behaviour still listed in m_Made. A test that destroys one itself has to take
    // it off the list first.
    ~StateMachineBehaviourPlayerTest() override
    {
        for (MonoBehaviour* behaviour : m_Made)
            DestroySingleObject(behaviour);
        DestroySingleObject(m_Animator);
        gSender = nullptr;
    }

    MonoBehaviour* Make(const char* className, bool enabled = true)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetClass(Class(className));
        behaviour->SetEnabled(enabled);
        // Makes the fixture the owner; the sender's array only refers to the behaviour.
        m_Made.push_back(behaviour);
        return behaviour;
    }
    // The behaviours, in order, become the range of the key.
    void Attach(StateKey key, std::initializer_list<MonoBehaviour*> behaviours)
    {
        // New entries go to the end of both arrays, so earlier ranges stay valid. After two
        // behaviours for one key the indices are 0 and 1 with the range {0, 2}; one more behaviour
        // for another key adds index 2 with the range {2, 1}.
        const uint32_t start = uint32_t(m_Sender.description.m_StateMachineBehaviourIndices.size());
        for (MonoBehaviour* behaviour : behaviours)
        {
            m_Sender.description.m_StateMachineBehaviourIndices.push_back(uint32_t(m_Sender.behaviours.size()));
            m_Sender.behaviours.push_back(PPtr<MonoBehaviour>(behaviour));
        }
        // The second number is a count, not an end. The tests attach each key once, and the one
        // that changes a range afterwards does so through find_or_insert.
        m_Sender.description.m_StateMachineBehaviourRanges.insert_one(key, StateRange{start, uint32_t(behaviours.size())});
    }
    // Sets the path, which together with the layer forms the key of a range, and a time that the
    // plain behaviour prints.
    static AnimatorStateInfo Info(uint32_t state)
    {
        AnimatorStateInfo info;
        info.m_FullPath = state;
        info.m_NormalizedTime = 0.5f;
        return info;
    }

    // Declared before the player, which is constructed with its address.
    Sender m_Sender;
    StateMachineBehaviourPlayer m_Player{&m_Sender};
    GameObject* m_Animator = nullptr;
    Playable* m_Controller = nullptr;
    std::vector<MonoBehaviour*> m_Made;
};
} // namespace

TEST_F(StateMachineBehaviourPlayerTest, OnlyTheEnabledBehaviourOfAStateReceivesEnter)
{
    // Two behaviours of one class on one key differ only in the enabled flag, so the single record
    // below shows that the flag decides.
    Attach({77, 1}, {Make("Plain"), Make("Plain", false)});
    EXPECT_TRUE(m_Player.FireStateBehaviour(Info(77), 1, kStateMachineMessageOnStateEnter));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter:3 state 77 layer 1 time 0.500000"}));

    // The same state on another layer has no behaviours.
    Calls().clear();
    // The result is false when no behaviour ran, which is how a caller can tell a state without
    // behaviours from one that was served.
    EXPECT_FALSE(m_Player.FireStateBehaviour(Info(77), 0, kStateMachineMessageOnStateEnter));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StateMachineBehaviourPlayerTest, AMethodWithTheControllerParameterGetsTheHandleAsFourthArgument)
{
    // Both forms of the method share one state, so the signature must be examined for each
    // behaviour and not once for the state. The records also show that they run in the order of
    // the range.
    Attach({5, 0}, {Make("WithController"), Make("Plain")});
    EXPECT_TRUE(m_Player.FireStateBehaviour(Info(5), 0, kStateMachineMessageOnStateEnter));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter:4 state 5 layer 0 controller", "Enter:3 state 5 layer 0 time 0.500000"}));

    // State machines: two arguments, or three with the controller.
    Calls().clear();
    Attach({9, 2}, {Make("Machine")});
    // A state machine is found by its own id and layer, through the same table of ranges as a
    // state.
    EXPECT_TRUE(m_Player.FireStateMachineBehaviour(9, 2, kStateMachineMessageOnStateMachineEnter));
    EXPECT_TRUE(m_Player.FireStateMachineBehaviour(9, 2, kStateMachineMessageOnStateMachineExit));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"MachineEnter:2 machine 9", "MachineExit:3 machine 9 controller"}));
}

TEST_F(StateMachineBehaviourPlayerTest, AMessageOfTwoBitsWarnsOncePerEnabledBehaviourAndCallsNothing)
{
    Attach({5, 0}, {Make("Plain"), Make("Plain", false), Make("WithController")});
    ScriptingTests::LogEntries log;
    // The value 3 has two bits set, so it is no single message and selects no method. The result
    // is false, just as when no behaviour is attached.
    EXPECT_FALSE(m_Player.FireStateBehaviour(Info(5), 0, 3));
    EXPECT_TRUE(Calls().empty());
    int warnings = 0;
    for (const auto& entry : log.entries)
    {
        // The text is compared whole, so it must follow the player's wording exactly, its spelling
        // included. Other entries in the log do not count.
        if (entry.message != "Unknow Message ID: 3")
            continue;
        ++warnings;
        // The warning is filed under the animator, not under the behaviour being served.
        EXPECT_EQ(entry.instanceID, m_Animator->GetInstanceID());
    }
    // Three behaviours are attached and one is disabled, which leaves two warnings. The enabled
    // check therefore comes before the message is examined.
    EXPECT_EQ(warnings, 2);
}

TEST_F(StateMachineBehaviourPlayerTest, ABehaviourThatTearsTheControllerDownStopsTheRest)
{
    Attach({5, 0}, {Make("TearDown"), Make("Plain")});
    // The result is still true, because the first behaviour finished its call before the loop
    // stopped. The second one is enabled and would have been recorded had the loop gone on.
    EXPECT_TRUE(m_Player.FireStateBehaviour(Info(5), 0, kStateMachineMessageOnStateEnter));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TearDown"}));
    EXPECT_FALSE(m_Player.IsSenderEnabled());
}

TEST_F(StateMachineBehaviourPlayerTest, AThrowingBehaviourIsLoggedAndTheOthersStillRun)
{
    MonoBehaviour* throwing = Make("Throwing");
    Attach({5, 0}, {throwing, Make("Plain")});
    Attach({6, 0}, {Make("Throwing")});
    ScriptingTests::LogEntries log;
    // One behaviour throws and one completes, which is enough for true. The next state has only a
    // throwing one, so its result is false even though its method was called.
    EXPECT_TRUE(m_Player.FireStateBehaviour(Info(5), 0, kStateMachineMessageOnStateEnter));
    // Nothing finished without an exception.
    EXPECT_FALSE(m_Player.FireStateBehaviour(Info(6), 0, kStateMachineMessageOnStateEnter));
    // Throw appears for both states: the method did run each time, and the exception kept neither
    // the later behaviour nor the later state from being served.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Throw", "Enter:3 state 5 layer 0 time 0.500000", "Throw"}));
    int logged = 0;
    for (const auto& entry : log.entries)
    {
        if (entry.message.find("behaviour failed") == std::string::npos)
            continue;
        // The first entry comes from state 5, whose throwing behaviour the test kept a pointer to.
        // It must be logged under that behaviour, so the message leads to the object that failed.
        if (++logged == 1)
        {
            EXPECT_EQ(entry.instanceID, throwing->GetInstanceID());
        }
    }
    EXPECT_EQ(logged, 2);
}

TEST_F(StateMachineBehaviourPlayerTest, MissingBehavioursAndIndicesOutsideTheArrayAreSkipped)
{
    MonoBehaviour* gone = Make("Plain");
    Attach({5, 0}, {gone, Make("Plain")});
    // The behaviour about to be destroyed was the first one made, so it is the front of the list.
    // Leaving it there would make the fixture destroy it a second time.
    m_Made.erase(m_Made.begin());
    DestroySingleObject(gone);
    // An index past the behaviour array, and a range past the index array.
    m_Sender.description.m_StateMachineBehaviourIndices.push_back(40);
    // The index array now holds 0, 1 and 40, while the range claims nine entries. Entry 0 refers
    // to the destroyed behaviour, entry 1 to the live one, and entry 2 lies outside the array of
    // two behaviours. Entries 3 to 8 do not exist, so the range has to be cut to the array's
    // length.
    m_Sender.description.m_StateMachineBehaviourRanges.find_or_insert({5, 0}) = StateRange{0, 9};
    EXPECT_TRUE(m_Player.FireStateBehaviour(Info(5), 0, kStateMachineMessageOnStateEnter));
    // Exactly one record: the skipped entries neither stop the loop nor spoil the result.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter:3 state 5 layer 0 time 0.500000"}));
}

// Uses no fixture, so it installs the images with the animation module itself and puts the
// standard ones back at the end. The class table is filled again after each change.
TEST(AnimationScriptClasses, TheBehaviourBaseTheStateInfoAndThePlayableTypesAreFoundInTheModule)
{
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll"});
    InitializeAnimationScriptingClasses();
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // The playable types and the state info are passed to script methods by value, so each must be
    // a value type as well as present.
    for (ScriptingClassPtr klass : {classes.animationClipPlayable, classes.animationLayerMixerPlayable, classes.animationMixerPlayable,
                                    classes.animationMotionXToDeltaPlayable, classes.animationOffsetPlayable,
                                    classes.animatorControllerPlayable, classes.animatorStateInfo})
    {
        ASSERT_NE(klass, nullptr);
        EXPECT_TRUE(scripting_class_is_valuetype(klass)) << scripting_class_get_name(klass);
    }
    ASSERT_NE(classes.stateMachineBehaviour, nullptr);
    // The behaviour base derives directly from the scriptable object class of the core module, and
    // it is abstract, so only classes derived from it can be instantiated.
    EXPECT_EQ(scripting_class_get_parent(classes.stateMachineBehaviour), GetCoreScriptingClasses().scriptableObject);
    EXPECT_TRUE(scripting_class_is_abstract(classes.stateMachineBehaviour));
    EXPECT_NE(classes.sharedBetweenAnimatorsAttribute, nullptr);
    ScriptingTests::RestoreStandardMonoManager();
    InitializeAnimationScriptingClasses();
}
