// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: an overlay canvas with a graphic
// raycaster, an event system with its input module, a dropdown of three
// options whose template lies below it, and a red cover stored after the
// dropdown over the place the list opens. A tap on the dropdown opens the
// list; it sorts above the cover (the blocker just under it), so the capture
// after the fade shows the items where the cover showed before.
#include "Scripts/UI/Dropdown.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    const bool events = scene.AddEventSystem();
    GameObject* canvasObject = scene.AddCanvas();
    DravikObject* raycaster = scene.AddScript(*canvasObject, "GraphicRaycaster");

    // Canvas units from the screen's centre, y up. The template (600 x 500,
    // 400 below the dropdown) holds a content and one item of 600 x 100.
    GameObject* dropdownObject = scene.Add("Dropdown", canvasObject, 0, 600, 600, 150);
    GraphicScript* face = scene.AddGraphic(*dropdownObject, "Image", {0, 0, 1, 1});
    GameObject* templateObject = scene.Add("Template", dropdownObject, 0, -400, 600, 500);
    GraphicScript* back = scene.AddGraphic(*templateObject, "Image", {0, 1, 0, 1});
    GameObject* contentObject = scene.Add("Content", templateObject, 0, 0, 600, 100);
    GameObject* itemObject = scene.Add("Item", contentObject, 0, 0, 600, 100);
    GraphicScript* itemFace = scene.AddGraphic(*itemObject, "Image", {1, 1, 0, 1});
    DravikObject* itemToggle = scene.AddScript(*itemObject, "Toggle");
    auto* dropdown = reinterpret_cast<DropdownScript*>(scene.AddScript(*dropdownObject, "Dropdown"));
    GameObject* coverObject = scene.Add("Cover", canvasObject, 0, 200, 800, 400);
    GraphicScript* cover = scene.AddGraphic(*coverObject, "Image", {1, 0, 0, 1});
    if (!events || raycaster == nullptr || face == nullptr || back == nullptr || itemFace == nullptr || itemToggle == nullptr ||
        dropdown == nullptr || cover == nullptr || dropdown->m_Options == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    dropdown->base.m_Transition = kTransitionNone;
    reinterpret_cast<SelectableScript*>(itemToggle)->m_Transition = kTransitionNone;
    dropdown->m_Template =
        reinterpret_cast<RectTransformScript*>(Scripting::ScriptingWrapperFor(templateObject->QueryComponent<Transform>()));
    for (const char* text : {"first", "second", "third"})
        dravik_list_add(dropdown->m_Options->m_Options, NewOptionData(dravik_string_new(text), nullptr));
    return 0;
}
} // namespace

TEST(PlayerUIDropdownDeathTest, ATapOpensTheListAboveEverythingElse)
{
    const std::string bundle = CopyOfBuiltBundle("ui-dropdown");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    // Points, y from the top: the dropdown's centre (0, 600) is (187, 206).
    const std::string frames = MakeTestFolder("ui-dropdown-frames");
    const PlayerRun run = RunPlayer("ui-dropdown", bundle, frames, 30, 6,
                                    "7 0 began 187 206\n"
                                    "8 0 ended 187 206\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The list (three 100-high items, the 500-high template shrunk to 300 about
    // its centre at y 200) covers y 50..350, x -300..300.
    EXPECT_EQ(ColoursAt(Capture(frames, 6), {{0, 600}, {0, 200}, {-350, 200}, {0, 25}}), "blue red red red") << run.output;
    EXPECT_EQ(ColoursAt(Capture(frames, 30), {{0, 600}, {0, 300}, {0, 200}, {0, 100}, {-350, 200}, {0, 25}}),
              "blue yellow yellow yellow red red")
        << run.output;
}
