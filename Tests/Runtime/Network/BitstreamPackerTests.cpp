#include "Runtime/Network/BitstreamPacker.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
NetworkViewID Scene(uint32_t levelPrefix, uint32_t id)
{
    NetworkViewID v;
    v.levelPrefix = levelPrefix;
    v.id = id;
    v.isSceneID = true;
    return v;
}

float FloatAt(const dynamic_array<uint8_t>& state, size_t offset)
{
    float value = 0;
    std::memcpy(&value, state.data() + offset, 4);
    return value;
}

// The values every round-trip test packs, in one order.
struct Values
{
    bool flag = false;
    uint8_t small = 0;
    uint32_t word = 0;
    float number = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    NetworkViewID viewID;
    uint8_t bytes[5] = {};

    void Serialize(BitstreamPacker& packer, float maxDelta)
    {
        packer.Serialize(flag);
        packer.Serialize(small);
        packer.Serialize(word);
        packer.Serialize(number, maxDelta);
        packer.Serialize(position, maxDelta);
        packer.Serialize(rotation, maxDelta);
        packer.Serialize(viewID);
        packer.Serialize(bytes, 5);
    }
};

Values Sample()
{
    Values v;
    v.flag = true;
    v.small = 0xC3;
    v.word = 0x01020304;
    v.number = -2.5f;
    v.position = Vector3f(1, 2, 3);
    v.rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    v.viewID = Scene(3, 1000);
    const uint8_t bytes[5] = {9, 8, 7, 6, 5};
    std::memcpy(v.bytes, bytes, 5);
    return v;
}

void ExpectSame(const Values& a, const Values& b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.word, b.word);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.rotation.x, b.rotation.x);
    EXPECT_EQ(a.rotation.w, b.rotation.w);
    EXPECT_EQ(a.viewID, b.viewID);
    EXPECT_EQ(0, std::memcmp(a.bytes, b.bytes, 5));
}
} // namespace

// Plain values in network byte order, the view ID in its short form,
// against the Python writer.
TEST(BitstreamPacker, PlainWritingMatchesTheReferenceAndReadsBack)
{
    RakNet::BitStream stream;
    Values written = Sample();
    BitstreamPacker writer(stream, false);
    written.Serialize(writer, 0.0f);
    EXPECT_TRUE(writer.HasChanged());
    const std::vector<std::string> expected = NetworkBitsReference(
        {"plain:b=1,u8=195,u32=16909060,f=-2.5,f=1,f=2,f=3,f=0.5,f=0.5,f=0.5,f=0.5,vs=3:1000,raw=0908070605"});
    ASSERT_EQ(1u, expected.size());
    EXPECT_EQ(expected[0], WrittenBits(stream));

    Values read;
    BitstreamPacker reader(stream, true);
    read.Serialize(reader, 0.0f);
    EXPECT_FALSE(reader.HasReadOutOfBounds());
    ExpectSame(written, read);
}

TEST(BitstreamPacker, DeltaFloatKeepsThePreviousValueWithinTheMaximumDelta)
{
    const float first = 1.000f;
    dynamic_array<uint8_t> previous(kMemTempAlloc);
    previous.resize_initialized(4);
    std::memcpy(previous.data(), &first, 4);

    RakNet::BitStream stream;
    dynamic_array<uint8_t> state(kMemTempAlloc);
    float value = 1.005f;
    BitstreamPacker small(stream, &state, previous.data(), int(previous.size()), false);
    small.Serialize(value, 0.01f);
    EXPECT_EQ(1u, stream.GetNumberOfBitsUsed());
    EXPECT_EQ(0x00, stream.GetData()[0] & 0x80);
    EXPECT_FALSE(small.HasChanged());
    ASSERT_EQ(4u, state.size());
    EXPECT_EQ(1.000f, FloatAt(state, 0));

    // Against the recorded 1.000, 1.011 is beyond the delta: bit 1 and the float.
    RakNet::BitStream next;
    dynamic_array<uint8_t> nextState(kMemTempAlloc);
    value = 1.011f;
    BitstreamPacker large(next, &nextState, state.data(), int(state.size()), false);
    large.Serialize(value, 0.01f);
    EXPECT_EQ(33u, next.GetNumberOfBitsUsed());
    EXPECT_TRUE(large.HasChanged());
    EXPECT_EQ(1.011f, FloatAt(nextState, 0));
    bool bit = false;
    ASSERT_TRUE(next.ReadBit(bit));
    EXPECT_TRUE(bit);
    float sent = 0;
    ASSERT_TRUE(next.Read(sent));
    EXPECT_EQ(1.011f, sent);
}

// Unchanged values cost one bit each (a bool its value bit); the reader
// with the same previous state rebuilds the values and the same state.
TEST(BitstreamPacker, DeltaRoundTripAgainstTheSameState)
{
    RakNet::BitStream firstStream;
    dynamic_array<uint8_t> sentState(kMemTempAlloc);
    Values values = Sample();
    BitstreamPacker firstWriter(firstStream, &sentState, nullptr, 0, false);
    values.Serialize(firstWriter, 0.0f);
    EXPECT_TRUE(firstWriter.HasChanged());
    // bool 1, u8 1+8, u32 1+32, eight floats 1+32, view ID 1+16, bytes 1+40.
    EXPECT_EQ(1u + 9 + 33 + 8 * 33 + 17 + 41, firstStream.GetNumberOfBitsUsed());
    ASSERT_EQ(1u + 1 + 4 + 8 * 4 + 12 + 4 + 5, sentState.size());

    Values receivedFirst;
    dynamic_array<uint8_t> receivedState(kMemTempAlloc);
    BitstreamPacker firstReader(firstStream, &receivedState, nullptr, 0, true);
    receivedFirst.Serialize(firstReader, 0.0f);
    EXPECT_FALSE(firstReader.HasReadOutOfBounds());
    ExpectSame(values, receivedFirst);
    ASSERT_EQ(sentState.size(), receivedState.size());
    EXPECT_EQ(0, std::memcmp(sentState.data(), receivedState.data(), sentState.size()));

    // Only the word changes.
    values.word = 77;
    RakNet::BitStream secondStream;
    dynamic_array<uint8_t> secondState(kMemTempAlloc);
    BitstreamPacker secondWriter(secondStream, &secondState, sentState.data(), int(sentState.size()), false);
    values.Serialize(secondWriter, 0.0f);
    EXPECT_TRUE(secondWriter.HasChanged());
    EXPECT_EQ(1u + 1 + 33 + 8 + 1 + 1, secondStream.GetNumberOfBitsUsed());

    Values receivedSecond = receivedFirst;
    dynamic_array<uint8_t> secondReceivedState(kMemTempAlloc);
    BitstreamPacker secondReader(secondStream, &secondReceivedState, receivedState.data(), int(receivedState.size()), true);
    receivedSecond.Serialize(secondReader, 0.0f);
    EXPECT_FALSE(secondReader.HasReadOutOfBounds());
    ExpectSame(values, receivedSecond);

    // Nothing changes: no change found, one bit per value.
    RakNet::BitStream thirdStream;
    dynamic_array<uint8_t> thirdState(kMemTempAlloc);
    BitstreamPacker thirdWriter(thirdStream, &thirdState, secondState.data(), int(secondState.size()), false);
    values.Serialize(thirdWriter, 0.0f);
    EXPECT_FALSE(thirdWriter.HasChanged());
    EXPECT_EQ(13u, thirdStream.GetNumberOfBitsUsed());

    // The delta wire forms against the Python writer: a set bit before each
    // sent value, a clear bit for each kept one, a bool as its value bit.
    const std::vector<std::string> expected = NetworkBitsReference({
        "plain:b=1,b=1,u8=195,b=1,u32=16909060,b=1,f=-2.5,b=1,f=1,b=1,f=2,b=1,f=3,b=1,f=0.5,b=1,f=0.5,b=1,f=0.5,"
        "b=1,f=0.5,b=1,vs=3:1000,b=1,raw=0908070605",
        "plain:b=1,b=0,b=1,u32=77,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0",
        "plain:b=1,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0",
    });
    ASSERT_EQ(3u, expected.size());
    EXPECT_EQ(expected[0], WrittenBits(firstStream));
    EXPECT_EQ(expected[1], WrittenBits(secondStream));
    EXPECT_EQ(expected[2], WrittenBits(thirdStream));
}

TEST(BitstreamPacker, DeltaBoolChangeIsFoundOnlyWhenItDiffers)
{
    const uint8_t previousTrue = 1;
    for (bool value : {true, false})
    {
        RakNet::BitStream stream;
        dynamic_array<uint8_t> state(kMemTempAlloc);
        BitstreamPacker writer(stream, &state, &previousTrue, 1, false);
        bool v = value;
        writer.Serialize(v);
        EXPECT_EQ(1u, stream.GetNumberOfBitsUsed());
        EXPECT_EQ(!value, writer.HasChanged());
        EXPECT_EQ(value ? 1 : 0, state[0]);
    }
}

// A short previous state reads as zeros: a word of 0 against it is unchanged.
TEST(BitstreamPacker, PreviousStateBeyondItsEndReadsZero)
{
    const uint8_t previous[2] = {0xFF, 0xFF};
    RakNet::BitStream stream;
    dynamic_array<uint8_t> state(kMemTempAlloc);
    BitstreamPacker writer(stream, &state, previous, 2, false);
    uint32_t word = 0;
    writer.Serialize(word);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(1u, stream.GetNumberOfBitsUsed());
}

TEST(BitstreamPacker, ReadsPastTheEndClearTheNoErrorsFlag)
{
    // Plain: a word from 8 bits fails and leaves the value alone.
    {
        RakNet::BitStream stream;
        stream.Write(uint8_t(1));
        BitstreamPacker reader(stream, true);
        uint32_t word = 42;
        reader.Serialize(word);
        EXPECT_TRUE(reader.HasReadOutOfBounds());
        EXPECT_EQ(42u, word);
    }
    // Delta: no bit left keeps the previous value, which is recorded.
    {
        const float previous = 3.5f;
        RakNet::BitStream stream;
        dynamic_array<uint8_t> state(kMemTempAlloc);
        BitstreamPacker reader(stream, &state, reinterpret_cast<const uint8_t*>(&previous), 4, true);
        float value = 0;
        reader.Serialize(value, 0.0f);
        EXPECT_TRUE(reader.HasReadOutOfBounds());
        EXPECT_EQ(3.5f, value);
        EXPECT_EQ(3.5f, FloatAt(state, 0));
    }
    // Delta: a set bit without the float behind it keeps the previous value.
    {
        const uint32_t previous = 9;
        RakNet::BitStream stream;
        stream.Write1();
        stream.Write(uint8_t(0));
        dynamic_array<uint8_t> state(kMemTempAlloc);
        BitstreamPacker reader(stream, &state, reinterpret_cast<const uint8_t*>(&previous), 4, true);
        uint32_t value = 0;
        reader.Serialize(value);
        EXPECT_TRUE(reader.HasReadOutOfBounds());
        EXPECT_EQ(9u, value);
    }
    // A delta bool without a bit keeps the value it had.
    {
        RakNet::BitStream stream;
        dynamic_array<uint8_t> state(kMemTempAlloc);
        BitstreamPacker reader(stream, &state, nullptr, 0, true);
        bool flag = true;
        reader.Serialize(flag);
        EXPECT_TRUE(reader.HasReadOutOfBounds());
        EXPECT_TRUE(flag);
    }
}
