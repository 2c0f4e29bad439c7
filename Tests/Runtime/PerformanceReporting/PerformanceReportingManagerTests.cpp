// The performance manager over the connect client: what it hooks, what its
// switches let through to the client's queue, the start-up event once.
#include "Runtime/PerformanceReporting/PerformanceReportingManager.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"
#include "Tests/Runtime/VorlaAnalytics/AnalyticsTestClasses.h"

#include <gtest/gtest.h>

#include <functional>

using VorlaEngine::Connect::GetVorlaConnectClient;
using VorlaEngine::Connect::VorlaConnectClient;

namespace
{
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class PerformanceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Initialised once with the analytics tests' classes, which share the executable.
        EnsureAnalyticsTestClasses();
        // The client stays in its first state, so what the manager queues waits
        // in the client's pending list, where it can be counted.
        VorlaConnectClient::StaticInitialize();
        m_CountBefore = GetVorlaConnectClient()->GetCoreStatsEnabledCount();
        PerformanceReportingManager* manager = Produce<PerformanceReportingManager>();
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kPerformanceReportingManager, manager);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kPerformanceReportingManager, nullptr);
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
        SetManagerPtrInContext(kVorlaConnectSettings, nullptr);
        if (Object* settings = Object::IDToPointer(m_SettingsID))
            DestroySingleObject(settings);
        VorlaConnectClient::StaticDestroy();
    }

    static PerformanceReportingManager& Manager() { return *GetPerformanceReportingManagerPtr(); }
    static size_t Pending() { return GetVorlaConnectClient()->GetPendingEventCount(); }
    static void Configure(const char* text) { GetVorlaConnectClient()->GetConfigHandler().ConfigChanged(text); }

    void MakeSettings(bool analytics, bool performance)
    {
        VorlaConnectSettings* settings = Produce<VorlaConnectSettings>();
        settings->m_VorlaAnalyticsSettings.m_Enabled = analytics;
        settings->m_PerformanceReportingSettings.m_Enabled = performance;
        m_SettingsID = settings->GetInstanceID();
        SetManagerPtrInContext(kVorlaConnectSettings, settings);
    }

    int32_t m_ManagerID = 0;
    int32_t m_SettingsID = 0;
    int32_t m_CountBefore = 0;
};

SceneLoadTiming Timing(int32_t buildIndex)
{
    return SceneLoadTiming{buildIndex, 12.5f, 1.0f, 2.0f, 20.0f};
}
} // namespace

TEST_F(PerformanceManagerTest, TheManagerHooksItsStepAndCountsItselfWithTheClient)
{
    const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(305);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "PerformanceReportingManager");
    ASSERT_NE(GetPerformanceReportingManagerPtr(), nullptr);
    EXPECT_TRUE(Manager().AreGlobalCallbacksRegistered());
    EXPECT_TRUE(Manager().IsEnabled());
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(GetVorlaConnectClient()->GetCoreStatsEnabledCount(), m_CountBefore + 1);
    ASSERT_NE(gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate, nullptr);

    // The step measures one frame through the slot.
    gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate();
    EXPECT_EQ(Manager().GetRenderingInfo().GetFrameCounter(), 1u);

    // Another class in the slot is not taken for the manager.
    MakeSettings(false, false);
    SetManagerPtrInContext(kPerformanceReportingManager, Object::IDToPointer(m_SettingsID));
    EXPECT_EQ(GetPerformanceReportingManagerPtr(), nullptr);
    SetManagerPtrInContext(kPerformanceReportingManager, nullptr);

    DestroySingleObject(Object::IDToPointer(m_ManagerID));
    EXPECT_EQ(gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate, nullptr);
    EXPECT_EQ(GetVorlaConnectClient()->GetCoreStatsEnabledCount(), m_CountBefore);
}

TEST_F(PerformanceManagerTest, APauseSceneLoadsAndTheFirstAfterAwakeQueueTheirEvents)
{
    MakeSettings(false, true);
    Manager().OnPlayerSessionStateChanged(1);
    ASSERT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(Pending(), 0u);

    Manager().OnPlayerSessionStateChanged(2);
    EXPECT_EQ(Pending(), 1u);
    // A scene outside the build list has no timing event.
    RuntimeSceneManager::sceneTiming.Invoke(Timing(-1), core::string("Loose"));
    EXPECT_EQ(Pending(), 1u);
    RuntimeSceneManager::sceneTiming.Invoke(Timing(0), core::string("Measure"));
    EXPECT_EQ(Pending(), 2u);
    // Start-up goes once per run.
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, nullptr, 0);
    EXPECT_TRUE(Manager().IsStartupSent());
    EXPECT_EQ(Pending(), 3u);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(2, nullptr, 0);
    EXPECT_EQ(Pending(), 3u);

    // A stopped session closes reporting: scene loads are no longer heard, and
    // the configuration handler is given back.
    VorlaEngine::Connect::ConfigHandler& handler = GetVorlaConnectClient()->GetConfigHandler();
    const int32_t references = handler.GetReferenceCount();
    EXPECT_TRUE(Manager().GetConfig().IsRegistered());
    Manager().OnPlayerSessionStateChanged(0);
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_FALSE(Manager().GetConfig().IsRegistered());
    EXPECT_EQ(handler.GetReferenceCount(), references - 1);
    RuntimeSceneManager::sceneTiming.Invoke(Timing(0), core::string("Measure"));
    EXPECT_EQ(Pending(), 3u);

    // A later start initialises again and holds the handler once more; start-up stays sent.
    Manager().OnPlayerSessionStateChanged(1);
    ASSERT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(handler.GetReferenceCount(), references);
    RuntimeSceneManager::sceneTiming.Invoke(Timing(0), core::string("Measure"));
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(3, nullptr, 0);
    EXPECT_EQ(Pending(), 4u);
}

// Each start-up list notes its own time and no other; the reload noted is
// the one beginning, not the finished one that stops the session.
TEST_F(PerformanceManagerTest, EachStartUpCallbackNotesItsOwnTime)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    PerformanceReportingManager& manager = Manager();
    double* const times[] = {&manager.m_GraphicsTime, &manager.m_DomainTime, &manager.m_AssembliesTime,
                             &manager.m_FirstSceneTime, &manager.m_SceneInitTime};
    const struct
    {
        const char* list;
        std::function<void()> raise;
        int noted; // index into times, -1 for none
    } cases[] = {
        {"graphics initialised", [&] { callbacks.playerGraphicsInitialized.Invoke(); }, 0},
        {"domain reloading", [&] { callbacks.beforeScriptDomainReload.Invoke(); }, 1},
        {"assemblies loaded", [&] { callbacks.assembliesLoaded.Invoke(); }, 2},
        {"first scene", [&] { callbacks.playerLoadFirstScenePreAwake.Invoke(); }, 3},
        {"before awake", [&] { callbacks.sceneLoadedBeforeAwake.Invoke(1, nullptr, 0); }, 4},
        {"domain reloaded", [&] { callbacks.didReloadScriptDomain.Invoke(); }, -1},
    };
    for (const auto& c : cases)
    {
        for (double* time : times)
            *time = -1.0;
        c.raise();
        for (int i = 0; i < 5; ++i)
        {
            if (i == c.noted)
                EXPECT_GE(*times[i], 0.0) << c.list;
            else
                EXPECT_EQ(*times[i], -1.0) << c.list << " set time " << i;
        }
    }
}

TEST_F(PerformanceManagerTest, WithoutEitherSettingReportingIsNotInitialised)
{
    MakeSettings(false, false);
    Manager().OnPlayerSessionStateChanged(1);
    EXPECT_FALSE(Manager().IsInitialized());
    RuntimeSceneManager::sceneTiming.Invoke(Timing(0), core::string("Measure"));
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, nullptr, 0);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(PerformanceManagerTest, ThePerformanceSectionSwitchedOffMeasuresAndSendsNothing)
{
    MakeSettings(true, false);
    Manager().OnPlayerSessionStateChanged(1);
    ASSERT_TRUE(Manager().IsInitialized());
    Configure("{\"performance\":{\"enabled\":false}}");
    EXPECT_FALSE(Manager().GetConfig().IsEnabled());

    for (int i = 0; i < 5; ++i)
        gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate();
    EXPECT_EQ(Manager().GetRenderingInfo().GetFrameCounter(), 0u);
    Manager().OnPlayerSessionStateChanged(2);
    RuntimeSceneManager::sceneTiming.Invoke(Timing(0), core::string("Measure"));
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, nullptr, 0);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_FALSE(Manager().IsStartupSent());

    // A section without the key keeps the value; switching it back on lets a pause through.
    Configure("{\"performance\":{}}");
    EXPECT_FALSE(Manager().GetConfig().IsEnabled());
    Configure("{\"performance\":{\"enabled\":true}}");
    Manager().OnPlayerSessionStateChanged(2);
    EXPECT_EQ(Pending(), 1u);
}
