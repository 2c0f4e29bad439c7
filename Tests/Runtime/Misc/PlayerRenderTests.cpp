/*
 * Checks how the player draws and presents frames by reading back the calls a recording device
 * received. Two present modes are compared: one shows a frame at the end of its own pass, the
 * other keeps it until the early step of the next pass. The link between the passes is the flag
 * behind GetHasFrameToPresent, which drawing sets and presenting clears. Other tests cover
 * overlays on several displays, frames already open, and devices in an invalid state.
 */
#include "Runtime/Misc/PlayerRender.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/Runtime/Misc/PlayerFrameTestSupport.h"

#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Strings;

// Frame boundaries and presents, in device order.
Strings FrameShape(const RecordingGfxDevice& device)
{
    Strings shape;
    for (const core::string& entry : device.GetRecord())
    {
        const std::string text = entry.c_str();
        // Whole entries are compared, so other device calls drop out and the expected lists stay
        // short.
        if (text == "BeginFrame" || text == "EndFrame" || text == "PresentFrame(-1)" || text == "ResetFrameStats")
            shape.push_back(text);
    }
    return shape;
}

// Three passes give the same four entries three times. No frame is left over, so the flag ends up
// false.
TEST_F(PlayerFrameTest, PresentAfterDrawModePresentsEveryFrameAtItsEnd)
{
    m_Device.SetPresentMode(PlayerGfxDevice::kPresentAfterDraw);
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop();
    const Strings oneFrame = { "BeginFrame", "EndFrame", "PresentFrame(-1)", "ResetFrameStats" };
    Strings expected;
    for (int frame = 0; frame < 3; ++frame)
        expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    EXPECT_EQ(FrameShape(m_Device), expected);
    EXPECT_FALSE(GetHasFrameToPresent());
}

// Three passes give two presents. The first frame is shown at once, so the second pass has nothing
// to show early; the third pass shows the second frame. The third frame is still waiting at the
// end, which is why the flag is true.
TEST_F(PlayerFrameTest, PresentBeforeUpdateModeShowsTheFirstFrameAtOnceAndLaterOnesOneUpdateLate)
{
    m_Device.SetPresentMode(PlayerGfxDevice::kPresentBeforeUpdate);
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop();
    const Strings expected = {
        "ResetFrameStats", "BeginFrame", "EndFrame", "PresentFrame(-1)",                     // first frame: at once
        "ResetFrameStats", "BeginFrame", "EndFrame",                                         // kept
        "PresentFrame(-1)", "ResetFrameStats", "BeginFrame", "EndFrame",                     // shown before the next update
    };
    EXPECT_EQ(FrameShape(m_Device), expected);
    EXPECT_TRUE(GetHasFrameToPresent());
}

// Pass one presents at once and pass two keeps its frame, so the count is 1. Pass three presents
// that kept frame, which makes 2, and its own frame is dropped. Pass four counts as a first frame
// again and presents at once, giving 3 with nothing waiting.
TEST_F(PlayerFrameTest, ResolutionChangeMakesTheNextFrameAFirstFrame)
{
    m_Device.SetPresentMode(PlayerGfxDevice::kPresentBeforeUpdate);
    PlayerLoop();
    PlayerLoop();
    EXPECT_EQ(m_Device.GetPresentCount(), 1);
    GetScreenManagerPtr()->RequestResolution(640, 480, true, 60);
    PlayerLoop();
    // The frame drawn before the change is dropped; the next one is shown at once.
    EXPECT_EQ(m_Device.GetPresentCount(), 2);
    PlayerLoop();
    EXPECT_EQ(m_Device.GetPresentCount(), 3);
    EXPECT_FALSE(GetHasFrameToPresent());
}

TEST_F(PlayerFrameTest, PresentFrameClearsTheFlagSoTheEarlyStepDoesNotPresentAgain)
{
    m_Device.SetPresentMode(PlayerGfxDevice::kPresentBeforeUpdate);
    // A first frame would be presented at once in this mode, and the flag would not stay set for
    // the check.
    SetIsFirstFrame(false);
    PlayerRender(false);
    EXPECT_TRUE(GetHasFrameToPresent());
    PresentFrame();
    EXPECT_FALSE(GetHasFrameToPresent());
    m_Device.ClearRecord();
    // Calls the slot directly, so the present step is tested without the rest of a pass.
    gPlayerLoopCallbacks.EarlyUpdate.PresentBeforeUpdate();
    EXPECT_TRUE(DeviceRecord("PresentFrame").empty());
}

TEST_F(PlayerFrameTest, OverlaysFollowEachActiveDisplaysCameras)
{
    TwoDisplays displays;
    SetPlayerDisplayManager(&displays);
    // Writes to the same log as the display setup and the cameras, so the order among the three
    // can be compared.
    gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = [](int display) {
        g_FrameLog.push_back("overlays " + std::to_string(display));
    };
    PlayerRender(true);
    gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = nullptr;
    // Each display is finished, cameras and then overlays, before the next one starts, and the
    // last entry returns to display 0. Both displays share one present.
    EXPECT_EQ(g_FrameLog, (Strings{ "SetupDisplay 0", "cameras 0", "overlays 0", "SetupDisplay 1", "cameras 1",
                                    "overlays 1", "SetupDisplay 0" }));
    EXPECT_EQ(DeviceRecord("SetDisplayTarget"), (Strings{ "SetDisplayTarget(0)", "SetDisplayTarget(1)" }));
    EXPECT_EQ(m_Device.GetPresentCount(), 1);
}

TEST_F(PlayerFrameTest, OverlaysDrawWithSRGBWritesOffAndRestoreThem)
{
    m_Device.SetSRGBWrite(true);
    // Drops the entry made by the set-up call, leaving only what RenderOverlays does.
    m_Device.ClearRecord();
    RenderOverlays(0);
    EXPECT_EQ(DeviceRecord("SetSRGBWrite"), (Strings{ "SetSRGBWrite(0)", "SetSRGBWrite(1)" }));
    EXPECT_TRUE(m_Device.GetSRGBWrite());
}

// With no device the overlay callback must not run either, so both the frame log and the device
// record stay empty.
TEST_F(PlayerFrameTest, OverlaysWithoutADeviceDrawNothing)
{
    m_Device.ClearRecord();
    SetPlayerGfxDevice(nullptr);
    gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = [](int display) {
        g_FrameLog.push_back("overlays " + std::to_string(display));
    };
    RenderOverlays(0);
    gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = nullptr;
    // Put back before the record is checked and before the fixture is torn down.
    SetPlayerGfxDevice(&m_Device);
    EXPECT_TRUE(g_FrameLog.empty());
    EXPECT_TRUE(DeviceRecord().empty());
}

std::vector<std::string> s_Logged;
void RecordLog(const DebugStringToFileData& data, LogType, bool)
{
    // Joins message, file and line with bars, so one string comparison covers all three.
    s_Logged.push_back(std::string(data.message) + "|" + data.file + "|" + std::to_string(data.line));
}

TEST_F(PlayerFrameTest, LostDeviceSkipsTheFrameWithoutPresenting)
{
    // The second argument decides whether HandleInvalidState recovers the device. Here it fails,
    // so the frame is skipped and logged even though PlayerRender was asked to present.
    m_Device.SetValidState(false, false);
    s_Logged.clear();
    GlobalCallbacks::Get().logMessage.Register(&RecordLog);
    PlayerRender(true);
    GlobalCallbacks::Get().logMessage.Unregister(&RecordLog);
    EXPECT_EQ(DeviceRecord(), (Strings{ "HandleInvalidState" }));
    EXPECT_FALSE(GetHasFrameToPresent());
    EXPECT_EQ(s_Logged, (Strings{ "Skipped rendering frame because GfxDevice is in invalid state (device lost)||805" }));

    // This time recovery works: one HandleInvalidState, and the frame is then drawn in the same
    // call.
    m_Device.SetValidState(false, true);
    m_Device.ClearRecord();
    PlayerRender(false);
    EXPECT_EQ(DeviceRecord("HandleInvalidState").size(), 1u);
    EXPECT_EQ(DeviceRecord("BeginFrame").size(), 1u);
    EXPECT_TRUE(GetHasFrameToPresent());
}

TEST_F(PlayerFrameTest, OpenFrameIsNotBegunTwiceAndSyncingDevicesAdvanceTheirBuffers)
{
    m_Device.SetSyncAtEndOfFrame(true);
    // Opens the frame ahead of PlayerRender, which has to notice this and not begin a second one.
    // The record is cleared so that this call is not counted.
    m_Device.BeginFrame();
    m_Device.ClearRecord();
    PlayerRender(false);
    EXPECT_TRUE(DeviceRecord("BeginFrame").empty());
    EXPECT_EQ(DeviceRecord("SyncFrameResources").size(), 1u);
    EXPECT_TRUE(m_Device.IsInsideFrame());
}
} // namespace

namespace
{
// Claims every recovery succeeded but never becomes valid.
class StuckDevice : public RecordingGfxDevice
{
public:
    // Together with the override below, this would keep a loop that retries until the device is
    // valid running forever.
    bool IsValidState() override { return false; }
    bool HandleInvalidState() override { return true; }
};

// The override of HandleInvalidState records nothing, so an empty record means that no drawing or
// presenting call reached the device.
TEST(PlayerRender, DeviceThatNeverRecoversSkipsTheFrameInsteadOfHanging)
{
    StuckDevice device;
    SetPlayerGfxDevice(&device);
    // The flag outlives single tests, so it is cleared first to make the final check depend on
    // this call alone.
    SetHasFrameToPresent(false);
    PlayerRender(true);
    EXPECT_TRUE(device.GetRecord().empty());
    EXPECT_FALSE(GetHasFrameToPresent());
    // The device is a local object and must be unregistered before it goes out of scope.
    SetPlayerGfxDevice(nullptr);
}
} // namespace
