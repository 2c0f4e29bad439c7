/*
 * Checks what a Metal program derives from its stored data and hands to the device: the remap
 * macros for shader inputs and outputs, the split of a program blob into entry name and source,
 * and the conversion of float parameters to the type the shader declares. The conversion tests
 * give WriteToCB a RecordingTarget in place of a device and compare the recorded bytes. The blob
 * tests build their input with Blob and place some of it against an unreadable page, so that a
 * read beyond the end faults.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Tests/Support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Records what programs write, as the device's constant buffers would take it.
struct RecordingTarget : MetalProgramTarget
{
    struct Write
    {
        int binding;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    struct BufferBind
    {
        ShaderType stage;
        int bindPoint;
        uint32_t id;
    };
    std::vector<Write> writes;
    std::vector<BufferBind> buffers;
    std::vector<uint64_t> lookedUp;
    int nextBinding = 4;

    int FindCbIndex(uint64_t key) override
    {
        lookedUp.push_back(key);
        return nextBinding;
    }
    int WriteConstant(int binding, uint32_t offset, const void* source, uint32_t length) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        // The bytes are copied during the call, so the record does not depend on how long the
        // caller keeps its source memory.
        writes.push_back({binding, offset, std::vector<uint8_t>(bytes, bytes + length)});
        return 1;
    }
    void SetComputeBufferForShader(ShaderType stage, int bindPoint, ComputeBufferID buffer) override
    {
        buffers.push_back({stage, bindPoint, buffer.m_ID});
    }
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// Builds a program blob: a four-byte source offset in host byte order, then the name and source
// text. The offset counts from the start of the blob, header included, so offset 10 points at
// rest[6].
std::vector<uint8_t> Blob(uint32_t sourceOffset, const std::string& rest)
{
    std::vector<uint8_t> blob(4 + rest.size());
    std::memcpy(blob.data(), &sourceOffset, 4);
    if (!rest.empty())
        std::memcpy(blob.data() + 4, rest.data(), rest.size());
    return blob;
}
} // namespace

TEST(MetalIORemapState, DefinesListEachWordsFieldsFromTheLowestAndOnlyTheIdentityPairHasNone)
{
    MetalIORemapState inputsInOrder;
    // Each four-bit field is one list entry, the lowest field first, so 0x76543210 prints as 0 to
    // 7. The untouched outputs still get their own list, because one changed word is enough for
    // both macros to be written.
    inputsInOrder.inputs = 0x76543210u;
    EXPECT_STREQ(MetalRemapDefines(inputsInOrder).c_str(),
                 "#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {7,6,5,4,3,2,1,0}");
    MetalIORemapState outputsOnly;
    // The lowest field is 0xF and prints as 15; the others keep the identity values 6 down to 0.
    outputsOnly.outputs = 0x0123456Fu;
    EXPECT_STREQ(MetalRemapDefines(outputsOnly).c_str(),
                 "#define XLT_REMAP_I {7,6,5,4,3,2,1,0}\n#define XLT_REMAP_O {15,6,5,4,3,2,1,0}");
    EXPECT_TRUE(MetalRemapDefines(MetalIORemapState()).empty());

    const MetalIORemapStateHash hash;
    EXPECT_EQ(hash(inputsInOrder), core::HashInteger32(0x76543210u) ^ core::HashInteger32(MetalIORemapState::kIdentity));
}

TEST(MetalProgramBlob, SplitsTheNameAndTheSourceWithinTheBlob)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> blob;
        const char* name;
        bool hasSource;
        std::string source;
    };
    // Strings with embedded NULs carry explicit lengths, or they would be cut at the first one. In
    // "offset at the end" the blob is 4 + 5 = 9 bytes, so offset 9 leaves no source. In "offset
    // inside the header" the name would start at 4, beyond the source at 2, and is empty; the
    // source is the header's last two bytes and the q. "one byte" is too short even for the
    // header.
    const std::vector<Case> cases = {
        {"usual", Blob(10, std::string("main0\0void", 10)), "main0", true, "void"},
        {"name padded", Blob(12, std::string("vs\0\0\0\0\0\0x", 9)), "vs", true, "x"},
        {"offset at the end", Blob(9, std::string("abcd\0", 5)), "abcd", false, ""},
        {"offset past the end", Blob(4000, std::string("abcd\0", 5)), "abcd", false, ""},
        {"offset inside the header", Blob(2, "q"), "", true, std::string("\0\0q", 3)},
        {"four bytes", Blob(4, ""), "", false, ""},
        {"one byte", Bytes({9}), "", false, ""},
    };
    for (const Case& c : cases)
    {
        const MetalProgramBlobParts parts = SplitMetalProgramBlob(c.blob.data(), c.blob.size());
        EXPECT_STREQ(parts.entryName.c_str(), c.name) << c.what;
        EXPECT_EQ(parts.hasSource, c.hasSource) << c.what;
        if (c.hasSource)
        {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.source), parts.sourceLength), c.source) << c.what;
        }
    }
}

// The name of a blob without a NUL must stop at the blob's end: the bytes
// sit right before an unreadable page.
TEST(MetalProgramBlob, ANameWithoutItsNulStopsAtTheEndOfTheBlob)
{
    // With 4 header bytes and 8 letters, 12 is exactly the blob's size, 13 is one past it, and
    // 0xFFFFFFFF is the largest offset the header can hold.
    for (uint32_t offset : {12u, 13u, 0xFFFFFFFFu})
    {
        const std::vector<uint8_t> bytes = Blob(offset, "vertexMa");
        ASSERT_EQ(bytes.size(), 12u);
        GuardedBuffer guarded(bytes.data(), bytes.size());
        const MetalProgramBlobParts parts = SplitMetalProgramBlob(guarded.data(), guarded.size());
        EXPECT_STREQ(parts.entryName.c_str(), "vertexMa");
        EXPECT_FALSE(parts.hasSource);
    }
    // A source offset before the end bounds the name there.
    const std::vector<uint8_t> bytes = Blob(8, "fragMain");
    GuardedBuffer guarded(bytes.data(), bytes.size());
    const MetalProgramBlobParts parts = SplitMetalProgramBlob(guarded.data(), guarded.size());
    // Offset 8 lies four letters after the header, so the name covers bytes 4 to 7 and the source
    // bytes 8 to 11, with no NUL between them.
    EXPECT_STREQ(parts.entryName.c_str(), "frag");
    ASSERT_TRUE(parts.hasSource);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.source), parts.sourceLength), "Main");
}

TEST(MetalProgramValues, ConversionsToTheParameterType)
{
    // The half case converts through precomputed tables, so they are filled before any conversion
    // runs.
    FloatToHalfConverter::InitializePrecomputeTables();
    struct Case
    {
        const char* what;
        int type;
        std::vector<float> values;
        std::vector<uint8_t> expected;
    };
    // Fractions are cut toward zero: -2.9 becomes -2, or 0xFFFE, and -3.7 becomes -3. A bool is 1
    // for any nonzero value, negative ones included. As uint, NaN gives 0 and 3e9 is 0xB2D05E00,
    // above the signed range. Expected bytes are little-endian and tightly packed.
    const std::vector<Case> cases = {
        {"bool", 2, {0.0f, 2.5f, -1.0f}, Bytes({0, 1, 1})},
        // 70000 = 0x11170: the low 16 bits 0x1170.
        {"short", 4, {70000.0f, -2.9f}, Bytes({0x70, 0x11, 0xFE, 0xFF})},
        {"int", 1, {-3.7f, 65536.5f}, Bytes({0xFD, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
        {"uint", 5, {NAN, 3e9f}, Bytes({0, 0, 0, 0, 0x00, 0x5E, 0xD0, 0xB2})},
        // 1.0 = 0x3C00, -2.0 = 0xC000, 65504 the largest half 0x7BFF.
        {"half", 3, {1.0f, -2.0f, 65504.0f}, Bytes({0x00, 0x3C, 0x00, 0xC0, 0xFF, 0x7B})},
        {"float", 0, {1.0f}, Bytes({0x00, 0x00, 0x80, 0x3F})},
    };
    for (const Case& c : cases)
    {
        RecordingTarget target;
        WriteToCB(target, 2, c.type, 48, c.values.data(), uint32_t(c.values.size()));
        ASSERT_EQ(target.writes.size(), 1u) << c.what;
        EXPECT_EQ(target.writes[0].binding, 2) << c.what;
        EXPECT_EQ(target.writes[0].offset, 48u) << c.what;
        EXPECT_EQ(target.writes[0].bytes, c.expected) << c.what;
    }
    RecordingTarget unbound;
    const float one = 1.0f;
    // A binding of -1 means the program has no such constant buffer, so the call must return
    // without reaching the target.
    WriteToCB(unbound, -1, 2, 0, &one, 1);
    EXPECT_TRUE(unbound.writes.empty());
}

TEST(MetalProgramValues, LongArraysConvertBeyondTheStackStagingInOneWrite)
{
    struct Case
    {
        int type;
        uint32_t count;
        size_t bytesPerValue;
    };
    // The converted sizes are 1999 bytes for the first case and 2000 for the other three, reached
    // with elements of one, two and four bytes.
    for (const Case& c : {Case{2, 1999, 1}, Case{2, 2000, 1}, Case{4, 1000, 2}, Case{1, 500, 4}})
    {
        std::vector<float> values(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            values[i] = float(i % 7);
        RecordingTarget target;
        WriteToCB(target, 0, c.type, 16, values.data(), c.count);
        ASSERT_EQ(target.writes.size(), 1u);
        ASSERT_EQ(target.writes[0].bytes.size(), c.count * c.bytesPerValue);
        const std::vector<uint8_t>& b = target.writes[0].bytes;
        const size_t last = (c.count - 1) * c.bytesPerValue;
        // Checks the low byte of the last element. The last inputs are 3, 4, 5 and 2, all nonzero,
        // so a tail left at zero would fail; for bool they become 1.
        EXPECT_EQ(b[last], c.type == 2 ? uint8_t((c.count - 1) % 7 != 0) : uint8_t((c.count - 1) % 7)) << c.count;
    }
}
