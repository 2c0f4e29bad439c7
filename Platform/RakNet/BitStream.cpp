#include "BitStream.h"

#include <algorithm>
#include <cstdlib>

namespace RakNet
{
BitStream::BitStream() = default;

BitStream::BitStream(size_t initialBytes)
{
    Reserve(initialBytes * 8);
}

BitStream::BitStream(const uint8_t* data, size_t length, bool copy)
{
    if (copy)
    {
        Reserve(length * 8);
        if (length)
            std::memcpy(m_Data, data, length);
    }
    else
    {
        m_Data = const_cast<uint8_t*>(data);
        m_CapacityBytes = length;
        m_Owned = false;
    }
    m_WriteOffset = length * 8;
}

BitStream::BitStream(const BitStream& other)
{
    *this = other;
}

BitStream& BitStream::operator=(const BitStream& other)
{
    if (this == &other)
        return *this;
    Reset();
    if (!m_Owned)
    {
        m_Data = nullptr;
        m_CapacityBytes = 0;
        m_Owned = true;
    }
    Reserve(other.m_WriteOffset);
    if (other.m_WriteOffset)
        std::memcpy(m_Data, other.m_Data, other.GetNumberOfBytesUsed());
    m_WriteOffset = other.m_WriteOffset;
    m_ReadOffset = other.m_ReadOffset;
    return *this;
}

BitStream::~BitStream()
{
    if (m_Owned)
        std::free(m_Data);
}

void BitStream::Reset()
{
    m_WriteOffset = 0;
    m_ReadOffset = 0;
}

uint8_t* BitStream::GetData()
{
    if (!m_Owned)
        Reserve(m_CapacityBytes * 8);
    return m_Data;
}

void BitStream::Reserve(size_t totalBits)
{
    size_t needed = (totalBits + 7) / 8;
    if (m_Owned && needed <= m_CapacityBytes)
        return;
    size_t capacity = std::max<size_t>(needed, m_Owned ? m_CapacityBytes * 2 : m_CapacityBytes);
    capacity = std::max<size_t>(capacity, 32);
    uint8_t* data = static_cast<uint8_t*>(std::malloc(capacity));
    size_t keep = std::min(m_CapacityBytes, capacity);
    if (m_Data && keep)
        std::memcpy(data, m_Data, keep);
    std::memset(data + keep, 0, capacity - keep);
    if (m_Owned)
        std::free(m_Data);
    m_Data = data;
    m_CapacityBytes = capacity;
    m_Owned = true;
}

void BitStream::SetWriteOffset(size_t bit)
{
    Reserve(bit);
    m_WriteOffset = bit;
}

void BitStream::Write0()
{
    Reserve(m_WriteOffset + 1);
    m_Data[m_WriteOffset >> 3] &= uint8_t(~(0x80u >> (m_WriteOffset & 7)));
    ++m_WriteOffset;
}

void BitStream::Write1()
{
    Reserve(m_WriteOffset + 1);
    m_Data[m_WriteOffset >> 3] |= uint8_t(0x80u >> (m_WriteOffset & 7));
    ++m_WriteOffset;
}

void BitStream::WriteBits(const uint8_t* data, size_t numberOfBits, bool rightAligned)
{
    if (numberOfBits == 0)
        return;
    Reserve(m_WriteOffset + numberOfBits);
    size_t byteIndex = 0;
    while (numberOfBits > 0)
    {
        size_t take = std::min<size_t>(8, numberOfBits);
        uint8_t byte = data[byteIndex++];
        // The bits to write sit at the top of `byte`, most significant first.
        if (take < 8 && rightAligned)
            byte = uint8_t(byte << (8 - take));
        for (size_t i = 0; i < take; ++i)
        {
            size_t bit = m_WriteOffset + i;
            uint8_t mask = uint8_t(0x80u >> (bit & 7));
            if (byte & (0x80u >> i))
                m_Data[bit >> 3] |= mask;
            else
                m_Data[bit >> 3] &= uint8_t(~mask);
        }
        m_WriteOffset += take;
        numberOfBits -= take;
    }
}

void BitStream::Write(const BitStream& other)
{
    Write(other, other.m_WriteOffset);
}

void BitStream::Write(const BitStream& other, size_t numberOfBits)
{
    numberOfBits = std::min(numberOfBits, other.m_WriteOffset);
    if (&other == this)
    {
        BitStream copy(other);
        Write(copy, numberOfBits);
        return;
    }
    WriteBits(other.m_Data, numberOfBits, false);
}

void BitStream::WriteBigEndian(const uint8_t* bytes, size_t count)
{
    uint8_t ordered[16];
    for (size_t i = 0; i < count; ++i)
        ordered[i] = bytes[count - 1 - i];
    WriteBits(ordered, count * 8, true);
}

bool BitStream::ReadBigEndian(uint8_t* bytes, size_t count)
{
    uint8_t ordered[16];
    if (!ReadBits(ordered, count * 8, true))
        return false;
    for (size_t i = 0; i < count; ++i)
        bytes[i] = ordered[count - 1 - i];
    return true;
}

void BitStream::WriteCompressedString(const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    length = std::min<size_t>(length, 0xFFFF);
    Write(uint16_t(length));
    if (length)
        Write(text, length);
}

void BitStream::WriteCompressedString(const std::string& text)
{
    size_t length = std::min<size_t>(text.size(), 0xFFFF);
    Write(uint16_t(length));
    if (length)
        Write(text.data(), length);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_WriteOffset)
        return false;
    bit = (m_Data[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint8_t* out, size_t numberOfBits, bool rightAligned)
{
    if (numberOfBits == 0)
        return true;
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    size_t byteIndex = 0;
    while (numberOfBits > 0)
    {
        size_t take = std::min<size_t>(8, numberOfBits);
        uint8_t byte = 0;
        for (size_t i = 0; i < take; ++i)
        {
            size_t bit = m_ReadOffset + i;
            if (m_Data[bit >> 3] & (0x80u >> (bit & 7)))
                byte |= uint8_t(0x80u >> i);
        }
        if (take < 8 && rightAligned)
            byte = uint8_t(byte >> (8 - take));
        out[byteIndex++] = byte;
        m_ReadOffset += take;
        numberOfBits -= take;
    }
    return true;
}

bool BitStream::Read(BitStream& other, size_t numberOfBits)
{
    if (numberOfBits > GetNumberOfUnreadBits() || &other == this)
        return false;
    for (size_t i = 0; i < numberOfBits; ++i)
    {
        size_t bit = m_ReadOffset + i;
        other.WriteBit((m_Data[bit >> 3] & (0x80u >> (bit & 7))) != 0);
    }
    m_ReadOffset += numberOfBits;
    return true;
}

bool BitStream::ReadCompressedString(char* out, size_t capacity)
{
    if (capacity > 0)
        out[0] = 0;
    size_t start = m_ReadOffset;
    uint16_t length = 0;
    if (!Read(length))
        return false;
    if (size_t(length) * 8 > GetNumberOfUnreadBits() || size_t(length) + 1 > capacity)
    {
        m_ReadOffset = start;
        return false;
    }
    ReadBits(reinterpret_cast<uint8_t*>(out), size_t(length) * 8, true);
    out[length] = 0;
    return true;
}

bool BitStream::ReadCompressedString(std::string& out)
{
    size_t start = m_ReadOffset;
    uint16_t length = 0;
    if (!Read(length))
        return false;
    if (size_t(length) * 8 > GetNumberOfUnreadBits())
    {
        m_ReadOffset = start;
        return false;
    }
    std::string text(length, '\0');
    ReadBits(reinterpret_cast<uint8_t*>(text.data()), size_t(length) * 8, true);
    out = std::move(text);
    return true;
}

void BitStream::IgnoreBits(size_t numberOfBits)
{
    m_ReadOffset = std::min(m_ReadOffset + numberOfBits, std::max(m_ReadOffset, m_WriteOffset));
}

void BitStream::AlignWriteToByteBoundary()
{
    while (m_WriteOffset & 7)
        Write0();
}

void BitStream::AlignReadToByteBoundary()
{
    m_ReadOffset = (m_ReadOffset + 7) & ~size_t(7);
}
}
