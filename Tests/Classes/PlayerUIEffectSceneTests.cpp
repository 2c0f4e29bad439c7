// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote with the UI's effect and mask
// components and their stored fields: a camera clearing to grey, an overlay
// canvas with a white raw image whose outline (stored distance (10, -10),
// black) frames it, and an orange raw image whose mask stores that its
// graphic is hidden, so it writes only the stencil. The capture of frame 3
// is compared with a PIL drawing of the image, its frame and the background.
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Effects/Shadow.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// In canvas units from the screen's centre, y up; the reference script draws
// the same numbers.
constexpr float kOutlinedX = -200, kOutlinedY = 400, kMaskedX = 200, kMaskedY = 400, kW = 120, kH = 60;

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    GameObject* canvasObject = scene.AddCanvas();

    GameObject* outlined = scene.Add("Outlined", canvasObject, kOutlinedX, kOutlinedY, kW, kH);
    GraphicScript* white = scene.AddGraphic(*outlined, "RawImage", {1.0f, 1.0f, 1.0f, 1.0f});
    auto* outline = reinterpret_cast<ShadowScript*>(scene.AddScript(*outlined, "Outline"));

    GameObject* masked = scene.Add("Masked", canvasObject, kMaskedX, kMaskedY, kW, kH);
    GraphicScript* orange = scene.AddGraphic(*masked, "RawImage", {1.0f, 0.5f, 0.0f, 1.0f});
    auto* mask = reinterpret_cast<MaskScript*>(scene.AddScript(*masked, "Mask"));
    if (white == nullptr || outline == nullptr || orange == nullptr || mask == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    outline->m_EffectDistance = {10.0f, -10.0f};
    outline->m_EffectColor = {0.0f, 0.0f, 0.0f, 1.0f};
    mask->m_ShowMaskGraphic = false;
    return 0;
}
} // namespace

TEST(PlayerUIEffectSceneDeathTest, AStoredOutlineFramesItsImageAndAStoredHiddenMaskGraphicDrawsNothing)
{
    const std::string bundle = CopyOfBuiltBundle("ui-effect");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("ui-effect-frames");
    const PlayerRun run = RunPlayer("ui-effect", bundle, frames, 3, 3);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int status = -1;
    const std::string compare = RunReference("ui_effect_scene_reference.py", Capture(frames, 3), "", &status);
    EXPECT_EQ(status, 0) << compare << run.output;
}
