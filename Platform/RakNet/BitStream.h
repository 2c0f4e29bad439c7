#pragma once
// A stream of bits, written and read from the first bit on. Bits fill each
// byte from its most significant bit down. Typed values go in network byte
// order (big-endian); bool is one bit. Reads past the written bits fail,
// leave the output untouched and do not move the read position.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace RakNet
{
class BitStream
{
public:
    BitStream();
    explicit BitStream(size_t initialBytes);
    // With `copy` false the stream reads `data` in place and must not be written
    // past `length` (a write then copies it first).
    BitStream(const uint8_t* data, size_t length, bool copy);
    BitStream(const BitStream& other);
    BitStream& operator=(const BitStream& other);
    ~BitStream();

    // Both positions back to the start; the written bits are forgotten.
    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_WriteOffset = 0; }

    void Write0();
    void Write1();
    void WriteBit(bool bit) { bit ? Write1() : Write0(); }
    // Writes `numberOfBits` bits of `data`, taken byte by byte in memory order.
    // With `rightAligned` a last partial byte gives its low bits (so the low N
    // bits of a little-endian integer are written least significant byte first).
    void WriteBits(const uint8_t* data, size_t numberOfBits, bool rightAligned = true);
    // Raw bytes at the current bit position.
    void Write(const char* bytes, size_t count) { WriteBits(reinterpret_cast<const uint8_t*>(bytes), count * 8, true); }
    void Write(const uint8_t* bytes, size_t count) { WriteBits(bytes, count * 8, true); }
    // Appends the written bits of another stream (from its start).
    void Write(const BitStream& other);
    void Write(const BitStream& other, size_t numberOfBits);

    template <typename T>
    void Write(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "typed writes take numbers");
        if constexpr (std::is_same_v<T, bool>)
            WriteBit(value);
        else
        {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            WriteBigEndian(bytes, sizeof(T));
        }
    }

    // A 16-bit byte length, then the text's UTF-8 bytes (no terminator).
    void WriteCompressedString(const char* text);
    void WriteCompressedString(const std::string& text);

    bool ReadBit(bool& bit);
    // Reads `numberOfBits` bits into `out` byte by byte; with `rightAligned`
    // a last partial byte fills the low bits of its output byte (the other bits
    // cleared), the mirror of WriteBits.
    bool ReadBits(uint8_t* out, size_t numberOfBits, bool rightAligned = true);
    bool Read(char* bytes, size_t count) { return ReadBits(reinterpret_cast<uint8_t*>(bytes), count * 8, true); }
    bool Read(uint8_t* bytes, size_t count) { return ReadBits(bytes, count * 8, true); }
    // Moves `numberOfBits` unread bits into `other` (appended); fails when fewer are left.
    bool Read(BitStream& other, size_t numberOfBits);

    template <typename T>
    bool Read(T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "typed reads take numbers");
        if constexpr (std::is_same_v<T, bool>)
            return ReadBit(value);
        else
        {
            uint8_t bytes[sizeof(T)];
            if (!ReadBigEndian(bytes, sizeof(T)))
                return false;
            std::memcpy(&value, bytes, sizeof(T));
            return true;
        }
    }

    // Fails (reading nothing) when the length exceeds the bits left or when the
    // text with its terminator does not fit `capacity`; `out` is always terminated
    // when `capacity` > 0.
    bool ReadCompressedString(char* out, size_t capacity);
    bool ReadCompressedString(std::string& out);

    void IgnoreBits(size_t numberOfBits);
    void IgnoreBytes(size_t count) { IgnoreBits(count * 8); }
    void AlignWriteToByteBoundary();
    void AlignReadToByteBoundary();

    size_t GetNumberOfBitsUsed() const { return m_WriteOffset; }
    size_t GetWriteOffset() const { return m_WriteOffset; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteOffset + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t bit) { m_ReadOffset = bit; }
    // Moves the end of the written bits (grows the buffer when needed).
    void SetWriteOffset(size_t bit);
    size_t GetNumberOfUnreadBits() const { return m_WriteOffset > m_ReadOffset ? m_WriteOffset - m_ReadOffset : 0; }

    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData();

private:
    void WriteBigEndian(const uint8_t* bytes, size_t count);
    bool ReadBigEndian(uint8_t* bytes, size_t count);
    void Reserve(size_t totalBits);

    uint8_t* m_Data = nullptr;
    size_t m_CapacityBytes = 0;
    size_t m_WriteOffset = 0;
    size_t m_ReadOffset = 0;
    bool m_Owned = true;
};
}
