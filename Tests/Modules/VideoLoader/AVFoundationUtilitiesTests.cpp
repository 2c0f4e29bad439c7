#include "Modules/Video/Public/Media/AVFoundation/AVFoundationUtilities.h"
#include "Runtime/File/FileUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AVFoundationUtilities;
using avfoundation::CMTime;

TEST(AVFoundationUtilities, CompositionRateMultiplierFollowsTheRateOutsideItsBand)
{
    struct Case
    {
        int32_t current;
        float rate;
        bool pending;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 4.0f, false, 4},   // beyond 2m: log2 4 = 2
        {1, 1.4f, false, 1},   // inside the band
        {1, 0.6f, false, 1},   // m = 1 never slows further
        {1, 2.0f, false, 1},   // 2m itself stays
        {1, 3.0f, false, 4},   // log2 3 = 1.58 rounds to 2
        {4, 1.0f, false, 1},   // at most m/2 = 2
        {4, 2.0f, false, 2},   // m/2 itself: log2 2 = 1
        {4, 2.5f, false, 4},   // above m/2, below 2m
        {4, -9.0f, false, 8},  // the sign does not count
        {1, -3.0f, false, 4},
        {4, 0.0f, false, 1},   // a pause goes back to 1
        {1, 40.0f, false, 32}, // log2 40 = 5.32
        {1, 48.0f, false, 64}, // log2 48 = 5.58
        {1, 9.0f, true, 1},    // pending: unchanged
        {4, 1.0f, true, 4},
        {3, 1.0f, false, 1},   // integer half of 3 is 1
        {0, 1.0f, false, 1},   // before the tracks: any rate leaves 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCompositionRateMultiplier(c.current, c.rate, c.pending), c.expected)
            << "m " << c.current << " rate " << c.rate << " pending " << c.pending;
}

TEST(AVFoundationUtilities, ReadChunkSizeIsThePowerOfTwoNearestTheBytesPerFrame)
{
    struct Case
    {
        float dataRate;
        double frameRate;
        uint64_t expected;
    };
    const Case cases[] = {
        {10e6f, 30.0, 262144},     // 333333: 262144 is nearer than 524288
        {1e6f, 30.0, 131072},      // 33333 rounds to 32768, clamped up
        {0.0f, 30.0, 131072},
        {5e6f, 0.0, 131072},       // no frame rate: nothing to divide by
        {-1.0f, 30.0, 131072},
        {393216.0f * 30, 30.0, 524288}, // exactly between 262144 and 524288: the upper
        {262144.0f * 25, 25.0, 262144}, // a power of two stays
        {1e9f, 24.0, 16777216},    // clamped down
        {3.9e11f, 1.0, 16777216},  // past 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadChunkSizeFor(c.dataRate, c.frameRate), c.expected) << c.dataRate << " bit/s at " << c.frameRate;
}

TEST(AVFoundationUtilities, SplitAlphaReportsTheColourHalf)
{
    EXPECT_EQ(ReportedWidth(1920.0, true), 960u);
    EXPECT_EQ(ReportedWidth(1920.0, false), 1920u);
    EXPECT_EQ(ReportedWidth(0.0, true), 0u);
    EXPECT_EQ(ReportedPixelFormat(true, false, true), 1);
    EXPECT_EQ(ReportedPixelFormat(false, false, true), 1);
    EXPECT_EQ(ReportedPixelFormat(true, true, false), 1);
    EXPECT_EQ(ReportedPixelFormat(true, false, false), 0);
    EXPECT_EQ(ReportedPixelFormat(false, true, false), 0);
}

TEST(AVFoundationUtilities, URLTextForms)
{
    const core::string absolute = PathToAbsolutePath("clips/a b.mp4");
    struct Case
    {
        const char* text;
        VideoURLText::Kind kind;
        core::string expected;
        bool backslash;
    };
    const Case cases[] = {
        {"", VideoURLText::kNone, "", false},
        {"clips/a b.mp4", VideoURLText::kFile, absolute, false},
        {"file://clips/a b.mp4", VideoURLText::kFile, absolute, false},
        {"FiLe://clips/a b.mp4", VideoURLText::kFile, absolute, false},
        {"clips\\a b.mp4", VideoURLText::kFile, absolute, true},
        {"file:///tmp/x.mp4", VideoURLText::kFile, "/tmp/x.mp4", false},
        {"HTTP://127.0.0.1:8000/c.mp4", VideoURLText::kNetwork, "http://127.0.0.1:8000/c.mp4", false},
        {"https://127.0.0.1/a\\b.mp4", VideoURLText::kNetwork, "https://127.0.0.1/a/b.mp4", true},
        // Not a network scheme: a local path.
        {"httpx://host/c.mp4", VideoURLText::kFile, PathToAbsolutePath("httpx://host/c.mp4"), false},
    };
    for (const Case& c : cases)
    {
        const VideoURLText read = ReadVideoURLText(c.text);
        EXPECT_EQ(read.kind, c.kind) << c.text;
        EXPECT_EQ(read.text, c.expected) << c.text;
        EXPECT_EQ(read.replacedBackslashes, c.backslash) << c.text;
    }
    EXPECT_TRUE(IsNetworkURL("HTTPS://x/y"));
    EXPECT_FALSE(IsNetworkURL("vorlavideo:///tmp/x"));
    EXPECT_FALSE(IsNetworkURL("file:///tmp/x"));
}

TEST(AVFoundationUtilities, DivideCMTime)
{
    using namespace corevideo;
    // Exact: the scale grows.
    CMTime t = DivideCMTime(CMTimeMake(90, 30), 4);
    EXPECT_EQ(t.value, 90);
    EXPECT_EQ(t.timescale, 120);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(MultiplyCMTime(t, 4)), 3.0);
    EXPECT_EQ(MultiplyCMTime(t, 4).timescale, 30);
    // The scale would overflow: the value shrinks instead.
    t = DivideCMTime(CMTimeMake(3000000000, 1000000000), 4);
    EXPECT_EQ(t.timescale, 1000000000);
    EXPECT_EQ(t.value, 750000000);
    // A negative divisor gives no valid scale either.
    t = DivideCMTime(CMTimeMake(90, 30), -2);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(t), -1.5);
    // Divisor 0: the infinity of the sign, invalid for 0.
    EXPECT_TRUE(DivideCMTime(CMTimeMake(5, 1), 0).flags & kCMTimeFlags_PositiveInfinity);
    EXPECT_TRUE(DivideCMTime(CMTimeMake(-5, 1), 0).flags & kCMTimeFlags_NegativeInfinity);
    EXPECT_FALSE(CMTIME_IS_VALID(DivideCMTime(CMTimeMake(0, 1), 0)));
    // Non-numeric times pass unchanged.
    EXPECT_EQ(DivideCMTime(kCMTimePositiveInfinity, 2).flags, kCMTimePositiveInfinity.flags);
    EXPECT_FALSE(CMTIME_IS_VALID(DivideCMTime(kCMTimeInvalid, 2)));
    // Multiplying back where the division was not exact.
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(MultiplyCMTime(CMTimeMake(7, 10), 3)), 2.1);
}
