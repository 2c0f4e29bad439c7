/*
 * Pins the stored bytes of a streamed resource and checks that the plain, byte-swapped and
 * tolerant readers all rebuild the same value. Both tests start from one sample, write it out,
 * read it back and compare.
 */
#include "Runtime/File/AsyncReadManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The offset needs more than 32 bits, so a field cut to 32 bits would come back as 0x10 and fail
// the comparison.
StreamedResource SampleResource()
{
    StreamedResource resource;
    resource.m_Source = "archive:/CAB-1/x.resource";
    resource.m_Offset = 0x0000000100000010ull;
    resource.m_Size = 0x20;
    return resource;
}
}

TEST(StreamedResourceTransfer, PathIsPaddedThenOffsetAndSizeFollowIn64Bits)
{
    StreamedResource resource = SampleResource();
    std::vector<uint8_t> bytes = WriteValue(resource);
    const size_t length = resource.m_Source.size();
    // The 4-byte length and 25 characters make 29 bytes, rounded up to 32 here. Two 64-bit fields
    // bring the total to 48.
    const size_t padded = (4 + length + 3) & ~size_t(3);
    ASSERT_EQ(padded + 16, bytes.size());
    uint32_t storedLength = 0;
    std::memcpy(&storedLength, bytes.data(), 4);
    EXPECT_EQ(length, storedLength);
    uint64_t offset = 0, size = 0;
    std::memcpy(&offset, &bytes[padded], 8);
    std::memcpy(&size, &bytes[padded + 8], 8);
    EXPECT_EQ(resource.m_Offset, offset);
    EXPECT_EQ(resource.m_Size, size);

    StreamedResource back;
    EXPECT_EQ(bytes.size(), ReadValue(back, bytes));
    EXPECT_EQ(resource, back);
}

TEST(StreamedResourceTransfer, SwappedFileAndTolerantReadGiveTheSameResource)
{
    StreamedResource resource = SampleResource();
    std::vector<uint8_t> swapped = WriteValue<true>(resource);
    StreamedResource back;
    ReadValue<true>(back, swapped);
    EXPECT_EQ(resource, back);

    TypeTree tree(kMemTypeTree);
    GenerateTree(resource, tree);
    EXPECT_STREQ("string", FindNode(tree, "m_Source").Type());
    EXPECT_STREQ("char", FindNode(tree, "m_Source/Array/data").Type());
    EXPECT_STREQ("UInt64", FindNode(tree, "m_Offset").Type());
    EXPECT_STREQ("UInt64", FindNode(tree, "m_Size").Type());

    LogCapture log;
    StreamedResource tolerant;
    std::vector<uint8_t> bytes = WriteValue(resource);
    // The tree describes the very layout being read, so the tolerant reader has no reason to log
    // anything.
    SafeReadValue(tolerant, tree, bytes);
    EXPECT_EQ(resource, tolerant);
    EXPECT_EQ("", log.Text());
}
