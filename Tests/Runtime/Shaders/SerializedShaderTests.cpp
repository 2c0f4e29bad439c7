/*
 * Checks the stored form of shader records by writing them with WriteValue, comparing the size,
 * single bytes or the whole output, and reading them back. Where a stored record differs from the
 * current type, a local struct describes its layout, GenerateTree turns that into a type tree, and
 * SafeReadValue uses the tree to fit the bytes to the current type. The full sub-program layout is
 * compared with bytes packed by a Python script. The tag and pass tests cover ids, parameter names
 * and keywords that are stored as texts. Some tests only look at how the records collect bindings
 * and parameters in memory.
 */
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Lumaq::SerializedSubProgram;

// Writes the high digit first and in lower case, as Python's hex() does, so the two texts can be
// compared directly.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
    {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Sets the name index and leaves the name text at its default, because a sub-program written on
// its own stores the index as given.
SerializedSubProgram::VectorParameter Vector(int nameIndex, int index, int type, int dim)
{
    SerializedSubProgram::VectorParameter param;
    param.m_NameIndex = nameIndex;
    param.m_Index = index;
    param.m_ArraySize = 0;
    param.m_Type = type;
    param.m_Dim = static_cast<int8_t>(dim);
    return param;
}

// The 56 bytes are 4 for the blob index, 8 for the channel count and source map, 4 for the keyword
// count, 4 for tier and type with padding, 32 for the counts of eight empty arrays, and 4 for the
// requirements.
TEST(SerializedSubProgram, EmptyRecordTakes56BytesAndReadsBackEqual)
{
    SerializedSubProgram empty;
    empty.m_BlobIndex = 7;
    empty.m_ShaderRequirements = 0x21;
    const std::vector<uint8_t> bytes = WriteValue(empty);
    ASSERT_EQ(56u, bytes.size());

    SerializedSubProgram read;
    // ReadValue returns the number of bytes it consumed, so 56 shows that the reader stops exactly
    // where the writer did.
    EXPECT_EQ(56u, ReadValue(read, bytes));
    EXPECT_EQ(7u, read.m_BlobIndex);
    // The tier was not set above; 3 is the default that went through the file.
    EXPECT_EQ(3, read.m_ShaderHardwareTier);
    EXPECT_EQ(0x21, read.m_ShaderRequirements);
    EXPECT_EQ(bytes, WriteValue(read));
}

// Each record takes 16 bytes: three 4-byte integers, then type and dimension in one byte each and
// 2 bytes of padding. The array's count is already part of the 56 bytes of an empty record.
TEST(SerializedSubProgram, ThreeVectorParametersTakeACountAnd48Bytes)
{
    SerializedSubProgram sub;
    for (int i = 0; i < 3; ++i)
        sub.m_VectorParams.push_back(Vector(i, 16 * i, 0, 4));
    EXPECT_EQ(56u + 48u, WriteValue(sub).size());
}

// The type 200 does not fit a signed byte. It is stored as 0xC8 and comes back as 200 - 256 = -56,
// while values up to 127, such as the program type 4, survive unchanged.
TEST(SerializedSubProgram, WideFieldsStoredAsSInt8AreTruncatedAndSignExtended)
{
    SerializedSubProgram sub;
    sub.m_VectorParams.push_back(Vector(0, 0, 200, 4));
    sub.m_GpuProgramType = 4;
    const std::vector<uint8_t> bytes = WriteValue(sub);
    // Blob index, channels (count, map), keywords (count), tier, type, pad, vector count, then the record.
    const size_t typeOffset = 4 + 8 + 4 + 4 + 4 + 12;
    EXPECT_EQ(0xC8, bytes[typeOffset]);
    // The tier sits at 4 + 8 + 4 = 16, after the blob index, the empty channels and the keyword
    // count; the program type is the byte after it.
    EXPECT_EQ(4, bytes[16 + 1]);
    SerializedSubProgram read;
    ReadValue(read, bytes);
    ASSERT_EQ(1u, read.m_VectorParams.size());
    EXPECT_EQ(-56, read.m_VectorParams[0].m_Type);
    EXPECT_EQ(4, read.m_GpuProgramType);
}

// Binding a target again replaces its source instead of adding a second channel, so the last call
// for target 12 wins.
TEST(SerializedSubProgram, BindKeepsOneBindingPerTarget)
{
    Lumaq::SerializedBindChannels channels;
    channels.Bind(3, 12);
    channels.Bind(3, 12);
    channels.Bind(4, 12);
    ASSERT_EQ(1u, channels.m_Channels.size());
    EXPECT_EQ(4, channels.m_Channels[0].source);
    EXPECT_EQ(12, channels.m_Channels[0].target);
    // The source map only gains bits: 0x18 is bit 3 plus bit 4, so source 3 stays marked after
    // source 4 has taken its target.
    EXPECT_EQ(0x18, channels.m_SourceMap);

    Lumaq::SerializedBindChannels unbound;
    unbound.Bind(0, -1);
    EXPECT_TRUE(unbound.m_Channels.empty());
    // A target of -1 adds no channel, yet source 0 is still marked as bit 0 of the map.
    EXPECT_EQ(1, unbound.m_SourceMap);
}

// A dotted name is split only if the current constant buffer holds a struct of that name.
// Otherwise the parameter keeps its full name and goes to the buffer, or to the sub-program while
// no buffer is set.
TEST(SerializedSubProgram, DottedNamesGoToTheStructOfTheCurrentBufferOnly)
{
    SerializedSubProgram sub;
    sub.AddStructParam("S", 0, 0, 16);
    // Without a current buffer the struct has no place to go and is dropped, so the vector below
    // finds no struct either.
    EXPECT_TRUE(sub.m_ConstantBuffers.empty());
    sub.AddVectorParam("S.x", 0, 0, 0, 4);
    ASSERT_EQ(1u, sub.m_VectorParams.size());
    EXPECT_EQ("S.x", sub.m_VectorParams[0].m_Name);

    sub.SetConstBuffer("CB", 64);
    sub.AddStructParam("S", 0, 0, 16);
    sub.AddVectorParam("S.x", 0, 0, 0, 4);
    sub.AddVectorParam("T.x", 16, 0, 0, 4);
    sub.AddMatrixParam("S.m", 16, 0, 0, 4);
    // The reference is taken after the last parameter is added, so no growth of the buffer array
    // can invalidate it.
    const SerializedSubProgram::ConstantBuffer& cb = sub.m_ConstantBuffers[0];
    ASSERT_EQ(1u, cb.m_StructParams.size());
    ASSERT_EQ(1u, cb.m_StructParams[0].m_VectorMembers.size());
    EXPECT_EQ("x", cb.m_StructParams[0].m_VectorMembers[0].m_Name);
    ASSERT_EQ(1u, cb.m_StructParams[0].m_MatrixMembers.size());
    EXPECT_EQ("m", cb.m_StructParams[0].m_MatrixMembers[0].m_Name);
    ASSERT_EQ(1u, cb.m_VectorParams.size());
    EXPECT_EQ("T.x", cb.m_VectorParams[0].m_Name);
    // Still the one vector from before SetConstBuffer; later parameters went to the buffer.
    EXPECT_EQ(1u, sub.m_VectorParams.size());
}

// The reference: the same record laid out by Python's struct module.
const char* kPythonSubProgramWriter = R"(
import struct, sys
out = b''
def i32(v): return struct.pack('<i', v)
def pad(b): return b + b'\0' * (-len(b) % 4)
out += struct.pack('<I', 5)                                   # m_BlobIndex
out += pad(i32(2) + struct.pack('<bb', 0, 12) + struct.pack('<bb', 3, 13)) + i32(0x9)   # channels, source map
out += pad(i32(2) + struct.pack('<HH', 0, 1))                 # keyword indices
out += pad(struct.pack('<bb', 1, 4))                          # tier, program type
out += i32(1) + pad(i32(2) + i32(0) + i32(0) + struct.pack('<bb', 0, 4))       # vectors
out += i32(0)                                                 # matrices
out += i32(1) + pad(i32(3) + i32(0) + i32(-1) + struct.pack('<?b', False, 2))  # textures
out += i32(0)                                                 # buffers
cb = i32(4) + i32(1) + pad(i32(5) + i32(64) + i32(0) + struct.pack('<bb', 0, 4)) + i32(0) + i32(0) + i32(80)
out += i32(1) + cb                                            # constant buffers
out += i32(1) + i32(4) + i32(1)                               # constant-buffer bindings
out += i32(1) + i32(6) + i32(2) + i32(3)                      # random-write
out += i32(1) + struct.pack('<Ii', 0x80000001, 7)             # samplers
out += i32(0x40)                                              # requirements
sys.stdout.write(out.hex())
)";

// Every value set here has its counterpart in the script, and fields left alone must have the
// defaults the script spells out, such as the -1 inside the texture record. A changed default,
// field order or padding rule therefore fails this test, and a wanted change has to be made on
// both sides.
TEST(SerializedSubProgram, WriterMatchesAnIndependentStructWriter)
{
    SerializedSubProgram sub;
    sub.m_BlobIndex = 5;
    // Filling the array directly bypasses Bind, so the source map has to be set by hand: sources 0
    // and 3 give 1 + 8 = 0x9.
    sub.m_Channels.m_Channels.push_back({0, 12});
    sub.m_Channels.m_Channels.push_back({3, 13});
    sub.m_Channels.m_SourceMap = 0x9;
    sub.m_KeywordIndices.push_back(0);
    sub.m_KeywordIndices.push_back(1);
    sub.m_ShaderHardwareTier = 1;
    sub.m_GpuProgramType = 4;
    sub.m_VectorParams.push_back(Vector(2, 0, 0, 4));
    SerializedSubProgram::TextureParameter texture;
    texture.m_NameIndex = 3;
    texture.m_Dim = 2;
    sub.m_TextureParams.push_back(texture);
    SerializedSubProgram::ConstantBuffer cb;
    cb.m_NameIndex = 4;
    cb.m_MatrixParams.push_back({});
    cb.m_MatrixParams[0].m_NameIndex = 5;
    cb.m_MatrixParams[0].m_Index = 64;
    cb.m_MatrixParams[0].m_RowCount = 4;
    cb.m_Size = 80;
    sub.m_ConstantBuffers.push_back(cb);
    SerializedSubProgram::BufferBinding binding;
    binding.m_NameIndex = 4;
    binding.m_Index = 1;
    sub.m_ConstantBufferBindings.push_back(binding);
    SerializedSubProgram::UAVParameter uav;
    uav.m_NameIndex = 6;
    uav.m_Index = 2;
    uav.m_OriginalIndex = 3;
    sub.m_UAVParams.push_back(uav);
    // The top bit is set, so the test also shows that all 32 bits of the sampler value reach the
    // file.
    sub.AddSamplerParam(0x80000001u, 7);
    sub.m_ShaderRequirements = 0x40;

    EXPECT_EQ(RunPython(kPythonSubProgramWriter), Hex(WriteValue(sub)));
}

// A stored record that only has the program type.
struct OnlyType
{
    // The macro gets the name of the record that will read these bytes, not the name of this
    // struct.
    DECLARE_SERIALIZE(SerializedSubProgram)
    int8_t type = 5;
};

// The field name has to be spelled as in the real record, since the checked reader finds stored
// fields by name.
template<class TransferFunction>
void OnlyType::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(type, "m_GpuProgramType");
}

// The tree describes a single field, so the reader must skip the others without touching them. The
// expected 0, 0xFFFFFFFF and 3 are the values a newly constructed sub-program has.
TEST(SerializedSubProgram, AbsentFieldsKeepTheirDefaultsUnderTheCheckedReader)
{
    OnlyType stored;
    TypeTree tree;
    GenerateTree(stored, tree);
    SerializedSubProgram read;
    SafeReadValue(read, tree, WriteValue(stored));
    EXPECT_EQ(5, read.m_GpuProgramType);
    EXPECT_EQ(0, read.m_ShaderRequirements);
    EXPECT_EQ(0xFFFFFFFFu, read.m_BlobIndex);
    EXPECT_EQ(3, read.m_ShaderHardwareTier);
}

// A state of the first version: one blend state in the state record itself.
struct StateVersion1
{
    DECLARE_SERIALIZE(SerializedShaderState)
    core::string m_Name;
    Lumaq::SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = true;
    // The source, destination, operation and mask values checked below differ from one another, so
    // a value that lands in the wrong field shows up.
    Lumaq::SerializedShaderFloatValue srcBlend{5}, destBlend{10}, srcBlendAlpha{1}, destBlendAlpha{0};
    Lumaq::SerializedShaderFloatValue blendOp{2}, blendOpAlpha{0}, colMask{7};
};

// GenerateTree and WriteValue both run this method, which keeps the tree and the bytes in step.
// The version set here is what lets the reader recognise the old layout and convert it.
template<class TransferFunction>
void StateVersion1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(m_Name, "m_Name");
    // The longest name, "rtBlend7", needs 9 bytes with its terminator.
    char field[16];
    for (int i = 0; i < 8; ++i)
    {
        std::snprintf(field, sizeof(field), "rtBlend%d", i);
        transfer.Transfer(rtBlend[i], field);
    }
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // The flag takes one byte; the alignment puts the values that follow back on a 4-byte
    // boundary.
    transfer.Align();
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

// The old record keeps one set of blend values beside the eight targets. Reading it as the current
// type moves that set into target 0 and leaves the other targets as stored.
TEST(SerializedShaderState, VersionOnePutsItsBlendValuesIntoTargetZero)
{
    StateVersion1 old;
    old.rtBlend[1].srcBlend.val = 3;
    TypeTree tree;
    GenerateTree(old, tree);
    Lumaq::SerializedShaderState state;
    SafeReadValue(state, tree, WriteValue(old));
    // The stored flag is true, so false comes from the conversion and not from the file.
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(5, state.rtBlend[0].srcBlend.val);
    EXPECT_EQ(10, state.rtBlend[0].destBlend.val);
    EXPECT_EQ(2, state.rtBlend[0].blendOp.val);
    EXPECT_EQ(7, state.rtBlend[0].colMask.val);
    // Target 1 was given a value of its own to show that the conversion overwrites target 0 only.
    EXPECT_EQ(3, state.rtBlend[1].srcBlend.val);
    // Absent from version 1: the defaults.
    EXPECT_EQ(-1, state.fogMode);
    EXPECT_EQ(-1, state.gpuProgramID);
}

TEST(SerializedShaderState, PropertyNamesAndTagsRoundTripAsTexts)
{
    Lumaq::SerializedShaderState state;
    state.culling.name.Init("_Cull");
    state.m_Tags.tags[shadertag::GetShaderTagID(core::string("LightMode"))] =
        shadertag::GetShaderTagID(core::string("ShadowCaster"));
    const std::vector<uint8_t> bytes = WriteValue(state);
    // The unset name of zTest is stored as its placeholder text.
    const std::string text(bytes.begin(), bytes.end());
    // The string was built from the whole byte range, so zero bytes do not end it and the search
    // covers the full record.
    EXPECT_NE(std::string::npos, text.find("<noninit>"));
    EXPECT_NE(std::string::npos, text.find("_Cull"));

    Lumaq::SerializedShaderState read;
    // This tag exists only in the reading object. It shows that reading adds to the map and does
    // not clear it first.
    const ShaderTagID kept = shadertag::GetShaderTagID(core::string("Queue"));
    read.m_Tags.tags[kept] = kept;
    ReadValue(read, bytes);
    EXPECT_EQ(state.culling.name, read.culling.name);
    // The placeholder text turns back into an unset name; it does not become a property called
    // "<noninit>".
    EXPECT_FALSE(read.zTest.name.IsValid());
    EXPECT_EQ(shadertag::kShadowCaster, read.m_Tags.tags[shadertag::kLightMode]);
    EXPECT_EQ(kept, read.m_Tags.tags[kept]);
    // One tag came from the file and one was there before.
    EXPECT_EQ(2u, read.m_Tags.tags.size());
}

// The reader has to assign the value. An insert that leaves existing keys alone would keep
// "Opaque" here.
TEST(SerializedTagMap, StoredValueReplacesTheValueOfATagAlreadyInTheMap)
{
    Lumaq::SerializedTagMap stored;
    const ShaderTagID transparent = shadertag::GetShaderTagID(core::string("Transparent"));
    stored.tags[shadertag::kRenderType] = transparent;
    const std::vector<uint8_t> bytes = WriteValue(stored);

    Lumaq::SerializedTagMap read;
    read.tags[shadertag::kRenderType] = shadertag::GetShaderTagID(core::string("Opaque"));
    ReadValue(read, bytes);
    EXPECT_EQ(transparent, read.tags[shadertag::kRenderType]);
    EXPECT_EQ(1u, read.tags.size());
}

// A stored text map written from the stored form's rules: a pair count, then
// each text as its byte count, its bytes and padding to 4.
std::vector<uint8_t> StoredTextMap(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::vector<uint8_t> bytes;
    // Appends the lowest byte first, whatever the byte order of the machine.
    auto word = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    // No terminator is stored. "QUEUE" takes 4 bytes of count, 5 of text and 3 of padding, 12 in
    // all.
    auto text = [&](const char* t) {
        word(uint32_t(std::strlen(t)));
        bytes.insert(bytes.end(), t, t + std::strlen(t));
        // Testing the total size is enough because each text starts on a multiple of 4.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    };
    word(uint32_t(pairs.size()));
    for (const auto& pair : pairs)
    {
        text(pair.first);
        text(pair.second);
    }
    return bytes;
}

// The bytes are built by hand because a map keyed by tag can't hold two entries for one tag, so
// WriteValue could not produce this input. The two spellings differ only in case and resolve to
// the same tag.
TEST(SerializedTagMap, OfTwoTextsOfOneTagTheLaterInTextOrderWins)
{
    // "QUEUE" sorts before "Queue"; both name tag 8.
    const std::vector<uint8_t> bytes = StoredTextMap({{"QUEUE", "Geometry"}, {"Queue", "Overlay"}});

    Lumaq::SerializedTagMap read;
    ReadValue(read, bytes);
    EXPECT_EQ(shadertag::GetShaderTagID(core::string("Overlay")), read.tags[shadertag::kQueue]);
}

// In memory a parameter carries its name, in the file an index into the name table of the pass.
// Writing the pass fills that table and reading turns the indices back into names, so the
// sub-program has to be stored through its pass here.
TEST(SerializedPass, NamesTravelThroughTheTableAndKeywordsByName)
{
    Lumaq::SerializedPass pass;
    // Bit 1 of the mask belongs to m_Programs[1], which is filled below.
    pass.m_ProgramMask = 1u << 1;
    SerializedSubProgram sub;
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.SetConstBuffer("CB", 32);
    sub.AddMatrixParam("_M", 0, 0, 0, 4);
    sub.BindCB("CB", 0);
    sub.m_KeywordSet.Enable(keywords::Create("TK_STORED_A"));
    sub.m_KeywordSet.Enable(keywords::Create("TK_STORED_B"));
    pass.m_Programs[1].m_SubPrograms.push_back(sub);

    const std::vector<uint8_t> bytes = WriteValue(pass);
    // The five entries are _Color, CB, _M and the two keywords. CB is used by the buffer and by
    // its binding but takes one entry. The indices 0 and 1 below show that these parameter names
    // enter the table before the keywords.
    EXPECT_EQ(5u, pass.m_NameIndices.size());
    EXPECT_EQ(0, pass.m_NameIndices["_Color"]);
    EXPECT_EQ(1, pass.m_NameIndices["CB"]);

    Lumaq::SerializedPass read;
    ReadValue(read, bytes);
    const SerializedSubProgram& back = read.m_Programs[1].m_SubPrograms[0];
    EXPECT_EQ("_Color", back.m_VectorParams[0].m_Name);
    EXPECT_EQ("CB", back.m_ConstantBuffers[0].m_Name);
    EXPECT_EQ("_M", back.m_ConstantBuffers[0].m_MatrixParams[0].m_Name);
    EXPECT_EQ("CB", back.m_ConstantBufferBindings[0].m_Name);
    EXPECT_EQ(sub.m_KeywordSet, back.m_KeywordSet);
}
} // namespace
