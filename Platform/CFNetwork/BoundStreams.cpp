/*
 * Carries bytes from an output stream to an input stream through one ring buffer, with all shared
 * state guarded by its mutex. Neither end blocks: write stores what fits, and read takes what is
 * there. A read that finds the open pipe empty returns -1 and arms a single wake, which the next
 * write that stores bytes, or the closing of the output, fires. Once the output is closed, the
 * reader drains what is left and then gets 0.
 */
#include "Platform/CFNetwork/BoundStreams.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace cfnetwork
{
// A ring buffer shared by the two ends.
class BoundStreamBuffer
{
public:
    // At least one byte, since positions are taken modulo the size.
    explicit BoundStreamBuffer(size_t size) : m_Bytes(size == 0 ? 1 : size) {}

    std::mutex mutex;
    std::vector<uint8_t> m_Bytes;
    // Index of the oldest unread byte; the next write goes to (m_Start + m_Count) % size.
    size_t m_Start = 0;
    size_t m_Count = 0;
    NSStreamStatus m_InputStatus = NSStreamStatus::kNotOpen;
    NSStreamStatus m_OutputStatus = NSStreamStatus::kNotOpen;
    bool m_ReaderWaiting = false;
    bool m_WasRead = false;
    std::function<void()> m_Readable;

    // Taken under the lock, called after it is let go.
    std::function<void()> TakeWakeLocked()
    {
        // Clearing the flag makes the wake fire once per empty read. The caller runs the copy
        // unlocked because the mutex is not recursive, and a callback that calls read would lock
        // it again.
        if (!m_ReaderWaiting)
            return nullptr;
        m_ReaderWaiting = false;
        return m_Readable;
    }
};

void NSInputStream::open()
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    // Only a stream never opened or closed can open; a closed one stays closed.
    if (m_Buffer->m_InputStatus == NSStreamStatus::kNotOpen)
        m_Buffer->m_InputStatus = NSStreamStatus::kOpen;
}

void NSInputStream::close()
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    m_Buffer->m_InputStatus = NSStreamStatus::kClosed;
    m_Buffer->m_Readable = nullptr;
}

int64_t NSInputStream::read(uint8_t* buffer, size_t length)
{
    BoundStreamBuffer& b = *m_Buffer;
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.m_InputStatus == NSStreamStatus::kAtEnd)
        return 0;
    if (b.m_InputStatus != NSStreamStatus::kOpen)
        return -1;
    if (b.m_Count == 0)
    {
        // Checked only when the buffer is empty, so bytes written before the close are still
        // delivered.
        if (b.m_OutputStatus == NSStreamStatus::kClosed)
        {
            b.m_InputStatus = NSStreamStatus::kAtEnd;
            return 0;
        }
        // Set under the same lock as the empty check, so no write can slip in between and leave
        // the reader asleep. The status stays kOpen, which tells this -1 from that of a closed
        // stream.
        b.m_ReaderWaiting = true;
        return -1;
    }
    size_t taken = 0;
    while (taken < length && b.m_Count > 0)
    {
        // A run stops at the end of the storage. With size 8, start 6, count 5 and length 10, the
        // first run takes 2 bytes and the second 3 from index 0.
        size_t run = std::min({length - taken, b.m_Count, b.m_Bytes.size() - b.m_Start});
        std::memcpy(buffer + taken, b.m_Bytes.data() + b.m_Start, run);
        taken += run;
        b.m_Start = (b.m_Start + run) % b.m_Bytes.size();
        b.m_Count -= run;
    }
    if (taken > 0)
        b.m_WasRead = true;
    return static_cast<int64_t>(taken);
}

bool NSInputStream::hasBytesAvailable() const
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    return m_Buffer->m_InputStatus == NSStreamStatus::kOpen && m_Buffer->m_Count > 0;
}

NSStreamStatus NSInputStream::streamStatus() const
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    return m_Buffer->m_InputStatus;
}

void NSInputStream::setReadableCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    m_Buffer->m_Readable = std::move(callback);
}

bool NSInputStream::wasRead() const
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    return m_Buffer->m_WasRead;
}

void NSOutputStream::open()
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    if (m_Buffer->m_OutputStatus == NSStreamStatus::kNotOpen)
        m_Buffer->m_OutputStatus = NSStreamStatus::kOpen;
}

void NSOutputStream::close()
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_Buffer->mutex);
        // A second close returns here.
        if (m_Buffer->m_OutputStatus == NSStreamStatus::kClosed)
            return;
        m_Buffer->m_OutputStatus = NSStreamStatus::kClosed;
        wake = m_Buffer->TakeWakeLocked();
    }
    if (wake)
        wake();
}

int64_t NSOutputStream::write(const uint8_t* bytes, size_t length)
{
    std::function<void()> wake;
    size_t taken = 0;
    {
        BoundStreamBuffer& b = *m_Buffer;
        std::lock_guard<std::mutex> lock(b.mutex);
        // An input that is not open yet is accepted; its bytes wait in the buffer.
        if (b.m_OutputStatus != NSStreamStatus::kOpen || b.m_InputStatus == NSStreamStatus::kClosed)
            return -1;
        const size_t size = b.m_Bytes.size();
        // A full buffer ends the loop early, so the result may be short or 0 and the caller must
        // offer the rest again.
        while (taken < length && b.m_Count < size)
        {
            size_t end = (b.m_Start + b.m_Count) % size;
            size_t run = std::min({length - taken, size - b.m_Count, size - end});
            std::memcpy(b.m_Bytes.data() + end, bytes + taken, run);
            taken += run;
            b.m_Count += run;
        }
        if (taken > 0)
            wake = b.TakeWakeLocked();
    }
    if (wake)
        wake();
    return static_cast<int64_t>(taken);
}

bool NSOutputStream::hasSpaceAvailable() const
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    return m_Buffer->m_OutputStatus == NSStreamStatus::kOpen && m_Buffer->m_Count < m_Buffer->m_Bytes.size();
}

NSStreamStatus NSOutputStream::streamStatus() const
{
    std::lock_guard<std::mutex> lock(m_Buffer->mutex);
    return m_Buffer->m_OutputStatus;
}

// Both ends start as kNotOpen and must each be opened before bytes can pass through.
BoundStreamPair CreateBoundStreamPair(size_t bufferSize)
{
    auto buffer = std::make_shared<BoundStreamBuffer>(bufferSize);
    return BoundStreamPair{std::make_shared<NSInputStream>(buffer), std::make_shared<NSOutputStream>(buffer)};
}
} // namespace cfnetwork
