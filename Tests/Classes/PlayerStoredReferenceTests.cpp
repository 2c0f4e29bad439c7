// The whole player on a scene whose script components refer to script
// components stored after them in the same file: two toggles, each written
// before its check mark. The toggle that is off hides its check mark when it
// starts, which it can only do through the loaded reference; the one that is
// on shows its check mark in the colour that object's own fields hold.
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
constexpr float kToggleY = 0, kToggleSize = 300, kCheckSize = 200;
constexpr float kOffX = -250, kOnX = 250;

// A toggle with a blue background and its check mark of that colour, the
// check mark stored after the toggle; null when a part is missing.
ToggleScript* AddToggle(Scene& scene, GameObject& canvas, const char* name, float x, bool on, ColorScript check)
{
    GameObject* toggleObject = scene.Add(name, &canvas, x, kToggleY, kToggleSize, kToggleSize);
    GraphicScript* background = scene.AddGraphic(*toggleObject, "Image", {0, 0, 1, 1});
    auto* toggle = reinterpret_cast<ToggleScript*>(scene.AddScript(*toggleObject, "Toggle"));
    GameObject* checkObject = scene.Add("Checkmark", toggleObject, 0, 0, kCheckSize, kCheckSize);
    GraphicScript* mark = scene.AddGraphic(*checkObject, "Image", check);
    if (background == nullptr || toggle == nullptr || mark == nullptr)
        return nullptr;
    toggle->base.m_Transition = kTransitionNone;
    toggle->toggleTransition = 0;   // the check mark shows or hides at once
    toggle->graphic = mark;
    toggle->m_IsOn = on;
    return toggle;
}

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
// Without stored type trees the script reference is found by the current
// layout.
template<bool kTypeTrees>
int MakeScene(Scene& scene)
{
    scene.writer = SerializedFileWriter(kTypeTrees);
    scene.AddCamera();
    GameObject* canvasObject = scene.AddCanvas();
    if (AddToggle(scene, *canvasObject, "Off", kOffX, false, {0, 1, 0, 1}) == nullptr ||
        AddToggle(scene, *canvasObject, "On", kOnX, true, {1, 1, 0, 1}) == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    return 0;
}
} // namespace

TEST(PlayerStoredReferenceDeathTest, AReferenceToABehaviourStoredLaterLoadsAsThatBehaviour)
{
    struct Case
    {
        const char* name;
        SceneMaker make;
    };
    const Case cases[] = {
        {"type trees", &MakeScene<true>},
        {"no type trees", &MakeScene<false>},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = CopyOfBuiltBundle("stored-reference");
        ASSERT_FALSE(bundle.empty());
        EXPECT_EXIT(BootAndWriteScene(bundle, c.make), ::testing::ExitedWithCode(0), "");
        const std::string frames = MakeTestFolder("stored-reference-frames");
        const PlayerRun run = RunPlayer("stored-reference", bundle, frames, 3, 3);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        // Centres of the check marks, then of each toggle's edge beside them.
        EXPECT_EQ(ColoursAt(Capture(frames, 3), {{kOffX, kToggleY}, {kOnX, kToggleY}, {kOffX + 125, kToggleY}, {kOnX + 125, kToggleY}}),
                  "blue yellow blue blue")
            << run.output;
    }
}
