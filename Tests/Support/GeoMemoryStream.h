/*
 * Feeds a reader from a byte vector, which the chained builder calls can put together by hand. The
 * stream owns its bytes, and its position and ok flag carry over from one call to the next.
 */
#pragma once
// The GI kit's input stream over bytes in memory, and a little-endian byte
// builder for hand-made data files.

#include "Platform/Enlighten/GeoCore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace geotests
{
class MemoryStream : public Geo::IGeoStream
{
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    size_t Read(void* buffer, size_t elementSize, size_t count) override
    {
        if (elementSize == 0 || count == 0)
            return 0;
        // The inner min keeps the subtraction from wrapping when the position was set past the
        // end. Only whole elements are read: with 10 bytes, position 4 and two 4-byte elements
        // asked for, 6 / 4 gives 1, so the position becomes 8.
        const size_t whole = std::min(count, (m_Bytes.size() - std::min<size_t>(m_Position, m_Bytes.size())) / elementSize);
        if (whole != 0)
            std::memcpy(buffer, m_Bytes.data() + m_Position, whole * elementSize);
        m_Position += whole * elementSize;
        // A short read clears the flag for good; SetPosition does not set it again.
        if (whole < count)
            m_Ok = false;
        return whole;
    }
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = size_t(position);
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    uint64_t GetBytesLeft() const override { return m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
    bool m_Ok = true;
};

class Bytes
{
public:
    Bytes& U32(uint32_t v) { return Put(&v, 4); }
    Bytes& I32(int32_t v) { return Put(&v, 4); }
    Bytes& F32(float v) { return Put(&v, 4); }
    Bytes& Put(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Data.insert(m_Data.end(), p, p + size);
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};
} // namespace geotests
