#pragma once
// A read cursor over the blocks of a back end. The fast path of every read is
// a bounds test and a copy inside the locked block; crossings go out of line.
// Reads outside the range given to InitRead log the corrupted-file message
// once; from then on every read gives zeros and moves nothing.

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <cstring>

class CachedReader
{
public:
    CachedReader();

    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);
    void InitResourceImages(const ResourceImageGroup& group);
    // The final absolute position; unlocks the block.
    size_t End();

    template<class T>
    void Read(T& value)
    {
        if (m_CachePosition + sizeof(T) <= m_CacheEnd)
        {
            std::memcpy(&value, m_CachePosition, sizeof(T));
            m_CachePosition += sizeof(T);
        }
        else
            UpdateReadCache(&value, sizeof(T));
    }
    template<class T>
    void Read(T& value, size_t position)
    {
        SetPosition(position);
        Read(value);
    }
    // Whole blocks of a large read go straight from the back end into the destination.
    void Read(void* destination, size_t size);
    void Skip(size_t size);
    void Align4Read();

    size_t GetPosition() const { return static_cast<size_t>(m_CachePosition - m_CacheStart) + m_Block * m_CacheSize; }
    void SetPosition(size_t position);
    // Bytes between the position and the end of the range; 0 once out of bounds.
    size_t GetRemainingBytes() const;
    bool IsOutOfBounds() const { return m_OutOfBoundsRead; }
    // Logs the corrupted-file message (once per reader) without a read.
    void ReportCorruption();

    CacheReaderBase* GetCacher() const { return m_Cacher; }
    ResourceImage* GetResourceImage(int kind) const { return m_ResourceImages[kind]; }

private:
    void UpdateReadCache(void* destination, size_t size);
    // True when [position, position + size) is not readable; logs once.
    bool OutOfBoundsError(size_t position, size_t size);
    void LockBlock(size_t block);

    uint8_t* m_CachePosition;
    uint8_t* m_CacheStart;
    uint8_t* m_CacheEnd;
    CacheReaderBase* m_Cacher;
    size_t m_Block; // kNoBlock when none
    size_t m_CacheSize;
    size_t m_MinimumPosition;
    size_t m_MaximumPosition;
    bool m_OutOfBoundsRead;
    ResourceImage* m_ResourceImages[kResourceImageCount];

    static constexpr size_t kNoBlock = ~static_cast<size_t>(0);
};
