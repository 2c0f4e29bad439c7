// The immediate-mode GUI in a whole player run on the built folder: a script
// component with OnGUI, added by script before the first frame, hears the
// touches as MouseDown and MouseUp in the PreUpdate step and one Repaint per
// rendered frame.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;
using namespace playerscene;

int s_Frame = 0;
// "frame:type" for every input event; repaint frames counted apart.
std::vector<std::string> s_Input;
std::vector<int> s_RepaintFrames;

struct PainterScript
{
    MonoBehaviourScript base;
};

void PainterOnGUI(PainterScript*)
{
    InputEvent& event = *GetGUIState().currentEvent;
    if (event.type == 7)
    {
        if (s_RepaintFrames.empty() || s_RepaintFrames.back() != s_Frame)
            s_RepaintFrames.push_back(s_Frame);
        return;
    }
    if (event.type == 8)
        return;
    s_Input.push_back(std::to_string(s_Frame) + ":" + std::to_string(event.type));
}

const DravikMethodDefinition kPainterMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PainterOnGUI>},
};
const DravikClassDefinition kPainterClasses[] = {
    {"", "GUIPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {}, kPainterMethods},
};

class PainterController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        s_Frame = ++ticks;
        if (ticks == 1)
        {
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            dravik_image_add_classes(image, kPainterClasses);
            DravikClass* painter = dravik_class_from_name(image, "", "GUIPainter");
            GameObjectScript* gameObject = NewGameObject(dravik_string_new("GUI painter"));
            added = AddComponent(gameObject, dravik_class_get_type_object(painter)) != nullptr;
        }
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    bool added = false;
};

void PaintThroughThePlayer()
{
    const std::string touches = OpenTouchesFile("player-imgui-touches", "3 0 began 100 200\n"
                                                                        "5 0 ended 100 200\n");
    if (touches.empty())
        std::exit(2);
    shellprocesstest::PrepareProcess();
    LogCapture log;
    log.passThrough = true;
    PainterController* controller = new PainterController();
    const int status = shellprocesstest::RunApplication(*controller, 8);
    CloseTouchesFile(touches);

    std::string input;
    for (const std::string& line : s_Input)
        input += line + " ";
    std::fprintf(stderr, "status=%d added=%d input=%s repaints=%zu\n", status, controller->added, input.c_str(),
                 s_RepaintFrames.size());
    const bool heardTouches = input.find("3:0 ") != std::string::npos && input.find("5:1 ") != std::string::npos;
    // Every frame from the one that added the script on draws its repaint.
    const bool repaintedEachFrame = s_RepaintFrames.size() >= 6;
    std::exit(status == 0 && controller->added && heardTouches && repaintedEachFrame ? 0 : 1);
}

TEST(PlayerIMGUIDeathTest, AnOnGUIScriptHearsTouchesAndRepaintsEveryFrame)
{
    EXPECT_EXIT(PaintThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}
} // namespace
