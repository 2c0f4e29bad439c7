#pragma once
// The reader back end over one file: two block slots filled through the
// asynchronous reader, with an optional read-ahead of the next block. Needs the
// asynchronous reader to be running. One thread at a time.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemLabelId label, const core::string& path, size_t cacheSize, bool readAhead);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

private:
    enum { kSlotCount = 2 };
    static constexpr size_t kNoBlock = ~static_cast<size_t>(0);

    struct Slot
    {
        uint8_t* buffer = nullptr;
        size_t block = kNoBlock;
        size_t bytes = 0;
        // Readers holding the block: a second reader of the same block (a
        // look-up in the middle of a read) must not release the first one's.
        int locks = 0;
        AsyncReadCommand command;
    };

    size_t BytesOfBlock(size_t block) const;
    void WaitForSlot(Slot& slot);
    void StartRead(Slot& slot, size_t block);

    MemLabelId m_Label;
    size_t m_CacheSize;
    size_t m_FileSize;
    core::string m_Path;
    bool m_ReadAhead;
    Slot m_Slots[kSlotCount];
    AsyncReadCommand m_DirectCommand;
};
