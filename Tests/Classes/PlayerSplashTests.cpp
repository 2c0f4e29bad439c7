// The whole player on the folder built with the engine's splash: the frame at
// one second, read back from the GL ES device, against a PIL drawing of the
// background colour and the engine logo scaled into the rectangle the splash
// lays it out in; touches made while the splash shows are not processed, and
// input reaches scripts once it has finished.
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Modules/ICaptureScreenshot.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/InputScripts.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace playerscene;

namespace
{
using namespace VorlaEngineScripts;

// The frame read back: one second into the splash on the headless clock.
constexpr uint64_t kReadBackFrame = 60;
// The splash holds the first scene 2 s and input 2.5 s: frames 120 and 150.
constexpr uint64_t kSplashFinishedFrame = 150;

std::string g_Folder;
// The frame at which the splash was first seen started.
uint64_t s_SplashSeenFrame = 0;
// Frames the reader's Update ran in, and those in which it saw touches.
std::vector<uint64_t> s_UpdateFrames;
std::vector<uint64_t> s_TouchFrames;

void WriteFile(const std::string& name, const void* bytes, size_t size)
{
    FILE* file = std::fopen((g_Folder + "/" + name).c_str(), "wb");
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

// Reads the frame bound for reading when it is presented, as the screenshot
// option does, at the one frame asked for.
class SplashFrameReadBack : public ICaptureScreenshot
{
public:
    bool IsCaptureScreenshotRequested() override { return ClockFrame() == kReadBackFrame && !m_Done; }
    void CaptureScreenshot() override
    {
        m_Done = true;
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        if (!VorlaReadBoundFramebuffer(rgba, width, height))
            return;
        WriteFile("frame.rgba", rgba.data(), rgba.size());
        std::fprintf(stderr, "frame %dx%d\n", width, height);
    }
    bool m_Done = false;
};

struct TouchReaderScript
{
    MonoBehaviourScript base;
};

void TouchReaderUpdate(TouchReaderScript*)
{
    s_UpdateFrames.push_back(ClockFrame());
    if (InputTouchCount() > 0)
        s_TouchFrames.push_back(ClockFrame());
}

const DravikMethodDefinition kTouchReaderMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TouchReaderUpdate>},
};
const DravikClassDefinition kTouchReaderClasses[] = {
    {"", "SplashTouchReader", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(TouchReaderScript), {}, kTouchReaderMethods},
};

class SplashController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++ticks;
        if (ticks == 1)
            dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kTouchReaderClasses);
        // Made by script code from the first frame on, and again once the
        // first scene's activation has replaced the scene it was made in.
        if (Object::IDToPointer(readerID) == nullptr)
        {
            DravikClass* reader = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "SplashTouchReader");
            GameObjectScript* gameObject = NewGameObject(dravik_string_new("Splash touch reader"));
            added = AddComponent(gameObject, dravik_class_get_type_object(reader)) != nullptr;
            readerID = Scripting::GetInstanceIDFor(reinterpret_cast<ScriptingObjectPtr>(gameObject));
        }
        if (s_SplashSeenFrame == 0 && GetSplashScreenState() != kSplashNotStarted)
            s_SplashSeenFrame = ClockFrame();
        if (ticks == int(kReadBackFrame))
            DumpLogo();
        VorlaAppController::repaintDisplayLink();
        if (ticks == int(kSplashFinishedFrame) - 1)
            finishedBefore = GetSplashScreenState() == kSplashFinished;
    }

    // The engine logo's pixels as the player loaded them, bottom row first.
    void DumpLogo()
    {
        Texture2D* logo = ObjectNamed<Texture2D>("VorlaSplash-cube.png");
        if (logo == nullptr)
            return;
        const int width = logo->GetDataWidth(), height = logo->GetDataHeight();
        std::vector<ColorRGBA32> pixels(size_t(width) * height);
        if (!logo->GetPixels32(0, pixels.data(), int(pixels.size())))
            return;
        WriteFile("logo.rgba", pixels.data(), pixels.size() * sizeof(ColorRGBA32));
        std::fprintf(stderr, "logo %dx%d\n", width, height);
    }

    int ticks = 0;
    int32_t readerID = 0;
    bool added = false;
    bool finishedBefore = false;
};

void RunTheSplash()
{
    // A tap at half a second, within the splash, and one after it.
    const std::string touches = OpenTouchesFile("splash-touches", "30 0 began 100 200\n"
                                                                 "32 0 ended 100 200\n"
                                                                 "170 0 began 100 200\n"
                                                                 "172 0 ended 100 200\n");
    if (touches.empty())
        std::exit(2);
    UseHeadlessClock(true);
    const std::string data = VORLA_BUILT_PLAYER_DATA_WITH_SPLASH;
    shellprocesstest::PrepareProcess(data.substr(0, data.rfind('/')));
    SetTimeSinceStartupFunction(&ClockSeconds);
    SplashFrameReadBack readBack;
    SetICaptureScreenshot(&readBack);

    SplashController* controller = new SplashController();
    const int status = shellprocesstest::RunApplication(*controller, 180);
    CloseTouchesFile(touches);
    SetICaptureScreenshot(nullptr);
    const std::string start = std::to_string(s_SplashSeenFrame);
    WriteFile("splash-start", start.data(), start.size());

    std::string frames;
    for (uint64_t frame : s_TouchFrames)
        frames += " " + std::to_string(frame);
    auto updated = [](uint64_t frame) { return std::find(s_UpdateFrames.begin(), s_UpdateFrames.end(), frame) != s_UpdateFrames.end(); };
    std::fprintf(stderr, "status=%d added=%d splash=%llu updated-at-31=%d updated-at-171=%d finished-before=%d touches:%s\n", status,
                 controller->added, static_cast<unsigned long long>(s_SplashSeenFrame), int(updated(31)), int(updated(171)),
                 int(controller->finishedBefore), frames.c_str());
    std::exit(status);
}

TEST(PlayerSplashDeathTest, TheLogoFrameMatchesPILAndInputWaitsForTheSplash)
{
    g_Folder = ::testing::TempDir() + "player-splash-" + std::to_string(getpid());
    ASSERT_EQ(0, std::system(("rm -rf '" + g_Folder + "' && mkdir -p '" + g_Folder + "'").c_str()));
    // The script runs from the first frames on; the touch within the splash
    // never reaches it, the later one does on the two frames it is down.
    EXPECT_EXIT(RunTheSplash(), ::testing::ExitedWithCode(0),
                "logo 128x128\n(.|\n)*frame 1125x2436\n(.|\n)*status=0 added=1 splash=[1-9][0-9]* updated-at-31=1 updated-at-171=1 "
                "finished-before=0 touches: 170 171 172\n");

    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR "/Tests/Classes/splash_reference.py '" +
                                g_Folder + "' 1125 2436 " + std::to_string(kReadBackFrame) + " 2>&1";
    int status = -1;
    const std::string output = RunCommand(command, &status);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("\nmatch\n")) << output;
    // The frame is 11 MB: kept only for a failure to be looked at.
    if (status == 0)
        std::system(("rm -rf '" + g_Folder + "'").c_str());
}
} // namespace
