#pragma once
// Contents of an in-memory file, shared by reference count between the memory
// file system's nodes and open files. Each object guards its bytes with its
// own mutex, so any thread may read and write it.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    explicit MemoryFileData(MemLabelId label) : ThreadSharedObject<MemoryFileData>(label) {}

    // Holds the data's mutex until Unlock; *data is the whole content (or null).
    virtual void Lock(void** data) = 0;
    virtual void Unlock(void* data) = 0;
    virtual uint64_t Read(uint64_t offset, uint64_t size, void* destination) const = 0;
    virtual uint64_t Write(uint64_t offset, uint64_t size, const void* source) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t Size() const = 0;
    // A new object with reference count 1.
    virtual MemoryFileData* Clone() const = 0;
};

// One contiguous buffer; it may view an outside buffer it does not own, which
// then never grows.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    void Lock(void** data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) const override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t Size() const override;
    MemoryFileData* Clone() const override;

private:
    void Grow(uint64_t capacity);

    MemLabelId m_Label;
    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
    mutable Mutex m_Mutex;
};

// A table of fixed-size blocks; a block never written reads as zeros and
// written bytes never move.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    void Lock(void** data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) const override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    void SetLength(uint64_t length) override;
    uint64_t Size() const override;
    MemoryFileData* Clone() const override;

    size_t BlockCount() const { return m_Blocks.size(); }
    bool IsBlockAllocated(size_t index) const { return index < m_Blocks.size() && m_Blocks[index] != nullptr; }

private:
    void AdjustBlockCount(size_t count);

    MemLabelId m_Label;
    uint32_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    mutable Mutex m_Mutex;
};

constexpr uint32_t kMemoryFileBlockSize = 8192;
