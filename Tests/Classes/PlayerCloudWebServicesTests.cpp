// The running player on the built data folder produces the cloud web services
// manager from "globalgamemanagers", and its early-update step drives the
// handlers: the analytics handler's queued events are archived on the frame
// clock and reach a collection server on 127.0.0.1 as one JSON lines block,
// and what a run could not send the next run sends.
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace VorlaEngine::CloudWebService;

namespace
{
// The same text goes to StartEventHandler and, through CheckLinesBlock, to the check script, so
// the header the server logged is compared with exactly what was set.
const char kHeader[] = R"({"sessionid":"s1","platform":"Linux"})";
// PipelineController queues the first eventCount of these by index, so a run may ask for at most
// three. CheckLinesBlock expects all of them in any log it checks.
const char* const kEvents[] = {R"({"type":"custom","ts":1,"msg":{"name":"first"}})",
                               R"({"type":"custom","ts":2,"msg":{"name":"second","n":2}})",
                               R"({"type":"custom","ts":3,"msg":{"name":"third","ok":true}})"};
// This is both the length handed to RunApplication and the frame number at which
// PipelineController counts the archive. If the two differed, the count would stay at -1 and match
// no expected value. The run must also last long enough for the one-second containers to close and
// be dispatched.
const int kFrames = 300;

// Copying the list into a vector lets a check compare the whole of it with ==, so a missing,
// extra, repeated or reordered handler fails.
std::vector<CloudServiceHandler*> Listed(const CloudWebServicesManager& manager)
{
    return std::vector<CloudServiceHandler*>(manager.GetPerFrameList().begin(), manager.GetPerFrameList().end());
}

// The folder's entries but "." and ".."; -1 when it cannot be opened.
int EntryCount(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return -1;
    int count = 0;
    // Each comparison pair adds 0 or 1, and subfolders count like files. A folder with ".", ".."
    // and one container gives 1.
    while (dirent* entry = readdir(dir))
        count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
    closedir(dir);
    return count;
}

// The "p1" here is the name the tests pass to the analytics handler's Initialize, so the two
// change together. For "/tmp/x" the result is "/tmp/x/Vorla/p1/Analytics/ArchivedEvents".
// PipelineController compares it with the handler's own path, so counting in a wrong folder shows
// up as a failed check.
std::string ArchiveFolder(const std::string& persistent)
{
    return persistent + "/Vorla/p1/Analytics/ArchivedEvents";
}

// The connect client takes the analytics handler at the first scene; these
// tests drive the handler themselves.
void ReleaseAnalyticsHandler(CloudWebServicesManager& manager)
{
    // The client may be absent, in which case only the handler is closed. Callers then initialise
    // the handler with their own name, so this has to run before their Initialize.
    if (VorlaEngine::Connect::VorlaConnectClient* client = VorlaEngine::Connect::GetVorlaConnectClient())
        client->CloseService();
    manager.GetCloudService(CloudServiceHandler::kAnalytics)->CloseService();
}

// The player headless in this process on the built folder, with that
// persistent folder and the frame clock, which the dispatcher's waits follow.
int RunWithPersistentFolder(const std::string& persistent, VorlaAppController& controller)
{
    playerscene::UseHeadlessClock(false);
    // With both variables gone, nothing in the process can find an X11 or Wayland display through
    // them. The callers run this in a death test's child, so the parent keeps its environment.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The folder has to be set before the application starts, because the archive path the tests
    // look at lies below it.
    GetShellSystemInfoProvider().SetFolderOptions(persistent.c_str(), nullptr, nullptr);
    shellprocesstest::PrepareProcess(shellprocesstest::BuiltBundle());
    SetTimeSinceStartupFunction(&playerscene::ClockSeconds);
    return shellprocesstest::RunApplication(controller, kFrames);
}

// The hook runs after a frame, so handlers initialised at frame 3 first meet the early-update step
// in frame 4. Frame 3 therefore checks the start state and sets up, frame 4 sees the effect of one
// step, and frame 10 shows that the analytics handler stays listed. Failures gather in check,
// which the test reads when the run is over.
class ManagerController : public playerscene::CountingController
{
public:
    ChildChecks check;
    // It is set at frame 4, not 3, so a run that ends before the step's effect was looked at fails
    // even with no failed check.
    bool reached = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
        if (frame == 3)
        {
            if (!check(manager != nullptr, "the manager is in its slot"))
                return;
            check(std::strcmp(manager->GetClassName(), "CloudWebServicesManager") == 0, "its class");
            check(manager->IsPersistent(), "it was loaded from the global managers file");
            const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(301);
            check(type != nullptr && std::strcmp(type->GetName(), "CloudWebServicesManager") == 0, "class ID 301");
            check(gPlayerLoopCallbacks.EarlyUpdate.CloudWebServicesUpdate != nullptr, "the early-update step");
            // These are the values at both ends outside the valid types: 0, and the count itself,
            // which is 3. Both must give null.
            check(manager->GetCloudService(CloudServiceHandler::ServiceType(0)) == nullptr, "no handler of type 0");
            check(manager->GetCloudService(CloudServiceHandler::kServiceTypeCount) == nullptr, "no handler of type 3");
            // The release comes before the Initialize calls below, since the connect client may
            // already have started this handler at the first scene.
            ReleaseAnalyticsHandler(*manager);
            m_Editor = manager->GetCloudService(CloudServiceHandler::kEditor);
            m_Analytics = manager->GetCloudService(CloudServiceHandler::kAnalytics);
            check(m_Editor->Initialize(core::string("ed"), 0) && m_Analytics->Initialize(core::string("p1"), 0),
                  "both handlers initialise");
            // The expected order, editor and then analytics, is the order in which they were
            // initialised just above.
            check(Listed(*manager) == std::vector<CloudServiceHandler*>{m_Editor, m_Analytics}, "both get frames");
        }
        else if (frame == 4)
        {
            reached = true;
            // The frame's early update ran the step once.
            check(Listed(*manager) == std::vector<CloudServiceHandler*>{m_Analytics}, "the editor handler left the list");
            // Dropping out of the per-frame list must not destroy or replace the handler, so the
            // manager has to return the pointer kept from frame 3.
            check(manager->GetCloudService(CloudServiceHandler::kEditor) == m_Editor, "and stays the manager's");
            check(manager->GetCloudService(CloudServiceHandler::kAnalytics) == m_Analytics, "a second request gives the same handler");
        }
        else if (frame == 10)
            check(Listed(*manager) == std::vector<CloudServiceHandler*>{m_Analytics}, "the analytics handler keeps its frames");
    }

private:
    CloudServiceHandler* m_Editor = nullptr;
    CloudServiceHandler* m_Analytics = nullptr;
};

// Starts the analytics handler as "p1" at frame 3 with a JSON lines endpoint,
// queues the events, and at the last frame looks at what the server and the
// archive folder hold.
class PipelineController : public playerscene::CountingController
{
public:
    PipelineController(std::string url, std::string persistent, int eventCount)
        : m_Url(std::move(url)), m_Persistent(std::move(persistent)), m_EventCount(eventCount)
    {
    }
    ChildChecks check;
    // The start value -1 is also what EntryCount gives for a folder it cannot open. Neither a run
    // that stops early nor a missing folder can pass for an expected count of 0 or 1.
    int archiveEntriesAtEnd = -1;

protected:
    void AfterFrame(uint64_t frame) override
    {
        // Starting at frame 3 lets the first scene load before the handler is taken over. The
        // other branch matches the last frame alone, when sending has had the whole run to finish.
        if (frame == 3)
            Start();
        else if (frame == static_cast<uint64_t>(kFrames))
            archiveEntriesAtEnd = EntryCount(ArchiveFolder(m_Persistent));
    }

private:
    void Start()
    {
        CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
        if (!check(manager != nullptr, "the manager is in its slot"))
            return;
        ReleaseAnalyticsHandler(*manager);
        CloudServiceHandler* handler = manager->GetCloudService(CloudServiceHandler::kAnalytics);
        if (!check(handler->Initialize(core::string("p1"), 0), "the handler initialises"))
            return;
        check(handler->GetArchiveFolderPath() == core::string(ArchiveFolder(m_Persistent).c_str()),
              "archive folder " + std::string(handler->GetArchiveFolderPath().c_str()));
        // Containers close a second after their first event.
        check(handler->StartEventHandler(core::string(kHeader), 30, 1), "the event handler starts");
        m_Config.dispatchFormat = 2;
        // The limit of 30 is well above the three events, so they all fit in one block.
        m_Config.eventsPerBlock = 30;
        m_Config.jsonLinesUrl = core::string(m_Url.c_str());
        check(handler->StartEventDispatcher(m_Config, WebRequestRestHeaderMap()), "the dispatcher starts");
        // With an eventCount of 0 nothing is queued, and whatever the server receives then comes
        // from the archive an earlier run left.
        for (int i = 0; i < m_EventCount; ++i)
        {
            CloudEventInfo* event = CloudEventInfo::Create(core::string(kEvents[i]), kCloudEventFlagsNone);
            // A queued event belongs to the handler. If QueueEvent refuses it, this code still
            // owns it and has to release it.
            if (!check(handler->QueueEvent(event), std::string("event queued: ") + kEvents[i]))
                event->Release();
        }
    }

    std::string m_Url;
    std::string m_Persistent;
    int m_EventCount;
    CloudServiceConfig m_Config;
};

// One run of the pipeline in a child; its archive folder's entry count at the last frame.
void RunPipeline(const std::string& url, const std::string& persistent, int eventCount, int expectedEntries)
{
    auto run = [&] {
        // The controller is not deleted, because the child process ends through std::exit as soon
        // as the lambda returns.
        PipelineController* controller = new PipelineController(url, persistent, eventCount);
        const int status = RunWithPersistentFolder(persistent, *controller);
        // This check comes after the run and before the exit code is worked out, so a wrong count
        // also turns the code into 3.
        controller->check(controller->archiveEntriesAtEnd == expectedEntries,
                          "archive entries at the last frame: " + std::to_string(controller->archiveEntriesAtEnd));
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    // The statement runs in a child process, so the player's global state is gone afterwards and
    // the next call starts a fresh player. Only what was written to disk, such as the persistent
    // folder, carries over between runs. The parent learns the result from the exit code.
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}

// On success the script's output is returned as it is, and callers expect "ok\n". On failure the
// status is put in front, so the result cannot equal that text and the test's message shows what
// went wrong.
std::string CheckLinesBlock(const std::string& log)
{
    // Single quotes carry the JSON's double quotes through the shell unchanged. A header or event
    // containing a single quote would end the quoting early.
    std::string command = std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/cloud_lines_block_check.py' '" + log +
                          "' /lines '" + kHeader + "'";
    for (const char* event : kEvents)
        command += std::string(" '") + event + "'";
    int status = -1;
    // Joining stderr to stdout brings a Python traceback into the returned text.
    const std::string out = RunCommand(command + " 2>&1", &status);
    return status == 0 ? out : "status " + std::to_string(status) + ": " + out;
}
} // namespace

TEST(PlayerCloudWebServicesDeathTest, ThePlayerProducesTheManagerWhoseStepDropsTheEditorHandler)
{
    const std::string persistent = MakeTestFolder("cloud-manager-player");
    ASSERT_FALSE(persistent.empty());
    auto run = [&] {
        ManagerController* controller = new ManagerController();
        const int status = RunWithPersistentFolder(persistent, *controller);
        // Without this a run that returned 0 before frame 4 would pass, as no check would have
        // failed.
        controller->check(controller->reached, "frame 4 was reached");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}

TEST(PlayerCloudWebServicesDeathTest, ThreeQueuedEventsReachTheServerAsOneLinesBlockAndTheArchiveEmpties)
{
    const std::string folder = MakeTestFolder("cloud-pipeline");
    ASSERT_FALSE(folder.empty());
    // The server belongs to the parent, so it is listening before the child starts and its log can
    // be read after the child has exited.
    LoopbackProcess server("Tests/Runtime/CloudWebServices/dispatch_server.py", {folder + "/posts.log", "200"});
    ASSERT_GT(server.port(), 0) << "the server did not start";
    // Three events go in and no archive entry may remain, so the container must have been sent and
    // removed by frame 300.
    RunPipeline(server.URL("/lines"), folder + "/persistent", 3, 0);
    EXPECT_EQ(CheckLinesBlock(folder + "/posts.log"), "ok\n");
}

TEST(PlayerCloudWebServicesDeathTest, WhatARunCouldNotSendTheNextRunSends)
{
    const std::string folder = MakeTestFolder("cloud-pipeline-refused");
    ASSERT_FALSE(folder.empty());
    const std::string persistent = folder + "/persistent";
    // Nothing listens: the archived container stays.
    RunPipeline("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/lines", persistent, 3, 1);
    // Counting again from the parent shows that the container also survived the child's shutdown.
    // It is one entry, not three, because the three events share a container.
    EXPECT_EQ(EntryCount(ArchiveFolder(persistent)), 1);

    LoopbackProcess server("Tests/Runtime/CloudWebServices/dispatch_server.py", {folder + "/posts.log", "200"});
    ASSERT_GT(server.port(), 0) << "the server did not start";
    // The same persistent folder is used with no new events, so the three events in the log can
    // only be those of the refused run. The expected 0 shows that the leftover container is
    // removed once sent.
    RunPipeline(server.URL("/lines"), persistent, 0, 0);
    EXPECT_EQ(CheckLinesBlock(folder + "/posts.log"), "ok\n");
}
