#include "Classes/VorlaSettings.h"

#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"

#include <gtest/gtest.h>


namespace
{
ShellPlayerSettings s_Settings;
ShellPlayerSettings Settings()
{
    return s_Settings;
}

float s_DPI = 0.0f;
float DPI()
{
    return s_DPI;
}

class VorlaSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Settings = ShellPlayerSettings();
        SetShellPlayerSettingsSource(&Settings);
        m_ViewInfo = g_ViewInfo;
    }
    void TearDown() override
    {
        SetShellPlayerSettingsSource(nullptr);
        g_ViewInfo = m_ViewInfo;
    }
    ViewInfo m_ViewInfo;
};

TEST_F(VorlaSettingsTest, WithoutPlayerSettingsTheProjectDefaultsAnswer)
{
    SetShellPlayerSettingsSource(nullptr);
    EXPECT_EQ(VorlaGetAppBackgroundBehavior(), 0);
    EXPECT_EQ(VorlaGetAccelerometerFrequency(), 60);
    EXPECT_EQ(VorlaUseAnimatedAutorotation(), 1);
    EXPECT_EQ(VorlaGetHideHomeButton(), 0);
    EXPECT_EQ(VorlaGetDeferSystemGesturesTopEdge(), 0);
    EXPECT_EQ(VorlaCalculateScalingFactorFromTargetDPI(3.0), -1.0f);
}

TEST_F(VorlaSettingsTest, SettingsAreReadAsStored)
{
    s_Settings.iosAppInBackgroundBehavior = 2;
    s_Settings.accelerometerFrequency = 15;
    s_Settings.useOSAutorotation = false;
    s_Settings.hideHomeButton = true;
    EXPECT_EQ(VorlaGetAppBackgroundBehavior(), 2);
    EXPECT_EQ(VorlaGetAccelerometerFrequency(), 15);
    EXPECT_EQ(VorlaUseAnimatedAutorotation(), 0);
    EXPECT_EQ(VorlaGetHideHomeButton(), 1);
    EXPECT_TRUE(IOSScripting::GetHideHomeButton());
}

TEST_F(VorlaSettingsTest, DeferralMaskSelectsEdges)
{
    s_Settings.deferSystemGesturesMode = 5;
    EXPECT_NE(VorlaGetDeferSystemGesturesTopEdge(), 0);
    EXPECT_EQ(VorlaGetDeferSystemGesturesLeftEdge(), 0);
    EXPECT_NE(VorlaGetDeferSystemGesturesBottomEdge(), 0);
    EXPECT_EQ(VorlaGetDeferSystemGesturesRightEdge(), 0);
    s_Settings.deferSystemGesturesMode = 10;
    EXPECT_EQ(VorlaGetDeferSystemGesturesTopEdge(), 0);
    EXPECT_NE(VorlaGetDeferSystemGesturesLeftEdge(), 0);
    EXPECT_EQ(VorlaGetDeferSystemGesturesBottomEdge(), 0);
    EXPECT_NE(VorlaGetDeferSystemGesturesRightEdge(), 0);
}

TEST_F(VorlaSettingsTest, TargetFrameRateFallsBackToThirty)
{
    // Nothing sets a target frame rate in this player.
    EXPECT_EQ(VorlaGetTargetFPS(), 30);
}

TEST_F(VorlaSettingsTest, RenderingResolutionPrefersTheRequestedSize)
{
    g_ViewInfo.width = 1125;
    g_ViewInfo.height = 2436;
    g_ViewInfo.requestedWidth = 0;
    g_ViewInfo.requestedHeight = -1;
    unsigned width = 0, height = 0;
    VorlaGetRenderingResolution(&width, &height);
    EXPECT_EQ(width, 1125u);
    EXPECT_EQ(height, 2436u);
    g_ViewInfo.requestedWidth = 750;
    g_ViewInfo.requestedHeight = 1624;
    VorlaGetRenderingResolution(&width, &height);
    EXPECT_EQ(width, 750u);
    EXPECT_EQ(height, 1624u);
}

TEST_F(VorlaSettingsTest, CommittedOrientationRequestIsNoLongerPending)
{
    g_ViewInfo.screenOrientation = kPortrait;
    g_ViewInfo.requestedOrientation = kLandscapeLeft;
    g_ViewInfo.orientationRequestPending = true;
    EXPECT_EQ(VorlaHasOrientationRequest(), 1);
    EXPECT_EQ(VorlaRequestedScreenOrientation(), kLandscapeLeft);
    VorlaOrientationRequestWasCommitted();
    EXPECT_EQ(VorlaHasOrientationRequest(), 0);
    EXPECT_EQ(g_ViewInfo.requestedOrientation, kScreenOrientationUnknown);
}

TEST_F(VorlaSettingsTest, ScalingFactorFromTargetDPI)
{
    InitScreenManager();
    ScreenManagerPlatformHooks hooks = {};
    hooks.deviceDPI = &DPI;
    SetScreenManagerPlatformHooks(hooks);
    s_Settings.resolutionScalingMode = 1;
    s_Settings.targetPixelDensity = 326;

    s_DPI = 401.0f;
    EXPECT_NEAR(VorlaCalculateScalingFactorFromTargetDPI(3.0), 326.0 / 401.0 * 3.0, 1e-5);
    // The fixed device's screen has native scale 3.
    EXPECT_EQ(VorlaCalculateScalingFactorFromTargetDPI(uikit::UIScreen::mainScreen()),
              VorlaCalculateScalingFactorFromTargetDPI(3.0));
    s_DPI = 264.0f;
    EXPECT_EQ(VorlaCalculateScalingFactorFromTargetDPI(3.0), -1.0f);
    // A target equal to the screen's DPI needs no scaling.
    s_DPI = 326.0f;
    EXPECT_EQ(VorlaCalculateScalingFactorFromTargetDPI(3.0), -1.0f);
    s_DPI = 401.0f;
    s_Settings.resolutionScalingMode = 0;
    EXPECT_EQ(VorlaCalculateScalingFactorFromTargetDPI(3.0), -1.0f);
    s_Settings.resolutionScalingMode = 1;
    s_Settings.targetPixelDensity = 0;
    EXPECT_EQ(VorlaCalculateScalingFactorFromTargetDPI(3.0), -1.0f);

    SetScreenManagerPlatformHooks(ScreenManagerPlatformHooks{});
    ReleaseScreenManager();
}

TEST_F(VorlaSettingsTest, DeviceAnswersAreTheShellsAsEngineStrings)
{
    EXPECT_EQ(systeminfo::GetDeviceModel(), core::string(VorlaDeviceModel()));
    EXPECT_EQ(systeminfo::GetDeviceSystemName(), core::string("iOS"));
    EXPECT_EQ(systeminfo::GetDeviceSystemVersion(), core::string(VorlaSystemVersion()));
    EXPECT_EQ(systeminfo::GetDeviceName(), core::string(VorlaDeviceName()));
    const char* identifier = VorlaDeviceUniqueIdentifier();
    EXPECT_EQ(systeminfo::GetDeviceUniqueIdentifier(), core::string(identifier != nullptr ? identifier : ""));
}
} // namespace
