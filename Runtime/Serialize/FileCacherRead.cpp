/*
 * Serves blocks of one file from two buffers. A lock looks for the block in both slots, reads it
 * synchronously on a miss, and can then queue the following block into the other slot. The lock
 * count keeps read-ahead away from a buffer in use. DirectRead has a command of its own, so large
 * reads leave both slots alone.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, size_t cacheSize, bool readAhead)
    : m_Label(label), m_CacheSize(cacheSize), m_FileSize(0), m_Path(PathToAbsolutePath(path)), m_ReadAhead(readAhead)
{
    int64_t length = ::GetFileLength(m_Path);
    m_FileSize = length > 0 ? static_cast<size_t>(length) : 0;
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(VORLA_MALLOC(m_Label, m_CacheSize));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        // A queued read still writes into the buffer, so it has to finish before the buffer is
        // freed.
        WaitForSlot(slot);
        VORLA_FREE(m_Label, slot.buffer);
    }
    AsyncReadForceCloseFile(m_Path);
}

size_t FileCacherRead::BytesOfBlock(size_t block) const
{
    size_t start = block * m_CacheSize;
    // A 250-byte file in 100-byte blocks gives 100, 100, 50, then 0 from block 3 on.
    return start < m_FileSize ? std::min(m_CacheSize, m_FileSize - start) : 0;
}

void FileCacherRead::WaitForSlot(Slot& slot)
{
    if (slot.command.status == AsyncReadCommand::kReadQueued)
        AsyncReadWaitDone(slot.command);
}

void FileCacherRead::StartRead(Slot& slot, size_t block)
{
    // The block number is set before the data arrives, so LockCacheBlock can find the slot and
    // wait for it. The slot's previous read must be finished before this call.
    slot.block = block;
    slot.bytes = BytesOfBlock(block);
    slot.command.path = m_Path;
    slot.command.buffer = slot.buffer;
    slot.command.offset = block * m_CacheSize;
    slot.command.size = slot.bytes;
    AsyncReadRequest(slot.command);
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            chosen = &slot;
    if (chosen == nullptr)
    {
        for (int i = kSlotCount - 1; i >= 0 && chosen == nullptr; --i)
            if (m_Slots[i].locks == 0)
                chosen = &m_Slots[i];
        if (chosen == nullptr)
            chosen = &m_Slots[0];
        WaitForSlot(*chosen);
        chosen->block = block;
        chosen->bytes = BytesOfBlock(block);
        if (chosen->bytes > 0)
        {
            chosen->command.path = m_Path;
            chosen->command.buffer = chosen->buffer;
            chosen->command.offset = block * m_CacheSize;
            chosen->command.size = chosen->bytes;
            SyncReadRequest(chosen->command);
        }
    }
    // A hit can be a read-ahead that is still in flight.
    WaitForSlot(*chosen);
    // A failed read must not hand out stale bytes of another block.
    if (chosen->command.status == AsyncReadCommand::kReadFailed)
        std::memset(chosen->buffer, 0, chosen->bytes);
    ++chosen->locks;
    *begin = chosen->buffer;
    *end = chosen->buffer + chosen->bytes;

    if (m_ReadAhead && BytesOfBlock(block + 1) > 0)
    {
        // Reading forward alternates the slots: block 0 goes into slot 1 and block 1 is queued
        // into slot 0; locking block 1, once block 0 is unlocked, queues block 2 into slot 1.
        Slot& other = chosen == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
        if (other.locks == 0 && other.block != block + 1)
        {
            WaitForSlot(other);
            StartRead(other, block + 1);
        }
    }
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block && slot.locks > 0)
        {
            // The bytes stay in the buffer, so locking the block again needs no read until the
            // slot is reused.
            --slot.locks;
            return;
        }
}

bool FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        DebugStringToFile("m_FileSize - position < size", 0, __FILE__, __LINE__, 0x8011);
    m_DirectCommand.path = m_Path;
    m_DirectCommand.buffer = destination;
    m_DirectCommand.offset = position;
    m_DirectCommand.size = size;
    SyncReadRequest(m_DirectCommand);
    // A file that shrank since it was opened reads short: no stale bytes stay.
    if (m_DirectCommand.status == AsyncReadCommand::kReadDone)
        return true;
    std::memset(destination, 0, size);
    return false;
}
