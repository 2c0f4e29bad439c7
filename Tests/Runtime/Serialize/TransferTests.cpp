/*
 * Pins the byte layout of the streamed writer and checks that the reader restores it, including
 * swapped byte order, references and corrupt counts. Small structs each exercise a few layout
 * rules, and one Transfer method serves both writing and reading, so the order of its calls is the
 * stored order. Most tests write a value, look at raw bytes at known offsets, then read into a
 * second object. The reference hooks are shared state, which the test that installs them puts
 * back.
 */
#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Three floats without gaps, so an element takes 12 bytes in memory and in the stream alike.
struct Vector3f
{
    float x = 0, y = 0, z = 0;
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(Vector3f)
};
template<class TransferFunction>
void Vector3f::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

struct StringThenInt
{
    core::string text;
    int32_t value = 0;
    DECLARE_SERIALIZE(StringThenInt)
};
template<class TransferFunction>
void StringThenInt::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(text, "text");
    transfer.Transfer(value, "value");
}

struct Bools
{
    bool a = false, b = false, c = false;
    int32_t after = 0;
    DECLARE_SERIALIZE(Bools)
};
template<class TransferFunction>
void Bools::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
    // Pads the three bool bytes to four, so after starts at offset 4. Reader and writer must align
    // at the same point, which the shared method ensures.
    transfer.Align();
    transfer.Transfer(after, "after");
}

// The fields stand one behind the other with tail last, so a wrong size in any container shifts
// what is read after it.
struct Containers
{
    dynamic_array<int32_t> empty;
    dynamic_array<Vector3f> points;
    std::map<int32_t, core::string> names;
    int16_t tail = 0;
    DECLARE_SERIALIZE(Containers)
};
template<class TransferFunction>
void Containers::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(empty, "empty");
    transfer.Transfer(points, "points");
    transfer.Transfer(names, "names");
    transfer.Transfer(tail, "tail");
}

// Stores nothing of its own.
struct Marker
{
    DECLARE_SERIALIZE(Marker)
};
template<class TransferFunction>
void Marker::Transfer(TransferFunction&)
{
}

// tail follows elements that take up no bytes, so it shows whether the reader moved on when it
// should not have.
struct Markers
{
    dynamic_array<Marker> markers;
    int32_t tail = 0;
    DECLARE_SERIALIZE(Markers)
};
template<class TransferFunction>
void Markers::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(markers, "markers");
    transfer.Transfer(tail, "tail");
}

struct Typeless
{
    uint32_t size = 0;
    uint8_t bytes[8] = {};
    bool skip = false;
    int32_t after = 0;
    DECLARE_SERIALIZE(Typeless)
};
template<class TransferFunction>
void Typeless::Transfer(TransferFunction& transfer)
{
    // The size has to go first: when reading, it is filled in here and then used as the length in
    // the next call. It must not exceed the 8 bytes of the array.
    transfer.TransferTypeless(&size, "bytes");
    // A null destination makes the reader pass over the data. skip is not stored, so the reading
    // side chooses.
    transfer.TransferTypelessData(size, skip ? nullptr : bytes);
    transfer.Transfer(after, "after");
}

struct Reference
{
    PPtr<Object> target;
    DECLARE_SERIALIZE(Reference)
};
template<class TransferFunction>
void Reference::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(target, "target");
}

struct OneInt
{
    int32_t v = 0;
    DECLARE_SERIALIZE(OneInt)
};
template<class TransferFunction>
void OneInt::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(v, "v");
}

// Uses memcpy because the offset need not be aligned for a uint32_t. The value is taken in the
// machine's own byte order, and at + 4 must not pass the end.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}
} // namespace

TEST(StreamedBinary, StringIsPaddedBeforeNextInt)
{
    StringThenInt value;
    value.text = "abc";
    value.value = 77;
    std::vector<uint8_t> bytes = WriteValue(value);
    ASSERT_EQ(12u, bytes.size());
    EXPECT_EQ(3u, Read32(bytes, 0));
    EXPECT_EQ(0, std::memcmp(&bytes[4], "abc", 3));
    // The length and three characters end at offset 7, and one zero byte brings the integer to
    // offset 8.
    EXPECT_EQ(0, bytes[7]);
    EXPECT_EQ(77u, Read32(bytes, 8));
    StringThenInt back;
    EXPECT_EQ(12u, ReadValue(back, bytes));
    EXPECT_STREQ("abc", back.text.c_str());
    EXPECT_EQ(77, back.value);
}

TEST(StreamedBinary, ThreeBoolsThenAlignOccupyFourBytes)
{
    Bools value;
    value.b = true;
    value.after = 5;
    std::vector<uint8_t> bytes = WriteValue(value);
    ASSERT_EQ(8u, bytes.size());
    EXPECT_EQ(1, bytes[1]);
    EXPECT_EQ(5u, Read32(bytes, 4));
}

TEST(StreamedBinary, ContainersRoundTripWithoutPaddingAfterMap)
{
    Containers value;
    value.points.push_back(Vector3f{1, 2, 3});
    value.points.push_back(Vector3f{4, 5, 6});
    // Inserted in reverse on purpose: the map sorts its keys, so the entry for 1 is written before
    // the entry for 2.
    value.names[2] = "two";
    value.names[1] = "o";
    value.tail = -3;
    std::vector<uint8_t> bytes = WriteValue(value);
    // empty: 4; points: 4 + 24; map: 4 + (4 + 4 + 1 + 3) + (4 + 4 + 3 + 1); tail: 2.
    EXPECT_EQ(4u + 28u + 4u + 12u + 12u + 2u, bytes.size());
    EXPECT_EQ(0u, Read32(bytes, 0));
    Containers back;
    // Reading a count of zero must also clear what the target already held.
    back.empty.push_back(9);
    EXPECT_EQ(bytes.size(), ReadValue(back, bytes, 0, 16));
    EXPECT_TRUE(back.empty.empty());
    ASSERT_EQ(2u, back.points.size());
    EXPECT_EQ(6.0f, back.points[1].z);
    ASSERT_EQ(2u, back.names.size());
    EXPECT_STREQ("o", back.names[1].c_str());
    EXPECT_STREQ("two", back.names[2].c_str());
    EXPECT_EQ(-3, back.tail);
}

TEST(StreamedBinary, TypelessDataSkippedWithNullDestinationStillAligns)
{
    Typeless value;
    value.size = 5;
    for (int i = 0; i < 5; ++i)
        value.bytes[i] = static_cast<uint8_t>(10 + i);
    value.after = 99;
    std::vector<uint8_t> bytes = WriteValue(value);
    ASSERT_EQ(4u + 8u + 4u, bytes.size());
    for (bool skip : {false, true})
    {
        Typeless back;
        back.skip = skip;
        EXPECT_EQ(bytes.size(), ReadValue(back, bytes));
        EXPECT_EQ(5u, back.size);
        // The fifth byte is 10 + 4 = 14 when copied and stays 0 when skipped. In both cases the
        // reader must move on by 5 bytes and 3 of padding, or after would not come out as 99.
        EXPECT_EQ(skip ? 0 : 14, back.bytes[4]);
        EXPECT_EQ(99, back.after);
    }
}

TEST(StreamedBinary, ReferenceWithoutFileFlagStoresInstanceIDAndZero)
{
    Reference value;
    value.target.SetInstanceID(-12);
    std::vector<uint8_t> bytes = WriteValue(value);
    ASSERT_EQ(12u, bytes.size());
    // The sign survives as a 32-bit pattern: -12 is stored as 0xFFFFFFF4.
    EXPECT_EQ(static_cast<uint32_t>(-12), Read32(bytes, 0));
    for (size_t i = 4; i < 12; ++i)
        EXPECT_EQ(0, bytes[i]);
    Reference back;
    ReadValue(back, bytes);
    EXPECT_EQ(-12, back.target.GetInstanceID());
}

TEST(StreamedBinary, ReferenceWithFileFlagGoesThroughRemapper)
{
    PersistentManagerHooks hooks{};
    // The two hooks undo each other for one pair, ID 42 and file index 1 with a local identifier
    // too large for 32 bits, so a shortened identifier would not match and would give 0.
    hooks.localIdentifierToInstanceID = [](const LocalSerializedObjectIdentifier& id, int32_t& instanceID) {
        instanceID = id.localSerializedFileIndex == 1 && id.localIdentifierInFile == 1234567890123ll ? 42 : 0;
    };
    hooks.instanceIDToLocalIdentifier = [](int32_t id, LocalSerializedObjectIdentifier& local) {
        if (id == 42)
        {
            local.localSerializedFileIndex = 1;
            local.localIdentifierInFile = 1234567890123ll;
        }
    };
    SetPersistentManagerHooks(hooks);
    Reference value;
    value.target.SetInstanceID(42);
    std::vector<uint8_t> bytes = WriteValue(value, kReadWriteFromSerializedFile);
    // With the flag set, the first 4 bytes hold the file index and no longer the instance ID 42.
    EXPECT_EQ(1u, Read32(bytes, 0));
    Reference back;
    ReadValue(back, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(42, back.target.GetInstanceID());
    // The hooks would otherwise stay installed for tests that run later. The checks above are
    // EXPECT, which do not leave the test on failure, so this line is still reached.
    SetPersistentManagerHooks(PersistentManagerHooks{});
}

TEST(StreamedBinary, SwappedFormsMirrorEachOther)
{
    // Written by hand with the high byte first, so the swapped reader is checked against a fixed
    // form and not just against the swapped writer.
    std::vector<uint8_t> stored = {0, 0, 0, 42};
    OneInt one;
    ReadValue<true>(one, stored);
    EXPECT_EQ(42, one.v);

    Containers value;
    value.points.push_back(Vector3f{1.5f, -2, 3});
    value.names[7] = "seven";
    value.tail = 0x1234;
    std::vector<uint8_t> big = WriteValue<true>(value);
    // tail is the last field, so its two bytes end the data, and swapping puts the high byte 0x12
    // first.
    EXPECT_EQ(0x12, big[big.size() - 2]);
    Containers back;
    ReadValue<true>(back, big);
    EXPECT_EQ(1.5f, back.points[0].x);
    EXPECT_STREQ("seven", back.names[7].c_str());
    EXPECT_EQ(0x1234, back.tail);
}

TEST(StreamedBinary, LyingCountIsRefusedAsCorrupt)
{
    Containers value;
    value.points.push_back(Vector3f{1, 2, 3});
    std::vector<uint8_t> bytes = WriteValue(value);
    // The points count claims far more elements than the data holds.
    uint32_t lie = 0x10000000;
    // The count of the empty array fills bytes 0 to 3, so the points count starts at 4.
    std::memcpy(&bytes[4], &lie, 4);
    LogCapture log;
    Containers back;
    // An element is added beforehand to show that a refused count leaves the array empty, not as
    // it was.
    back.points.push_back(Vector3f{});
    ReadValue(back, bytes);
    EXPECT_TRUE(back.points.empty());
    EXPECT_TRUE(back.names.empty());
    EXPECT_EQ(1u, log.Count("is corrupted! Remove it and launch vorla again!"));
}

TEST(StreamedBinary, ElementsThatStoreNothingStillCountAByteEachAgainstWhatRemains)
{
    struct Case
    {
        uint32_t count;
        bool accepted;
    };
    // After the count only the 4 bytes of the tail remain.
    const Case cases[] = {{0, true}, {4, true}, {5, false}, {0x10000000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> bytes(8, 0);
        std::memcpy(&bytes[0], &c.count, 4);
        // Sets the lowest byte of tail. Accepted markers consume nothing, so tail is read from
        // offset 4 whatever the count; after a refusal it keeps its initial 0.
        bytes[4] = 7;
        LogCapture log;
        Markers back;
        ReadValue(back, bytes);
        EXPECT_EQ(back.markers.size(), c.accepted ? c.count : 0u);
        EXPECT_EQ(back.tail, c.accepted ? 7 : 0);
        EXPECT_EQ(log.Count("is corrupted! Remove it and launch vorla again!"), c.accepted ? 0u : 1u);
    }
}
