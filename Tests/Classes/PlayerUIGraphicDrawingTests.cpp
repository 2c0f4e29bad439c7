// The whole player drawing a UI graphic: at the first frame a graphic of a
// test class keeping the default quad, material and texture joins the first
// scene's overlay canvas, 100 by 50 at (100, 200) in orange; the capture of
// frame 3 is compared with a PIL drawing of the rectangle.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// The instance size is that of GraphicScript, with no fields or methods added, so an instance can
// be cast to GraphicScript below and what it draws comes wholly from the base class.
const DravikClassDefinition kClasses[] = {
    {"", "DrawnTestGraphic", "VorlaEngine.UI.Graphic", kDravikClassPublic, sizeof(UIScripts::GraphicScript)},
};

void AddGraphic()
{
    // Registration has to come before the lookup by name further down, which searches this same
    // image for the class.
    dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kClasses);
    GameObject* canvas = Named("Canvas");
    if (canvas == nullptr)
    {
        std::fprintf(stderr, "no canvas\n");
        return;
    }
    GameObject& go = CreateGameObject("Drawn Graphic", "RectTransform", nullptr);
    auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
    // Parenting comes first, so the size and anchored position that follow are set with the canvas
    // as the parent.
    rect->SetParent(canvas->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    rect->SetSizeDelta(Vector2f(100, 50));
    rect->SetAnchoredPosition(Vector2f(100, 200));
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "DrawnTestGraphic");
    auto* graphic = reinterpret_cast<UIScripts::GraphicScript*>(VorlaEngineScripts::AddComponent(
        reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Scripting::ScriptingWrapperFor(&go)), dravik_class_get_type_object(klass)));
    // 128 / 255 is the exact value of colour byte 128, where 0.5 would fall between 127 and 128. A
    // null graphic is passed over without a message and shows up only as a failed comparison.
    if (graphic != nullptr)
        UIScripts::GraphicSetColor(graphic, {1.0f, 128 / 255.0f, 0.0f, 1.0f});
}

class DrawingController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        // Frame 1 only, so one graphic exists and it is in place well before the capture of frame
        // 3.
        if (frame == 1)
            AddGraphic();
    }
};
} // namespace

TEST(PlayerUIGraphicDrawingDeathTest, AGraphicsDefaultQuadDrawsWhereAPILRectangleIs)
{
    const std::string folder = MakeTestFolder("ui-graphic-frames");
    // The player runs in the death test's child process and its result becomes the exit code. The
    // captures go to a folder on disk, which is how the parent can read them afterwards.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new DrawingController(), 3, folder, 3)), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string out = RunReference("ui_graphic_frame_reference.py", Capture(folder, 3), "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("inside mismatched 0 of "), std::string::npos) << out;
}
