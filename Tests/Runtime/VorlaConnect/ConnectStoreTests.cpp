// The connect records where the client keeps them: the persistent values in
// the service's "values" file or a player preference, and the remote
// configuration downloaded from a loopback server into "config".
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/ConfigRequest.h"
#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"
#include "Runtime/VorlaConnect/PersistentValues.h"
#include "Runtime/VorlaConnect/RemoteSettings.h"
#include "Tests/Runtime/VorlaConnect/ConfigReference.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/TabLog.h"
#include "Tests/Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VorlaEngine::Connect;

namespace
{
struct DownloadListener : ICloudServiceHandlerListener
{
    void OnSaveFileFromServerDone(const core::string& fileName, const core::string& entityTag, bool,
                                  int responseStatus) override
    {
        name = fileName.c_str();
        tag = entityTag.c_str();
        status = responseStatus;
        done = true;
    }
    void OnRestoreFileAsyncDone(const core::string&, const core::string&, bool) override {}

    bool done = false;
    std::string name, tag;
    int status = -1;
};

class ConnectStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        if (!BackgroundJobQueueCreated())
            CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
        m_Root = MakeTestFolder("connect-store");
        ASSERT_FALSE(m_Root.empty());
        m_Provider.SetFolderOptions((m_Root + "/persistent").c_str(), (m_Root + "/library").c_str(),
                                    (m_Root + "/caches").c_str());
        SetSystemInfoProvider(&m_Provider);
        SetPlayerPrefsInterface(&m_Prefs);
        m_Handler = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
        m_Handler->SetServiceType(CloudServiceHandler::kAnalytics);
        m_Handler->SetServiceName(core::string("Analytics"));
        m_Handler->SetICloudServiceHandlerListener(&m_Listener);
        ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    }
    void TearDown() override
    {
        m_Handler->Release();
        m_Server.reset();
        GetVorlaWebRequestManager().Cleanup();
        SetPlayerPrefsInterface(nullptr);
        SetSystemInfoProvider(nullptr);
        FileSystem::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string ServiceFile(const char* name) const
    {
        return FileBytes(m_Root + "/persistent/Vorla/p1/Analytics/" + name);
    }

    template<class Condition>
    bool FramesUntil(Condition condition)
    {
        return StepUntil(
            [this] {
                m_Handler->PlayerLoopHandler();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            condition);
    }

    std::string m_Root;
    SystemInfoProvider m_Provider;
    MemoryPlayerPrefs m_Prefs;
    DownloadListener m_Listener;
    CloudServiceHandler* m_Handler = nullptr;
    std::unique_ptr<LoopbackProcess> m_Server;
};

void Fill(PersistentValues& values)
{
    values.m_ConfigEtag = "\"abc\"";
    values.m_AppInfoHash = 77;
    values.m_AppInstalled = true;
    values.m_EngineVersion = "2.1";
    values.m_AppVersion = "1.0";
    values.m_CustomEventTime = 1767139200000ull;
    values.m_CustomEventCount = 4;
}

std::string Text(BasePersistentValues& values)
{
    core::string text;
    values.ToJsonString(text);
    return text.c_str();
}
} // namespace

TEST_F(ConnectStoreTest, ValuesGoToTheServiceFileOrThePreference)
{
    PersistentValues saved;
    Fill(saved);
    const std::string text = Text(saved);
    for (bool inFile : {true, false})
    {
        SCOPED_TRACE(inFile ? "file" : "preference");
        PersistentValues missing;
        EXPECT_FALSE(RestoreValuesFile(missing, m_Handler, inFile));
        EXPECT_EQ(Text(missing), Text(*std::make_unique<PersistentValues>()));

        SaveSessionValues(saved, m_Handler, inFile);
        EXPECT_EQ(ServiceFile("values"), inFile ? text : "");
        EXPECT_EQ(m_Prefs.Has("vorla.analytics_values"), !inFile);
        if (!inFile)
        {
            EXPECT_EQ(m_Prefs.values["vorla.analytics_values"], text);
        }
        PersistentValues restored;
        EXPECT_TRUE(RestoreValuesFile(restored, m_Handler, inFile));
        EXPECT_EQ(Text(restored), text);
        std::filesystem::remove(m_Root + "/persistent/Vorla/p1/Analytics/values");
    }
    EXPECT_TRUE(DescribeWithPython(m_Prefs.values["vorla.analytics_values"].c_str())
                    .starts_with(" object 7\nconfig_etag str \"\\\"abc\\\"\"\n"));

    // Without a handler the file form keeps and finds nothing.
    PersistentValues values;
    SaveSessionValues(saved, nullptr, true);
    EXPECT_FALSE(RestoreValuesFile(values, nullptr, true));
}

// The request reaches the server as a POST with its two headers and the
// session as "common"; the answer becomes "config", which then feeds the
// connect configuration and the remote settings.
TEST_F(ConnectStoreTest, ConfigurationDownloadFeedsTheRecords)
{
    const std::string reply = m_Root + "/reply.json";
    std::ofstream(reply, std::ios::binary)
        << R"({"connect": {"protocol_version": 0, "app_running_timeout_in_sec": [0, 30]}, "prefs": {"a": 1}})";
    const std::string log = m_Root + "/requests.log";
    m_Server = std::make_unique<LoopbackProcess>("Tests/Runtime/VorlaConnect/config_server.py",
                                                 std::vector<std::string>{log, reply, "W/\"7\""});
    ASSERT_NE(m_Server->port(), 0);

    ConnectConfig config;
    ConnectSessionInfo info;
    info.appId = "app";
    info.sessionId = 5;
    ConfigRequest request;
    request.Prepare(core::string(m_Server->URL("/config").c_str()), config, info);
    ASSERT_TRUE(request.Send(*m_Handler));
    ASSERT_TRUE(FramesUntil([&] { return m_Listener.done; }));
    EXPECT_EQ(m_Listener.name, "config");
    EXPECT_EQ(m_Listener.tag, "W/\"7\"");
    EXPECT_EQ(m_Listener.status, 200);

    const std::vector<std::vector<std::string>> lines = TabLogLines(log);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string>& fields = lines[0];
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0], "POST");
    EXPECT_EQ(fields[1], "/config");
    EXPECT_EQ(fields[2], "*/*");
    EXPECT_EQ(fields[3], "application/json");
    EXPECT_EQ(fields[4], "-");
    const std::string body = FromHex(fields[5]);
    EXPECT_EQ(body, request.body.c_str());
    EXPECT_TRUE(DescribeWithPython(body.c_str()).starts_with(" object 1\ncommon object 6\ncommon.appid str \"app\"\n"));

    core::string stored;
    ASSERT_TRUE(m_Handler->RestoreDataFile(core::string(ConfigRequest::kFileName), stored));
    ConfigHandler* handler = ConfigHandler::Create();
    RemoteSettings settings;
    config.Register(handler);
    settings.Register(handler);
    handler->ConfigChanged(stored);
    EXPECT_EQ(config.GetValues().protocolVersion, 0);
    EXPECT_EQ(std::vector<int32_t>(config.GetValues().appRunningTimeoutInSec.begin(),
                                   config.GetValues().appRunningTimeoutInSec.end()),
              std::vector<int32_t>{30});
    RemoteSettingsValue a;
    EXPECT_TRUE(settings.GetValue("a", a));
    EXPECT_EQ(a.number.intValue, 1);
    settings.Unregister(handler);
    config.Unregister(handler);
    handler->Release();
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
}
