#pragma once
// A fixture for frame rendering and the loop's own steps: the steps
// registered, a recording device installed, presentation flags at a fresh
// start, a screen manager, and engine hooks and an audio module that write
// into one log.

#include "Runtime/Misc/PlayerDisplayManager.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the installed engine hooks were asked, in order.
extern std::vector<std::string> g_FrameLog;

class PlayerFrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The calls the device recorded, as plain strings.
    std::vector<std::string> DeviceRecord(const char* prefix = "") const;
    // How often the frame log holds this entry.
    int CountOf(const char* entry) const;

    RecordingGfxDevice m_Device;
};

// Two displays, both active; records set-ups in the frame log.
class TwoDisplays : public PlayerDisplayManager
{
public:
    int DisplayCount() override { return 2; }
    bool DisplayActiveAt(int) override { return true; }
    void SetupDisplay(int index) override;
};
