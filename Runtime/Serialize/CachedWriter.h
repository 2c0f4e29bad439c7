#pragma once
// A write cursor over the blocks of a back end; the mirror of CachedReader.

#include "Runtime/Serialize/CacheReaderBase.h"

#include <cstring>

class CachedWriter
{
public:
    CachedWriter();

    void InitWrite(CacheWriterBase& cacher);
    // Unlocks the block and hands the final size to the back end.
    bool CompleteWriting();

    template<class T>
    void Write(const T& value)
    {
        if (m_CachePosition + sizeof(T) < m_CacheEnd)
        {
            std::memcpy(m_CachePosition, &value, sizeof(T));
            m_CachePosition += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }
    void Write(const void* source, size_t size);
    void Align4Write();

    size_t GetPosition() const { return static_cast<size_t>(m_CachePosition - m_CacheStart) + m_Block * m_CacheSize; }
    void SetPosition(size_t position);
    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    void UpdateWriteCache(const void* source, size_t size);

    uint8_t* m_CachePosition;
    uint8_t* m_CacheStart;
    uint8_t* m_CacheEnd;
    size_t m_Block;
    size_t m_CacheSize;
    CacheWriterBase* m_Cacher;
};
