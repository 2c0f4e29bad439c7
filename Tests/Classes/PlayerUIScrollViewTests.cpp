// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote: a camera, an overlay canvas scaled
// with the screen (reference 375 x 812) with a graphic raycaster, an event
// system with the standalone input module, and a scroll view (unrestricted,
// no inertia) whose content is a vertical group of 20 rows sized by a content
// size fitter. A finger pressed on a row moves 10 points, which starts the
// drag, then 90 more, and lifts: the content follows by 90 canvas units,
// which the captures show as the rows 270 pixels higher than PIL draws them
// before the drag.
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/SizeFitters.h"
#include "Scripts/UI/ScrollRect.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Points, y from the top: pressed on row 14, moved past the drag threshold,
// then 90 more up.
constexpr const char* kTouches = "5 0 began 187 600\n"
                                 "6 0 moved 187 590\n"
                                 "7 0 moved 187 500\n"
                                 "8 0 ended 187 500\n";

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    const bool events = scene.AddEventSystem();
    GameObject* canvasObject = scene.AddCanvas("ScrollCanvas");
    auto* scaler = reinterpret_cast<CanvasScalerScript*>(scene.AddScript(*canvasObject, "CanvasScaler"));
    DravikObject* raycaster = scene.AddScript(*canvasObject, "GraphicRaycaster");

    // References load only to objects earlier in the file: the content's
    // rect transform comes before the scroll rect that names it.
    GameObject* scrollObject = scene.Add("Scroll", canvasObject, 0, 0, 375, 812);
    GameObject* contentObject = scene.Add("Content", scrollObject, 0, 0, 301, 10);
    bool rowsMade = true;
    for (int i = 0; i < 20; ++i)
    {
        GameObject* row = scene.Add(("Row" + std::to_string(i)).c_str(), contentObject, 0, 0, 10, 10);
        rowsMade = scene.AddGraphic(*row, "Image", i % 2 == 0 ? ColorScript{1, 0, 0, 1} : ColorScript{0, 0, 1, 1}) != nullptr && rowsMade;
        if (auto* element = reinterpret_cast<LayoutElementScript*>(scene.AddScript(*row, "LayoutElement")))
            element->m_PreferredHeight = 40;
        else
            rowsMade = false;
    }
    auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(scene.AddScript(*contentObject, "VerticalLayoutGroup"));
    auto* fitter = reinterpret_cast<ContentSizeFitterScript*>(scene.AddScript(*contentObject, "ContentSizeFitter"));
    auto* scroll = reinterpret_cast<ScrollRectScript*>(scene.AddScript(*scrollObject, "ScrollRect"));

    if (!events || raycaster == nullptr || scaler == nullptr || !rowsMade || group == nullptr || fitter == nullptr || scroll == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    scaler->m_UiScaleMode = 1;
    scaler->m_ReferenceResolution = {375, 812};
    group->m_ChildForceExpandHeight = false;
    fitter->m_VerticalFit = 2;
    scroll->m_Content = reinterpret_cast<RectTransformScript*>(Scripting::ScriptingWrapperFor(contentObject->QueryComponent<Transform>()));
    scroll->m_MovementType = kScrollRectUnrestricted;
    scroll->m_Inertia = false;
    return 0;
}

// Reports the canvas scale after the first frame and the content's anchored y
// before the press and after the release.
class WatchingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        GameObject* canvasObject = Named("ScrollCanvas");
        GameObject* content = Named("Content");
        if (ticks == 1)
        {
            UI::Canvas* canvas = canvasObject != nullptr ? canvasObject->QueryComponent<UI::Canvas>() : nullptr;
            std::fprintf(stderr, "after frame 1: scale=%g\n", canvas != nullptr ? canvas->GetScaleFactor() : -1.0f);
        }
        if ((ticks == 4 || ticks == 12) && content != nullptr)
        {
            auto* rect = static_cast<UI::RectTransform*>(content->QueryComponent<Transform>());
            std::fprintf(stderr, "after frame %d: content y=%g height=%g\n", ticks, rect->GetAnchoredPosition().y, rect->GetRect().height);
        }
    }
    int ticks = 0;
};

} // namespace

TEST(PlayerUIScrollViewDeathTest, ADragMovesTheFittedRowsOfAnUnrestrictedScrollViewWithTheFinger)
{
    const std::string bundle = CopyOfBuiltBundle("ui-scroll");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");

    HereOptions drag;
    drag.touchLines = kTouches;
    EXPECT_EXIT(std::exit(RunPlayerHere("ui-scroll-drag-watch", bundle, *new WatchingController(), 12, drag)), ::testing::ExitedWithCode(0),
                "after frame 1: scale=3\n(.|\n)*after frame 4: content y=0 "
                "height=800\n(.|\n)*after frame 12: content y=90 height=800\n");

    const std::string frames = MakeTestFolder("ui-scroll-frames");
    const PlayerRun run = RunPlayer("ui-scroll-drag", bundle, frames, 12, 4, kTouches);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    struct Shifted
    {
        int frame;
        const char* shift;
    };
    const Shifted captures[] = {
        {4, "0"},     // before the press
        {8, "90"},    // the finger has moved 90 points past the drag's start
        {12, "90"},   // released without inertia: it stays
    };
    for (const Shifted& capture : captures)
    {
        int status = -1;
        const std::string compare = RunReference("ui_scroll_reference.py", Capture(frames, capture.frame), capture.shift, &status);
        EXPECT_EQ(status, 0) << "frame " << capture.frame << "\n" << compare << run.output;
    }
    std::system(("rm -rf '" + bundle + "' '" + frames + "'").c_str());
}
