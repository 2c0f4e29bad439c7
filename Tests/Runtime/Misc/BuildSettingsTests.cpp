#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
BuildSettings* NewBuildSettings()
{
    EnsurePlayerObjectClasses();
    return static_cast<BuildSettings*>(
        Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
}

TEST(BuildSettings, ConstructedDefaults)
{
    BuildSettings* settings = NewBuildSettings();
    EXPECT_EQ(settings->m_Version, core::string("1.6.0"));
    EXPECT_TRUE(settings->hasShadows && settings->hasSoftShadows && settings->hasLocalLightShadows);
    EXPECT_TRUE(settings->enableDynamicBatching && settings->isDebugBuild && settings->usesOnMouseEvents);
    EXPECT_FALSE(settings->hasClusterRendering);
    EXPECT_EQ(settings->GetSceneCount(), 0);
    EXPECT_STREQ(settings->GetName(), "BuildSettings");
    DestroySingleObject(settings);
}

TEST(BuildSettings, LevelNamesFollowTheScenes)
{
    BuildSettings* settings = NewBuildSettings();
    for (const char* scene : {"Assets/A.vorla", "Assets/B.vorla", "Assets/C.vorla"})
        settings->scenes.push_back(core::string(scene));
    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(settings->GetScenePathName(0), core::string("level0"));
    EXPECT_EQ(settings->GetScenePathName(2), core::string("level2"));
    EXPECT_EQ(settings->GetScenePathName(3), core::string());
    EXPECT_EQ(settings->GetScenePathName(-1), core::string());
    DestroySingleObject(settings);
}

TEST(BuildSettings, DisplayScenePaths)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Scenes/Main", "Assets/Scenes/Main.vorla"},
        {"assets/Menu.VORLA", "assets/Menu.VORLA"},
        {"AssetsX/Menu", "Assets/AssetsX/Menu.vorla"},
        {"Assets/Level.vorla", "Assets/Level.vorla"},
        {"ASSETS/x", "ASSETS/x.vorla"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildSettings::ConvertDisplayScenePathToScenePath(c.in), core::string(c.out)) << c.in;
}

TEST(BuildSettings, PreloadedPluginsAreInitialisedOnceAfterTheGlobalSettings)
{
    static std::vector<std::string> s_Initialised;
    s_Initialised.clear();
    BuildSettings* first = NewBuildSettings();
    BuildSettings* second = NewBuildSettings();
    first->preloadedPlugins.push_back(core::string("libA"));
    first->preloadedPlugins.push_back(core::string("libB"));
    SetManagerPtrInContext(kBuildSettings, first);
    SetPreloadedPluginInitializer([](const char* name) { s_Initialised.push_back(name); });
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    EXPECT_EQ(s_Initialised, (std::vector<std::string>{"libA", "libB"}));
    SetPreloadedPluginInitializer(nullptr);
    DestroySingleObject(second);
    DestroySingleObject(first);
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
}

// The child's log goes to stderr, where the death test reads it.
bool LogToStderr(LogType, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}

TEST(BuildSettingsDeathTest, DefaultVersionIsIncompatible)
{
    const LogEntryHandler previous = GetLogEntryHandler();
    SetLogEntryHandler(&LogToStderr);
    EXPECT_EXIT(
        {
            BuildSettings* settings = NewBuildSettings();
            CheckBuildSettingsVersion(settings->m_Version);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Incompatible build settings.");
    EXPECT_EXIT(CheckBuildSettingsVersion("4.9.0f1"), ::testing::ExitedWithCode(1), "Incompatible build settings.");
    EXPECT_EXIT(
        {
            CheckBuildSettingsVersion("5.0.0a2");
            CheckBuildSettingsVersion("5.0.0a1");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    SetLogEntryHandler(previous);
}
} // namespace
