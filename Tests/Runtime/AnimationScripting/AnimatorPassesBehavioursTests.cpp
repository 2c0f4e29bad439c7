// The animator's state-machine behaviour messages through a transition:
// which state each message of the frame reaches, on the managed runtime.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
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

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace controller_test;
using VorlaEngineScripts::AnimatorScript;
using VorlaEngineScripts::AnimatorStateInfoScript;
using VorlaEngineScripts::StateMachineBehaviourScript;

// What the animator's binding set-up leaves for the passes: a controller
// playable in the cache, an initialized avatar set and generic bindings.
struct AnimatorPassesTestAccess
{
    // Gives the animator just the state the message pass reads, in place of the normal binding
    // set-up. The animator takes no copies here: it keeps the two pointers, so the playable and
    // the bindings must stay alive until Release.
    static void Prepare(Animator& animator, AnimatorControllerPlayable* controller, VorlaEngine::Animation::AnimatorGenericBindingConstant* bindings)
    {
        animator.m_ControllerPlayableCache.push_back(controller);
        animator.m_HasStateMachineBehaviours = true;
        animator.m_AvatarDataSet.m_IsInitialized = true;
        animator.m_BindingsDataSet.m_GenericBindingConstant = bindings;
    }
    // Undoes Prepare before the animator's destructor runs. The cached playable belongs to the
    // test's graph and the bindings are a fixture member, so the animator must no longer point at
    // either when it is torn down.
    static void Release(Animator& animator)
    {
        animator.m_ControllerPlayableCache.clear();
        animator.m_AvatarDataSet.m_IsInitialized = false;
        animator.m_BindingsDataSet.m_GenericBindingConstant = nullptr;
    }
};

namespace
{
// A static object, so the controller classes are put on the runtime's start-up list before any
// test body runs. The lambda only adapts the signature, and the null second callback means that
// nothing is registered for clean-up.
RegisterRuntimeInitializeAndCleanup s_PassesControllerClasses([](void*) { RegisterAnimatorControllerClasses(); }, nullptr, 0);

// The script methods below are free functions without access to the fixture, so they record into
// this one list. It outlives a test, which is why the fixture's constructor and each Frame clear
// it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::string StateName(const AnimatorStateInfoScript& info)
{
    // State keys are the controller's ids plus 2000, the same sums the constructor uses for the
    // behaviour ranges. Any other path comes out as its number, so a failing comparison shows
    // which state was reported.
    return info.m_FullPath == int32_t(kIdle + 2000) ? "Idle" : info.m_FullPath == int32_t(kMove + 2000) ? "Move" : std::to_string(info.m_FullPath);
}

void Enter(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript info, int32_t)
{
    Calls().push_back("Enter " + StateName(info));
}
void Update(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript info, int32_t)
{
    Calls().push_back("Update " + StateName(info));
}
void Exit(StateMachineBehaviourScript*, AnimatorScript*, AnimatorStateInfoScript info, int32_t)
{
    Calls().push_back("Exit " + StateName(info));
}

// The three recorder methods share these flags and the parameter list in kState. That text has to
// match the C++ functions behind the thunks: animator, state info by value, then a 32-bit integer.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr const char* kState = "VorlaEngine.Animator,VorlaEngine.AnimatorStateInfo,System.Int32";
const DravikMethodDefinition kMethods[] = {
    {"OnStateEnter", "System.Void", kState, kOverride, DravikInstanceThunkFor<&Enter>},
    {"OnStateExit", "System.Void", kState, kOverride, DravikInstanceThunkFor<&Exit>},
    {"OnStateUpdate", "System.Void", kState, kOverride, DravikInstanceThunkFor<&Update>},
};
const DravikAttributeDefinition kShared[] = {{"VorlaEngine.SharedBetweenAnimatorsAttribute"}};
// Recorder adds no fields, so its instance size is that of the base script type. The last entry
// attaches the attribute list above to the class.
const DravikClassDefinition kClasses[] = {
    {"PassesTests", "Recorder", "VorlaEngine.StateMachineBehaviour", kDravikClassPublic, sizeof(StateMachineBehaviourScript), {}, kMethods,
     kShared},
};

// Takes whatever method was found under the slot's name, without looking at the class or the
// object.
ScriptingMethodPtr AcceptMethod(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    return method;
}

ScriptingClassPtr RecorderClass()
{
    // The static initializer runs once per process, so the callbacks and the image are registered
    // a single time however many fixtures are built. It completes before the class is returned,
    // hence before SetClass receives it.
    static const bool registered = [] {
        RegisterValidateMethodCallback(kSlotFirstAnimation, &AcceptMethod, "OnStateEnter");
        RegisterValidateMethodCallback(kSlotFirstAnimation + 1, &AcceptMethod, "OnStateExit");
        RegisterValidateMethodCallback(kSlotFirstAnimation + 2, &AcceptMethod, "OnStateUpdate");
        return dravik_image_add_classes(dravik_image_register("AnimatorPassesTests.dll"), kClasses);
    }();
    (void)registered;
    // Looked up by name on every call; only the registration is remembered.
    return dravik_class_from_name(dravik_image_loaded("AnimatorPassesTests.dll"), "PassesTests", "Recorder");
}

class AnimatorBehaviourMessages : public DirectorTest
{
protected:
    AnimatorBehaviourMessages()
    {
        // The animation module is among the images installed here, and the table of animation
        // classes is filled again afterwards so that it refers to them. The destructor repeats the
        // same pair in the same order when it restores the standard set.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll"});
        InitializeAnimationScriptingClasses();
        Calls().clear();
        m_Controller = CreateAnimatorController("Behaving");
        // The controller gets the address of a fixture member, which is still alive when the
        // destructor body destroys the controller.
        m_Controller->SetControllerConstant(&m_Records.constant);

        // One recorder on Idle and one on Move, both of layer 0.
        m_Behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Behaviour->SetClass(RecorderClass());
        m_Behaviour->SetEnabled(true);
        dynamic_array<PPtr<MonoBehaviour>> list(kMemTempAlloc);
        list.push_back(PPtr<MonoBehaviour>(m_Behaviour));
        StateMachineBehaviourVectorDescription description;
        // Both ranges start at entry 0 and hold one entry, and that entry names behaviour 0. The
        // one object in m_Behaviour therefore hears both states, and only the state info tells a
        // message for Idle from one for Move.
        description.m_StateMachineBehaviourIndices.push_back(0);
        description.m_StateMachineBehaviourRanges.insert_one(StateKey{kIdle + 2000, 0}, StateRange{0, 1});
        description.m_StateMachineBehaviourRanges.insert_one(StateKey{kMove + 2000, 0}, StateRange{0, 1});
        m_Controller->SetBehaviours(list, description);

        m_Playable = m_Graph->ConstructPlayable<AnimatorControllerPlayable>();
        m_Playable->SetAnimatorController(m_Controller);
        // The passes read only the animator's records here: no game object.
        m_Animator = new (m_AnimatorStorage) Animator(kMemAnimation, kCreateObjectDefault);
        AnimatorPassesTestAccess::Prepare(*m_Animator, m_Playable, &m_Bindings);
    }
    ~AnimatorBehaviourMessages() override
    {
        // The order matters: the animator lets go of the playable, the base fixture's manager is
        // then reset, and only after that are the behaviour and the controller destroyed.
        AnimatorPassesTestAccess::Release(*m_Animator);
        m_Animator->~Animator();
        manager.reset();
        DestroySingleObject(m_Behaviour);
        DestroySingleObject(m_Controller);
        ScriptingTests::RestoreStandardMonoManager();
        InitializeAnimationScriptingClasses();
    }

    // One frame: the graph advances as the director prepares it, then the
    // first pass's messages go out and its first evaluation is over.
    std::vector<std::string> Frame(float delta)
    {
        Calls().clear();
        // The flag is raised only where it is zero, so another value already in the controller's
        // memory is kept. ClearFirstEvaluationFlag below ends that state before the next frame.
        jorvel::animation::ControllerMemory* memory = m_Playable->GetControllerMemory();
        if (memory->m_FirstEval == 0)
            memory->m_FirstEval = 1;
        m_Playable->UpdateGraph(delta);
        // The three message bits go out in a single call, so the order within an expected list is
        // the order in which the animator itself sends them.
        m_Animator->FireBehaviours(1 | 2 | 4);
        m_Animator->ClearFirstEvaluationFlag();
        return Calls();
    }

    ControllerRecords m_Records;
    PlayableGraph* m_Graph = MakeGraph();
    AnimatorController* m_Controller = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
    VorlaEngine::Animation::AnimatorGenericBindingConstant m_Bindings;
    // Raw, aligned storage, because the constructor builds the animator with placement new and the
    // destructor ends it with an explicit destructor call. It must never be passed to delete.
    alignas(Animator) unsigned char m_AnimatorStorage[sizeof(Animator)];
    Animator* m_Animator = nullptr;
};
} // namespace

TEST_F(AnimatorBehaviourMessages, EachMessageOfATransitionReachesItsOwnState)
{
    // Hides the Calls function inside this test, so an expected list can be written as Calls{...}.
    // The extra parentheses around each one keep its commas from splitting the macro's arguments.
    typedef std::vector<std::string> Calls;
    // The frame that enters a state sends no update for it; the first update comes one frame
    // later.
    EXPECT_EQ(Frame(0.1f), (Calls{"Enter Idle"}));
    EXPECT_EQ(Frame(0.1f), (Calls{"Update Idle"}));
    // Go: Idle to Move over 0.25 s.
    ASSERT_EQ(m_Playable->SetTrigger(kGo), kParameterIsOk);
    // Taken: Idle still updates, Move enters.
    EXPECT_EQ(Frame(0.1f), (Calls{"Update Idle", "Enter Move"}));
    // The frame that took the transition adds no time to it that shows here. The next frames bring
    // it to 0.1 s and 0.2 s, both short of 0.25 s, so both states update twice; the frame after
    // reaches 0.3 s and completes it.
    EXPECT_EQ(Frame(0.1f), (Calls{"Update Idle", "Update Move"}));
    EXPECT_EQ(Frame(0.1f), (Calls{"Update Idle", "Update Move"}));
    // Completed: Move is now the current state; Idle exits.
    EXPECT_EQ(Frame(0.1f), (Calls{"Exit Idle", "Update Move"}));
    // Idle is silent from here on: its exit was sent once and is not repeated.
    EXPECT_EQ(Frame(0.1f), (Calls{"Update Move"}));
}
