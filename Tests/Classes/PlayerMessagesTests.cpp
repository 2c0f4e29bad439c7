// What the game objects of the first scene hear over the player's whole life:
// sixty display-link frames on the built folder, then resign, background and
// terminate, watched through a message observer on the scene's transforms.
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/RenderingViewSetup.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/VorlaAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Timeline;
int s_EngineStarts = 0;

class ObservedController;
ObservedController* s_Controller = nullptr;

bool CountEngineStarts(LogType, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (std::strncmp(buffer, "Initialize engine version: ", 27) == 0)
        ++s_EngineStarts;
    return false;
}

// Marks the delegate's steps in the timeline and counts the frames it drives.
class ObservedController : public VorlaAppController
{
public:
    void DidBecomeActive(uikit::UIApplication& application) override
    {
        s_Timeline.push_back("activation");
        VorlaAppController::DidBecomeActive(application);
    }
    void WillResignActive(uikit::UIApplication& application) override
    {
        s_Timeline.push_back("resign");
        presentsAtResign = presentCount();
        framesAtResign = framesBegun;
        inResign = true;
        VorlaAppController::WillResignActive(application);
        inResign = false;
        s_Timeline.push_back(std::string("resign done, ") + std::to_string(presentCount() - presentsAtResign) +
                             " frame presented");
    }
    void DidEnterBackground(uikit::UIApplication& application) override
    {
        s_Timeline.push_back("background");
        VorlaAppController::DidEnterBackground(application);
    }
    void WillTerminate(uikit::UIApplication& application) override
    {
        s_Timeline.push_back("terminate");
        VorlaAppController::WillTerminate(application);
        s_Timeline.push_back(std::string("terminated") + (VorlaIsEngineRunning() ? ", engine running" : ""));
    }
    void repaintDisplayLink() override
    {
        ++ticks;
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    int presentsAtResign = 0;
    // Every frame the delegate draws, display link or not, starts with the
    // orientation check.
    int framesBegun = 0;
    int framesAtResign = 0;
    bool inResign = false;
};

// Where a message reaches the first scene's root: within the resign
// before, in or after the one frame it draws (before that frame's present),
// or after so many display-link frames.
std::string Moment()
{
    if (s_Controller == nullptr)
        return "no controller";
    const ObservedController& c = *s_Controller;
    if (!c.inResign)
        return "after " + std::to_string(c.ticks) + " frames";
    if (c.framesBegun == c.framesAtResign)
        return "in the resign before its frame";
    if (c.framesBegun == c.framesAtResign + 1 && c.presentCount() == c.presentsAtResign)
        return "in the resign's frame";
    return "in the resign after its frame";
}

void (*s_CheckOrientationRequest)(VorlaAppController&) = nullptr;
void CountFrame(VorlaAppController& controller)
{
    if (s_Controller != nullptr)
        ++s_Controller->framesBegun;
    if (s_CheckOrientationRequest != nullptr)
        s_CheckOrientationRequest(controller);
}

// The root's messages go into the timeline; all are counted.
std::map<std::string, int> s_Deliveries;
void Record(const char* message, void* receiver, const MessageData* data)
{
    const GameObject* gameObject = static_cast<Transform*>(receiver)->GetGameObjectPtr();
    const std::string name = gameObject != nullptr ? gameObject->GetName() : "?";
    ++s_Deliveries[message];
    if (name == "Main")
        s_Timeline.push_back(std::string(message) + (data != nullptr ? (data->GetBool() ? "(true)" : "(false)") : "") +
                             " " + Moment());
}

void OnPause(void* receiver, int, MessageData& data)
{
    Record("OnApplicationPause", receiver, &data);
}
void OnFocus(void* receiver, int, MessageData& data)
{
    Record("OnApplicationFocus", receiver, &data);
}
void OnQuit(void* receiver, int, MessageData&)
{
    Record("OnApplicationQuit", receiver, nullptr);
}

// Between the message handler's start and the resolution of its callbacks,
// as a script component would be.
void ObserveTransforms()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<Transform>(), kPlayerPause, &OnPause, TypeOf<bool>());
    handler.RegisterMessageCallback(TypeOf<Transform>(), kPlayerFocus, &OnFocus, TypeOf<bool>());
    handler.RegisterMessageCallback(TypeOf<Transform>(), kPlayerQuit, &OnQuit, nullptr);
}

void RunSixtyFrames()
{
    shellprocesstest::StartRuntimeOnBuiltBundle();
    SetLogEntryHandler(&CountEngineStarts);
    shellprocesstest::InstallShell();
    GlobalCallbacks::Get().initializedPreloadedPlugins.Register(&ObserveTransforms);
    VorlaAppControllerHooks hooks = GetVorlaAppControllerHooks();
    s_CheckOrientationRequest = hooks.checkOrientationRequest;
    hooks.checkOrientationRequest = &CountFrame;
    SetVorlaAppControllerHooks(hooks);

    ObservedController* controller = new ObservedController();
    s_Controller = controller;
    const int status = shellprocesstest::RunApplication(*controller, 60);

    const std::vector<std::string> expected = {
        "activation",
        "OnApplicationFocus(true) after 0 frames",
        "resign",
        "OnApplicationFocus(false) in the resign before its frame",
        "OnApplicationPause(true) in the resign's frame",
        "resign done, 1 frame presented",
        "background",
        "terminate",
        "OnApplicationQuit after 60 frames",
        "terminated",
    };
    // The root, its two children, the canvas tree's seven objects, the
    // meter plug-in's object and the world-space canvas's two hear each one.
    const std::map<std::string, int> deliveries = {
        { "OnApplicationFocus", 26 }, { "OnApplicationPause", 13 }, { "OnApplicationQuit", 13 } };
    ChildChecks check;
    check(status == 0, "exit status 0");
    check(controller->ticks == 60, "sixty display-link frames");
    check(s_EngineStarts == 1, "engine started once");
    check(s_Timeline == expected, "messages in the life cycle");
    check(s_Deliveries == deliveries, "every object of the scene hears them");
    for (const std::string& line : s_Timeline)
        std::fprintf(stderr, "timeline: %s\n", line.c_str());
    std::fprintf(stderr, "status=%d ticks=%d starts=%d\n", status, controller->ticks, s_EngineStarts);
    std::exit(check.failures == 0 ? 0 : 1);
}

TEST(PlayerMessagesDeathTest, SixtyFramesThenOnePauseFromTheResignFrameAndFocusAtActivationAndResign)
{
    EXPECT_EXIT(RunSixtyFrames(), ::testing::ExitedWithCode(0), "");
}
} // namespace
