// The animator's internal calls as script code makes them: through the
// script class's members on the native animator's wrapper, against real
// controller playables over in-memory controllers.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/ScriptBindings/AnimatorBindings.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/AnimatorScripts.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using EngineScriptTests::Call;
using EngineScriptTests::Outcome;
using jorvel_test::ControllerDesc;
using jorvel_test::NameKey;
using jorvel_test::TestController;

namespace
{
// The asset classes come from the shared helper, and the animator's own class is added after them.
void RegisterAnimatorClasses()
{
    RegisterAnimationAssetClasses();
    RegisterClass_Animator();
}
// The comma expression makes the registration a side effect of initializing a constant, so it
// happens at static initialization, before any fixture is built.
const bool s_ClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterAnimatorClasses), true);

// A trigger "Go" and a float "Speed", one empty state.
ControllerDesc TriggerController()
{
    // Speed starts at 0.5, a value a later test reads back to prove that a trigger call left it
    // alone. It also serves as an existing parameter of the wrong type.
    ControllerDesc desc;
    desc.parameters = {{"Go", jorvel::kTriggerType}, {"Speed", jorvel::kFloatType, 0.5f}};
    desc.layers.resize(1);
    desc.layers[0].states.resize(1);
    desc.layers[0].states[0].name = "Idle";
    return desc;
}

// Reads a trigger through the bool getter, which must accept it. A failed read is reported under
// the parameter's name, and the result then stays false unless the getter wrote to it.
bool Trigger(AnimatorControllerPlayable& playable, const char* name)
{
    bool value = false;
    EXPECT_EQ(playable.GetBool(NameKey(name), value), kParameterIsOk) << name;
    return value;
}

class AnimatorScriptBindings : public DirectorTest
{
protected:
    // Batch deletion is set up first and cleaned up last, so it spans every object the tests
    // create and destroy. The controller needs its constant before a test hands it to an animator.
    AnimatorScriptBindings()
    {
        InitializeBatchDelete();
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.AnimationModule.dll"});
        InitializeAnimationScriptingClasses();
        m_Controller->SetControllerConstant(m_Constant.constant());
    }
    ~AnimatorScriptBindings() override
    {
        // Game objects go first, since their animators may still use the controller; the
        // controller follows while its constant is still alive. The script images are restored
        // only after both are gone.
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        m_Controller.reset();
        ScriptingTests::RestoreStandardMonoManager();
        InitializeAnimationScriptingClasses();
        CleanupBatchDelete();
    }

    // An animator on a new game object, its controller set before the
    // object becomes active, as a loaded one has it.
    Animator& MakeAnimator(RuntimeAnimatorController* controller, bool active = true)
    {
        GameObject& object = CreateGameObjectWithHideFlags("Animated", false, Object::kHideFlagsNone, "Transform", nullptr);
        // Recorded at once, so the destructor destroys the object even when the test stops at a
        // failed assertion.
        m_Objects.push_back(&object);
        Animator* animator = static_cast<Animator*>(AddComponent(object, TypeOf<Animator>()));
        animator->SetRuntimeAnimatorController(controller);
        if (active)
            object.Activate();
        return *animator;
    }

    static DravikClass* AnimatorClass() { return GetAnimationScriptingClasses().animator; }
    // Gives the script object that stands for the native animator, as the type the managed calls
    // take for their target.
    static DravikObject* Wrapper(Animator& animator) { return reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(&animator)); }

    static Outcome CallTrigger(const char* method, DravikObject* target, const char* name)
    {
        // A null name is passed on as a null string, not as an empty one, so a test can tell the
        // two cases apart.
        DravikString* text = name != nullptr ? dravik_string_new(name) : nullptr;
        return Call(AnimatorClass(), method, target, {text});
    }

    // Declared before m_Controller, so the constant is built first and destroyed last.
    TestController m_Constant{TriggerController()};
    jorvel_test::AssetPtr<AnimatorController> m_Controller = jorvel_test::NewAnimationAsset<AnimatorController>();
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(AnimatorScriptBindings, TheThreeCallsResolveByTheirScriptNames)
{
    struct Case
    {
        const char* signature;
        const void* function;
    };
    // The script methods used in the other tests are SetTrigger and ResetTrigger, while the
    // internal calls carry the String suffix. Comparing addresses catches a signature that
    // resolves, but to the wrong function.
    const Case cases[] = {
        {"VorlaEngine.Animator::SetTriggerString(System.String)", InternalCallAdapter<&Animator_CUSTOM_SetTriggerString>::Address()},
        {"VorlaEngine.Animator::ResetTriggerString(System.String)", InternalCallAdapter<&Animator_CUSTOM_ResetTriggerString>::Address()},
        {"VorlaEngine.Animator::get_hasBoundPlayables()", InternalCallAdapter<&Animator_Get_Custom_PropHasBoundPlayables>::Address()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scripting_lookup_internal_call(c.signature), c.function) << c.signature;
    EXPECT_EQ(CheckInternalCallSites(), 0);
}

TEST_F(AnimatorScriptBindings, TriggersByNameReachTheControllerAndAnyOtherNameChangesNothingAndRaisesNothing)
{
    Animator& animator = MakeAnimator(m_Controller.get());
    DravikObject* wrapper = Wrapper(animator);
    ASSERT_NE(wrapper, nullptr);
    // What GetComponent<Animator> of script code (the selectables) finds.
    EXPECT_EQ(Scripting::GetTypeFromScriptingClass(AnimatorClass()), TypeOf<Animator>());
    // The playable the animator made for its own controller. Reading the trigger from it shows
    // that a call got all the way through, not merely that nothing was raised.
    AnimatorControllerPlayable* playable = animator.GetInternalControllerPlayable();
    ASSERT_NE(playable, nullptr);
    EXPECT_TRUE(Call(AnimatorClass(), "get_hasBoundPlayables", wrapper).Bool());

    // Capturing starts after the set-up, so the empty log expected at the end speaks only for the
    // trigger calls.
    LogCapture log;
    struct Case
    {
        const char* method;
        const char* name;
        bool goAfter;
    };
    // The rows run in order on one animator, and each starts from the state the last one left. Go
    // stays false through the three rejected names, becomes true, survives the reset of a missing
    // name, and is cleared by its own reset.
    const Case cases[] = {
        {"SetTrigger", "Missing", false}, {"SetTrigger", nullptr, false},  {"SetTrigger", "Speed", false},
        {"SetTrigger", "Go", true},       {"ResetTrigger", "Missing", true}, {"ResetTrigger", "Go", false},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = CallTrigger(c.method, wrapper, c.name);
        EXPECT_EQ(outcome.ExceptionClass(), "") << c.method << " " << (c.name ? c.name : "null");
        EXPECT_EQ(Trigger(*playable, "Go"), c.goAfter) << c.method << " " << (c.name ? c.name : "null");
    }
    // The row that used Speed as a trigger met a float. The parameter must still hold its default
    // of 0.5.
    float speed = 0.0f;
    EXPECT_EQ(playable->GetFloat(NameKey("Speed"), speed), kParameterIsOk);
    EXPECT_EQ(speed, 0.5f);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AnimatorScriptBindings, ANullOrDestroyedAnimatorRaisesNullReference)
{
    Animator& animator = MakeAnimator(m_Controller.get());
    // Fetched while the animator still exists, because the test needs a script object whose native
    // side is gone afterwards. Only the component is destroyed next; its game object is left to
    // the fixture.
    DravikObject* wrapper = Wrapper(animator);
    DestroyObjectHighLevel(&animator);
    // The cast gives both entries one type; with a bare nullptr the braced list could not be
    // deduced.
    for (DravikObject* target : {wrapper, static_cast<DravikObject*>(nullptr)})
    {
        for (const char* method : {"SetTrigger", "ResetTrigger"})
            EXPECT_EQ(CallTrigger(method, target, "Go").ExceptionClass(), "System.NullReferenceException") << method;
        EXPECT_EQ(Call(AnimatorClass(), "get_hasBoundPlayables", target).ExceptionClass(), "System.NullReferenceException");
    }
}

TEST_F(AnimatorScriptBindings, WithNothingBoundATriggerDoesNothingAndRaisesNothing)
{
    // The controller is set but the object is never activated, so no playable is bound. The call
    // then has nothing to reach, which must be neither an exception nor a log line.
    Animator& animator = MakeAnimator(m_Controller.get(), false);
    DravikObject* wrapper = Wrapper(animator);
    EXPECT_FALSE(Call(AnimatorClass(), "get_hasBoundPlayables", wrapper).Bool());
    LogCapture log;
    EXPECT_EQ(CallTrigger("SetTrigger", wrapper, "Go").ExceptionClass(), "");
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AnimatorScriptBindings, EveryControllerPlayableBoundToTheAnimatorGetsTheTrigger)
{
    // No controller of its own, so the two playables built below are the only ones the animator
    // can find.
    Animator& animator = MakeAnimator(nullptr);
    PlayableGraph* graph = MakeGraph();
    AnimationMixerPlayable* mixer = graph->ConstructPlayable<AnimationMixerPlayable>();
    // The mixer needs its two inputs before the loop connects a controller to input 0 and then to
    // input 1.
    mixer->SetInputCount(2);
    AnimatorControllerPlayable* controllers[2];
    for (int i = 0; i < 2; ++i)
    {
        controllers[i] = graph->ConstructPlayable<AnimatorControllerPlayable>();
        controllers[i]->SetAnimatorController(m_Controller.get());
        ASSERT_TRUE(Playable::Connect(controllers[i], mixer, 0, i));
    }
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("Both");
    // The output links the mixer, and through it both controllers, to the animator. The cache size
    // checked below shows that the animator collected them through the mixer.
    output->SetSourcePlayable(mixer);
    output->SetTargetAnimator(&animator);
    ASSERT_EQ(animator.GetControllerPlayableCache().size(), 2u);

    EXPECT_EQ(CallTrigger("SetTrigger", Wrapper(animator), "Go").ExceptionClass(), "");
    // Both are checked after the set and again after the reset, so a call that stopped at the
    // first playable would fail here.
    EXPECT_TRUE(Trigger(*controllers[0], "Go"));
    EXPECT_TRUE(Trigger(*controllers[1], "Go"));
    EXPECT_EQ(CallTrigger("ResetTrigger", Wrapper(animator), "Go").ExceptionClass(), "");
    EXPECT_FALSE(Trigger(*controllers[0], "Go"));
    EXPECT_FALSE(Trigger(*controllers[1], "Go"));
}

TEST_F(AnimatorScriptBindings, TheNativeAnimatorsWrapperIsTheModulesAnimator)
{
    Animator& animator = MakeAnimator(nullptr);
    // Compares the class itself, so a wrapper of a base class or of an animator class from another
    // image would not pass.
    EXPECT_EQ(dravik_object_get_class(Wrapper(animator)), AnimatorClass());
}

TEST(AnimatorParameterCheck, BuildsTheTextOfAMismatchAMissingAndACurveDrivenParameterOnly)
{
    struct Case
    {
        int result;
        const char* text;
    };
    // Three single results have a text. The combined value of two results has none, so the codes
    // are compared as whole values and not tested bit by bit. The uninitialized and unbound
    // results also stay silent.
    const Case cases[] = {
        {kParameterMismatchType, "Parameter type 'Go' does not match."},
        {kParameterDoesNotExist, "Parameter 'Go' does not exist."},
        {kParameterIsControlledByCurve, "Parameter 'Go' is controlled by a curve."},
        {kParameterIsOk, ""},
        {kAnimatorNotInitialized, ""},
        {kParameterDoesNotExist | kParameterMismatchType, ""},
        {Animator::kNoBoundPlayables, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateParameterString(c.result, "Go"), c.text) << c.result;
}
