#pragma once
// A shell stand-in whose answers a test sets, installed for the fixture's life.

#include "Runtime/Utilities/SystemInfo.h"

#include <gtest/gtest.h>

struct ConnectTestProvider : SystemInfoProvider
{
    core::string advertisingId;
    bool tracking = false;
    int installMode = 0;
    int sandboxType = 2;
    int language = 42;
    bool gyro = false, heading = false, vibration = false, audio = false, arKit = false;
    int advertisingReads = 0;

    core::string GetAdvertisingIdentifier() override
    {
        ++advertisingReads;
        return advertisingId;
    }
    bool IsAdvertisingTrackingEnabled() override { return tracking; }
    int GetApplicationInstallMode() override { return installMode; }
    int GetApplicationSandboxType() override { return sandboxType; }
    int GetSystemLanguage() override { return language; }
    bool IsGyroAvailable() override { return gyro; }
    bool IsHeadingAvailable() override { return heading; }
    bool SupportsVibration() override { return vibration; }
    bool SupportsAudio() override { return audio; }
    bool IsARKitLoaded() override { return arKit; }
};

class ConnectProviderTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSystemInfoProvider(&m_Shell); }
    void TearDown() override { SetSystemInfoProvider(nullptr); }

    ConnectTestProvider m_Shell;
};
