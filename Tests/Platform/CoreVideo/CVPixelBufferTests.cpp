// Pixel buffers and sample buffers: what a buffer accepts, its row layout,
// the lock that guards its pixels, and the references that keep it alive.

#include "Platform/CoreVideo/CMSampleBuffer.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace corevideo;

namespace
{
TEST(CVPixelBuffer, CreateRefusesWhatIsNotABGRABufferOfThatSize)
{
    // Asks for 8 x 4 only: a request for 8 x 5 conflicts with it, one for 8 x 4 passes.
    CVPixelBufferAttributes other;
    other.width = 8;
    other.height = 4;
    CVPixelBufferAttributes rgba;
    // Conflicts with a request whose own format argument is right, so both places are checked.
    rgba.pixelFormatType = 0x52474241u; // "RGBA"
    // The widths 16384 and 16385 stand on either side of the limit.
    struct Case
    {
        size_t width, height;
        OSType format;
        const CVPixelBufferAttributes* attributes;
        CVReturn expected;
    } cases[] = {
        {4, 4, 0x52474241u, nullptr, kCVReturnInvalidPixelFormat},
        {4, 4, kCVPixelFormatType_32BGRA, &rgba, kCVReturnInvalidPixelFormat},
        {0, 4, kCVPixelFormatType_32BGRA, nullptr, kCVReturnInvalidSize},
        {4, 0, kCVPixelFormatType_32BGRA, nullptr, kCVReturnInvalidSize},
        {16385, 1, kCVPixelFormatType_32BGRA, nullptr, kCVReturnInvalidSize},
        {8, 5, kCVPixelFormatType_32BGRA, &other, kCVReturnInvalidSize},
        {16384, 1, kCVPixelFormatType_32BGRA, nullptr, kCVReturnSuccess},
        {8, 4, kCVPixelFormatType_32BGRA, &other, kCVReturnSuccess},
    };
    for (const Case& c : cases)
    {
        // A pointer that is not null to start with, never followed: a refused create has to
        // overwrite it with null, not just leave it alone.
        CVPixelBufferRef buffer = reinterpret_cast<CVPixelBufferRef>(1);
        EXPECT_EQ(CVPixelBufferCreate(nullptr, c.width, c.height, c.format, c.attributes, &buffer), c.expected)
            << c.width << " x " << c.height;
        EXPECT_EQ(buffer == nullptr, c.expected != kCVReturnSuccess);
        if (buffer != nullptr)
            CFRelease(buffer);
    }
}

TEST(CVPixelBuffer, RowsArePaddedAndPixelsAreReachedOnlyWhileLocked)
{
    // At 4 bytes a pixel, rows are rounded up to a multiple of 64 bytes: 17 pixels are 68 bytes
    // and take 128, 37 are 148 and take 192, while 1920 are 7680, already 120 times 64, and get no
    // padding.
    struct Case
    {
        size_t width, rowBytes;
    } cases[] = {{1, 64}, {16, 64}, {17, 128}, {37, 192}, {1920, 7680}};
    for (const Case& c : cases)
    {
        CVPixelBufferRef buffer = nullptr;
        ASSERT_EQ(CVPixelBufferCreate(nullptr, c.width, 3, kCVPixelFormatType_32BGRA, nullptr, &buffer), 0);
        EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), c.rowBytes) << c.width;
        // The size counts the padding: three rows of 17 pixels take 384 bytes, not 204.
        EXPECT_EQ(CVPixelBufferGetDataSize(buffer), c.rowBytes * 3);
        EXPECT_EQ(CVPixelBufferGetWidth(buffer), c.width);
        EXPECT_EQ(CVPixelBufferGetHeight(buffer), 3u);
        EXPECT_EQ(CVPixelBufferGetPixelFormatType(buffer), 1111970369u);
        EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
        CFRelease(buffer);
    }

    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 4, 2, kCVPixelFormatType_32BGRA, nullptr, &buffer), 0);
    // An unlock without a lock is an error and must not upset the count for the lock that follows.
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnError) << "not locked";
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    void* base = CVPixelBufferGetBaseAddress(buffer);
    EXPECT_NE(base, nullptr);
    // Locks nest with the same flags only; an unlock repeats them.
    EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, 0), kCVReturnError);
    // Two read-only locks are now held. The refused calls with flags 0 before and after this one
    // change nothing, so it takes exactly two matching unlocks to make the base address null
    // again.
    EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnError);
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), base) << "still locked once";
    EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), 0);
    EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
    // An unknown flag is a bad argument, told apart from the state error that mismatched but known
    // flags give.
    EXPECT_EQ(CVPixelBufferLockBaseAddress(buffer, 2), kCVReturnInvalidArgument);
    CFRelease(buffer);
}

TEST(CVPixelBufferPool, ReusesReleasedStorageAndOutlivesItsPoolReference)
{
    // Taken before the pool exists, so that the comparison at the end covers the pool as well as
    // its buffers.
    const int64_t live = CFLiveObjectCount();
    CVPixelBufferAttributes bad;
    bad.pixelFormatType = kCVPixelFormatType_32BGRA;
    bad.width = 1920;
    CVPixelBufferPoolRef pool = nullptr;
    EXPECT_EQ(CVPixelBufferPoolCreate(nullptr, &bad, &pool), kCVReturnInvalidPixelBufferAttributes) << "no height";
    EXPECT_EQ(CVPixelBufferPoolCreate(nullptr, nullptr, &pool), kCVReturnInvalidPixelBufferAttributes);
    // The same attributes that were refused above, now with a height: a pool needs both dimensions
    // up front because its buffers are created without naming a size.
    CVPixelBufferAttributes attributes = bad;
    attributes.height = 1080;
    attributes.openGLESCompatibility = true;
    attributes.ioSurfaceProperties = true;
    ASSERT_EQ(CVPixelBufferPoolCreate(nullptr, &attributes, &pool), 0);

    // One frame at a time, released on another thread (a reader's frames
    // are released where they are drawn): one block serves them all.
    for (int i = 0; i < 10; ++i)
    {
        CVPixelBufferRef buffer = nullptr;
        ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &buffer), 0);
        EXPECT_EQ(CVPixelBufferGetWidth(buffer), 1920u);
        EXPECT_EQ(CVPixelBufferGetBytesPerRow(buffer), 7680u);
        EXPECT_EQ(CVPixelBufferGetDataSize(buffer), 7680u * 1080u);
        EXPECT_TRUE(CVPixelBufferIsSurfaceBacked(buffer) && CVPixelBufferIsOpenGLESCompatible(buffer));
        EXPECT_FALSE(CVPixelBufferIsMetalCompatible(buffer));
        // The join matters: the release is finished before the next round asks for a buffer.
        // Without it the pool might still find its block in use and allocate a second one, and the
        // count below would not be 1.
        std::thread([buffer] { CFRelease(buffer); }).join();
    }
    EXPECT_EQ(CVPixelBufferPoolGetAllocationCount(pool), 1);
    CVPixelBufferRef first = nullptr, second = nullptr;
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &first), 0);
    ASSERT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, pool, &second), 0);
    // The first buffer takes the idle block; with that one in use the second needs a new block,
    // which makes two.
    EXPECT_EQ(CVPixelBufferPoolGetAllocationCount(pool), 2);
    // The test's own pool reference goes first on purpose. A buffer is then returned to a pool
    // that only its buffers keep alive, and the last buffer takes the pool with it, as the live
    // count shows.
    CFRelease(pool);
    CFRelease(first);
    EXPECT_EQ(CVPixelBufferGetHeight(second), 1080u) << "its buffers keep the pool";
    CFRelease(second);
    EXPECT_EQ(CFLiveObjectCount(), live);
}

TEST(CMSampleBuffer, HoldsItsImageBufferAndPresentationTime)
{
    const int64_t live = CFLiveObjectCount();
    CVPixelBufferRef image = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 2, 2, kCVPixelFormatType_32BGRA, nullptr, &image), 0);
    CMSampleBufferRef sample = nullptr;
    ASSERT_EQ(CMSampleBufferCreateForImageBuffer(nullptr, image, CMTimeMake(1001, 30000), &sample), 0);
    // One reference is the creator's, the other the sample's.
    EXPECT_EQ(CFGetRetainCount(image), 2);
    CFRelease(image);
    // The getter hands out a borrowed pointer: nothing is released for it here, and the live count
    // still returns to its start once the sample goes.
    EXPECT_EQ(CMSampleBufferGetImageBuffer(sample), image) << "the sample's reference keeps it";
    EXPECT_EQ(CMSampleBufferGetPresentationTimeStamp(sample).value, 1001);
    EXPECT_EQ(CMSampleBufferGetPresentationTimeStamp(sample).timescale, 30000);
    CFRelease(sample);
    EXPECT_EQ(CFLiveObjectCount(), live);

    // The variable still holds the old sample's address, so the null check below proves that a
    // refused create clears it.
    EXPECT_EQ(CMSampleBufferCreateForImageBuffer(nullptr, nullptr, kCMTimeZero, &sample), kCVReturnInvalidArgument);
    EXPECT_EQ(sample, nullptr);
}

TEST(CMTime, SecondsRoundToTheTimescaleAndTimesCompareAcrossScales)
{
    // The value is seconds times scale, to the nearest whole number, and the flag tells whether
    // that lost anything: 2.7 at scale 1 becomes 3 and is flagged, 1.5 at 600 is exactly 900 and
    // is not.
    struct Made
    {
        double seconds;
        CMTimeScale scale;
        CMTimeValue value;
        bool rounded;
    } made[] = {{2.7, 1, 3, true}, {2.2, 1, 2, true}, {1.5, 600, 900, false}, {-0.25, 4, -1, false}};
    for (const Made& m : made)
    {
        const CMTime t = CMTimeMakeWithSeconds(m.seconds, m.scale);
        EXPECT_EQ(t.value, m.value) << m.seconds;
        EXPECT_EQ(t.timescale, m.scale);
        EXPECT_EQ((t.flags & kCMTimeFlags_HasBeenRounded) != 0, m.rounded) << m.seconds;
        EXPECT_TRUE(CMTIME_IS_NUMERIC(t));
    }
    // A timescale of zero or below yields an invalid time instead of a value nobody can divide.
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMakeWithSeconds(1.0, 0)));
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMake(1, -1)));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(1001, 30000)), 1001.0 / 30000.0);
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_TRUE(std::isinf(CMTimeGetSeconds(kCMTimePositiveInfinity)));
    // A damaged file's length beyond what a value holds is an infinity, never a wrapped value.
    EXPECT_EQ(CMTimeGetSeconds(CMTimeMakeWithSeconds(1.1e21, 1000000000)), INFINITY);
    // The product is -6.6e23, far below the -9.2e18 or so that 64 bits reach; the sign carries
    // over to the infinity.
    EXPECT_EQ(CMTimeGetSeconds(CMTimeMakeWithSeconds(-1.1e21, 600)), -INFINITY);

    // Fractions compare by cross products: for 1001/30000 against 1/30, 1001 * 30 = 30030 beats 1
    // * 30000, so the first is later. An invalid time sorts below even a negative one and equals
    // itself, and positive infinity lies above the largest value.
    struct Compared
    {
        CMTime a, b;
        int32_t expected;
    } compared[] = {
        {CMTimeMake(1, 3), CMTimeMake(2, 6), 0},
        {CMTimeMake(1001, 30000), CMTimeMake(1, 30), 1},
        {CMTimeMake(-1, 2), kCMTimeZero, -1},
        {kCMTimeInvalid, CMTimeMake(-100, 1), -1},
        {kCMTimeInvalid, kCMTimeInvalid, 0},
        {kCMTimePositiveInfinity, CMTimeMake(INT64_MAX, 1), 1},
        // Cross products beyond 64 bits.
        {CMTimeMake(INT64_MAX, 1000), CMTimeMake(INT64_MAX - 1, 1000), 1},
        {CMTimeMake(INT64_MAX / 2, 7), CMTimeMake(INT64_MAX / 2, 9), 1},
    };
    for (const Compared& c : compared)
    {
        EXPECT_EQ(CMTimeCompare(c.a, c.b), c.expected) << c.a.value << "/" << c.a.timescale;
        // Swapping the sides must flip the sign, so every row is checked in both directions.
        EXPECT_EQ(CMTimeCompare(c.b, c.a), -c.expected);
    }
}
} // namespace
