/*
 * Checks the display cache and the platform event flags by replacing their outside calls with
 * recording hooks. The hooks append names to a shared log and keep the last list handed to
 * scripting, and the tests compare both with exact expected values. Cache and pending flags belong
 * to the process, not to the fixture, so each test starts by installing hooks, delivering what is
 * still pending and then emptying the log.
 */
#include "Runtime/Graphics/DisplayList.h"

#include "Runtime/Input/PlatformEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;
int g_SizeReads = 0;
std::vector<void*> g_ScriptList;

// Makes a fake display handle that is compared but not dereferenced here. The resolution hook
// returns the address as the width, so D(3) = 0x300 reports a width of 0x300.
void* D(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x100 * n)); }

class DisplayListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_ScriptList.clear();
        g_SizeReads = 0;
        DisplayListHooks hooks{};
        hooks.displayRenderingResolution = [](void* display, int32_t* w, int32_t* h) {
            ++g_SizeReads;
            *w = static_cast<int32_t>(reinterpret_cast<uintptr_t>(display));
            *h = 10;
        };
        hooks.recreateScriptingDisplayList = [](void* const* displays, uint32_t count) {
            // Copied so that the tests can still compare the list after the call returns; entries
            // may be null for freed slots.
            g_ScriptList.assign(displays, displays + count);
            g_Calls.push_back("RecreateDisplayList");
        };
        hooks.fireScriptingDisplaysUpdated = [] { g_Calls.push_back("FireDisplaysUpdated"); };
        SetDisplayListHooks(hooks);
        PlatformEventHooks events{};
        events.sendApplicationPause = [](bool paused) { g_Calls.push_back(paused ? "pause" : "resume"); };
        events.fireAVCaptureAuth = [] { g_Calls.push_back("capture"); };
        SetPlatformEventHooks(events);
        // Flags left raised by an earlier test are used up here. The log is cleared afterwards
        // because this delivery may write to it.
        iphone::DeliverPlatformEvents();
        g_Calls.clear();
    }
    void TearDown() override
    {
        SetDisplayListHooks({});
        SetPlatformEventHooks({});
    }
};
} // namespace

// The cache lives for the process, so one test walks it through its states.
TEST_F(DisplayListTest, SlotsAreReusedAndNeverMoreThanEight)
{
    void* three[] = {D(1), D(2), D(3)};
    VorlaUpdateDisplayList(three, 3);
    EXPECT_EQ(VorlaDisplayManager_UsedSlotCount(), 3u);
    iphone::DeliverPlatformEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"RecreateDisplayList", "FireDisplaysUpdated"}));
    EXPECT_EQ(g_ScriptList, (std::vector<void*>{D(1), D(2), D(3)}));

    // Display 2 leaves: its slot is freed, the count stays.
    void* two[] = {D(1), D(3)};
    VorlaUpdateDisplayList(two, 2);
    EXPECT_EQ(VorlaDisplayManager_UsedSlotCount(), 3u);
    EXPECT_EQ(VorlaDisplayManager_GetDisplayDeviceAt(1), nullptr);
    // The freed slot is passed on as null rather than closed up, so D(3) keeps index 2.
    VorlaUpdateScriptingDisplayListFromCache();
    EXPECT_EQ(g_ScriptList, (std::vector<void*>{D(1), nullptr, D(3)}));

    // A new display takes the freed slot.
    void* again[] = {D(1), D(3), D(4)};
    VorlaUpdateDisplayList(again, 3);
    ASSERT_NE(VorlaDisplayManager_GetDisplayDeviceAt(1), nullptr);
    EXPECT_EQ(VorlaDisplayManager_GetDisplayDeviceAt(1)->display, D(4));

    // D(1), D(4) and D(3) already hold slots 0 to 2. Of the six new displays five fit, and D(10),
    // last in the list, gets no slot.
    void* nine[] = {D(1), D(3), D(4), D(5), D(6), D(7), D(8), D(9), D(10)};
    VorlaUpdateDisplayList(nine, 9);
    EXPECT_EQ(VorlaDisplayManager_UsedSlotCount(), 8u);
    // The count includes freed slots, so it alone does not prove that all eight are filled; this
    // loop dereferences each one.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(VorlaDisplayManager_GetDisplayDeviceAt(i)->display, D(10));

    EXPECT_EQ(VorlaDisplayManager_GetDisplayDeviceAt(-1), nullptr);
    EXPECT_EQ(VorlaDisplayManager_GetDisplayDeviceAt(8), nullptr);

    // Sizes are read once after each change or invalidation.
    VorlaUpdateDisplayList(nine, 9);
    // Reset after the update, so that reads made by the loop above are not counted.
    g_SizeReads = 0;
    VorlaDisplayDevice* device = VorlaDisplayManager_GetDisplayDeviceAt(2);
    VorlaDisplayManager_GetDisplayDeviceAt(2);
    EXPECT_EQ(g_SizeReads, 1);
    EXPECT_EQ(device->renderingWidth, 0x300);
    VorlaInvalidateDisplayDataCache(D(3));
    VorlaDisplayManager_GetDisplayDeviceAt(2);
    EXPECT_EQ(g_SizeReads, 2);
    // D(42) is not in the list, so the cached size of slot 2 stays valid and the counter remains
    // at 2.
    VorlaInvalidateDisplayDataCache(D(42));
    VorlaDisplayManager_GetDisplayDeviceAt(2);
    EXPECT_EQ(g_SizeReads, 2);

    EXPECT_TRUE(VorlaDisplayManager_Initialize());
    EXPECT_TRUE(VorlaDisplayManager_DisplayActiveAt(0));
    // Holding a slot does not make a display active: slot 1 is filled by D(4).
    EXPECT_FALSE(VorlaDisplayManager_DisplayActiveAt(1));
    // Nonzero start values prove that the call writes both outputs even though it returns 0.
    float x = 5.0f, y = 5.0f;
    EXPECT_EQ(VorlaDisplayManager_RelativeMouseAt(3.0f, 4.0f, &x, &y), 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(DisplayListTest, PlatformEventsGoInTheirFixedOrderOncePerRaise)
{
    // Raised in the reverse of the delivery order, with pause raised twice: flags do not count, so
    // one call results.
    iphone::ShouldFireWillResume();
    iphone::ShouldFireWillPause();
    iphone::ShouldFireWillPause();
    EXPECT_TRUE(iphone::IsPauseScheduled());
    EXPECT_TRUE(iphone::IsResumeScheduled());
    iphone::DeliverPlatformEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_FALSE(iphone::IsPauseScheduled());
    iphone::DeliverPlatformEvents();
    EXPECT_EQ(g_Calls.size(), 2u);
}

namespace
{
void RaiseLaterAndEarlier(bool paused)
{
    g_Calls.push_back(paused ? "pause" : "resume");
    // The resume step also calls this function. Without the check it would raise pause again after
    // the pause step had passed, leaving it scheduled.
    if (paused)
    {
        // A later step goes in this pass, an earlier one waits.
        iphone::ShouldFireWillResume();
        iphone::ShouldFireAVCaptureAuth();
        iphone::ShouldFireWillPause();
    }
}
} // namespace

TEST_F(DisplayListTest, FlagsRaisedDuringDelivery)
{
    PlatformEventHooks events{};
    events.sendApplicationPause = &RaiseLaterAndEarlier;
    events.fireAVCaptureAuth = [] { g_Calls.push_back("capture"); };
    SetPlatformEventHooks(events);
    iphone::ShouldFireWillPause();
    iphone::DeliverPlatformEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pause", "resume"}));
    // The pause raised during its own step was lowered with it.
    EXPECT_FALSE(iphone::IsPauseScheduled());
    g_Calls.clear();
    iphone::DeliverPlatformEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"capture"}));
}

TEST_F(DisplayListTest, UIRequestsInTheirOrder)
{
    PlatformEventHooks events{};
    events.keyboardShow = [] { g_Calls.push_back("keyboard"); };
    events.notifyHideHomeButtonChange = [] { g_Calls.push_back("home"); };
    events.notifyDeferSystemGesturesChange = [] { g_Calls.push_back("gestures"); };
    SetPlatformEventHooks(events);
    // Raised in the reverse of the expected order; the second delivery must add nothing.
    iphone::ShouldNotifyDeferSystemGesturesChange();
    iphone::ShouldNotifyHideHomeButtonChange();
    iphone::ShouldShowKeyboard();
    VorlaDeliverUIEvents();
    VorlaDeliverUIEvents();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"keyboard", "home", "gestures"}));
}
