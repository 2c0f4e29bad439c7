#pragma once
// A byte stream from exactly one producer thread to one consumer thread.
// Threaded mode is a ring buffer; read mode is a view over a finished block;
// growable mode is a recording buffer written by one thread. Both sides
// compute the same positions from the same sizes and alignments, so the
// consumer must ask for exactly what the producer wrote.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Semaphore;

class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    // Called with true just before a side blocks and with false after it wakes.
    typedef void (*WaitCallback)(bool waiting);

    ThreadedStreamBuffer(Mode mode, size_t size, MemLabelId label);
    // A read-only view over data the buffer does not own.
    ThreadedStreamBuffer(const void* data, size_t size);
    explicit ThreadedStreamBuffer(MemLabelId label);
    virtual ~ThreadedStreamBuffer();

    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, size_t size);
    void ResetGrowable();

    Mode GetMode() const { return m_Mode; }
    size_t GetCurrentSize() const;
    // Bytes of storage the producer writes into.
    uint32_t GetBufferSize() const { return m_Writer.bufferSize; }
    const void* GetBuffer() const { return m_Reader.buffer; }
    uint32_t GetMaxNonStreamingSize() const { return m_MaxNonStreamingSize; }

    // Producer side (one thread). A record larger than the whole buffer (in
    // the threaded and read modes) is an error: it is neither written nor
    // read, both sides get a scratch block for it and their positions stay.
    template<class T> T* GetWritePointer() { return static_cast<T*>(GetWriteDataPointer(sizeof(T), alignof(T))); }
    template<class T> void WriteValueType(const T& value) { *GetWritePointer<T>() = value; }
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment);
    // Publishes everything written so far and wakes a waiting consumer.
    void WriteSubmitData();
    void WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    // Consumer side (one thread).
    template<class T> const T* GetReadPointer() { return static_cast<const T*>(GetReadDataPointer(sizeof(T), alignof(T))); }
    template<class T> T ReadValueType() { return *GetReadPointer<T>(); }
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment);
    // Releases everything read so far and wakes a waiting producer.
    void ReadReleaseData();
    // A null destination skips the block.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    void SetConsumerWaitCallback(WaitCallback callback) { m_Reader.waitCallback = callback; }
    void SetProducerWaitCallback(WaitCallback callback) { m_Writer.waitCallback = callback; }

    void SendWriteSignal();
    void SendReadSignal();
    virtual void WakeConsumerThread();

    // Test hook: starts both sides of an empty buffer at the given running
    // total, so that the 32-bit totals can be made to wrap.
    void SetRunningTotalsForTesting(uint32_t total);

    // How far into its current pass a side may go: limitTotal - ownBase taken
    // modulo 2^32 as a signed value, clamped to 0 .. bufferSize. A side that
    // has wrapped ahead of the other sees a negative difference, which must
    // read as "wait", not as a whole free pass.
    static uint32_t ClampedPassEnd(uint32_t limitTotal, uint32_t ownBase, uint32_t bufferSize);

protected:
    virtual void SetDefaults();
    virtual void HandleOutOfBufferToReadFrom(uint32_t& position, uint32_t& end);
    virtual void HandleOutOfBufferToWriteTo(uint32_t& position, uint32_t& end);

private:
    struct Side
    {
        char* buffer;
        uint32_t position;
        uint32_t end;
        uint32_t bufferSize;
        uint32_t base;
        // Raised by the other side before it sleeps on its semaphore.
        std::atomic<int32_t> peerWaiting;
        WaitCallback waitCallback;
        // Where a record that can never fit the buffer goes instead (owned).
        char* scratch;
        uint32_t scratchSize;
    };

    static uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
    void* WriteDataPointerOutOfBuffer(uint32_t position, uint32_t end, uint32_t size, uint32_t alignment);
    const void* ReadDataPointerOutOfBuffer(uint32_t position, uint32_t end, uint32_t size, uint32_t alignment);
    void* OversizedRecord(Side& side, uint32_t size);
    void ReallocateStorage(size_t size);
    uint32_t UpdateWriteEnd();
    uint32_t UpdateReadEnd();

    Mode m_Mode;
    uint32_t m_MaxNonStreamingSize;
    char* m_Storage;
    MemLabelId m_Label;
    Semaphore* m_ReadSemaphore;
    Semaphore* m_WriteSemaphore;

    alignas(64) std::atomic<uint32_t> m_ReadTotal;
    alignas(64) std::atomic<uint32_t> m_WriteTotal;
    alignas(64) Side m_Reader;
    alignas(64) Side m_Writer;
};

inline void* ThreadedStreamBuffer::GetWriteDataPointer(uint32_t size, uint32_t alignment)
{
    if (alignment < 4)
        alignment = 4;
    uint32_t position = AlignUp(m_Writer.position, alignment);
    uint32_t end = AlignUp(position + size, alignment);
    if (end > m_Writer.end)
        return WriteDataPointerOutOfBuffer(position, end, size, alignment);
    m_Writer.position = end;
    return m_Writer.buffer + position;
}

inline const void* ThreadedStreamBuffer::GetReadDataPointer(uint32_t size, uint32_t alignment)
{
    if (alignment < 4)
        alignment = 4;
    uint32_t position = AlignUp(m_Reader.position, alignment);
    uint32_t end = AlignUp(position + size, alignment);
    if (end > m_Reader.end)
        return ReadDataPointerOutOfBuffer(position, end, size, alignment);
    m_Reader.position = end;
    return m_Reader.buffer + position;
}
