// The whole player on the built data folder on the headless clock, for an
// animation transition end to end: after frame 2 the test adds an overlay
// canvas with an event system and a yellow button whose transition is an
// animator's; the controller's "Pressed" state plays a clip that widens the
// button through the rect transform's own binding of "m_SizeDelta.x". A
// press from the touches file held over frames 20 to 50 shows the wider
// button in the captures while it is held, the normal one before and after;
// a PIL drawing says what each should show.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/UI/Button.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
constexpr float kNormalWidth = 300.0f;
constexpr float kPressedWidth = 450.0f;

// A clip holding the button's width at one value.
jorvel_test::TestClip* WidthClip(float width, const char* name)
{
    jorvel_test::ClipDesc desc;
    desc.curves.constants = {width};
    desc.loop = true;
    desc.name = name;
    VorlaEngine::Animation::GenericBinding binding;
    binding.persistentTypeID = TypeOf<UI::RectTransform>()->GetPersistentTypeID();
    binding.customBindingType = 28;
    binding.attribute = jorvel::crc32("m_SizeDelta.x");
    desc.bindings = {binding};
    return new jorvel_test::TestClip(jorvel_test::BuildClip(desc));
}

// Normal and Highlighted go to the normal width, Pressed to the wide one.
AnimatorController* ButtonController()
{
    jorvel_test::ControllerDesc desc;
    for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
        desc.parameters.push_back({name, jorvel::kTriggerType});
    desc.layers.resize(1);
    desc.layers[0].states = {jorvel_test::ClipState("Normal", 0), jorvel_test::ClipState("Pressed", 1)};
    for (const auto& [trigger, state] : {std::pair<const char*, int>{"Normal", 0}, {"Highlighted", 0}, {"Pressed", 1}})
    {
        jorvel_test::TransitionDesc transition;
        transition.from = -1;
        transition.to = state;
        transition.conditions = {{jorvel::statemachine::kConditionModeIf, trigger, 0.0f}};
        desc.layers[0].transitions.push_back(transition);
    }
    static jorvel_test::TestController records(desc);
    jorvel_test::TestClip* normal = WidthClip(kNormalWidth, "Normal");
    jorvel_test::TestClip* pressed = WidthClip(kPressedWidth, "Pressed");
    AnimatorController* controller = jorvel_test::WrapController(records, {normal->get(), pressed->get()}).release();
    // The controller's maker keeps its set bindings alive: here, the process.
    static JorvelAllocator allocator(kMemAnimation);
    AnimationClip* clips[] = {normal->get(), pressed->get()};
    controller->SetAnimationSetBindings(VorlaEngine::Animation::CreateAnimationSetBindings(clips, 2, allocator));
    return controller;
}

class ButtonController_ : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 2 && Make() != 0)
            std::exit(3);
        if (m_Rect != nullptr && (frame == 10 || frame == 30 || frame == 40 || frame == 60))
        {
            char width[32];
            std::snprintf(width, sizeof(width), " %d=%.1f", int(frame), m_Rect->GetSizeDelta().x);
            m_Widths += width;
        }
        if (frame == 60)
            std::fprintf(stderr, "widths%s\n", m_Widths.c_str());
    }

private:
    int Make()
    {
        Scene scene;
        const bool events = scene.AddEventSystem();
        GameObject* canvas = scene.AddCanvas("Button Canvas");
        DravikObject* raycaster = scene.AddScript(*canvas, "GraphicRaycaster");
        GameObject* buttonObject = scene.Add("Animated Button", canvas, 0, -600, kNormalWidth, 300);
        UIScripts::GraphicScript* face = scene.AddGraphic(*buttonObject, "Image", {1, 1, 0, 1});
        auto* button = reinterpret_cast<UIScripts::ButtonScript*>(scene.AddScript(*buttonObject, "Button"));
        if (!events || raycaster == nullptr || face == nullptr || button == nullptr)
        {
            std::fprintf(stderr, "scene parts missing\n");
            return 1;
        }
        button->base.m_Transition = UIScripts::kTransitionAnimation;
        Animator* animator = static_cast<Animator*>(AddComponent(*buttonObject, TypeOf<Animator>()));
        animator->SetRuntimeAnimatorController(ButtonController());
        m_Rect = buttonObject->QueryComponent<UI::RectTransform>();
        for (Object* object : scene.objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
                go->Activate();
        return 0;
    }

    UI::RectTransform* m_Rect = nullptr;
    std::string m_Widths;
};

int RunPressed(const std::string& captures)
{
    const std::string touches = OpenTouchesFile("animated-button-touches", "20 0 began 187 606\n50 0 ended 187 606\n");
    if (touches.empty())
        return 2;
    // The clock counts frames and pumps each frame's events just before it.
    UseHeadlessClock(true);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    shellprocesstest::PrepareProcess(shellprocesstest::BuiltBundle());
    SetTimeSinceStartupFunction(&ClockSeconds);
    std::string error;
    if (!ConfigureScreenshotOptions(captures.c_str(), "10", &CountingController::Frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const int status = shellprocesstest::RunApplication(*new ButtonController_(), 60);
    CloseTouchesFile(touches);
    return status;
}
} // namespace

TEST(PlayerAnimatedButtonDeathTest, APressHeldFromTheTouchesFileShowsTheWiderButtonOfItsPressedClip)
{
    const std::string captures = MakeTestFolder("animated-button-frames");
    EXPECT_EXIT(std::exit(RunPressed(captures)), ::testing::ExitedWithCode(0),
                "widths 10=300.0 30=450.0 40=450.0 60=300.0\n");
    const std::pair<int, float> shown[] = {{10, kNormalWidth}, {30, kPressedWidth}, {40, kPressedWidth}, {60, kNormalWidth}};
    for (const auto& [frame, width] : shown)
    {
        int status = -1;
        const std::string out = RunReference("animated_button_reference.py", Capture(captures, frame), std::to_string(int(width)), &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << out;
    }
}
