#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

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

std::vector<std::string> s_Loaded;
void LoadA() { s_Loaded.push_back("libA"); }
void LoadB() { s_Loaded.push_back("libB"); }
void LoadUnnamed() { s_Loaded.push_back("libC"); }

TEST(BuildSettings, PreloadedPluginsAreLoadedOnceAfterTheGlobalSettings)
{
    s_Loaded.clear();
    VorlaPluginRegistry& registry = VorlaPluginRegistry::Get();
    registry.Register({"libB", nullptr, &LoadB, false, nullptr, nullptr});
    registry.Register({"libC", nullptr, &LoadUnnamed, false, nullptr, nullptr});
    registry.Register({"libA", nullptr, &LoadA, false, nullptr, nullptr});
    registry.Register({"libNoLoad", nullptr, nullptr, false, nullptr, nullptr});
    BuildSettings* first = NewBuildSettings();
    BuildSettings* second = NewBuildSettings();
    for (const char* name : {"libA", "libMissing", "libNoLoad", "libB", "libA"})
        first->preloadedPlugins.push_back(core::string(name));
    SetManagerPtrInContext(kBuildSettings, first);
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    EXPECT_EQ(s_Loaded, (std::vector<std::string>{"libA", "libB"}));
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    EXPECT_EQ(s_Loaded.size(), 2u);
    EXPECT_FALSE(registry.InitializePreloadedPlugin("libMissing"));
    EXPECT_TRUE(registry.InitializePreloadedPlugin("libNoLoad"));
    DestroySingleObject(second);
    DestroySingleObject(first);
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    EXPECT_EQ(s_Loaded.size(), 2u);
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

// Little-endian stored bytes, built by hand.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    void Byte(uint8_t v) { bytes.push_back(v); }
    void Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const std::string& s)
    {
        Int(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        Align();
    }
};

// One scene, a GUID, the reserved slots holding 1..7 and the given flags.
std::vector<uint8_t> BuildSettingsBytes(const char* version)
{
    ByteBuilder b;
    b.Int(1);
    b.String("Assets/Main.vorla");
    b.Int(0);
    b.Int(0);
    b.Int(1);
    b.String("tag");
    for (uint32_t word : {0x11u, 0x22u, 0x33u, 0x44u})
        b.Int(word);
    for (uint8_t reserved = 1; reserved <= 6; ++reserved)
        b.Byte(reserved);
    b.Byte(0);  // hasShadows
    b.Byte(1);  // hasSoftShadows
    b.Byte(0);  // hasLocalLightShadows
    b.Byte(7);  // reserved
    b.Byte(0);  // enableDynamicBatching
    b.Byte(1);  // isDebugBuild
    b.Byte(0);  // usesOnMouseEvents
    b.Byte(1);  // hasClusterRendering
    b.Align();
    b.String(version);
    b.String("token");
    b.Int(1);
    b.Int(static_cast<uint32_t>(-1));
    for (int i = 0; i < 16; ++i)
        b.Byte(static_cast<uint8_t>(i));
    b.Int(0);
    b.Int(2);
    b.Int(8);
    b.Int(11);
    return b.bytes;
}

TEST(BuildSettings, StreamedFormConsumesTheReservedSlotsByLayout)
{
    const std::vector<uint8_t> bytes = BuildSettingsBytes("2017.4.1f1");
    BuildSettings* settings = NewBuildSettings();
    EXPECT_EQ(ReadValue(*settings, bytes), bytes.size());
    ASSERT_EQ(settings->GetSceneCount(), 1);
    EXPECT_EQ(settings->buildGUID, VorlaGUID(0x11, 0x22, 0x33, 0x44));
    EXPECT_FALSE(settings->hasShadows);
    EXPECT_TRUE(settings->hasSoftShadows);
    EXPECT_FALSE(settings->hasLocalLightShadows);
    EXPECT_FALSE(settings->enableDynamicBatching);
    EXPECT_TRUE(settings->hasClusterRendering);
    EXPECT_EQ(settings->m_Version, core::string("2017.4.1f1"));
    EXPECT_EQ(settings->m_AuthToken, core::string("token"));
    ASSERT_EQ(settings->runtimeClassHashes.size(), 1u);
    EXPECT_EQ(settings->runtimeClassHashes.begin()->first, nullptr);
    EXPECT_EQ(settings->runtimeClassHashes.begin()->second.hashData.bytes[15], 15);
    EXPECT_EQ(settings->m_GraphicsAPIs.size(), 2u);
    // Written back unchanged, reserved values included.
    EXPECT_EQ(WriteValue(*settings), bytes);
    DestroySingleObject(settings);
}

TEST(BuildSettings, TypeTreeLeavesOutTheReservedSlots)
{
    BuildSettings* settings = NewBuildSettings();
    TypeTree tree;
    GenerateTree(*settings, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {
        "scenes",       "preloadedPlugins",      "enabledVRDevices", "buildTags",         "buildGUID",
        "hasShadows",   "hasSoftShadows",        "hasLocalLightShadows", "enableDynamicBatching", "isDebugBuild",
        "usesOnMouseEvents", "hasClusterRendering", "m_Version",     "m_AuthToken",       "runtimeClassHashes",
        "scriptHashes", "m_GraphicsAPIs"};
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(FindNode(tree, "runtimeClassHashes/Array/data/first").Type(), "Type*");
    EXPECT_STREQ(FindNode(tree, "runtimeClassHashes/Array/data/second").Type(), "Hash128");
    EXPECT_STREQ(FindNode(tree, "buildGUID").Type(), "GUID");
    DestroySingleObject(settings);
}

// An older record without the shadow switches.
struct OldBuildSettings
{
    DECLARE_SERIALIZE(BuildSettings)
    dynamic_array<core::string> scenes;
    core::string m_Version = "5.0.0a1";
};
template<class TransferFunction>
void OldBuildSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(m_Version, "m_Version");
}

TEST(BuildSettings, TolerantReadKeepsDefaultsOfMissingFields)
{
    InitializeStdConverters();
    OldBuildSettings old;
    old.scenes.push_back(core::string("a"));
    TypeTree tree;
    GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = WriteValue(old);
    BuildSettings* settings = NewBuildSettings();
    settings->hasShadows = true;
    SafeReadValue(*settings, tree, bytes);
    EXPECT_EQ(settings->GetSceneCount(), 1);
    EXPECT_EQ(settings->m_Version, core::string("5.0.0a1"));
    EXPECT_TRUE(settings->hasShadows && settings->hasSoftShadows && settings->usesOnMouseEvents);
    EXPECT_FALSE(settings->hasClusterRendering);
    DestroySingleObject(settings);
}

TEST(BuildSettingsDeathTest, ReadingOldDataStopsThePlayer)
{
    const LogEntryHandler previous = GetLogEntryHandler();
    SetLogEntryHandler(&LogToStderr);
    EXPECT_EXIT(
        {
            BuildSettings* settings = NewBuildSettings();
            ReadValue(*settings, BuildSettingsBytes("4.9.0f1"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Incompatible build settings.");
    SetLogEntryHandler(previous);
}
} // namespace
