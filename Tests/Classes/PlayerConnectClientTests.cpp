// The running player on the built data folder creates the player session
// service and the connect client in the connect module's initialisation, the
// first scene starts the session the client follows, and the crash report's
// record takes its facts from the graphics record, the build, the connect
// settings and the client.
#include "PlatformDependent/iPhonePlayer/CrashReporter.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace VorlaEngine::Connect;

namespace
{
// Building a std::string from a null pointer is undefined, so null gets a text of its own. An
// unset field of the crash record then also reads differently from an empty one in the messages.
std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("<null>");
}

// One look at frame 5 does all the work. It first establishes that the service has a started
// session and that the client follows it, then compares each field of the crash record with the
// source it is taken from. Each message prints the recorded value, so the child's output explains
// a mismatch.
class ConnectController : public playerscene::CountingController
{
public:
    ChildChecks check;
    bool reached = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 5)
            return;
        // It is set before any check, so it tells only that the frame ran. The checks themselves
        // report through check.
        reached = true;
        VorlaConnectService* service = GetVorlaConnectService();
        VorlaConnectClient* client = GetVorlaConnectClient();
        // Everything below dereferences both pointers, so the hook stops here if either is
        // missing.
        if (!check(service != nullptr && client != nullptr, "the service and the client exist"))
            return;
        check(gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate != nullptr, "the client's early-update step");
        check(service->GetSessionState() == VorlaConnectService::kSessionStarted, "the first scene started the session");
        check(service->GetSessionId() != 0, "a session identifier");
        // The identifier was checked to be non-zero just above, so this equality cannot be met by
        // two unset values.
        check(client->GetSessionInfo().sessionId == service->GetSessionId(), "the client follows the session");
        // The built folder's settings are not in test mode; the run is not
        // unattended, so the client runs against the built-in loopback endpoints.
        check(client->GetState() != BaseVorlaConnectClient::kStateNone, "the client left None");
        check(client->GetHandler() != nullptr, "the client holds the analytics handler");

        check(gUProtoVorlaData.playerSessionId == service->GetSessionId(),
              "crash record session " + std::to_string(gUProtoVorlaData.playerSessionId));
        // The text is copied into a std::string in the same statement, so the comparisons below do
        // not depend on how long the getter's own string lives.
        const std::string user = VorlaEngine::PlatformWrapper::GetCloudUserId().c_str();
        // Requiring 32 characters first keeps two empty identifiers from counting as a match. The
        // build and renderer checks below ask for a non-empty source for the same reason.
        check(user.size() == 32 && Text(gUProtoVorlaData.cloudUserId) == user,
              "crash record user " + Text(gUProtoVorlaData.cloudUserId) + " vs " + user);
        const std::string build = VorlaEngine::PlatformWrapper::GetApplicationBuildGUID().c_str();
        check(!build.empty() && Text(gUProtoVorlaData.applicationBuildId) == build,
              "crash record build " + Text(gUProtoVorlaData.applicationBuildId) + " vs " + build);
        check(Text(gUProtoVorlaData.deviceUniqueIdentifier) == client->GetDeviceUniqueIdentifier().c_str(),
              "crash record device " + Text(gUProtoVorlaData.deviceUniqueIdentifier));
        const std::string renderer = VorlaEngine::PlatformWrapper::GetGraphicsRendererString().c_str();
        check(!renderer.empty() && Text(gUProtoVorlaData.graphicsRendererDescription) == renderer,
              "crash record renderer " + Text(gUProtoVorlaData.graphicsRendererDescription) + " vs " + renderer);
    }
};
} // namespace

TEST(PlayerConnectClientDeathTest, TheModuleStartsTheClientAndTheCrashRecordFollowsTheSession)
{
    const std::string folder = MakeTestFolder("connect-client-player");
    ASSERT_FALSE(folder.empty());
    auto run = [&] {
        ConnectController* controller = new ConnectController();
        const std::string persistent = folder + "/persistent";
        const std::string library = folder + "/library";
        // The folders are set in the child before the player starts. Both lie below this test's
        // own folder, so what the player stores there stays apart from other tests' data.
        GetShellSystemInfoProvider().SetFolderOptions(persistent.c_str(), library.c_str(), nullptr);
        // Ten frames leave room for the look at frame 5, and the check after it fails if the run
        // stopped sooner.
        const int status = playerscene::RunBuiltPlayerHere(*controller, 10);
        controller->check(controller->reached, "frame 5 was reached");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    // The player runs in a child process, so its session and its crash record do not reach other
    // tests. The exit code is 0 only when the player returned 0 and no check failed.
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}
