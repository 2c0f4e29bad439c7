// The on-screen keyboard in a whole player run on the built folder: the
// engine asks for it between display-link frames as a script would, and the
// touches file's keyboard records, pumped before their frames as the process
// entry does, type into it, edit it, confirm and cancel it.
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/RenderingViewSetup.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/VorlaAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace playerscene;

namespace
{
std::vector<std::string> s_Seen;

std::string Describe(const char* when, const KeyboardOnScreen& request)
{
    std::string line = std::string(when) + ": \"" + request.getText().c_str() + "\"";
    line += request.isActive() ? " active" : "";
    line += request.isDone() ? " done" : "";
    line += request.wasCanceled() ? " canceled" : "";
    if (const KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        line += keyboard->inputHidden() ? " input hidden" : "";
    return line;
}

// The engine's part, before each display-link frame's own work.
class TypingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++ticks;
        switch (ticks)
        {
        case 3:
            // Hidden input: the text line hides above the default keyboard.
            first = new KeyboardOnScreen(core::string("hello"), 0, true, false, false, false, core::string(""));
            first->setInputHidden(true);
            break;
        case 6:
            s_Seen.push_back(Describe("typed", *first));
            break;
        case 8:
            s_Seen.push_back(Describe("confirmed", *first));
            delete first;
            first = nullptr;
            // Still hidden input, but a pad keeps its text line (and its Cancel).
            second = new KeyboardOnScreen(core::string("abc"), 4, false, false, false, false, core::string(""));
            break;
        case 11:
            s_Seen.push_back(Describe("edited", *second));
            break;
        case 13:
            s_Seen.push_back(Describe("dismissed", *second));
            delete second;
            second = nullptr;
            break;
        default:
            break;
        }
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    KeyboardOnScreen* first = nullptr;
    KeyboardOnScreen* second = nullptr;
};

void TypeThroughThePlayer()
{
    // A backspace is the U+0008 byte in a text record.
    const std::string touches = OpenTouchesFile("player-keyboard", "4 text  world\n"
                                                                   "5 text \b\bLD!\n"
                                                                   "7 done\n"
                                                                   "10 text \b\b\b12\n"
                                                                   "12 cancel\n");
    if (touches.empty())
        std::exit(2);

    shellprocesstest::PrepareProcess();

    TypingController* controller = new TypingController();
    const int status = shellprocesstest::RunApplication(*controller, 15);
    CloseTouchesFile(touches);

    const std::vector<std::string> expected = {
        "typed: \"hello worLD!\" active input hidden",
        "confirmed: \"hello worLD!\" done input hidden",
        "edited: \"12\" active",
        "dismissed: \"abc\" done canceled",
    };
    for (const std::string& line : s_Seen)
        std::fprintf(stderr, "seen: %s\n", line.c_str());
    std::fprintf(stderr, "status=%d ticks=%d\n", status, controller->ticks);
    std::exit(status == 0 && controller->ticks == 15 && s_Seen == expected ? 0 : 1);
}

TEST(PlayerKeyboardDeathTest, TouchesFileTypesEditsConfirmsAndCancelsWhatTheEngineOpens)
{
    EXPECT_EXIT(TypeThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}
} // namespace
