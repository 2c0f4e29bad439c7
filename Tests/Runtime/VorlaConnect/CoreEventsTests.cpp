#include "Runtime/VorlaConnect/AppInstallEvent.h"
#include "Runtime/VorlaConnect/AppRunningEvent.h"
#include "Runtime/VorlaConnect/AppStartEvent.h"
#include "Runtime/VorlaConnect/AppStopEvent.h"
#include "Runtime/VorlaConnect/AppUpdateEvent.h"
#include "Runtime/VorlaConnect/DeviceInfoEvent.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/XRDeviceInfoEvent.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestProvider.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace VorlaEngine;
using namespace VorlaEngine::Connect;
using CloudWebService::CloudServiceEvent;

namespace
{
    const uint64_t kStamp = 1767139200123ull;

    // A JSON line of the event as the client sends it: version 1 under the
    // analytics prefix, unless a version is given.
    std::string Envelope(CloudServiceEvent& event, uint32_t version = 1)
    {
        event.SetTimestamp(kStamp);
        core::string text;
        event.ToJsonString(text, version, version != 0 ? "analytics" : nullptr);
        return text.c_str();
    }

    struct Case
    {
        std::string name;
        std::string json;
        std::string expected;
    };

    // Python's json module reads every line and compares it, member order
    // included, with its expected envelope; "" when all agree.
    std::string PythonMismatches(const std::vector<Case>& cases)
    {
        const std::string folder = MakeTestFolder("core-events");
        const std::string path = folder + "/cases.txt";
        {
            std::ofstream file(path, std::ios::binary);
            for (const Case& c : cases)
                file << c.name << '\t' << c.json << '\t' << c.expected << '\n';
        }
        const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                           "/Tests/Runtime/VorlaConnect/core_events_reference.py '" + path + "' '" +
                                           PlatformWrapper::GameEngineVersion() + "'");
        const std::string done = "checked " + std::to_string(cases.size()) + "\n";
        if (out.size() >= done.size() && out.compare(out.size() - done.size(), done.size(), done) == 0)
            return out.substr(0, out.size() - done.size());
        return "unexpected reference output: " + out;
    }

    std::string Msg(const char* type, const std::string& members)
    {
        return std::string("{\"type\":\"analytics.") + type + ".v1\",\"msg\":{\"ts\":" + std::to_string(kStamp) +
               members + "}}";
    }

    // A device whose answers the test sets; the screen comes from the view record.
    struct DeviceShell : ConnectTestProvider
    {
        core::string operatingSystem = "Test OS 17.2";
        core::string applicationVersion = "2.4.1";
        core::string identifier = "com.example.measure";
        core::string installer = "Apple Store";
        core::string deviceName = "Bench Phone";
        core::string model = "Phone14,2";
        core::string processor = "ARM64 six cores";
        int processors = 6;
        int frequency = 3230;
        int memory = 5890;

        core::string GetOperatingSystem() override { return operatingSystem; }
        core::string GetApplicationVersion() override { return applicationVersion; }
        core::string GetApplicationIdentifier() override { return identifier; }
        core::string GetApplicationInstallerName() override { return installer; }
        core::string GetDeviceName() override { return deviceName; }
        core::string GetDeviceModel() override { return model; }
        core::string GetProcessorType() override { return processor; }
        int GetProcessorCount() override { return processors; }
        int GetProcessorFrequencyMHz() override { return frequency; }
        int GetPhysicalMemoryMB() override { return memory; }
    };

    float s_DPI = 0.0f;
    float TestDPI()
    {
        return s_DPI;
    }

    class DeviceEventTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            SetSystemInfoProvider(&m_Shell);
            m_SavedCaps = GetGraphicsCaps();
            m_SavedView = g_ViewInfo;
            m_SavedHooks = GetScreenManagerPlatformHooks();
            m_MadeScreen = GetScreenManagerPtr() == nullptr;
            InitScreenManager();
            ScreenManagerPlatformHooks hooks = m_SavedHooks;
            hooks.deviceDPI = &TestDPI;
            SetScreenManagerPlatformHooks(hooks);
            s_DPI = 326.9f;
            g_ViewInfo.width = 1170;
            g_ViewInfo.height = 2532;
        }
        void TearDown() override
        {
            if (m_MadeScreen)
                ReleaseScreenManager();
            SetScreenManagerPlatformHooks(m_SavedHooks);
            g_ViewInfo = m_SavedView;
            GetGraphicsCaps() = m_SavedCaps;
            SetSystemInfoProvider(nullptr);
        }

        DeviceShell m_Shell;
        GraphicsCaps m_SavedCaps;
        ViewInfo m_SavedView;
        ScreenManagerPlatformHooks m_SavedHooks;
        bool m_MadeScreen = false;
    };

    // Build settings in the manager context for one test.
    class BuildSettingsEventTest : public WithBuildSettings<DeviceEventTest>
    {
    };

    std::string Num(long long value)
    {
        return std::to_string(value);
    }
}

TEST(CoreEvents, TypeNamesAndFlags)
{
    AppInstallEvent install;
    AppUpdateEvent update;
    AppStartEvent start;
    AppStopEvent stop;
    AppRunningEvent running(1, 2, 3, 4);
    DeviceInfoEvent device;
    DeviceInfoEvent advertising(core::string("id"), true);
    XRDeviceInfoEvent headset;
    struct Expected
    {
        CloudServiceEvent* event;
        const char* name;
        uint32_t flags;
    };
    const Expected cases[] = {
        { &install, "appInstall", 1 }, { &update, "appUpdate", 1 },   { &start, "appStart", 1 },
        { &stop, "appStop", 1 },       { &running, "appRunning", 0 }, { &device, "deviceInfo", 2 },
        { &advertising, "deviceInfo", 2 }, { &headset, "xrDeviceInfo", 2 },
    };
    for (const Expected& c : cases)
    {
        EXPECT_EQ(c.name, c.event->GetName()) << c.name;
        EXPECT_EQ(c.flags, uint32_t(c.event->GetFlags())) << c.name;
        EXPECT_EQ(0u, c.event->GetTimestamp()) << c.name;
    }
}

TEST(CoreEvents, LifeEventsWriteOnlyTheMembersThatCarryInformation)
{
    std::vector<Case> cases;
    AppStartEvent start;
    cases.push_back({ "start", Envelope(start), Msg("appStart", "") });
    AppStopEvent stop;
    cases.push_back({ "stop", Envelope(stop), Msg("appStop", "") });

    AppInstallEvent emptyInstall;
    cases.push_back({ "install without versions", Envelope(emptyInstall), Msg("appInstall", "") });
    AppInstallEvent install;
    install.SetEngineVersion(PlatformWrapper::GameEngineVersion());
    install.SetApplicationVersion("1.0.3");
    cases.push_back({ "install", Envelope(install),
                      Msg("appInstall", std::string(",\"vorla_ver\":\"") + PlatformWrapper::GameEngineVersion() +
                                            "\",\"app_ver\":\"1.0.3\"") });
    AppUpdateEvent appOnly;
    appOnly.SetApplicationVersion("1.1.0");
    cases.push_back({ "update of the application", Envelope(appOnly), Msg("appUpdate", ",\"app_ver\":\"1.1.0\"") });
    AppUpdateEvent engineOnly;
    engineOnly.SetEngineVersion("2027.1.0f1");
    cases.push_back({ "update of the engine", Envelope(engineOnly), Msg("appUpdate", ",\"vorla_ver\":\"2027.1.0f1\"") });

    AppRunningEvent running(120, 0, 0, 0);
    running.SetLocalTimeOffset(3600000);
    cases.push_back({ "running", Envelope(running), Msg("appRunning", ",\"duration\":120,\"local_time_offset\":3600000") });
    // Duration and offset are written even at 0; the other three whenever set.
    AppRunningEvent allTimes(0, 5, 4000000000u, 7);
    allTimes.SetLocalTimeOffset(-19800000);
    cases.push_back({ "running with every time", Envelope(allTimes),
                      Msg("appRunning", ",\"duration\":0,\"focus_duration\":5,\"play_duration\":4000000000,"
                                        "\"user_duration\":7,\"local_time_offset\":-19800000") });
    AppRunningEvent fresh(0, 0, 0, 0);
    cases.push_back({ "running before the offset is set", Envelope(fresh),
                      Msg("appRunning", ",\"duration\":0,\"local_time_offset\":0") });
    AppRunningEvent flat(30, 0, 0, 0);
    cases.push_back({ "running at version 0", Envelope(flat, 0),
                      "{\"type\":\"appRunning\",\"ts\":" + std::to_string(kStamp) +
                          ",\"duration\":30,\"local_time_offset\":0}" });
    EXPECT_EQ("", PythonMismatches(cases));
}

TEST(CoreEvents, HeadsetMembersFollowTheirOwnAbsenceRules)
{
    std::vector<Case> cases;
    // Without a VR device every getter gives its fallback: nothing to write.
    XRDeviceInfoEvent none;
    cases.push_back({ "no headset", Envelope(none), Msg("xrDeviceInfo", "") });

    XRDeviceValues zeroAspect;
    zeroAspect.aspectRatio = 0.0f;
    zeroAspect.mirrorMode = 0;
    XRDeviceInfoEvent zero(zeroAspect);
    cases.push_back({ "aspect 0 and mirror 0 are written", Envelope(zero),
                      Msg("xrDeviceInfo", ",\"vr_aspectratio\":0,\"vr_device_mirror_mode\":0") });

    XRDeviceValues negative;
    negative.aspectRatio = -1.0f;
    negative.mirrorMode = -1;
    XRDeviceInfoEvent minus(negative);
    cases.push_back({ "aspect -1 and mirror -1 are not", Envelope(minus), Msg("xrDeviceInfo", "") });

    XRDeviceValues notANumber;
    notANumber.aspectRatio = std::nanf("");
    notANumber.mirrorMode = 2;
    XRDeviceInfoEvent nan(notANumber);
    cases.push_back({ "a NaN aspect is not written", Envelope(nan), Msg("xrDeviceInfo", ",\"vr_device_mirror_mode\":2") });

    // Any one component is enough to write a dimension.
    XRDeviceValues leaning;
    leaning.playAreaDimension = Vector3f(1.5f, 0.0f, 0.0f);
    leaning.trackedAreaDimension = Vector3f(0.0f, -2.0f, 0.0f);
    // Only -1 means no mirror mode; another negative one is still a mode.
    leaning.mirrorMode = -2;
    XRDeviceInfoEvent sideways(leaning);
    cases.push_back({ "one component in x or y, mirror -2", Envelope(sideways),
                      Msg("xrDeviceInfo", ",\"vr_play_area_dimension\":{\"x\":1.5,\"y\":0,\"z\":0},"
                                          "\"vr_tracked_area_dimension\":{\"x\":0,\"y\":-2,\"z\":0},"
                                          "\"vr_device_mirror_mode\":-2") });

    XRDeviceValues full;
    full.deviceName = "Headset";
    full.deviceModel = "HX-2";
    full.refreshRate = 90.0f;
    full.playAreaDimension = Vector3f(0.0f, 0.0f, 2.5f);
    full.trackedAreaDimension = Vector3f(3.0f, 2.0f, 4.0f);
    full.playAreaGeometry.push_back(Vector3f(1.0f, 0.0f, -1.0f));
    full.playAreaGeometry.push_back(Vector3f(-1.0f, 0.0f, 1.0f));
    full.trackedAreaGeometry.push_back(Vector3f(0.5f, 0.25f, 0.0f));
    full.renderScale = 1.25f;
    full.aspectRatio = 0.875f;
    full.fieldOfView = 110.0f;
    full.userDeviceIPD = 0.0625f;
    full.mirrorMode = 1;
    XRDeviceInfoEvent headset(full);
    cases.push_back({ "every member", Envelope(headset),
                      Msg("xrDeviceInfo",
                          ",\"xr_device_name\":\"Headset\",\"xr_device_model\":\"HX-2\",\"vr_refresh_rate\":90,"
                          "\"vr_play_area_dimension\":{\"x\":0,\"y\":0,\"z\":2.5},"
                          "\"vr_tracked_area_dimension\":{\"x\":3,\"y\":2,\"z\":4},"
                          "\"vr_play_area_geometry\":[{\"x\":1,\"y\":0,\"z\":-1},{\"x\":-1,\"y\":0,\"z\":1}],"
                          "\"vr_tracked_area_geometry\":[{\"x\":0.5,\"y\":0.25,\"z\":0}],"
                          "\"vr_render_scale\":1.25,\"vr_aspectratio\":0.875,\"vr_field_of_view\":110,"
                          "\"vr_user_device_ipd\":0.0625,\"vr_device_mirror_mode\":1") });
    EXPECT_EQ("", PythonMismatches(cases));
}

TEST(CoreEvents, TheDeviceHashReadsItsSevenValuesInOrder)
{
    // The device shell has no VR device, so the name and model enter the hash
    // only through this form; Python hashes the same seven values.
    struct Row
    {
        const char* name;
        const char* operatingSystem;
        const char* applicationVersion;
        bool rooted;
        bool debugBuild;
        const char* vrName;
        const char* vrModel;
    };
    const Row rows[] = {
        { "all empty", "", "", false, false, "", "" },
        { "base values", "Test OS 17.2", "2.4.1", false, false, "", "" },
        { "rooted", "Test OS 17.2", "2.4.1", true, false, "", "" },
        { "debug", "Test OS 17.2", "2.4.1", false, true, "", "" },
        { "headset", "Test OS 17.2", "2.4.1", true, true, "Headset", "HX-2" },
        { "name and model swapped", "Test OS 17.2", "2.4.1", true, true, "HX-2", "Headset" },
        { "model only", "Test OS 17.2", "2.4.1", false, false, "", "HX-2" },
        { "UTF-8 name", "Test OS 17.2", "2.4.1", false, false, "Casque \xc3\xa9t\xc3\xa9", "" },
    };
    const core::string engine = PlatformWrapper::GameEngineVersion();
    std::vector<Case> cases;
    std::vector<uint32_t> hashes;
    for (const Row& row : rows)
    {
        const uint32_t hash = DeviceInfoEvent::ComputeDeviceInfoHash(row.operatingSystem, row.applicationVersion, engine,
                                                                     row.rooted, row.debugBuild, row.vrName, row.vrModel);
        hashes.push_back(hash);
        const std::string values = std::string("\"os_ver\":\"") + row.operatingSystem + "\",\"app_ver\":\"" +
                                   row.applicationVersion + "\",\"rooted_jailbroken\":" + (row.rooted ? "true" : "false") +
                                   ",\"debug_build\":" + (row.debugBuild ? "true" : "false") + ",\"vr_device_name\":\"" +
                                   row.vrName + "\",\"vr_device_model\":\"" + row.vrModel + "\"";
        cases.push_back({ row.name, "{" + values + ",\"device_info_hash\":" + std::to_string(hash) + "}",
                          "{" + values + ",\"device_info_hash\":\"$hash\"}" });
    }
    EXPECT_EQ("", PythonMismatches(cases));
    EXPECT_NE(hashes[4], hashes[5]) << "the name and the model hash in their own places";
    // The engine version enters the hash too.
    EXPECT_NE(hashes[1], DeviceInfoEvent::ComputeDeviceInfoHash("Test OS 17.2", "2.4.1", engine + "x", false, false,
                                                                core::string(), core::string()));
}

TEST_F(DeviceEventTest, TheFullFormWritesEveryMemberInOrderFromItsGetter)
{
    m_Shell.installMode = 3;
    m_Shell.language = 10;
    m_Shell.gyro = true;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "Test GPU \"Apple\" A15";
    caps.vendorString = "Vendor";
    caps.deviceID = 4660;
    caps.vendorID = -2;
    caps.fixedVersionString = "OpenGL ES 3.0 Metal";
    caps.driverLibraryString = "Metal";
    caps.videoMemoryMB = 1024.75f;
    caps.maxTextureSize = 16384;
    caps.maxCubeMapSize = 8192;
    caps.maxMRTs = 8;
    // Distinct texture and render-texture words, so members fed by swapped
    // getters would show.
    caps.supportsTextureFormat[12] = true;
    caps.hasMipMappedRenderTextures = true;
    ASSERT_NE(PlatformWrapper::GetTextureFormatSupportFlags(), PlatformWrapper::GetRenderTextureFormatSupportFlags());

    DeviceInfoEvent device;
    // Before CollectExtraInfo the extra members are empty or zero.
    DeviceInfoEvent bare;
    device.CollectExtraInfo();
    const std::string platform = ",\"os_ver\":\"Test OS 17.2\",\"app_ver\":\"2.4.1\",\"rooted_jailbroken\":false,"
                                 "\"debug_build\":false,\"device_info_hash\":\"$hash\"";
    std::vector<Case> cases;
    cases.push_back({ "full", Envelope(device),
                      Msg("deviceInfo",
                          platform + ",\"model\":\"Phone14,2\",\"device_name\":\"Bench Phone\","
                                     "\"cpu\":\"ARM64 six cores\",\"cpu_count\":6,\"cpu_freq\":3230,\"ram\":5890,"
                                     "\"vram\":1024,\"screen\":\"1170 x 2532\",\"dpi\":326,\"lang\":\"en\","
                                     "\"sensors\":" + Num(PlatformWrapper::GetSensorFlags()) +
                              ",\"flags\":" + Num(PlatformWrapper::GetInfoFlags()) +
                              ",\"app_name\":\"com.example.measure\",\"app_install_mode\":\"adhoc\","
                              "\"app_install_store\":\"Apple Store\",\"app_build_ver\":\"\","
                              "\"gfx_device_id\":4660,\"gfx_device_vendor_id\":-2,"
                              "\"gfx_name\":\"Test GPU \\\"Apple\\\" A15\",\"gfx_vendor\":\"Vendor\","
                              "\"gfx_ver\":\"OpenGL ES 3.0\",\"gfx_driver\":\"Metal\",\"gfx_shader\":" +
                              Num(PlatformWrapper::GetShaderCaps()) + ",\"gfx_api\":" +
                              Num(PlatformWrapper::GetRendererAPI()) + ",\"gfx_tex\":" +
                              Num(PlatformWrapper::GetTextureFormatSupportFlags()) + ",\"gfx_rt\":" +
                              Num(PlatformWrapper::GetRenderTextureFormatSupportFlags()) + ",\"gfx_flags\":" +
                              Num(PlatformWrapper::GetGraphicsCapsSupportFlags()) +
                              ",\"max_texture_size\":16384,\"copy_texture_support\":0,\"max_cubemap_size\":8192,"
                              "\"render_target_count\":8") });
    cases.push_back({ "before the extra values", Envelope(bare),
                      Msg("deviceInfo",
                          platform + ",\"model\":\"\",\"device_name\":\"\",\"cpu\":\"\",\"cpu_count\":0,"
                                     "\"cpu_freq\":0,\"ram\":0,\"vram\":0,\"screen\":\"\",\"dpi\":0,\"lang\":\"\","
                                     "\"sensors\":0,\"flags\":0,\"app_name\":\"\",\"app_install_mode\":\"\","
                                     "\"app_install_store\":\"\",\"app_build_ver\":\"\",\"gfx_device_id\":0,"
                                     "\"gfx_device_vendor_id\":0,\"gfx_name\":\"\",\"gfx_vendor\":\"\",\"gfx_ver\":\"\","
                                     "\"gfx_driver\":\"\",\"gfx_shader\":0,\"gfx_api\":0,\"gfx_tex\":0,\"gfx_rt\":0,"
                                     "\"gfx_flags\":0,\"max_texture_size\":0,\"copy_texture_support\":0,"
                                     "\"max_cubemap_size\":0,\"render_target_count\":0") });

    // An AR application says so.
    m_Shell.arKit = true;
    m_Shell.sandboxType = 3;
    DeviceInfoEvent augmented;
    EXPECT_TRUE(augmented.IsRootedOrJailbroken());
    cases.push_back({ "AR and rooted", Envelope(augmented),
                      Msg("deviceInfo", ",\"os_ver\":\"$string\",\"app_ver\":\"$string\",\"rooted_jailbroken\":true,"
                                        "\"debug_build\":false,\"ar_plugin_loaded\":true,\"device_info_hash\":\"$hash\","
                                        "\"model\":\"\",\"device_name\":\"\",\"cpu\":\"\",\"cpu_count\":0,"
                                        "\"cpu_freq\":0,\"ram\":0,\"vram\":0,\"screen\":\"\",\"dpi\":0,\"lang\":\"\","
                                        "\"sensors\":0,\"flags\":0,\"app_name\":\"\",\"app_install_mode\":\"\","
                                        "\"app_install_store\":\"\",\"app_build_ver\":\"\",\"gfx_device_id\":0,"
                                        "\"gfx_device_vendor_id\":0,\"gfx_name\":\"\",\"gfx_vendor\":\"\","
                                        "\"gfx_ver\":\"\",\"gfx_driver\":\"\",\"gfx_shader\":0,\"gfx_api\":0,"
                                        "\"gfx_tex\":0,\"gfx_rt\":0,\"gfx_flags\":0,\"max_texture_size\":0,"
                                        "\"copy_texture_support\":0,\"max_cubemap_size\":0,"
                                        "\"render_target_count\":0") });
    EXPECT_EQ("", PythonMismatches(cases));
}

TEST_F(DeviceEventTest, AnAdvertisingIdentifierWritesOnlyItselfAndTheTrackingChoice)
{
    std::vector<Case> cases;
    DeviceInfoEvent tracked(core::string("6D92078A-8246-4BA4-AE5B-76104861E7DC"), true);
    // Device members filled later change nothing in this form.
    tracked.CollectExtraInfo();
    EXPECT_EQ(0u, tracked.GetDeviceInfoHash());
    cases.push_back({ "tracked", Envelope(tracked),
                      Msg("deviceInfo", ",\"adsid\":\"6D92078A-8246-4BA4-AE5B-76104861E7DC\",\"ads_tracking\":true") });
    DeviceInfoEvent untracked(core::string("00000000-0000-0000-0000-000000000000"), false);
    cases.push_back({ "untracked", Envelope(untracked),
                      Msg("deviceInfo", ",\"adsid\":\"00000000-0000-0000-0000-000000000000\",\"ads_tracking\":false") });
    EXPECT_EQ("", PythonMismatches(cases));

    // An empty identifier falls back to the full form.
    DeviceInfoEvent empty(core::string(), true);
    const std::string text = Envelope(empty);
    EXPECT_EQ(std::string::npos, text.find("adsid")) << text;
    EXPECT_NE(std::string::npos, text.find("\"os_ver\":\"\"")) << text;
}

TEST_F(DeviceEventTest, TheHashCoversOnlyTheSystemApplicationEngineAndFlagValues)
{
    // Each row changes one answer of the device; the hash must move exactly
    // when that answer is one of the hashed values.
    struct Row
    {
        const char* what;
        std::function<void(DeviceShell&)> change;
        bool moves;
    };
    const std::vector<Row> rows = {
        { "screen resolution", [](DeviceShell&) { g_ViewInfo.width = 750; g_ViewInfo.height = 1334; }, false },
        { "screen density", [](DeviceShell&) { s_DPI = 163.0f; }, false },
        { "device model", [](DeviceShell& shell) { shell.model = "Phone8,1"; }, false },
        { "device name", [](DeviceShell& shell) { shell.deviceName = "Other"; }, false },
        { "processor", [](DeviceShell& shell) { shell.processors = 2; }, false },
        { "renderer", [](DeviceShell&) { GetGraphicsCaps().rendererString = "Another GPU"; }, false },
        { "operating system", [](DeviceShell& shell) { shell.operatingSystem = "Test OS 17.3"; }, true },
        { "application version", [](DeviceShell& shell) { shell.applicationVersion = "2.4.2"; }, true },
        { "rooted", [](DeviceShell& shell) { shell.sandboxType = 3; }, true },
    };
    DeviceInfoEvent reference;
    reference.CollectExtraInfo();
    const std::string referenceText = Envelope(reference);
    const std::string hashed = ",\"os_ver\":\"$string\",\"app_ver\":\"$string\",\"rooted_jailbroken\":\"$bool\","
                               "\"debug_build\":false,\"device_info_hash\":\"$hash\",\"$more\":0";
    std::vector<Case> cases;
    cases.push_back({ "reference", referenceText, Msg("deviceInfo", hashed) });
    for (const Row& row : rows)
    {
        const DeviceShell savedShell = m_Shell;
        const GraphicsCaps savedCaps = GetGraphicsCaps();
        const ViewInfo savedView = g_ViewInfo;
        const float savedDPI = s_DPI;
        row.change(m_Shell);
        DeviceInfoEvent changed;
        changed.CollectExtraInfo();
        EXPECT_EQ(row.moves, changed.GetDeviceInfoHash() != reference.GetDeviceInfoHash()) << row.what;
        const std::string text = Envelope(changed);
        EXPECT_NE(referenceText, text) << row.what << " does not show in the event";
        cases.push_back({ row.what, text, Msg("deviceInfo", hashed) });
        m_Shell = savedShell;
        GetGraphicsCaps() = savedCaps;
        g_ViewInfo = savedView;
        s_DPI = savedDPI;
    }
    EXPECT_EQ("", PythonMismatches(cases));
}

TEST_F(BuildSettingsEventTest, BuildTagsVRDevicesAndTheDebugFlagComeFromTheBuildSettings)
{
    std::vector<Case> cases;
    // Empty lists stay out.
    Build().isDebugBuild = false;
    DeviceInfoEvent plain;
    plain.CollectExtraInfo();
    cases.push_back({ "empty lists", Envelope(plain),
                      Msg("deviceInfo", ",\"os_ver\":\"Test OS 17.2\",\"app_ver\":\"2.4.1\",\"rooted_jailbroken\":false,"
                                        "\"debug_build\":false,\"device_info_hash\":\"$hash\",\"model\":\"Phone14,2\","
                                        "\"$more\":0") });
    const uint32_t plainHash = plain.GetDeviceInfoHash();

    Build().isDebugBuild = true;
    Build().m_Version = "2026.3.1f1";
    Build().buildTags.push_back(core::string("beta"));
    Build().buildTags.push_back(core::string("qa \"night\""));
    Build().enabledVRDevices.push_back(core::string("None"));
    Build().enabledVRDevices.push_back(core::string("Headset"));
    DeviceInfoEvent built;
    built.CollectExtraInfo();
    EXPECT_NE(plainHash, built.GetDeviceInfoHash());
    ASSERT_EQ(2u, built.GetVRDevices().size());
    EXPECT_EQ("Headset", built.GetVRDevices()[1]);
    const std::string text = Envelope(built);
    cases.push_back({ "lists and debug", text,
                      Msg("deviceInfo", ",\"os_ver\":\"Test OS 17.2\",\"app_ver\":\"2.4.1\",\"rooted_jailbroken\":false,"
                                        "\"debug_build\":true,\"vr_devices\":[\"None\",\"Headset\"],"
                                        "\"build_tags\":[\"beta\",\"qa \\\"night\\\"\"],\"device_info_hash\":\"$hash\","
                                        "\"$more\":0") });
    EXPECT_NE(std::string::npos, text.find("\"app_build_ver\":\"2026.3.1f1\"")) << text;
    EXPECT_EQ("", PythonMismatches(cases));
}
