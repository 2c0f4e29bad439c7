// The controller playable's state-machine behaviours on the managed runtime:
// per-animator clones unless a class is shared between animators, the reset
// during a clone's Awake, and the behaviour player reaching the playable as
// its sender.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Scripts/Engine/StateMachineBehaviourScripts.h"
#include "Tests/Runtime/Animation/Director/AnimatorControllerTestSupport.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace controller_test;
using VorlaEngineScripts::AnimatorScript;
using VorlaEngineScripts::AnimatorStateInfoScript;
using VorlaEngineScripts::StateMachineBehaviourScript;

namespace
{
// Registered while the environment starts the object model, before it
// numbers the types.
RegisterRuntimeInitializeAndCleanup s_ControllerClasses([](void*) { RegisterAnimatorControllerClasses(); }, nullptr, 0);

// The script methods below are plain functions without access to the fixture, so they record into
// this shared list. It is built on first use, and the fixture's constructor empties it for each
// test.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Lets the Awake method reach the controller under test. The fixture sets it in its constructor
// and clears it before anything is destroyed.
AnimatorController* gController = nullptr;
// Set by the one test that wants the reset from a machine message. While it is null, that method
// just records its call.
AnimatorControllerPlayable* gPlayable = nullptr;

void Enter(StateMachineBehaviourScript* self, AnimatorScript*, AnimatorStateInfoScript info, int32_t layer)
{
    // The script object is turned back into its native behaviour so that the entry carries an
    // instance ID. That is how a test tells a clone from the behaviour it was cloned from, as both
    // have the same class. An object without a native side is recorded as 0.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(self)));
    Calls().push_back("Enter " + std::to_string(behaviour != nullptr ? behaviour->GetInstanceID() : 0) + " state " +
                      std::to_string(info.m_FullPath) + " layer " + std::to_string(layer));
}
// Resets the animator while the controller playable clones it: the
// controller's behaviours are gone.
void ResetDuringAwake(StateMachineBehaviourScript*)
{
    Calls().push_back("Awake");
    if (gController != nullptr)
        gController->SetBehaviours(dynamic_array<PPtr<MonoBehaviour>>(kMemTempAlloc), StateMachineBehaviourVectorDescription());
}

// Resets the animator from a state-machine message: the controller
// playable loses its memory while its state machine runs.
void ResetOnMachineEnter(StateMachineBehaviourScript*, AnimatorScript*, int32_t machine)
{
    Calls().push_back("MachineEnter " + std::to_string(machine));
    if (gPlayable != nullptr)
        gPlayable->SetAnimatorController(nullptr);
}

constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
// The parameter list by which the method is declared, in the order of Enter's own parameters after
// self. The two have to be kept in step.
constexpr const char* kState = "VorlaEngine.Animator,VorlaEngine.AnimatorStateInfo,System.Int32";
const DravikMethodDefinition kEnterMethods[] = {
    {"OnStateEnter", "System.Void", kState, kOverride, DravikInstanceThunkFor<&Enter>},
};
const DravikMethodDefinition kResettingMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&ResetDuringAwake>},
};
const DravikMethodDefinition kMachineResetMethods[] = {
    {"OnStateMachineEnter", "System.Void", "VorlaEngine.Animator,System.Int32", kOverride, DravikInstanceThunkFor<&ResetOnMachineEnter>},
};
// Put on a class, this makes the controller playable use the behaviour itself instead of a clone.
const DravikAttributeDefinition kShared[] = {{"VorlaEngine.SharedBetweenAnimatorsAttribute"}};

constexpr const char* kBase = "VorlaEngine.StateMachineBehaviour";
// The test classes add no fields, so an instance is exactly as large as its base.
constexpr uint32_t kSize = sizeof(StateMachineBehaviourScript);
const DravikClassDefinition kClasses[] = {
    {"ControllerTests", "PerAnimator", kBase, kDravikClassPublic, kSize, {}, kEnterMethods},
    {"ControllerTests", "Shared", kBase, kDravikClassPublic, kSize, {}, kEnterMethods, kShared},
    {"ControllerTests", "Resetting", kBase, kDravikClassPublic, kSize, {}, kResettingMethods},
    // Shared: the reset destroys no clone while it runs.
    {"ControllerTests", "MachineReset", kBase, kDravikClassPublic, kSize, {}, kMachineResetMethods, kShared},
};

// Hands the method back unchanged, so a method found for the slot is accepted whatever its class.
ScriptingMethodPtr AcceptMethod(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}

// Registers the image and its classes on the first call; later calls go straight to the lookup.
// The static's initialiser runs once, so the classes are not added twice however many behaviours
// the tests make.
ScriptingClassPtr Class(const char* name)
{
    static const bool registered = [] {
        // Make asks for the class before it gives it to a behaviour, so both messages have their
        // slot by the time a behaviour takes one of these classes. OnStateMachineEnter sits five
        // slots after OnStateEnter.
        RegisterValidateMethodCallback(kSlotFirstAnimation, &AcceptMethod, "OnStateEnter");
        RegisterValidateMethodCallback(kSlotFirstAnimation + 5, &AcceptMethod, "OnStateMachineEnter");
        return dravik_image_add_classes(dravik_image_register("ControllerBehaviourTests.dll"), kClasses);
    }();
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("ControllerBehaviourTests.dll"), "ControllerTests", name);
}

// Owns a controller, its constant records and the behaviours made for a test. The expected order
// is Make, then Attach, then MakePlayable, because the playable takes its behaviours when it is
// given the controller.
class ControllerBehaviours : public DirectorTest
{
protected:
    ControllerBehaviours()
    {
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll"});
        InitializeAnimationScriptingClasses();
        Calls().clear();
        m_Controller = CreateAnimatorController("Behaving");
        // The controller gets the address of a member, not a copy made here. Members outlive the
        // destructor's body, where the controller is destroyed, so the records are still there at
        // that point.
        m_Controller->SetControllerConstant(&m_Records.constant);
        gController = m_Controller;
    }
    ~ControllerBehaviours() override
    {
        // The globals are cleared first, so a script method that runs during the teardown finds
        // nothing to reset. The manager goes next, while the controller and the behaviours that
        // playables may refer to still exist.
        gController = nullptr;
        gPlayable = nullptr;
        manager.reset();
        for (MonoBehaviour* behaviour : m_Made)
            DestroySingleObject(behaviour);
        DestroySingleObject(m_Controller);
        ScriptingTests::RestoreStandardMonoManager();
        InitializeAnimationScriptingClasses();
    }

    // Makes a native behaviour of one of the test classes and keeps it for the destructor to
    // destroy, so a test must not destroy it itself.
    MonoBehaviour* Make(const char* className)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetClass(Class(className));
        behaviour->SetEnabled(true);
        m_Made.push_back(behaviour);
        return behaviour;
    }
    // The behaviours in order, all on key (Idle of layer 0 by default); null
    // stands for a missing one.
    void Attach(std::initializer_list<MonoBehaviour*> behaviours, StateKey key = StateKey{kIdle + 2000, 0})
    {
        // Each index is taken before the push, so it equals the behaviour's position, and a null
        // takes up a position like any other. For {perAnimator, null, shared} the indices are 0,
        // 1, 2 and the single range under the key starts at 0 with 3 entries.
        dynamic_array<PPtr<MonoBehaviour>> list(kMemTempAlloc);
        StateMachineBehaviourVectorDescription description;
        for (MonoBehaviour* behaviour : behaviours)
        {
            description.m_StateMachineBehaviourIndices.push_back(uint32_t(list.size()));
            list.push_back(PPtr<MonoBehaviour>(behaviour));
        }
        description.m_StateMachineBehaviourRanges.insert_one(key, StateRange{0, uint32_t(list.size())});
        m_Controller->SetBehaviours(list, description);
    }
    // Giving the playable its controller is the step that clones the behaviours and runs their
    // Awake, so whatever a test attaches must be in place before this call.
    AnimatorControllerPlayable* MakePlayable()
    {
        AnimatorControllerPlayable* playable = m_Graph->ConstructPlayable<AnimatorControllerPlayable>();
        playable->SetAnimatorController(m_Controller);
        return playable;
    }

    ControllerRecords m_Records;
    PlayableGraph* m_Graph = MakeGraph();
    AnimatorController* m_Controller = nullptr;
    std::vector<MonoBehaviour*> m_Made;
};
} // namespace

TEST_F(ControllerBehaviours, EachAnimatorGetsClonesExceptOfSharedOrMissingBehaviours)
{
    MonoBehaviour* perAnimator = Make("PerAnimator");
    MonoBehaviour* shared = Make("Shared");
    Attach({perAnimator, nullptr, shared});
    AnimatorControllerPlayable* playable = MakePlayable();

    ASSERT_TRUE(playable->HasStateMachineBehaviour());
    const dynamic_array<PPtr<MonoBehaviour>>& list = playable->GetStateMachineBehaviours();
    ASSERT_EQ(list.size(), 3u);
    MonoBehaviour* clone = list[0];
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, perAnimator);
    EXPECT_EQ(clone->GetClass(), perAnimator->GetClass());
    EXPECT_EQ(int(clone->GetHideFlags()), 61);
    // The missing behaviour keeps its place as an empty reference. Dropping it would move the
    // shared one to position 1, while the description still refers to it as 2.
    EXPECT_EQ(list[1].GetInstanceID(), 0);
    EXPECT_EQ(static_cast<MonoBehaviour*>(list[2]), shared);
    // Noted now because the cleanup further down destroys the clone, after which its pointer can
    // no longer be asked.
    const int32_t cloneID = clone->GetInstanceID();

    // The player reaches the behaviours through the playable.
    StateMachineBehaviourPlayer& player = playable->GetStateMachineBehaviourPlayer();
    EXPECT_EQ(player.m_Sender, static_cast<IStateMachineBehaviourSender*>(playable));
    EXPECT_EQ(player.m_Playable, playable);
    EXPECT_TRUE(player.IsSenderEnabled());
    AnimatorStateInfo info;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_TRUE(player.FireStateBehaviour(info, 0, kStateMachineMessageOnStateEnter));
    const std::string idle = " state " + std::to_string(kIdle + 2000) + " layer 0";
    // Two calls for three entries: the missing one is passed over, and the others run in list
    // order. The first ID is the clone's, not that of the behaviour it came from.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enter " + std::to_string(cloneID) + idle,
                                                 "Enter " + std::to_string(shared->GetInstanceID()) + idle}));

    // Only the clone goes with the playable's behaviours.
    playable->CleanupStateMachineBehaviours();
    EXPECT_FALSE(playable->HasStateMachineBehaviour());
    // Looking up the ID shows that the object is gone without touching its memory. The shared
    // behaviour and the clone's source must still be found.
    EXPECT_EQ(Object::IDToPointer(cloneID), nullptr);
    EXPECT_EQ(Object::IDToPointer(shared->GetInstanceID()), shared);
    EXPECT_EQ(Object::IDToPointer(perAnimator->GetInstanceID()), perAnimator);

    // The player counts its sender as enabled while the playable has a controller, so taking the
    // controller away turns it off.
    playable->SetAnimatorController(nullptr);
    EXPECT_FALSE(player.IsSenderEnabled());
}

TEST_F(ControllerBehaviours, AnAnimatorResetDuringACloneAwakeIsAnErrorAndLeavesThePlayableEmpty)
{
    MonoBehaviour* resetting = Make("Resetting");
    // The resetting behaviour comes first, so the list is emptied while a second behaviour still
    // waits to be cloned.
    Attach({resetting, Make("PerAnimator")});
    dynamic_array<Object*> before(kMemTempAlloc);
    // Counted after both source behaviours exist, so a higher count at the end could come just
    // from a clone left behind.
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), before);
    LogCapture log;
    AnimatorControllerPlayable* playable = MakePlayable();

    // A single entry shows that Make itself runs no Awake and that the cloning was not started
    // over after the reset.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake"}));
    const std::string expected = "An animator Reset was caused during " + std::string(resetting->GetScriptFullClassName().c_str()) +
                                 "::Awake. This will lead to undefined behaviour";
    EXPECT_EQ(log.Count(expected), 1u) << log.Text();
    bool error = false;
    for (const LogCapture::Line& line : log.Lines())
        error = error || (line.text.find(expected) != std::string::npos && line.channel == LogType_Error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(playable->HasStateMachineBehaviour());
    EXPECT_FALSE(playable->IsInitialized());
    // The reset has also taken the playable's state machine memory, so setting a trigger reports
    // that instead of writing to it.
    EXPECT_EQ(playable->SetTrigger(kGo), kAnimatorNotInitialized);
    // The clone made so far does not outlive the list it was made for.
    dynamic_array<Object*> after(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), after);
    EXPECT_EQ(after.size(), before.size());
}

// No behaviours are attached here; the type does not depend on them.
TEST_F(ControllerBehaviours, ThePlayableReportsItsModuleTypeAndDerivesFromIt)
{
    AnimatorControllerPlayable* playable = MakePlayable();
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    ASSERT_NE(classes.animatorControllerPlayable, nullptr);
    EXPECT_EQ(playable->GetType(), classes.animatorControllerPlayable);
    EXPECT_TRUE(playable->DerivesFrom(classes.animatorControllerPlayable));
    EXPECT_FALSE(playable->DerivesFrom(classes.animationMixerPlayable));
}

TEST_F(ControllerBehaviours, AResetFromAStateMachineMessageStopsTheUpdateBeforeItsRecordsAreRead)
{
    // Idle's transition on Go leads through an entry selector (key 777) to Move.
    constexpr uint32_t kSelectorKey = 777;
    // Destination 1 is the position of Move among the machine's states. No condition is added, so
    // the selector can always leave by this transition.
    SelectorTransitionConstant toMove;
    toMove.m_Destination = 1;
    OffsetPtr<SelectorTransitionConstant> toMoveRef;
    toMoveRef.Set(&toMove);
    SelectorNodeConstant selector;
    // Marks the selector as an entry, so passing through it counts as entering a state machine and
    // sends the machine message with its full path key.
    selector.m_IsEntry = 1;
    selector.m_FullPathKey = kSelectorKey;
    selector.m_TransitionConstantCount = 1;
    selector.m_TransitionConstantArray.Set(&toMoveRef);
    OffsetPtr<SelectorNodeConstant> selectorRef;
    selectorRef.Set(&selector);
    StateMachineConstant& machine = m_Records.machines[0].constant;
    machine.m_SelectorStateConstantCount = 1;
    machine.m_SelectorStateConstantArray.Set(&selectorRef);
    // Destinations from this value on mean selectors rather than states. With nothing added it
    // names selector 0, the one linked in above.
    m_Records.machines[0].transitions[0].m_Destination = kSelectorStateEncodeKey;

    // Machine messages go out only from a playable on the main thread.
    m_Controller->SetMultithreadable(false);
    // The behaviour is filed under the selector's key, not under a state's, because the machine
    // message looks it up by the key of the machine being entered.
    Attach({Make("MachineReset")}, StateKey{kSelectorKey, 0});
    AnimatorControllerPlayable* playable = MakePlayable();
    // Set after the playable is complete, so the reset can come just from the update below and not
    // from its setup.
    gPlayable = playable;
    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    playable->UpdateGraph(kFrame);
    // The entry shows that the message did go out, and so that the reset happened in the middle of
    // the update. The checks after it show that the playable ended without its memory and asks for
    // no further processing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"MachineEnter " + std::to_string(kSelectorKey)}));
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_FALSE(playable->GetNeedsPreProcess());
    // Nothing is left to update.
    playable->UpdateGraph(kFrame);
    // The count is still 1: a playable that has been reset must take another update without
    // running its state machine or sending the message again.
    EXPECT_EQ(Calls().size(), 1u);
}
