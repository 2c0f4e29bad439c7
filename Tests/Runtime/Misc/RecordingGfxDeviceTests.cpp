/*
 * Runs three times the record limit in frames, two calls each, then checks that the record stays
 * within the limit, keeps at least half of it and ends with the newest pair.
 */
#include "Runtime/Misc/RecordingGfxDevice.h"

#include <gtest/gtest.h>

TEST(RecordingGfxDevice, KeepsOnlyTheLatestCallsOverALongRun)
{
    RecordingGfxDevice device;
    for (size_t frame = 0; frame < 3 * RecordingGfxDevice::kRecordLimit; ++frame)
    {
        device.BeginFrame();
        device.EndFrame();
    }
    const dynamic_array<core::string>& record = device.GetRecord();
    ASSERT_GE(record.size(), RecordingGfxDevice::kRecordLimit / 2);
    EXPECT_LE(record.size(), RecordingGfxDevice::kRecordLimit);
    EXPECT_STREQ(record[record.size() - 2].c_str(), "BeginFrame");
    EXPECT_STREQ(record.back().c_str(), "EndFrame");
}
