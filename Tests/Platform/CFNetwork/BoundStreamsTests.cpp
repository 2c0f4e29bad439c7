/*
 * Drives the two ends of a bounded in-memory byte stream and pins down what their return values
 * mean. A positive count is bytes moved. A write gives 0 when the buffer is full and -1 when the
 * stream is unopened or its reader has closed. A read gives -1 while nothing is there yet and 0
 * once the writer has closed and the buffer is drained. The last test relies on these values to
 * run both ends on separate threads.
 */
#include "Platform/CFNetwork/BoundStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using cfnetwork::NSStreamStatus;

namespace
{
TEST(BoundStreamsTest, WritesTakeWhatFitsAndReadsKeepTheOrder)
{
    cfnetwork::BoundStreamPair pair = cfnetwork::CreateBoundStreamPair(1024);
    std::string text;
    // The text repeats every 90 characters, which does not divide 1024, so bytes delivered from
    // the wrong turn of the buffer would not match.
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char>(' ' + i % 90);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());

    EXPECT_EQ(pair.output->write(bytes, 10), -1) << "not open yet";
    pair.output->open();
    pair.input->open();
    uint8_t buffer[700];
    EXPECT_EQ(pair.input->read(buffer, sizeof(buffer)), -1) << "nothing written yet";

    // Reads of 700 and writes of what remains, wrapping round the buffer.
    std::string received;
    size_t written = 0;
    while (received.size() < text.size())
    {
        if (written < text.size())
        {
            int64_t taken = pair.output->write(bytes + written, text.size() - written);
            ASSERT_GE(taken, 0);
            EXPECT_LE(taken, 1024);
            written += static_cast<size_t>(taken);
            // The writer closes while bytes are still buffered; the loop then goes on reading, and
            // those bytes must arrive before any 0.
            if (written == text.size())
                pair.output->close();
        }
        int64_t read = pair.input->read(buffer, sizeof(buffer));
        ASSERT_GT(read, 0);
        received.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(read));
    }
    EXPECT_EQ(received, text);
    EXPECT_EQ(pair.input->read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(pair.input->streamStatus(), NSStreamStatus::kAtEnd);
    EXPECT_TRUE(pair.input->wasRead());
}

TEST(BoundStreamsTest, FullBufferTakesNothingAndAClosedReaderRefuses)
{
    cfnetwork::BoundStreamPair pair = cfnetwork::CreateBoundStreamPair(1024);
    pair.output->open();
    pair.input->open();
    std::string big(3000, 'x');
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(big.data());
    EXPECT_EQ(pair.output->write(bytes, big.size()), 1024);
    EXPECT_FALSE(pair.output->hasSpaceAvailable());
    // Full is 0, a state that passes; the -1 after the reader closes is final.
    EXPECT_EQ(pair.output->write(bytes, big.size()), 0);
    EXPECT_TRUE(pair.input->hasBytesAvailable());
    // Asking whether bytes are available does not count as reading.
    EXPECT_FALSE(pair.input->wasRead());
    pair.input->close();
    EXPECT_EQ(pair.output->write(bytes, 1), -1);
}

TEST(BoundStreamsTest, AReaderThatFoundNothingIsToldOfBytesOnce)
{
    cfnetwork::BoundStreamPair pair = cfnetwork::CreateBoundStreamPair(16);
    pair.output->open();
    pair.input->open();
    int calls = 0;
    pair.input->setReadableCallback([&calls] { ++calls; });
    const uint8_t byte = 'a';
    pair.output->write(&byte, 1);
    EXPECT_EQ(calls, 0) << "nobody was waiting";
    uint8_t buffer[16];
    EXPECT_EQ(pair.input->read(buffer, 16), 1);
    // This empty read is what arms the callback. The next write fires it once and disarms it, so
    // the second write adds no call.
    EXPECT_EQ(pair.input->read(buffer, 16), -1);
    pair.output->write(&byte, 1);
    pair.output->write(&byte, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pair.input->read(buffer, 16), 2);
    EXPECT_EQ(pair.input->read(buffer, 16), -1);
    pair.output->close();
    // Closing also wakes a waiting reader, which would otherwise never learn of the end.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(pair.input->read(buffer, 16), 0);
}

TEST(BoundStreamsTest, OneWriterOneReaderOnTwoThreads)
{
    cfnetwork::BoundStreamPair pair = cfnetwork::CreateBoundStreamPair(1024);
    pair.output->open();
    pair.input->open();
    const size_t total = 1 << 20;
    std::thread writer([&pair, total] {
        std::vector<uint8_t> block(4096);
        size_t sent = 0;
        while (sent < total)
        {
            // Each byte depends on its absolute position, so a partly taken block is rebuilt
            // correctly: after 1024 bytes the next block starts with 1024 % 253 = 12.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<uint8_t>((sent + i) % 253);
            int64_t taken = pair.output->write(block.data(), std::min(block.size(), total - sent));
            if (taken <= 0)
                std::this_thread::yield();
            else
                sent += static_cast<size_t>(taken);
        }
        pair.output->close();
    });
    size_t received = 0;
    bool inOrder = true;
    uint8_t buffer[777];
    for (;;)
    {
        int64_t read = pair.input->read(buffer, sizeof(buffer));
        // Only 0 ends the loop; -1 means the writer has not caught up, and the read is tried
        // again.
        if (read == 0)
            break;
        if (read < 0)
        {
            std::this_thread::yield();
            continue;
        }
        for (int64_t i = 0; i < read; ++i)
            inOrder = inOrder && buffer[i] == (received + i) % 253;
        received += static_cast<size_t>(read);
    }
    // The thread must be joined before it is destroyed, or the program terminates.
    writer.join();
    EXPECT_EQ(received, total);
    EXPECT_TRUE(inOrder);
}
} // namespace
