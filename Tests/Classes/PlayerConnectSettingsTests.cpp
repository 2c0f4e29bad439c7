// The running player on the built data folder holds the connect settings the
// data builder stored: class 310 of module "Core" in context slot 21, with a
// new project's values. Its first scene load raises the engine-wide
// scene-loaded events with their arguments, and a player session service
// made before the start sees that load begin a session.
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using VorlaEngine::Connect::GetVorlaConnectService;
using VorlaEngine::Connect::VorlaConnectService;

namespace
{
// One record per callback. The queue is reduced to whether there was one, so no pointer is kept
// past the call that passed it.
struct SceneEvent
{
    bool afterAwake;
    int32_t handle;
    bool withQueue;
    int mode;
};
// The callbacks are plain functions with no object of their own, so they share this list with the
// controller. As a local static it is built at first use, whichever side asks first.
std::vector<SceneEvent>& SceneEvents()
{
    static std::vector<SceneEvent> events;
    return events;
}
void BeforeAwake(int32_t handle, AwakeFromLoadQueue* queue, int mode)
{
    SceneEvents().push_back({false, handle, queue != nullptr, mode});
}
void AfterAwake(int32_t handle, AwakeFromLoadQueue* queue, int mode)
{
    SceneEvents().push_back({true, handle, queue != nullptr, mode});
}

// At frame 3 it looks back on the start-up: the stored settings, then the events the callbacks
// recorded while the first scene loaded, then the session that load began. The last two work only
// because the test registers the callbacks and makes the service before it runs the player.
class ConnectSettingsController : public playerscene::CountingController
{
public:
    ChildChecks check;
    bool reached = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 3)
            return;
        reached = true;
        const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(310);
        // The name and module are read only if the type was found, so a missing class gives one
        // failed check instead of a null dereference. The settings below are guarded in the same
        // way, and there the class is confirmed before any field is read.
        if (check(type != nullptr, "class 310 is registered"))
        {
            check(std::strcmp(type->GetName(), "VorlaConnectSettings") == 0, std::string("class 310 is ") + type->GetName());
            check(std::strcmp(type->GetModule(), "Core") == 0, std::string("its module is ") + type->GetModule());
        }
        VorlaConnectSettings* settings = GetVorlaConnectSettingsPtr();
        if (check(settings != nullptr, "slot 21 holds the connect settings") &&
            check(settings->Is(TypeOf<VorlaConnectSettings>()), "of their class"))
        {
            check(!settings->m_Enabled && !settings->m_TestMode && settings->m_TestInitMode == 0, "switches off");
            check(settings->m_TestEventUrl.empty() && settings->m_TestConfigUrl.empty(), "no test URLs");
            check(settings->m_VorlaAnalyticsSettings.m_InitializeOnStartup, "analytics starts with the player");
            check(settings->m_VorlaAdsSettings.GetOwner() == settings, "the records know their owner");
        }

        const std::vector<SceneEvent>& events = SceneEvents();
        // The size check guards the indexing below. It also shows that one scene load raised each
        // event once.
        if (check(events.size() == 2, "two scene-loaded events, got " + std::to_string(events.size())))
        {
            check(!events[0].afterAwake && events[1].afterAwake, "before awake, then after");
            // Both events must carry the same non-zero handle, which ties them to a single scene.
            for (const SceneEvent& e : events)
                check(e.mode == 2 && e.withQueue && e.handle == events[0].handle && e.handle != 0,
                      "the first scene in mode 2 with its queue, got mode " + std::to_string(e.mode));
        }
        VorlaConnectService* service = GetVorlaConnectService();
        if (check(service != nullptr, "the service lives"))
        {
            check(service->GetSessionState() == VorlaConnectService::kSessionStarted, "the first scene started the session");
            // The preference holds the identifier as decimal text, so 42 would be stored as "42".
            // The non-zero condition rules out a match on an identifier that was never assigned.
            check(service->GetSessionId() != 0 &&
                      PlayerPrefsGetString(core::string("vorla.player_sessionid"), core::string()) ==
                          core::string(std::to_string(service->GetSessionId()).c_str()),
                  "the session's identifier is in the player's preferences");
        }
    }
};
} // namespace

TEST(PlayerConnectSettingsDeathTest, TheRunningPlayerHoldsTheStoredConnectSettings)
{
    auto run = [] {
        // Registration and the service's creation come before the run, because the first scene
        // loads inside it and its events would otherwise be missed. They happen in the child, so
        // the callbacks do not stay registered for other tests.
        GlobalCallbacks::Get().sceneLoadedBeforeAwake.Register(&BeforeAwake);
        GlobalCallbacks::Get().sceneLoadedAfterAwake.Register(&AfterAwake);
        VorlaConnectService::StaticInitialize();
        ConnectSettingsController* controller = new ConnectSettingsController();
        const int status = playerscene::RunBuiltPlayerHere(*controller, 4);
        controller->check(controller->reached, "frame 3 was reached");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}
