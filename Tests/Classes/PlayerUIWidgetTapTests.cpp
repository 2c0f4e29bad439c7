// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera, an overlay canvas with a
// graphic raycaster, an event system with the standalone input module, a
// toggle without transitions whose check mark is a child image, a button whose
// stored click listener deactivates a red image. Taps from a touches file
// land beside both, on the toggle and on the button; the captures after each
// are compared with PIL drawings of what should show.
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Toggle.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Canvas units from the screen's centre, y up; the reference script draws the
// same rectangles.
constexpr float kToggleX = -250, kToggleY = -600, kToggleSize = 300, kCheckSize = 200;
constexpr float kButtonX = 250, kButtonY = -600, kButtonSize = 300;
constexpr float kTargetX = 0, kTargetY = 400, kTargetW = 600, kTargetH = 300;

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    const bool events = scene.AddEventSystem();
    GameObject* canvasObject = scene.AddCanvas();
    DravikObject* raycaster = scene.AddScript(*canvasObject, "GraphicRaycaster");

    GameObject* toggleObject = scene.Add("Toggle", canvasObject, kToggleX, kToggleY, kToggleSize, kToggleSize);
    GraphicScript* background = scene.AddGraphic(*toggleObject, "Image", {0, 0, 1, 1});
    auto* toggle = reinterpret_cast<ToggleScript*>(scene.AddScript(*toggleObject, "Toggle"));
    GameObject* checkObject = scene.Add("Checkmark", toggleObject, 0, 0, kCheckSize, kCheckSize);
    GraphicScript* check = scene.AddGraphic(*checkObject, "Image", {0, 1, 0, 1});

    GameObject* buttonObject = scene.Add("Button", canvasObject, kButtonX, kButtonY, kButtonSize, kButtonSize);
    GraphicScript* face = scene.AddGraphic(*buttonObject, "Image", {1, 1, 0, 1});
    auto* button = reinterpret_cast<ButtonScript*>(scene.AddScript(*buttonObject, "Button"));

    GameObject* targetObject = scene.Add("Target", canvasObject, kTargetX, kTargetY, kTargetW, kTargetH);
    GraphicScript* target = scene.AddGraphic(*targetObject, "Image", {1, 0, 0, 1});

    if (!events || raycaster == nullptr || background == nullptr || toggle == nullptr || check == nullptr || face == nullptr ||
        button == nullptr || target == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    toggle->base.m_Transition = kTransitionNone;
    toggle->toggleTransition = 0;   // the check mark shows or hides at once
    toggle->graphic = check;
    toggle->m_IsOn = false;
    button->base.m_Transition = kTransitionNone;
    if (!StoreDeactivatingCall(button->m_OnClick, *targetObject))
    {
        std::fprintf(stderr, "the click listener was not stored\n");
        return 1;
    }
    return 0;
}
} // namespace

TEST(PlayerUIWidgetTapDeathTest, TapsTurnTheToggleOnAndTheButtonsStoredListenerHidesTheImage)
{
    const std::string bundle = CopyOfBuiltBundle("ui-tap");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    // Points, y from the top: (x, y) is the pixel (3x, 2436 - 3y). Beside both
    // in frames 3-4, on the toggle in 7-8, on the button in 13-14.
    const std::string frames = MakeTestFolder("ui-tap-frames");
    const PlayerRun run = RunPlayer("ui-tap", bundle, frames, 18, 6,
                                    "3 0 began 187 440\n"
                                    "4 0 ended 187 440\n"
                                    "7 0 began 104 606\n"
                                    "8 0 ended 104 606\n"
                                    "13 0 began 271 606\n"
                                    "14 0 ended 271 606\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    struct Shown
    {
        int frame;
        const char* shows;
    };
    const Shown captures[] = {
        {6, "target"},          // the tap beside changed nothing
        {12, "check target"},   // the toggle is on
        {18, "check"},          // the button hid the image
    };
    for (const Shown& capture : captures)
    {
        int status = -1;
        const std::string compare = RunReference("ui_tap_reference.py", Capture(frames, capture.frame), capture.shows, &status);
        EXPECT_EQ(status, 0) << "frame " << capture.frame << "\n" << compare << run.output;
    }
}
