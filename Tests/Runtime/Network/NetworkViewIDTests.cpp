#include "Runtime/Network/NetworkViewID.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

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

NetworkViewID Allocated(uint32_t id)
{
    NetworkViewID v;
    v.id = id;
    return v;
}

struct Case
{
    NetworkViewID viewID;
    std::string reference;
    size_t bits;
};
} // namespace

// Each ID against the Python writer, and back through the reader.
TEST(NetworkViewID, WritesTheShortestFormAndReadsItBack)
{
    const std::vector<Case> cases = {
        {Scene(3, 1000), "scene:3:1000", 16},
        {Scene(16, 1000), "scene:16:1000", 32},
        {Scene(15, 1023), "scene:15:1023", 16},
        {Scene(0, 1024), "scene:0:1024", 32},
        {Scene(32767, 16383), "scene:32767:16383", 32},
        {Scene(32768, 5), "scene:32768:5", 0},
        {Scene(2, 16384), "scene:2:16384", 0},
        {Allocated(0), "alloc:0", 16},
        {Allocated(16383), "alloc:16383", 16},
        {Allocated(16384), "alloc:16384", 32},
        {Allocated(536870911), "alloc:536870911", 32},
        {Allocated(536870912), "alloc:536870912", 0},
    };
    std::vector<std::string> commands;
    for (const Case& c : cases)
        commands.push_back(c.reference);
    const std::vector<std::string> expected = NetworkBitsReference(commands);
    ASSERT_EQ(cases.size(), expected.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].reference);
        RakNet::BitStream stream;
        cases[i].viewID.Write(stream);
        EXPECT_EQ(cases[i].bits, stream.GetNumberOfBitsUsed());
        EXPECT_EQ(expected[i], WrittenBits(stream));
        if (cases[i].bits == 0)
            continue;
        // A marker after the ID shows the reader stops at the form's end.
        stream.Write(uint8_t(0xA5));
        NetworkViewID read;
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(cases[i].viewID, read);
        uint8_t marker = 0;
        ASSERT_TRUE(stream.Read(marker));
        EXPECT_EQ(0xA5, marker);
    }
}

TEST(NetworkViewID, TooFewBitsFailAndLeaveTheIDZero)
{
    struct Short
    {
        const char* what;
        std::vector<bool> header;
        size_t totalBits;
    };
    const std::vector<Short> cases = {
        {"15 bits of a short form", {false, true}, 15},
        {"31 bits of a long form", {true, false, true}, 31},
        {"63 bits of the widest form", {true, true, false}, 63},
    };
    for (const Short& c : cases)
    {
        SCOPED_TRACE(c.what);
        RakNet::BitStream stream;
        for (bool bit : c.header)
            stream.WriteBit(bit);
        while (stream.GetNumberOfBitsUsed() < c.totalBits)
            stream.Write1();
        NetworkViewID read = Scene(7, 77);
        EXPECT_FALSE(read.Read(stream));
        EXPECT_EQ(NetworkViewID(), read);
    }
}

// No writer makes the 64-bit form; a reader takes its header, gives ID 0 and
// steps over the whole form so the next value is read from its own place.
TEST(NetworkViewID, WidestFormGivesIDZeroAndIsSteppedOver)
{
    for (bool allocated : {false, true})
    {
        RakNet::BitStream stream;
        stream.Write1();
        stream.Write1();
        stream.WriteBit(allocated);
        for (int i = 0; i < 61; ++i)
            stream.Write1();
        stream.Write(uint8_t(0x3C));
        NetworkViewID read = Scene(7, 77);
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(0u, read.id);
        EXPECT_EQ(0u, read.levelPrefix);
        EXPECT_EQ(!allocated, read.isSceneID);
        EXPECT_EQ(64u, stream.GetReadOffset());
        uint8_t marker = 0;
        ASSERT_TRUE(stream.Read(marker));
        EXPECT_EQ(0x3C, marker);
    }
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_STREQ("SceneID: 1000 Level Prefix: 3", Scene(3, 1000).ToString().c_str());
    EXPECT_STREQ("AllocatedID: 4294967295", Allocated(0xFFFFFFFFu).ToString().c_str());
}

TEST(NetworkViewID, EqualityNeedsAllThreeFields)
{
    EXPECT_EQ(Scene(1, 2), Scene(1, 2));
    EXPECT_NE(Scene(1, 2), Scene(0, 2));
    EXPECT_NE(Scene(0, 2), Allocated(2));
    EXPECT_NE(Allocated(3), Allocated(2));
}
