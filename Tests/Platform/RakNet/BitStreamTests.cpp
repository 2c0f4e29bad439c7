#include "Platform/RakNet/BitStream.h"

#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using RakNet::BitStream;

namespace
{
std::string Hex(const uint8_t* data, size_t length)
{
    std::string out;
    char digits[3];
    for (size_t i = 0; i < length; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", data[i]);
        out += digits;
    }
    return out;
}

// One write, given to our stream and, as text, to the Python writer.
struct Op
{
    std::string reference;
    std::function<void(BitStream&)> write;
    std::function<bool(BitStream&)> readBack;
};

template <typename T>
Op Typed(const char* kind, T value, const std::string& text)
{
    return {std::string(kind) + ":" + text, [value](BitStream& s) { s.Write(value); },
            [value](BitStream& s) {
                T got{};
                return s.Read(got) && std::memcmp(&got, &value, sizeof(T)) == 0;
            }};
}

Op Bits(uint32_t value, size_t count)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return {"bits:" + Hex(bytes, 4) + ":" + std::to_string(count),
            [value, count](BitStream& s) { s.WriteBits(reinterpret_cast<const uint8_t*>(&value), count); },
            [value, count](BitStream& s) {
                uint32_t got = 0;
                uint32_t mask = count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1);
                return s.ReadBits(reinterpret_cast<uint8_t*>(&got), count) && got == (value & mask);
            }};
}

Op Text(const std::string& text)
{
    return {"str:" + Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            [text](BitStream& s) { s.WriteCompressedString(text.c_str()); },
            [text](BitStream& s) {
                char buffer[64];
                return s.ReadCompressedString(buffer, sizeof(buffer)) && text == buffer;
            }};
}
}

// Network byte order, bits from the top of each byte, right-aligned partial
// bytes and compressed strings, against an independent writer; then read back.
TEST(BitStream, MatchesIndependentWriterAndReadsBack)
{
    const std::vector<std::vector<Op>> cases = {
        {Typed("bit", true, "1"), Typed("u8", uint8_t(0xAB), "171"), Typed("u16", uint16_t(0x1234), "4660")},
        {Typed("u32", uint32_t(0xDEADBEEF), "3735928559"), Typed("i32", int32_t(-2), "-2"),
         Typed("u64", uint64_t(0x0102030405060708ull), "72623859790382856")},
        {Typed("bit", false, "0"), Typed("f32", 1.5f, "1.5"), Typed("f64", -0.1, "-0.1"), Typed("bit", true, "1")},
        // View-ID style fields: low N bits, least significant byte first.
        {Typed("bit", false, "0"), Typed("bit", true, "1"), Bits(0x3FFE, 14), Bits(0x2A5, 10), Bits(7, 3)},
        {Bits(0x80000001u, 32), Bits(0, 1), Bits(0x1FFFFFFF, 29)},
        {Typed("bit", true, "1"), Text("h\xc3\xa9llo"), Text(""), Typed("u8", uint8_t(9), "9")},
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(c);
        BitStream stream;
        std::string command = std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR "/Tests/Platform/RakNet/bitstream_reference.py";
        for (const Op& op : cases[c])
        {
            op.write(stream);
            command += " '" + op.reference + "'";
        }
        int status = -1;
        std::string printed = RunCommand(command, &status);
        ASSERT_EQ(0, status) << printed;
        std::istringstream in(printed);
        size_t bits = 0;
        std::string hex;
        in >> bits >> hex;
        EXPECT_EQ(bits, stream.GetNumberOfBitsUsed());
        EXPECT_EQ(hex, Hex(stream.GetData(), stream.GetNumberOfBytesUsed()));
        for (const Op& op : cases[c])
            EXPECT_TRUE(op.readBack(stream)) << op.reference;
        EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    }
}

// A read that needs more bits than are left fails, leaves its output alone
// and does not move the read position.
TEST(BitStream, ShortReadsFailWithoutMoving)
{
    BitStream stream;
    stream.Write(uint16_t(0xBEEF));
    stream.Write1();
    uint32_t wide = 0x11111111;
    EXPECT_FALSE(stream.Read(wide));
    EXPECT_EQ(0x11111111u, wide);
    EXPECT_EQ(0u, stream.GetReadOffset());
    uint8_t bytes[3] = {1, 2, 3};
    EXPECT_FALSE(stream.ReadBits(bytes, 18));
    EXPECT_EQ(3, bytes[2]);
    uint16_t value = 0;
    bool bit = false;
    EXPECT_TRUE(stream.Read(value));
    EXPECT_EQ(0xBEEF, value);
    EXPECT_TRUE(stream.ReadBit(bit));
    EXPECT_TRUE(bit);
    EXPECT_FALSE(stream.ReadBit(bit));
    EXPECT_EQ(17u, stream.GetReadOffset());
}

// Lying lengths, a buffer too small for the text and its terminator, and an
// empty buffer: each fails, reads nothing and leaves a terminated output.
TEST(BitStream, CompressedStringRefusesLyingLengthsAndSmallBuffers)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        size_t capacity;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {{0x00, 0x03, 'a', 'b', 'c'}, 4, true, "abc"},
        {{0x00, 0x03, 'a', 'b', 'c'}, 3, false, ""},
        {{0x00, 0x05, 'a', 'b', 'c'}, 64, false, ""},
        {{0xFF, 0xFF, 'a'}, 64, false, ""},
        {{0x00}, 64, false, ""},
        {{0x00, 0x00}, 1, true, ""},
    };
    for (const Case& c : cases)
    {
        BitStream stream(c.bytes.data(), c.bytes.size(), false);
        char out[64];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(c.ok, stream.ReadCompressedString(out, c.capacity)) << c.capacity;
        EXPECT_STREQ(c.text, out);
        if (!c.ok)
        {
            EXPECT_EQ(0u, stream.GetReadOffset());
        }
    }
    BitStream lying(cases[2].bytes.data(), cases[2].bytes.size(), false);
    std::string text = "kept";
    EXPECT_FALSE(lying.ReadCompressedString(text));
    EXPECT_EQ("kept", text);
}

// A stream over borrowed bytes copies them before its first write, and a
// copy of a stream is independent of it.
TEST(BitStream, BorrowedBytesAreCopiedOnWriteAndCopiesAreIndependent)
{
    uint8_t borrowed[2] = {0x12, 0x34};
    BitStream stream(borrowed, sizeof(borrowed), false);
    stream.Write(uint8_t(0x56));
    EXPECT_EQ(0x12, borrowed[0]);
    EXPECT_EQ(24u, stream.GetNumberOfBitsUsed());
    EXPECT_EQ("123456", Hex(stream.GetData(), 3));

    BitStream copy(stream);
    copy.SetWriteOffset(8);
    copy.Write(uint8_t(0xFF));
    EXPECT_EQ("123456", Hex(stream.GetData(), 3));
    EXPECT_EQ("12ff", Hex(copy.GetData(), 2));

    // Appending a stream of odd length keeps every bit.
    BitStream tail;
    tail.Write1();
    tail.Write0();
    tail.Write1();
    BitStream joined;
    joined.Write0();
    joined.Write(tail);
    joined.Write(tail);
    EXPECT_EQ(7u, joined.GetNumberOfBitsUsed());
    EXPECT_EQ("5a", Hex(joined.GetData(), 1));
}
