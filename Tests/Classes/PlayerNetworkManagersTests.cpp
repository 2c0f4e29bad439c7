// The running player on the product folder loads the network manager and the
// master server's client from "globalgamemanagers", gives both their idle
// update every frame of the world, and quits through their application-quit
// step; nothing networked is started, sent or logged on the way.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace playerscene;

namespace
{
// Runs the player in a death-test child and judges its two network managers by counting hook calls
// and reading the managers' state. The controller checks the loaded managers after frame 1, then
// swaps the player's network update and quit hooks for wrappers that record the call and forward
// it to the saved originals. After the last counted frame it stores values that differ from the
// defaults, so that the quit wrapper can see them reset. Tallies and failures collect in one
// shared record, which is examined once the player has returned and becomes the exit code the
// parent test sees.
const int kFrames = 60;
// Set at the last frame; the quit step puts them back.
const int kChangedMaxConnections = 7;
const int kChangedUpdateRate = 3;

struct NetworkRun
{
    ChildChecks check;
    PlayerEngineHooks original{};
    // In both tallies index 0 is the network manager and index 1 the master server's client, as
    // SlotIndex maps them.
    int updates[2] = {0, 0};
    int quits[2] = {0, 0};
    // Stays false when either manager was null after frame 1, which keeps the last frame's checks
    // from dereferencing it.
    bool loaded = false;
    uint64_t lastFrame = 0;
};

// The hooks receive only a slot number, so the wrappers reach their state through this
// function-local static, built at first use.
NetworkRun& Run()
{
    static NetworkRun run;
    return run;
}

// Gives -1 for a slot that is neither manager; callers must test for it before indexing the
// two-element tallies.
int SlotIndex(int slot)
{
    return slot == kNetworkManager ? 0 : slot == kMasterServerInterface ? 1 : -1;
}

void CountingUpdate(int slot)
{
    if (int index = SlotIndex(slot); index >= 0)
        ++Run().updates[index];
    Run().original.networkUpdate(slot);
}

// After the manager's own quit step: what it put back.
void CheckingQuit(int slot)
{
    NetworkRun& run = Run();
    run.original.networkOnApplicationQuit(slot);
    const int index = SlotIndex(slot);
    if (!run.check(index >= 0, "quit step for slot " + std::to_string(slot)))
        return;
    // Reached only with index 0 or 1; a second quit call for the same slot would raise the tally
    // to 2 and fail the final check for exactly one.
    ++run.quits[index];
    if (slot == kNetworkManager)
    {
        NetworkManager* manager = GetNetworkManagerPtr();
        if (run.check(manager != nullptr, "the manager at quit"))
        {
            run.check(manager->GetMaxConnections() == 0, "the quit step reset the connection limit");
            run.check(manager->GetConnectionTestResult() == -1, "no test result");
            run.check(manager->GetPeer() == nullptr || !manager->GetPeer()->IsActive(), "the manager's peer is idle at quit");
        }
    }
    else if (MasterServerInterface* master = GetMasterServerInterfacePtr(); run.check(master != nullptr, "the client at quit"))
    {
        // The last frame stored 3 and true, so finding 10 and false here shows a reset and not
        // just untouched defaults.
        run.check(master->GetUpdateRate() == 10, "the quit step reset the update rate");
        run.check(!master->GetDedicatedServer(), "and the dedicated-server flag");
        run.check(!master->GetQueryPeer()->IsActive(), "the query peer is idle at quit");
    }
}

class NetworkController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        NetworkRun& run = Run();
        run.lastFrame = frame;
        NetworkManager* manager = GetNetworkManagerPtr();
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        if (frame == 1)
        {
            if (!run.check(manager != nullptr && master != nullptr, "both managers are in slots 13 and 14"))
                return;
            run.loaded = true;
            run.check(manager->IsPersistent() && master->IsPersistent(), "both were loaded from the global managers file");
            run.check(manager->GetSendRate() == 15.0f, "\"m_Sendrate\" 15");
            run.check(manager->GetDebugLevel() == 0, "\"m_DebugLevel\" 0");
            run.check(manager->GetAssetToPrefab().empty(), "no prefabs");
            run.check(master->GetUpdateRate() == 10 && master->GetHostDatabaseID() == -1, "the client's defaults");
            // From here on every update and the quit pass through the test.
            run.original = GetPlayerEngineHooks();
            // The wrappers call the saved pointers without a null test, so both must be present
            // before the wrappers are installed.
            if (!run.check(run.original.networkUpdate != nullptr && run.original.networkOnApplicationQuit != nullptr,
                           "the network steps are installed"))
                return;
            // Starting from a copy of the current table leaves its other hooks as they were; only
            // the two network entries change.
            PlayerEngineHooks hooks = run.original;
            hooks.networkUpdate = &CountingUpdate;
            hooks.networkOnApplicationQuit = &CheckingQuit;
            SetPlayerEngineHooks(hooks);
        }
        else if (frame == uint64_t(kFrames) && run.loaded)
        {
            run.check(manager->GetPeer() == nullptr || !manager->GetPeer()->IsActive(), "the idle manager started no peer");
            run.check(!master->GetQueryPeer()->IsActive(), "the idle client started no query peer");
            run.check(manager->GetPlayers().empty() && master->GetHostList().empty(), "nobody and no hosts");
            manager->SetMaxConnections(kChangedMaxConnections);
            master->SetUpdateRate(kChangedUpdateRate);
            master->SetDedicatedServer(true);
        }
    }
};

// The run's log lines from the network code, known by their file names.
int NetworkLines(const LogCapture& log)
{
    int count = 0;
    for (const LogCapture::Line& line : log.Lines())
    {
        const bool network = line.text.find("Runtime/Network") != std::string::npos ||
                             line.text.find("Platform/RakNet") != std::string::npos;
        if (network)
            std::fprintf(stderr, "network line: %s\n", line.text.c_str());
        count += network;
    }
    return count;
}

int RunProductFolder()
{
    setenv("HOME", MakeTestFolder("network-managers-home").c_str(), 1);
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    LogCapture log;
    log.passThrough = true;
    const int status = RunPlayerHere("", shellprocesstest::ProductBundle(), *new NetworkController(), kFrames);
    NetworkRun& run = Run();
    run.check(status == 0, "exit status " + std::to_string(status));
    // Wrapped after frame 1's updates: one of each per later frame, and the
    // loop's pass after the last counted frame.
    const int later = int(run.lastFrame);
    // With 60 frames the wrappers miss frame 1, see frames 2 to 60 (59 calls) and get one more
    // from the closing pass, so each tally must be 60.
    run.check(later == kFrames && run.updates[0] == later && run.updates[1] == later,
              "idle updates " + std::to_string(run.updates[0]) + " and " + std::to_string(run.updates[1]) + " in " +
                  std::to_string(later) + " frames");
    run.check(run.quits[0] == 1 && run.quits[1] == 1,
              "quit steps " + std::to_string(run.quits[0]) + " and " + std::to_string(run.quits[1]));
    run.check(NetworkLines(log) == 0, "no network log line");
    // A failed check, even one recorded inside a hook or a frame callback, ends in exit code 3,
    // which the parent rejects because it expects 0.
    return run.check.failures == 0 ? 0 : 3;
}
} // namespace

TEST(PlayerNetworkManagersDeathTest, ProductFolderRunsBothManagersIdleAndQuitsThroughTheirQuitStep)
{
    EXPECT_EXIT(std::exit(RunProductFolder()), ::testing::ExitedWithCode(0), "");
}
