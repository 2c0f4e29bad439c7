/*
 * Passes records from a writer to a reader through a ring, or through a growing buffer that a
 * read-only view reads back. Nothing travels with a record to describe it: the reader must ask for
 * the same sizes and alignments in the same order. Written data becomes visible with
 * WriteSubmitData, and space becomes reusable with ReadReleaseData, so a side that leaves out its
 * call can block the other. Single-threaded tests stay within what the ring holds; the rest run
 * both sides and use wait callbacks to see who blocked.
 */
#include <gtest/gtest.h>

#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Support/LogCapture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    const MemLabelId kLabel = kMemDefault;

    // Byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15. The values repeat only after 256
    // bytes, so data shifted by less than that does not match.
    void Fill(void* p, uint32_t size, uint8_t seed)
    {
        for (uint32_t i = 0; i < size; i++)
            static_cast<uint8_t*>(p)[i] = uint8_t(seed + i * 7);
    }

    bool Matches(const void* p, uint32_t size, uint8_t seed)
    {
        for (uint32_t i = 0; i < size; i++)
        {
            if (static_cast<const uint8_t*>(p)[i] != uint8_t(seed + i * 7))
                return false;
        }
        return true;
    }

    // Only reserves and fills the record; the reader cannot count on it until WriteSubmitData.
    void WriteRecord(ThreadedStreamBuffer& buffer, uint32_t size, uint8_t seed)
    {
        Fill(buffer.GetWriteDataPointer(size, 4), size, seed);
    }

    // Size and alignment must repeat those of the write, or the two positions drift apart. The
    // bytes stay reserved until ReadReleaseData.
    bool ReadRecord(ThreadedStreamBuffer& buffer, uint32_t size, uint8_t seed)
    {
        return Matches(buffer.GetReadDataPointer(size, 4), size, seed);
    }

    // Wait callbacks are plain functions: they report into these.
    std::atomic<int> g_ProducerBlocks{0};
    std::atomic<int> g_ProducerWakes{0};
    std::atomic<int> g_ConsumerBlocks{0};
    std::atomic<int> g_ConsumerWakes{0};

    // Called with true when a side is about to block and with false when it resumes, so the two
    // counters are equal once no side is waiting.
    void ProducerWait(bool waiting) { (waiting ? g_ProducerBlocks : g_ProducerWakes)++; }
    void ConsumerWait(bool waiting) { (waiting ? g_ConsumerBlocks : g_ConsumerWakes)++; }

    class StreamBufferTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The counters are global and would otherwise carry over from the test before.
            g_ProducerBlocks = g_ProducerWakes = g_ConsumerBlocks = g_ConsumerWakes = 0;
        }

        // Waits (generously) until the flag is set or the other thread has finished.
        static void WaitFor(const std::atomic<int>& flag, const std::atomic<bool>& finished)
        {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Stopping on finished lets a side that wrongly never blocked fail the test at once
            // instead of after the deadline.
            while (flag.load() == 0 && !finished.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
}

TEST(ThreadedStreamBuffer, PassEndIsASignedDifferenceClamped)
{
    // The result is limit - base taken as a signed 32-bit number and held between 0 and size. 100
    // - 64 gives 36, and 8 - 0xFFFFFFF0 gives 24 although the unsigned total has wrapped in
    // between.
    struct Case { uint32_t limit; uint32_t base; uint32_t size; uint32_t expected; };
    const Case cases[] = {
        {100, 64, 64, 36},
        {64, 64, 64, 0},
        {56, 64, 64, 0},               // the other side is behind this pass: wait
        {500, 64, 64, 64},             // more than a pass: the whole pass
        {8u, 0xFFFFFFF0u, 64, 24},     // across 2^32
        {0xFFFFFFF8u, 8u, 64, 0},      // behind, across 2^32
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ThreadedStreamBuffer::ClampedPassEnd(c.limit, c.base, c.size)) << c.limit << " " << c.base;
}

TEST(ThreadedStreamBuffer, RecordThatDoesNotFitWrapsAndBothSidesSkipTheTail)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kLabel);
    // Half of the ring in threaded mode.
    EXPECT_EQ(32u, buffer.GetMaxNonStreamingSize());
    const char* start = static_cast<const char*>(buffer.GetBuffer());

    // Seven records of 8 bytes take 56 of the 64, which leaves a tail of 8, too short for the next
    // record of 12.
    for (int i = 0; i < 7; i++)
        WriteRecord(buffer, 8, uint8_t(i));
    buffer.WriteSubmitData();
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(ReadRecord(buffer, 8, uint8_t(i)));
    // Without this release the start of the ring would still belong to the reader, and the
    // wrapping write below would block the only thread there is.
    buffer.ReadReleaseData();

    void* wrapped = buffer.GetWriteDataPointer(12, 4);
    EXPECT_EQ(start, wrapped);
    Fill(wrapped, 12, 99);
    buffer.WriteSubmitData();
    // Asking for 12 bytes at position 56 leads the reader to the same wrap, so it skips the 8 tail
    // bytes as the writer did.
    const void* read = buffer.GetReadDataPointer(12, 4);
    EXPECT_EQ(start, read);
    EXPECT_TRUE(Matches(read, 12, 99));
}

// Room for it could never come: both sides drop it (with the error) instead of waiting.
TEST(ThreadedStreamBuffer, RecordLargerThanTheRingIsAnErrorNotAWait)
{
    LogCapture log;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kLabel);
    WriteRecord(buffer, 8, 1);
    void* oversized = buffer.GetWriteDataPointer(65, 4);
    ASSERT_NE(oversized, nullptr);
    // All 65 bytes may be written, although the record will not be delivered.
    std::memset(oversized, 0xEE, 65);
    WriteRecord(buffer, 8, 2);
    buffer.WriteSubmitData();

    EXPECT_TRUE(ReadRecord(buffer, 8, 1));
    const uint8_t* dropped = static_cast<const uint8_t*>(buffer.GetReadDataPointer(65, 4));
    ASSERT_NE(dropped, nullptr);
    // The reader gets zeros and not the 0xEE bytes. The records before and after still read
    // correctly, so neither position moved for the dropped one.
    EXPECT_EQ(dropped[64], 0);
    EXPECT_TRUE(ReadRecord(buffer, 8, 2));
    buffer.ReadReleaseData();
    // One error from the write and one from the read.
    EXPECT_EQ(log.Count("ThreadedStreamBuffer: a record of 65 bytes is larger than the buffer of 64 bytes"), 2u);
}

TEST(ThreadedStreamBuffer, AlignmentRoundsThePositionUp)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kLabel);
    const char* start = static_cast<const char*>(buffer.GetBuffer());
    buffer.GetWriteDataPointer(20, 4);
    // Position 20 rounds up to 32. The 4 bytes then take up 16, as the size is rounded to the
    // alignment too, so the next record starts at 48.
    EXPECT_EQ(start + 32, buffer.GetWriteDataPointer(4, 16));
    // Alignments below 4 count as 4.
    EXPECT_EQ(start + 48, buffer.GetWriteDataPointer(1, 1));
    // The single byte at 48 took up 4, hence 52.
    EXPECT_EQ(start + 52, buffer.GetWriteDataPointer(4, 2));
}

TEST(ThreadedStreamBuffer, GrowableModeGrowsAndNeverWraps)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 1000, kLabel);
    EXPECT_EQ(2147483647u, buffer.GetMaxNonStreamingSize());
    buffer.GetWriteDataPointer(996, 4);
    buffer.GetWriteDataPointer(200, 4); // end 1200
    // 996 + 200 = 1196 exceeds the initial 1000, and the capacity becomes 4096.
    EXPECT_EQ(4096u, buffer.GetBufferSize());
    EXPECT_EQ(1196u, buffer.GetCurrentSize());

    // Fills the buffer exactly to its end, which must not grow it yet; the 4 bytes after that do.
    buffer.GetWriteDataPointer(4096 - 1196, 4);
    EXPECT_EQ(4096u, buffer.GetCurrentSize());
    const char* before = static_cast<const char*>(buffer.GetBuffer());
    void* p = buffer.GetWriteDataPointer(4, 4); // end 4100
    EXPECT_EQ(8192u, buffer.GetBufferSize());
    // Compared with GetBuffer() read after the write, since growth may replace the storage;
    // pointers obtained earlier should not be kept.
    EXPECT_EQ(static_cast<const char*>(buffer.GetBuffer()) + 4096, p);
    (void)before;

    buffer.ResetGrowable();
    EXPECT_EQ(0u, buffer.GetCurrentSize());
}

TEST(ThreadedStreamBuffer, GrowableContentSurvivesGrowthAndReadsBackThroughAView)
{
    // Starts with no capacity, so the first write already has to grow, and 8000 bytes in total
    // force further growth.
    ThreadedStreamBuffer recorder(ThreadedStreamBuffer::kModeGrowable, 0, kLabel);
    for (uint32_t i = 0; i < 2000; i++)
        recorder.WriteValueType<uint32_t>(i * 3);
    // The view is given the recorder's own pointer and size, so recording has to be finished
    // before it is made.
    ThreadedStreamBuffer view(recorder.GetBuffer(), recorder.GetCurrentSize());
    EXPECT_EQ(ThreadedStreamBuffer::kModeReadOnly, view.GetMode());
    for (uint32_t i = 0; i < 2000; i++)
        ASSERT_EQ(i * 3, view.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBuffer, NullDestinationSkipsAStreamedBlock)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1024, kLabel);
    std::vector<uint8_t> block(300);
    Fill(block.data(), 300, 5);
    buffer.WriteStreamingData(block.data(), 300, 4, 64);
    buffer.WriteValueType<uint32_t>(0xC0FFEE);
    buffer.WriteSubmitData();

    // The reader still passes the writer's size, alignment and last argument, so it moves over the
    // same bytes without copying them. The marker that follows proves that it stopped in the right
    // place.
    buffer.ReadStreamingData(nullptr, 300, 4, 64);
    EXPECT_EQ(0xC0FFEEu, buffer.ReadValueType<uint32_t>());
}

TEST_F(StreamBufferTest, StreamedBlockLargerThanTheRingArrivesWhole)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 4096, kLabel);
    std::vector<uint8_t> source(10000);
    Fill(source.data(), 10000, 11);
    // Needs a second thread: 10000 bytes cannot fit into 4096, so the writer finishes only while
    // the reader frees space. The streaming call therefore has to publish its pieces itself,
    // before the final WriteSubmitData.
    std::thread producer([&] {
        buffer.WriteStreamingData(source.data(), 10000, 4, 1024);
        buffer.WriteValueType<uint32_t>(77);
        buffer.WriteSubmitData();
    });
    std::vector<uint8_t> destination(10000, 0);
    buffer.ReadStreamingData(destination.data(), 10000, 4, 1024);
    EXPECT_EQ(77u, buffer.ReadValueType<uint32_t>());
    buffer.ReadReleaseData();
    producer.join();
    EXPECT_TRUE(Matches(destination.data(), 10000, 11));
}

TEST_F(StreamBufferTest, ConsumerBlocksOnAnEmptyRingAndWakesOnSubmit)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kLabel);
    buffer.SetConsumerWaitCallback(ConsumerWait);
    std::atomic<bool> finished{false};
    std::atomic<bool> good{false};
    std::thread consumer([&] {
        good = ReadRecord(buffer, 16, 3);
        buffer.ReadReleaseData();
        finished = true;
    });
    WaitFor(g_ConsumerBlocks, finished);
    // One block and no wake yet: the consumer is inside its wait, as nothing was submitted.
    EXPECT_EQ(1, g_ConsumerBlocks.load());
    EXPECT_EQ(0, g_ConsumerWakes.load());
    EXPECT_FALSE(finished.load());
    WriteRecord(buffer, 16, 3);
    buffer.WriteSubmitData();
    consumer.join();
    EXPECT_TRUE(good.load());
    // Checked after the join, when each wait that began must also have ended.
    EXPECT_EQ(g_ConsumerBlocks.load(), g_ConsumerWakes.load());
}

TEST_F(StreamBufferTest, ProducerBlocksOnAFullRingAndWakesOnRelease)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kLabel);
    buffer.SetProducerWaitCallback(ProducerWait);
    // Two records of 32 fill the ring completely, so the third would land on the first.
    WriteRecord(buffer, 32, 1);
    WriteRecord(buffer, 32, 2);
    buffer.WriteSubmitData();
    std::atomic<bool> finished{false};
    std::thread producer([&] {
        WriteRecord(buffer, 32, 3);
        buffer.WriteSubmitData();
        finished = true;
    });
    WaitFor(g_ProducerBlocks, finished);
    EXPECT_EQ(1, g_ProducerBlocks.load());
    EXPECT_FALSE(finished.load());
    EXPECT_TRUE(ReadRecord(buffer, 32, 1));
    EXPECT_TRUE(ReadRecord(buffer, 32, 2)); // still intact: the producer waits
    // Reading alone frees nothing; this call is what lets the producer continue.
    buffer.ReadReleaseData();
    producer.join();
    EXPECT_EQ(g_ProducerBlocks.load(), g_ProducerWakes.load());
    EXPECT_TRUE(ReadRecord(buffer, 32, 3));
}

// Running totals start at each seed, so the 32-bit totals also wrap.
class StreamBufferPassBoundary : public StreamBufferTest, public ::testing::WithParamInterface<uint32_t>
{
};

// Apart from 0, the totals pass 2^32 after 64, 100 and 4 bytes: at the end of a pass, within the
// second pass, and inside the first record.
INSTANTIATE_TEST_SUITE_P(Seeds, StreamBufferPassBoundary, ::testing::Values(0u, 0xFFFFFFC0u, 0xFFFFFF9Cu, 0xFFFFFFFCu));

TEST_P(StreamBufferPassBoundary, ProducerTwoPassesAheadWaitsInsteadOfOverwriting)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kLabel);
    buffer.SetRunningTotalsForTesting(GetParam());
    buffer.SetProducerWaitCallback(ProducerWait);

    // Two records of 28 use 56 of 64 bytes, so every third record goes back to the start.
    WriteRecord(buffer, 28, 1);
    WriteRecord(buffer, 28, 2);
    buffer.WriteSubmitData();
    EXPECT_TRUE(ReadRecord(buffer, 28, 1));
    EXPECT_TRUE(ReadRecord(buffer, 28, 2));
    buffer.ReadReleaseData();

    WriteRecord(buffer, 28, 3); // wraps into the next pass
    WriteRecord(buffer, 28, 4);
    buffer.WriteSubmitData();

    // The next record wraps again, onto bytes the consumer has not read.
    std::atomic<bool> finished{false};
    std::thread producer([&] {
        WriteRecord(buffer, 28, 5);
        buffer.WriteSubmitData();
        finished = true;
    });
    WaitFor(g_ProducerBlocks, finished);
    EXPECT_FALSE(finished.load());
    // Record 5 needs the bytes of record 3, so releasing that one makes room while record 4 is
    // still unread. Its content is checked next to show that it was not overwritten.
    EXPECT_TRUE(ReadRecord(buffer, 28, 3));
    buffer.ReadReleaseData();
    EXPECT_TRUE(ReadRecord(buffer, 28, 4));
    buffer.ReadReleaseData();
    EXPECT_TRUE(ReadRecord(buffer, 28, 5));
    buffer.ReadReleaseData();
    producer.join();
    EXPECT_EQ(1, g_ProducerBlocks.load());
}

TEST_P(StreamBufferPassBoundary, ConsumerWrappingOnAnEmptyRingWaitsForData)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64, kLabel);
    buffer.SetRunningTotalsForTesting(GetParam());
    buffer.SetConsumerWaitCallback(ConsumerWait);

    WriteRecord(buffer, 28, 1);
    WriteRecord(buffer, 28, 2);
    buffer.WriteSubmitData();
    EXPECT_TRUE(ReadRecord(buffer, 28, 1));
    EXPECT_TRUE(ReadRecord(buffer, 28, 2));
    buffer.ReadReleaseData();

    std::atomic<bool> finished{false};
    std::atomic<bool> good{false};
    // The start of the ring still holds the bytes of record 1. A reader that went on without
    // waiting would find seed 1 instead of 3 and fail the match.
    std::thread consumer([&] {
        good = ReadRecord(buffer, 28, 3); // wraps into a pass with nothing written yet
        buffer.ReadReleaseData();
        finished = true;
    });
    WaitFor(g_ConsumerBlocks, finished);
    EXPECT_FALSE(finished.load());
    WriteRecord(buffer, 28, 3);
    buffer.WriteSubmitData();
    consumer.join();
    EXPECT_TRUE(good.load());
}

TEST_P(StreamBufferPassBoundary, TwoThreadStressKeepsEveryRecordIntact)
{
    // Sizes run from 4 to 512 bytes, at most half of the ring. Index 1 gives 4 + 101 = 105; the
    // unsigned product wraps the same way on both sides.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1024, kLabel);
    buffer.SetRunningTotalsForTesting(GetParam());
    const uint32_t kRecords = 50000;
    // Both sides derive the same sizes and alignments from the index. Each
    // side commits every record: a side that holds back what it wrote or
    // read while the other waits for it would stall both.
    auto sizeOf = [](uint32_t i) { return 4 + (i * 2654435761u >> 7) % 509; };
    auto alignOf = [](uint32_t i) { return (i % 3 == 0) ? 16u : 4u; };

    std::thread producer([&] {
        for (uint32_t i = 0; i < kRecords; i++)
        {
            uint32_t size = sizeOf(i);
            Fill(buffer.GetWriteDataPointer(size, alignOf(i)), size, uint8_t(i));
            buffer.WriteSubmitData();
        }
    });
    // Mismatches are counted and not asserted in the loop, because leaving it early would strand
    // the producer waiting for space.
    uint32_t bad = 0;
    for (uint32_t i = 0; i < kRecords; i++)
    {
        uint32_t size = sizeOf(i);
        if (!Matches(buffer.GetReadDataPointer(size, alignOf(i)), size, uint8_t(i)))
            bad++;
        buffer.ReadReleaseData();
    }
    producer.join();
    EXPECT_EQ(0u, bad);
}

// Both sides keep reaching their sleeping path: the ring is small, and each
// side pauses at random so that the other drains or fills it and goes to
// sleep just as the next publish or release lands. A wake-up lost between
// a side's publish and the other's decision to sleep would leave both
// waiting; the watchdog counts such stalls and wakes both sides to go on.
TEST_F(StreamBufferTest, NoSleeperIsMissedByAPublishOrRelease)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kLabel);
    buffer.SetProducerWaitCallback(ProducerWait);
    buffer.SetConsumerWaitCallback(ConsumerWait);
    const uint32_t kRecords = 40000;
    // 4 to 64 bytes, so the ring holds only a handful of records and soon runs full or empty.
    auto sizeOf = [](uint32_t i) { return 4 + (i * 2654435761u >> 9) % 61; };
    // A pause of 0 to 1.5 ms on one record in 32: longer than a side spins
    // before it sleeps, at times, and shorter at others.
    auto pause = [](uint32_t& state) {
        // Steps a simple generator whose state belongs to the calling side, so the two sides pause
        // independently. Only a state with its top five bits at zero goes on to the wait.
        state = state * 1664525u + 1013904223u;
        if ((state >> 27) != 0)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds((state >> 4) % 1500000);
        while (std::chrono::steady_clock::now() < until)
        {
        }
    };
    // Raised by both sides, so it stands still only when neither of them completes a record.
    std::atomic<uint32_t> progress{0};
    std::atomic<bool> done{false};
    std::atomic<int> stalls{0};

    std::thread watchdog([&] {
        uint32_t seen = 0;
        auto last = std::chrono::steady_clock::now();
        while (!done.load())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const uint32_t now = progress.load();
            if (now != seen)
            {
                seen = now;
                last = std::chrono::steady_clock::now();
            }
            else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(2))
            {
                // Signals both sides, so that a lost wake-up shows as a count at the end instead
                // of a test that hangs.
                stalls++;
                buffer.SendWriteSignal();
                buffer.SendReadSignal();
                // Restarts the two seconds, so a lasting stall is counted and signalled again.
                last = std::chrono::steady_clock::now();
            }
        }
    });
    std::thread producer([&] {
        uint32_t state = 12345;
        for (uint32_t i = 0; i < kRecords; i++)
        {
            const uint32_t size = sizeOf(i);
            Fill(buffer.GetWriteDataPointer(size, 4), size, uint8_t(i));
            // Holds back a finished record, so the reader can run dry and fall asleep just before
            // the submit.
            pause(state);
            buffer.WriteSubmitData();
            progress++;
        }
    });
    uint32_t bad = 0;
    uint32_t state = 54321;
    for (uint32_t i = 0; i < kRecords; i++)
    {
        const uint32_t size = sizeOf(i);
        if (!Matches(buffer.GetReadDataPointer(size, 4), size, uint8_t(i)))
            bad++;
        // Holds back the space in the same way, so that the writer fills the ring and sleeps just
        // before the release.
        pause(state);
        buffer.ReadReleaseData();
        progress++;
    }
    producer.join();
    // Set only after the producer is joined, so the watchdog can still wake a stalled side until
    // both are finished.
    done = true;
    watchdog.join();
    EXPECT_EQ(0u, bad);
    EXPECT_EQ(0, stalls.load()) << "a side slept through the other's publish or release";
    // Without enough real sleeps on each side, zero stalls would prove nothing.
    EXPECT_GT(g_ConsumerBlocks.load(), 20) << "the reader's sleeping path was exercised";
    EXPECT_GT(g_ProducerBlocks.load(), 20) << "the writer's sleeping path was exercised";
}
