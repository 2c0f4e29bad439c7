#pragma once
// A bound stream pair: what is written to the output end is read from the
// input end, through a buffer of fixed size. Writes never block: they take
// what fits. Either end may be used from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace cfnetwork
{
class BoundStreamBuffer;

enum class NSStreamStatus
{
    kNotOpen,
    kOpen,
    kAtEnd,
    kClosed,
    kError,
};

class NSInputStream
{
public:
    explicit NSInputStream(std::shared_ptr<BoundStreamBuffer> buffer) : m_Buffer(std::move(buffer)) {}
    void open();
    void close();
    // Bytes read; 0 when the writer closed and all was read (at end); -1 when
    // nothing is there yet (the writer is still open) or the stream is not open.
    int64_t read(uint8_t* buffer, size_t length);
    bool hasBytesAvailable() const;
    NSStreamStatus streamStatus() const;
    // Called (on the writer's thread) when bytes arrive or the writer closes
    // after a read found nothing; replaces the previous one.
    void setReadableCallback(std::function<void()> callback);
    // Whether any byte was ever read: such a stream cannot be sent again.
    bool wasRead() const;

private:
    std::shared_ptr<BoundStreamBuffer> m_Buffer;
};

class NSOutputStream
{
public:
    explicit NSOutputStream(std::shared_ptr<BoundStreamBuffer> buffer) : m_Buffer(std::move(buffer)) {}
    void open();
    // Closing is the end of the data for the reader.
    void close();
    // Bytes taken (0 when the buffer is full); -1 when not open or the
    // reading end was closed.
    int64_t write(const uint8_t* bytes, size_t length);
    bool hasSpaceAvailable() const;
    NSStreamStatus streamStatus() const;

private:
    std::shared_ptr<BoundStreamBuffer> m_Buffer;
};

struct BoundStreamPair
{
    std::shared_ptr<NSInputStream> input;
    std::shared_ptr<NSOutputStream> output;
};

// Both ends start not open; a size of 0 is taken as 1.
BoundStreamPair CreateBoundStreamPair(size_t bufferSize);
} // namespace cfnetwork
