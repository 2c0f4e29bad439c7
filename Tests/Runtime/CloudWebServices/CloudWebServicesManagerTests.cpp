// The cloud web services manager: one handler per service type, the per-frame
// list walked by the early-update step its production installs, and the
// references it gives back when it goes.
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/CloudWebServices/FileFlagRecorder.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
void EnsureManagerClass()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(301) == nullptr)
        RegisterClass_CloudWebServicesManager();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
}

// The threads of this process named as the handlers' job threads are.
int CountJobThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "Worker Thread";
    }
    closedir(tasks);
    return count;
}

// A new thread names itself once it runs: the count once it is the expected
// one, or as it stands after a generous wait.
int JobThreadsOnceThere(int expected)
{
    int count = CountJobThreads();
    for (int tries = 0; count != expected && tries < 2000; ++tries)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = CountJobThreads();
    }
    return count;
}

std::vector<CloudServiceHandler*> Listed(const CloudWebServicesManager& manager)
{
    return std::vector<CloudServiceHandler*>(manager.GetPerFrameList().begin(), manager.GetPerFrameList().end());
}

CloudServiceHandler::ServiceType Type(int value)
{
    return static_cast<CloudServiceHandler::ServiceType>(value);
}

// Told of a finished download inside the frame step, it closes its own
// handler and gives back the only reference on another one listed after it.
struct ClosingListener : ICloudServiceHandlerListener
{
    void OnSaveFileFromServerDone(const core::string&, const core::string&, bool, int) override
    {
        ++calls;
        self->CloseService();
        other->Release();
    }
    void OnRestoreFileAsyncDone(const core::string&, const core::string&, bool) override {}

    CloudServiceHandler* self = nullptr;
    CloudServiceHandler* other = nullptr;
    int calls = 0;
};

// Told of a finished download inside the frame step, it initialises
// another handler, which joins the list during the walk.
struct JoiningListener : ICloudServiceHandlerListener
{
    void OnSaveFileFromServerDone(const core::string&, const core::string&, bool, int) override
    {
        ++calls;
        joined = joining->Initialize(core::string("ed"), 0);
    }
    void OnRestoreFileAsyncDone(const core::string&, const core::string&, bool) override {}

    CloudServiceHandler* joining = nullptr;
    bool joined = false;
    int calls = 0;
};

class CloudWebServicesManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureManagerClass();
        m_Folder = MakeTestFolder("cloud-manager");
        ASSERT_FALSE(m_Folder.empty());
        m_Provider.SetFolderOptions(m_Folder.c_str(), nullptr, nullptr);
        SetSystemInfoProvider(&m_Provider);
        m_SavedStep = gPlayerLoopCallbacks.EarlyUpdate.CloudWebServicesUpdate;
        gPlayerLoopCallbacks.EarlyUpdate.CloudWebServicesUpdate = nullptr;
        m_Manager = NewManager();
        SetManagerPtrInContext(kCloudWebServicesManager, m_Manager);
    }
    void TearDown() override
    {
        // Tests may have destroyed the manager already; look it up again.
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
        SetManagerPtrInContext(kCloudWebServicesManager, nullptr);
        gPlayerLoopCallbacks.EarlyUpdate.CloudWebServicesUpdate = m_SavedStep;
        SetSystemInfoProvider(nullptr);
    }

    // Frame steps until the loopback server's answer reached the listener.
    template<class Listener>
    bool StepUntilCalled(const Listener& listener)
    {
        return StepUntil(
            [&] {
                m_Manager->PlayerLoopHandler();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            [&] { return listener.calls != 0; });
    }

    CloudWebServicesManager* NewManager()
    {
        Object* object = Object::Produce(TypeOf<CloudWebServicesManager>(), TypeOf<CloudWebServicesManager>(), 0,
                                         kMemManager, kCreateObjectDefault);
        m_ManagerID = object->GetInstanceID();
        return static_cast<CloudWebServicesManager*>(object);
    }

    void DestroyManager()
    {
        DestroySingleObject(Object::IDToPointer(m_ManagerID));
        m_Manager = nullptr;
    }

    std::string m_Folder;
    FlagRecorder m_Provider;
    PlayerLoopStep m_SavedStep = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
    int32_t m_ManagerID = 0;
};

TEST_F(CloudWebServicesManagerTest, MakesOneHandlerForEachOfTheTwoServiceTypes)
{
    const struct
    {
        int type;
        const char* name; // null: no handler for the type
    } cases[] = {{0, nullptr}, {3, nullptr}, {-1, nullptr}, {4, nullptr}, {1, "Analytics"}, {2, "Editor"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.type);
        CloudServiceHandler* handler = m_Manager->GetCloudService(Type(entry.type));
        if (entry.name == nullptr)
        {
            EXPECT_EQ(handler, nullptr);
            continue;
        }
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->GetServiceType(), entry.type);
        EXPECT_EQ(handler->GetServiceName(), core::string(entry.name));
        EXPECT_EQ(handler->GetReferenceCount(), 1);
        EXPECT_FALSE(handler->IsInitialized());
        // Asked again: the same handler, no new reference.
        EXPECT_EQ(m_Manager->GetCloudService(Type(entry.type)), handler);
        EXPECT_EQ(handler->GetReferenceCount(), 1);
    }
    EXPECT_EQ(m_Manager->GetHandlers().size(), 2u);
    EXPECT_NE(m_Manager->GetCloudService(CloudServiceHandler::kAnalytics), m_Manager->GetCloudService(CloudServiceHandler::kEditor));
    // Made is not initialised: nothing gets a frame yet.
    EXPECT_TRUE(m_Manager->GetPerFrameList().empty());
}

TEST_F(CloudWebServicesManagerTest, AnEditorHandlerLeavesThePerFrameListOnItsFirstFrame)
{
    CloudServiceHandler* editor = m_Manager->GetCloudService(CloudServiceHandler::kEditor);
    CloudServiceHandler* analytics = m_Manager->GetCloudService(CloudServiceHandler::kAnalytics);
    ASSERT_TRUE(editor->Initialize(core::string("ed"), 0));
    ASSERT_TRUE(analytics->Initialize(core::string("p1"), 0));
    // In the order they were initialised.
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{editor, analytics}));

    m_Manager->PlayerLoopHandler();
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics}));
    // It stays the manager's handler of its type.
    EXPECT_EQ(m_Manager->GetCloudService(CloudServiceHandler::kEditor), editor);
    EXPECT_TRUE(editor->IsInitialized());
    for (int frame = 0; frame < 3; ++frame)
        m_Manager->PlayerLoopHandler();
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics}));

    // A closed handler is off the list at once and a closed one initialised
    // again joins at the end.
    ASSERT_TRUE(analytics->CloseService());
    EXPECT_TRUE(m_Manager->GetPerFrameList().empty());
    ASSERT_TRUE(analytics->Initialize(core::string("p1"), 0));
    ASSERT_TRUE(editor->CloseService());
    ASSERT_TRUE(editor->Initialize(core::string("ed"), 0));
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics, editor}));
    m_Manager->PlayerLoopHandler();
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics}));
}

TEST_F(CloudWebServicesManagerTest, ProducingTheManagerFillsItsEarlyUpdateStep)
{
    // The fixture cleared the step before it produced the manager.
    const PlayerLoopStep step = gPlayerLoopCallbacks.EarlyUpdate.CloudWebServicesUpdate;
    ASSERT_NE(step, nullptr);
    CloudServiceHandler* editor = m_Manager->GetCloudService(CloudServiceHandler::kEditor);
    ASSERT_TRUE(editor->Initialize(core::string("ed"), 0));

    // Without a manager in its slot the step does nothing.
    SetManagerPtrInContext(kCloudWebServicesManager, nullptr);
    step();
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{editor}));
    // Nor with an object of another class there, as a damaged managers file could leave.
    Object* other = Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemManager, kCreateObjectDefault);
    SetManagerPtrInContext(kCloudWebServicesManager, other);
    EXPECT_EQ(GetCloudWebServicesManagerPtr(), nullptr);
    step();
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{editor}));
    SetManagerPtrInContext(kCloudWebServicesManager, nullptr);
    DestroySingleObject(other);

    SetManagerPtrInContext(kCloudWebServicesManager, m_Manager);
    EXPECT_EQ(&GetCloudWebServicesManager(), m_Manager);
    step();
    EXPECT_TRUE(m_Manager->GetPerFrameList().empty());
}

TEST_F(CloudWebServicesManagerTest, RemovingAHandlerForgetsOnlyItsOwnEntry)
{
    CloudServiceHandler* analytics = m_Manager->GetCloudService(CloudServiceHandler::kAnalytics);
    // Another handler of the same type, not the manager's, leaves the entry alone.
    CloudServiceHandler* stranger = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
    stranger->SetServiceType(CloudServiceHandler::kAnalytics);
    m_Manager->RemoveCloudServiceHandler(stranger);
    EXPECT_EQ(m_Manager->GetCloudService(CloudServiceHandler::kAnalytics), analytics);
    stranger->Release();
    EXPECT_EQ(m_Manager->GetCloudService(CloudServiceHandler::kAnalytics), analytics);

    m_Manager->RemoveCloudServiceHandler(analytics);
    EXPECT_TRUE(m_Manager->GetHandlers().empty());
    // The reference the map held is the caller's now.
    analytics->Release();
    CloudServiceHandler* next = m_Manager->GetCloudService(CloudServiceHandler::kAnalytics);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetReferenceCount(), 1);
}

TEST_F(CloudWebServicesManagerTest, DestroyingTheManagerGivesBackItsReferences)
{
    const int before = CountJobThreads();
    ASSERT_GE(before, 0);
    // The analytics handler is also the client's; the editor one only the manager's.
    CloudServiceHandler* analytics = m_Manager->GetCloudService(CloudServiceHandler::kAnalytics);
    CloudServiceHandler* editor = m_Manager->GetCloudService(CloudServiceHandler::kEditor);
    analytics->Retain();
    ASSERT_TRUE(analytics->Initialize(core::string("p1"), 0));
    ASSERT_TRUE(editor->Initialize(core::string("ed"), 0));
    EXPECT_EQ(JobThreadsOnceThere(before + 2), before + 2);
    EXPECT_EQ(analytics->GetReferenceCount(), 2);

    DestroyManager();
    EXPECT_EQ(GetCloudWebServicesManagerPtr(), nullptr);
    // The editor handler went with its job thread; the client's one lives on.
    EXPECT_EQ(JobThreadsOnceThere(before + 1), before + 1);
    EXPECT_EQ(analytics->GetReferenceCount(), 1);
    EXPECT_TRUE(analytics->IsInitialized());
    // Closing it without a manager is fine too.
    EXPECT_TRUE(analytics->CloseService());
    analytics->Release();
    EXPECT_EQ(JobThreadsOnceThere(before), before);
}
// What a download needs: files, background jobs and web requests, for one scope.
struct DownloadServices
{
    DownloadServices()
    {
        FileSystem::Start();
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
    }
    ~DownloadServices()
    {
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
        FileSystem::Shutdown();
    }
};

TEST_F(CloudWebServicesManagerTest, AListenerMayCloseAndReleaseListedHandlersDuringTheFrameStep)
{
    DownloadServices services;
    LoopbackProcess server("Tests/Runtime/CloudWebServices/download_server.py", {m_Folder + "/requests.log"});
    ASSERT_GT(server.port(), 0) << "the server did not start";
    CloudServiceHandler* analytics = m_Manager->GetCloudService(CloudServiceHandler::kAnalytics);
    ASSERT_TRUE(analytics->Initialize(core::string("p1"), 0));
    // Not the manager's: its one reference is the listener's to give back.
    CloudServiceHandler* other = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
    other->SetServiceType(CloudServiceHandler::kAnalytics);
    other->SetServiceName(core::string("Analytics"));
    ASSERT_TRUE(other->Initialize(core::string("p2"), 0));
    ASSERT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics, other}));

    ClosingListener listener;
    listener.self = analytics;
    listener.other = other;
    analytics->SetICloudServiceHandlerListener(&listener);
    ASSERT_TRUE(analytics->SaveFileFromServer(core::string("config"), core::string(server.URL("/config?body=x").c_str()), nullptr,
                                              core::string()));
    // The step walks on past the handlers the listener closed and destroyed.
    ASSERT_TRUE(StepUntilCalled(listener));
    ASSERT_EQ(listener.calls, 1);
    EXPECT_TRUE(m_Manager->GetPerFrameList().empty());
    EXPECT_EQ(m_Manager->GetCloudService(CloudServiceHandler::kAnalytics), analytics);
    m_Manager->PlayerLoopHandler();
    EXPECT_EQ(listener.calls, 1);
}

// A handler that joins during the walk gets its first call the next frame,
// as one that joined before it; the walk of an unchanged list calls the
// same handlers frame after frame.
TEST_F(CloudWebServicesManagerTest, AHandlerJoiningDuringTheFrameStepIsCalledFromTheNextFrame)
{
    DownloadServices services;
    LoopbackProcess server("Tests/Runtime/CloudWebServices/download_server.py", {m_Folder + "/requests.log"});
    ASSERT_GT(server.port(), 0) << "the server did not start";
    CloudServiceHandler* analytics = m_Manager->GetCloudService(CloudServiceHandler::kAnalytics);
    CloudServiceHandler* editor = m_Manager->GetCloudService(CloudServiceHandler::kEditor);
    ASSERT_TRUE(analytics->Initialize(core::string("p1"), 0));
    for (int frame = 0; frame < 3; ++frame)
        m_Manager->PlayerLoopHandler();
    ASSERT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics}));

    JoiningListener listener;
    listener.joining = editor;
    analytics->SetICloudServiceHandlerListener(&listener);
    ASSERT_TRUE(analytics->SaveFileFromServer(core::string("config"), core::string(server.URL("/config?body=x").c_str()), nullptr,
                                              core::string()));
    ASSERT_TRUE(StepUntilCalled(listener));
    ASSERT_TRUE(listener.joined);
    // An editor handler leaves on its first call: not yet made in the walk it joined.
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics, editor}));
    m_Manager->PlayerLoopHandler();
    EXPECT_EQ(Listed(*m_Manager), (std::vector<CloudServiceHandler*>{analytics}));
    analytics->SetICloudServiceHandlerListener(nullptr);
}
} // namespace
