/*
 * Exercises the engine's side of the native plug-in interface: lookup by GUID, device events,
 * render markers and extension queries. Callbacks and stub plug-ins append short strings to one
 * shared list, so a test can compare who was called and in what order. A device event passes from
 * PluginsSetGraphicsDevice to the registered callbacks and then to the plug-ins. The registries
 * are shared by the whole process. The fixture empties the callback list around each test but does
 * not remove interfaces or plug-ins, so what one test registers can still be there in the next.
 */
#include "Runtime/PluginInterface/PluginInterface.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;

// The tag and the event number make one entry: "A0" for initialise, "A1" for shutdown.
void CallbackA(VorlaGfxDeviceEventType e) { g_Calls.push_back("A" + std::to_string(int(e))); }
void CallbackB(VorlaGfxDeviceEventType e) { g_Calls.push_back("B" + std::to_string(int(e))); }
// The data pointer must be a zero-terminated string that is still alive when the event is raised.
void CallbackWithData(const void* data, GfxDeviceEventType e)
{
    g_Calls.push_back(std::string(static_cast<const char*>(data)) + std::to_string(int(e)));
}
// Notes only whether there is a device, then the renderer and the event: "plugin1/16/0" is a
// device present, renderer 16, event 0.
void PluginSetDevice(void* device, int renderer, int e)
{
    g_Calls.push_back("plugin" + std::to_string(device != nullptr) + "/" + std::to_string(renderer) + "/" +
                      std::to_string(e));
}
void PluginRenderEvent(int id) { g_Calls.push_back("render" + std::to_string(id)); }

// Notes the plug-in render brackets among the calls.
class MarkerDevice : public GfxDeviceRecording
{
public:
    MarkerDevice() : GfxDeviceRecording(kGfxRendererNull) {}
    void BeforePluginRender() override { g_Calls.push_back("before"); }
    void AfterPluginRender() override { g_Calls.push_back("after"); }
};

// Looks the interface up by its GUID on each call, as a plug-in would. The first test asserts that
// it is found, and the others use the pointer unchecked.
IVorlaGraphics* Graphics()
{
    return static_cast<IVorlaGraphics*>(GetVorlaInterfaces()->GetInterface(kIVorlaGraphicsGUID));
}

class PluginInterfaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
    void SetUp() override
    {
        g_Calls.clear();
        // Cleared before as well as after each test: a callback left by other code would add
        // entries to g_Calls, and the test that fills the list would leave no room for the next
        // registration.
        GlobalCallbacks::Get().pluginGfxDeviceEvent.Clear();
        // Plug-ins stay registered, so a test compares the count with this starting value and not
        // with a fixed number.
        m_PluginCount = VorlaPluginRegistry::Get().GetPluginCount();
    }
    void TearDown() override { GlobalCallbacks::Get().pluginGfxDeviceEvent.Clear(); }
    size_t m_PluginCount = 0;
};

TEST_F(PluginInterfaceTest, RegistryFindsInterfacesByGuidAndKeepsTheFirst)
{
    IVorlaInterfaces* interfaces = GetVorlaInterfaces();
    ASSERT_NE(Graphics(), nullptr);
    EXPECT_EQ(interfaces->GetInterfaceSplit(kIVorlaGraphicsGUID.high, kIVorlaGraphicsGUID.low), Graphics());
    // The same high half with another low half finds nothing, so both halves take part in the
    // match.
    EXPECT_EQ(interfaces->GetInterface(VorlaInterfaceGUID{kIVorlaGraphicsGUID.high, 1}), nullptr);

    // Static because the registry still holds the first pointer after the test has returned.
    static IVorlaInterface first, second;
    const VorlaInterfaceGUID guid = {0x1, 0x8000000000000000ull};
    interfaces->RegisterInterface(guid, &first);
    // A second registration under a GUID already in use must not replace the first.
    interfaces->RegisterInterfaceSplit(guid.high, guid.low, &second);
    EXPECT_EQ(interfaces->GetInterface(guid), &first);
    // The halves order unsigned: a low half with the top bit set is not "negative".
    EXPECT_EQ(interfaces->GetInterface(VorlaInterfaceGUID{0x1, 0}), nullptr);
}

TEST_F(PluginInterfaceTest, EventIdRangesGrowFromNine)
{
    // The counter starts at 9 and each call returns it after adding the size: 9 + 4 = 13, then 13
    // + 4 = 17. These figures need this to be the first reservation in the process.
    EXPECT_EQ(Graphics()->ReserveEventIDRange(4), 13);
    EXPECT_EQ(Graphics()->ReserveEventIDRange(4), 17);
}

TEST_F(PluginInterfaceTest, DeviceEventsReachCallbacksThenPlugins)
{
    EXPECT_EQ(Graphics()->GetRenderer(), kGfxRendererNull);
    static const char kData[] = "data";
    Graphics()->RegisterDeviceEventCallback(CallbackA);
    // Registered between A and B through the other route, to show that both routes share one list
    // called in order of registration.
    GlobalCallbacks::Get().pluginGfxDeviceEvent.Register(CallbackWithData, kData);
    Graphics()->RegisterDeviceEventCallback(CallbackB);
    VorlaPluginRegistry::Get().Register(VorlaPluginRegistry::Plugin{"events", nullptr, nullptr, false,
                                                                    PluginSetDevice, nullptr});

    int device = 0;
    // Any non-null address will do, because PluginSetDevice only compares it with null.
    PluginsSetGraphicsDevice(&device, kGfxRendererMetal, kGfxDeviceEventInitialize);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A0", "data0", "B0", "plugin1/16/0"}));
    EXPECT_EQ(Graphics()->GetRenderer(), kGfxRendererMetal);

    g_Calls.clear();
    PluginsSetGraphicsDevice(nullptr, kGfxRendererMetal, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A1", "data1", "B1", "plugin0/16/1"}));
    // Shutdown passes no device, yet the renderer last set is still reported.
    EXPECT_EQ(Graphics()->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(PluginsGetCount(), m_PluginCount + 1);
}

TEST_F(PluginInterfaceTest, UnregisterRemovesTheFirstMatchOnly)
{
    Graphics()->RegisterDeviceEventCallback(CallbackA);
    Graphics()->RegisterDeviceEventCallback(CallbackB);
    Graphics()->RegisterDeviceEventCallback(CallbackA);
    Graphics()->UnregisterDeviceEventCallback(CallbackA);
    Graphics()->UnregisterDeviceEventCallback(nullptr);
    // Raised on the list itself, so plug-ins left registered add no entries. B before A shows that
    // the first A went; removing the last would have left A1, B1. Unregistering null changed
    // nothing.
    GlobalCallbacks::Get().pluginGfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"B1", "A1"}));
}

TEST_F(PluginInterfaceTest, SixtySixthCallbackIsRefused)
{
    for (int i = 0; i < 65; ++i)
        Graphics()->RegisterDeviceEventCallback(CallbackA);
    // Capture starts after the 65 accepted registrations, so the message found can only come from
    // the one that follows.
    LogCapture capture;
    Graphics()->RegisterDeviceEventCallback(CallbackB);
    EXPECT_TRUE(capture.Contains("Callback registration failed. Increase kMaxCallback."));
    GlobalCallbacks::Get().pluginGfxDeviceEvent.Invoke(kGfxDeviceEventInitialize);
    EXPECT_EQ(g_Calls.size(), 65u);
    EXPECT_EQ(g_Calls.back(), "A0");
}

TEST_F(PluginInterfaceTest, RenderMarkersNeedADeviceAndAreBracketed)
{
    VorlaPluginRegistry::Get().Register(VorlaPluginRegistry::Plugin{"marker", nullptr, nullptr, false, nullptr,
                                                                    PluginRenderEvent});
    // Kept so that the engine's device can be put back at the end of the test.
    GfxDevice* saved = GetUncheckedRealGfxDevice();
    SetRealGfxDevice(nullptr);
    PluginsRenderMarker(21);
    // Without a device the marker stops before the plug-in, not just before the brackets.
    EXPECT_TRUE(g_Calls.empty());

    MarkerDevice device;
    SetRealGfxDevice(&device);
    PluginsRenderMarker(21);
    // Must come before the local device is destroyed, or the engine would keep a pointer to a dead
    // object.
    SetRealGfxDevice(saved);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"before", "render21", "after"}));
}

TEST_F(PluginInterfaceTest, ExtensionQueriesWithoutPlugins)
{
    for (GfxDeviceRenderingExtQueryMethod method : {kGfxDeviceRenderingExtQueryOverride, kGfxDeviceRenderingExtQueryAny,
                                                    kGfxDeviceRenderingExtQueryCallAll})
        EXPECT_FALSE(PluginsIssueRenderingExtQuery(1, method));

    // Static so that the lambdas can count without capturing anything.
    static int calls = 0;
    GetRenderingExtPlugins().push_back({0, nullptr, [](int) { ++calls; return true; }});
    GetRenderingExtPlugins().push_back({0, nullptr, [](int) { ++calls; return false; }});
    // The answers are true, then false, and only the "any" method turns that into true.
    EXPECT_FALSE(PluginsIssueRenderingExtQuery(1, kGfxDeviceRenderingExtQueryOverride));
    EXPECT_TRUE(PluginsIssueRenderingExtQuery(1, kGfxDeviceRenderingExtQueryAny));
    EXPECT_FALSE(PluginsIssueRenderingExtQuery(1, kGfxDeviceRenderingExtQueryCallAll));
    // Three queries of two plug-ins each: no method stops early, not even "any" after its first
    // true.
    EXPECT_EQ(calls, 6);
    // The list is global, and its entries would answer the queries of later tests.
    GetRenderingExtPlugins().clear();

    EXPECT_FALSE(VorlaShaderExtCanCompileGPUProgram(kShaderGpuProgramMetalVS));
    // Both masks hold 32 bits, so a number picks its bit by its remainder modulo 32. The 35 asked
    // for below matches bit 3, since 35 & 31 is 3.
    GetShaderExtPlugins().push_back({{0, 0}, 1u << (kShaderGpuProgramMetalVS & 31), 1u << 3});
    EXPECT_TRUE(VorlaShaderExtCanCompileGPUProgram(kShaderGpuProgramMetalVS));
    EXPECT_FALSE(VorlaShaderExtCanCompileGPUProgram(kShaderGpuProgramGLES3));
    EXPECT_TRUE(VorlaShaderExtIsCustomPluginVariantNeeded(35, 0));
    GetShaderExtPlugins().clear();
}
} // namespace
