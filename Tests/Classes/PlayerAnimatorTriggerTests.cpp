// The whole player on the built data folder, for the animator's script calls:
// in a running frame a button with an animation transition, on a game object
// with an animator over an in-memory controller, turns its state changes into
// trigger calls that reach the controller playable through the internal
// calls the player registered at start-up.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// On the second frame a controller builds a button beside an animator, sets the button to
// animation transitions and activates it, then drives it to pressed and disabled by invoking the
// script method directly. After each step the trigger values are read back from the native
// playable and printed to stderr as one line, and the test matches those lines in order. These
// names serve both as the controller's parameters and as the order of the printed fields.
const char* const kTriggers[] = {"Normal", "Highlighted", "Pressed", "Disabled"};

jorvel_test::ControllerDesc SelectableController()
{
    jorvel_test::ControllerDesc desc;
    for (const char* name : kTriggers)
        desc.parameters.push_back({name, jorvel::kTriggerType});
    // One state and no transition is described here, so a trigger that falls back to 0 was reset
    // by the script, not consumed by the state machine.
    desc.layers.resize(1);
    desc.layers[0].states.resize(1);
    desc.layers[0].states[0].name = "Idle";
    return desc;
}

// "Normal=0 Highlighted=0 ..." as the controller playable holds them.
std::string Triggers(AnimatorControllerPlayable& playable)
{
    std::string text;
    for (const char* name : kTriggers)
    {
        bool value = false;
        const bool found = playable.GetBool(jorvel_test::NameKey(name), value) == kParameterIsOk;
        // A parameter the playable can't find prints "?", which keeps a missing trigger apart from
        // one that is merely unset: "Pressed=?" against "Pressed=0".
        text += std::string(text.empty() ? "" : " ") + name + "=" + (found ? (value ? "1" : "0") : "?");
    }
    return text;
}

// The method is looked up once on Selectable by name and parameter count, and the virtual invoke
// lets the object's own class supply the body. A script exception is printed between the expected
// lines, so it breaks the match.
void Transition(DravikObject* selectable, int32_t state)
{
    static DravikMethod* const method = dravik_class_get_method_from_name(UIScripts::UIClass("Selectable"), "DoStateTransition", 2);
    bool instant = false;
    // The entries are addresses of the locals, which must stay in place until the invoke returns.
    void* arguments[] = {&state, &instant};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke_virtual(method, selectable, arguments, &exception);
    if (exception != nullptr)
        std::fprintf(stderr, "transition raised %s\n", dravik_class_get_full_name(dravik_object_get_class(exception)).c_str());
}

class TriggerController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 2)
            return;
        // Static, so the constant outlives this call while later frames still run with the
        // controller.
        static jorvel_test::TestController constant(SelectableController());
        AnimatorController* controller = CreateAnimationAsset<AnimatorController>();
        controller->SetControllerConstant(constant.constant());

        GameObject& object = CreateGameObjectWithHideFlags("Widget", false, Object::kHideFlagsNone, "RectTransform", nullptr);
        Animator* animator = static_cast<Animator*>(AddComponent(object, TypeOf<Animator>()));
        animator->SetRuntimeAnimatorController(controller);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        object.AddComponentInternal(behaviour);
        // The script must be set before GetInstance can give the button object whose field is
        // written below.
        behaviour->SetScript(PPtr<MonoScript>(CreateMonoScriptFromScriptingType(UIScripts::UIClass("Button"))));
        auto* button = reinterpret_cast<UIScripts::ButtonScript*>(behaviour->GetInstance());
        // Set before Activate, because enabling already makes the first transition, the one the
        // "enabled" line expects as Normal=1.
        button->base.m_Transition = UIScripts::kTransitionAnimation;
        object.Activate();

        AnimatorControllerPlayable* playable = animator->GetInternalControllerPlayable();
        if (playable == nullptr)
        {
            std::fprintf(stderr, "no controller playable\n");
            return;
        }
        // Enabling the button made its normal state's transition.
        std::fprintf(stderr, "enabled: %s\n", Triggers(*playable).c_str());
        Transition(reinterpret_cast<DravikObject*>(button), UIScripts::kSelectionPressed);
        std::fprintf(stderr, "pressed: %s\n", Triggers(*playable).c_str());
        Transition(reinterpret_cast<DravikObject*>(button), UIScripts::kSelectionDisabled);
        std::fprintf(stderr, "disabled: %s\n", Triggers(*playable).c_str());
    }
};

int RunTriggersInTheLoop()
{
    shellprocesstest::PrepareProcess();
    // Four frames take the loop past frame 2, where the work is done.
    return shellprocesstest::RunApplication(*new TriggerController(), 4);
}
} // namespace

// Script code's GetComponent<Animator> finds the native component.
TEST(PlayerAnimatorTriggerDeathTest, AButtonsAnimationTransitionsSetItsStatesTriggerAndResetTheOthers)
{
    // The death test runs this in a child process and matches only its stderr and exit code, hence
    // the prints to stderr.
    EXPECT_EXIT(std::exit(RunTriggersInTheLoop()), ::testing::ExitedWithCode(0),
                "enabled: Normal=1 Highlighted=0 Pressed=0 Disabled=0\n"
                "pressed: Normal=0 Highlighted=0 Pressed=1 Disabled=0\n"
                "disabled: Normal=0 Highlighted=0 Pressed=0 Disabled=1\n");
}
