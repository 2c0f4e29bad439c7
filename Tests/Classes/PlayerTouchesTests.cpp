// Touches from a touches file in a whole player run on the built folder reach
// a script component's Update through Input.touchCount and Input.GetTouch,
// frame by frame, with their phases, fingers and tap counts; what the script
// logs carries a stack trace that names the script's method.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/InputScripts.h"
#include "Scripts/Engine/LoggingScripts.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace playerscene;

namespace
{
using namespace VorlaEngineScripts;

// What the script saw, one line per Update that had touches:
// "frame N: finger/phase/taps ...". Plain text: no managed references here.
std::vector<std::string> s_Seen;
int s_Updates = 0;
// The display-link frame being drawn (the touches file counts the same way).
int s_Frame = 0;

struct TouchReaderScript
{
    MonoBehaviourScript base;
};

const char* PhaseName(int32_t phase)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    return phase >= 0 && phase < 5 ? kNames[phase] : "?";
}

// The script's Update: the frame's touches as script code reads them.
void TouchReaderUpdate(TouchReaderScript*)
{
    ++s_Updates;
    const int32_t count = InputTouchCount();
    if (count == 0)
        return;
    std::string line = "frame " + std::to_string(s_Frame) + ":";
    for (int32_t i = 0; i < count; ++i)
    {
        const TouchScript touch = InputGetTouch(i);
        line += " " + std::to_string(touch.m_FingerId) + "/" + PhaseName(touch.m_Phase) + "/" + std::to_string(touch.m_TapCount);
        // Points (y from the top) become pixels from the bottom of the 1125 x 2436 screen.
        if (touch.m_Phase == 0)
            line += "@" + std::to_string(int(touch.m_Position.x)) + "," + std::to_string(int(touch.m_Position.y));
    }
    s_Seen.push_back(line);
    // The script's own log: its stack trace names the script method.
    DebugLogText(kScriptLogLog, ("touches at " + line).c_str());
}

const DravikMethodDefinition kTouchReaderMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TouchReaderUpdate>},
};
const DravikClassDefinition kTouchReaderClasses[] = {
    {"", "TouchReader", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(TouchReaderScript), {}, kTouchReaderMethods},
};

// Before the first frame the player draws, a script-made game object gets the
// reader, as a scene's script would add it.
class ReaderController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        s_Frame = ++ticks;
        if (ticks == 1)
        {
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            dravik_image_add_classes(image, kTouchReaderClasses);
            DravikClass* reader = dravik_class_from_name(image, "", "TouchReader");
            GameObjectScript* gameObject = NewGameObject(dravik_string_new("Touch reader"));
            added = AddComponent(gameObject, dravik_class_get_type_object(reader)) != nullptr;
        }
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    bool added = false;
};

void ReadTouchesThroughThePlayer()
{
    const std::string touches = OpenTouchesFile("player-touches", "3 0 began 100 200\n"
                                                                  "4 0 moved 110 200\n"
                                                                  "4 1 began 300 400\n"
                                                                  "6 0 ended 110 200\n"
                                                                  "6 1 moved 300 420\n"
                                                                  "8 1 lost\n"
                                                                  "10 0 began 112 202\n"
                                                                  "11 0 ended 112 202\n");
    if (touches.empty())
        std::exit(2);

    shellprocesstest::PrepareProcess();

    LogCapture log;
    log.passThrough = true;
    ReaderController* controller = new ReaderController();
    const int status = shellprocesstest::RunApplication(*controller, 14);
    CloseTouchesFile(touches);

    // Frames between the touches file's records keep their touches stationary;
    // a lost touch stays down until the next touch event, which reports it
    // cancelled; a touch that begins near an ended one within the tap window
    // counts a second tap.
    const std::vector<std::string> expected = {
        "frame 3: 0/began/1@300,1836",
        "frame 4: 0/moved/1 1/began/1@900,1236",
        "frame 5: 0/stationary/1 1/stationary/1",
        "frame 6: 0/ended/1 1/moved/1",
        "frame 7: 1/stationary/1",
        "frame 8: 1/stationary/1",
        "frame 9: 1/stationary/1",
        "frame 10: 0/began/2@336,1830 1/cancelled/1",
        "frame 11: 0/ended/2",
    };
    for (const std::string& line : s_Seen)
        std::fprintf(stderr, "seen: %s\n", line.c_str());
    // The script's first line, then its trace down to the script's method.
    const std::string text = log.Text();
    const size_t first = text.find("touches at frame 3: 0/began/1@300,1836\n");
    const size_t frame = text.find("\nTouchReader:Update ()\n", first);
    const bool traced = first != std::string::npos && frame != std::string::npos && frame < text.find("touches at", first + 1);
    std::fprintf(stderr, "status=%d ticks=%d added=%d updates=%d traced=%d\n", status, controller->ticks, controller->added, s_Updates, traced);
    std::exit(status == 0 && controller->added && s_Updates >= 10 && s_Seen == expected && traced ? 0 : 1);
}

TEST(PlayerTouchesDeathTest, TouchesFileReachesAScriptComponentThroughInput)
{
    EXPECT_EXIT(ReadTouchesThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}
} // namespace
