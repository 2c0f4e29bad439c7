/*
 * Builds compiled-shader entries by hand as byte arrays and checks what LoadGpuProgramFromData
 * makes of them. Entry appends words and padded texts in file order, and Load passes the bytes to
 * the loader and owns the resulting record. A refused entry shows up as a null record. The layout
 * depends on the version word: 201609011 has no struct counts and three words per texture, while
 * 201708220 adds a struct count to a block and a multisampled word to a texture. Later tests cut
 * entries short or give false lengths, which must lead to refusal.
 */
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Lumaq::LoadGpuProgramFromData;
using Lumaq::SerializedSubProgram;

// Lays out an entry word by word.
struct Entry
{
    std::vector<uint8_t> bytes;

    Entry& Word(uint32_t value)
    {
        // Lowest byte first, whatever the host's byte order: 0x84 becomes 84 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    Entry& Text(const std::string& text)
    {
        // The length word counts the text without its padding: "abcde" writes 5, then five bytes
        // and three zeros, 12 bytes in all. Padding by the total size works because the pieces
        // before it also end on a multiple of 4.
        Word(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    Entry& Number(const std::string& name, uint32_t rows, uint32_t columns, bool matrix, uint32_t index)
    {
        // The dimensions choose the kind of parameter: 1 row by 4 columns with the matrix flag
        // clear loads as a vector of dimension 4, and 4 by 4 with the flag set as a matrix.
        return Text(name).Word(0).Word(rows).Word(columns).Word(matrix ? 1 : 0).Word(0).Word(index);
    }
    // Version, type, four skipped words, keywords, code, vertex inputs.
    Entry& Header(uint32_t version, uint32_t type, std::vector<std::string> keywordNames = {},
                  const std::string& code = "void main(){}")
    {
        Word(version).Word(type).Word(0).Word(0).Word(0).Word(0).Word(uint32_t(keywordNames.size()));
        for (const std::string& k : keywordNames)
            Text(k);
        Text(code);
        // A source map of 0 and a vertex input count of 0.
        return Word(0).Word(0);
    }
};

struct RecordDeleter
{
    // The record has to be freed through the engine's macro with the shader memory label, so the
    // default delete of unique_ptr will not do.
    void operator()(SerializedSubProgram* record) const { VORLA_DELETE(record, kMemShader); }
};
typedef std::unique_ptr<SerializedSubProgram, RecordDeleter> Record;

Record Load(const Entry& entry, size_t* codeOffset = nullptr)
{
    size_t offset = 0;
    // The offset is passed by reference and receives the position of the program code within the
    // entry.
    Record record(LoadGpuProgramFromData(entry.bytes.data(), entry.bytes.data() + entry.bytes.size(), offset));
    if (codeOffset != nullptr)
        *codeOffset = offset;
    return record;
}

TEST(GpuProgramData, ShortAndOldEntriesGiveNoTypeAndAreRefused)
{
    Entry seven;
    seven.Word(201609011).Word(4);
    // Leaves the version whole but cuts the last byte of the type word, so no type can be read.
    seven.bytes.resize(7);
    EXPECT_EQ(0, Lumaq::GetGpuProgramTypeFromData(seven.bytes.data(), seven.bytes.data() + 7));
    EXPECT_EQ(nullptr, Load(seven));

    Entry old;
    // One below the oldest accepted version and otherwise complete, so the version alone causes
    // the refusal.
    old.Header(201609010, 4).Word(0).Word(0);
    EXPECT_EQ(0, Lumaq::GetGpuProgramTypeFromData(old.bytes.data(), old.bytes.data() + old.bytes.size()));
    EXPECT_EQ(nullptr, Load(old));
}

TEST(GpuProgramData, OldestVersionReadsNoStructCountsAndThreeWordTextures)
{
    Entry entry;
    entry.Header(201609011, 4, {"TK_DATA_KEY"}, "abcde");
    entry.Word(1).Text("$Globals").Word(16).Word(1).Number("_Color", 1, 4, false, 0);
    // The last word packs two values: the low byte is the dimension, 2, and the signed upper 24
    // bits are the sampler index, where 0xFFFFFF gives -1.
    entry.Word(1).Text("_MainTex").Word(0).Word(1).Word(0xFFFFFF02u);
    size_t codeOffset = 0;
    Record record = Load(entry, &codeOffset);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(4, record->m_GpuProgramType);
    EXPECT_TRUE(record->m_KeywordSet.IsEnabled(keywords::Create("TK_DATA_KEY")));
    EXPECT_EQ(5u, record->m_ProgramCode.size());
    // The offset points at the first code byte, past the length word.
    EXPECT_EQ('a', entry.bytes[codeOffset]);
    ASSERT_EQ(1u, record->m_VectorParams.size());
    EXPECT_EQ(4, record->m_VectorParams[0].m_Dim);
    ASSERT_EQ(1u, record->m_TextureParams.size());
    EXPECT_EQ(-1, record->m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(2, record->m_TextureParams[0].m_Dim);
    EXPECT_FALSE(record->m_TextureParams[0].m_MultiSampled);
    EXPECT_TRUE(record->m_ConstantBuffers.empty());
}

TEST(GpuProgramData, LaterVersionsReadStructsAndTheMultisampledWord)
{
    Entry entry;
    entry.Header(201708220, 4);
    entry.Word(2);
    entry.Text("$Globals").Word(32).Word(2).Number("_A", 1, 4, false, 0).Number("_B", 1, 1, false, 16).Word(0);
    // The matrix fills bytes 0 to 63 and the vector 64 to 79, which gives the block size of 80.
    entry.Text("CB").Word(80).Word(2).Number("_M", 4, 4, true, 0).Number("_V", 1, 4, false, 64);
    // One struct follows the block's plain parameters; the 1 just before "x" is its member count.
    entry.Word(1).Text("S").Word(0).Word(2).Word(16).Word(1).Number("x", 1, 4, false, 0);
    entry.Word(3);
    entry.Text("_T1").Word(0).Word(0).Word(0x304u).Word(1);
    // An entry of this kind has three words, without the multisampled one. Reading a fourth here
    // would swallow the length of "_T2" and shift what follows.
    entry.Text("junk").Word(7).Word(0).Word(0);
    entry.Text("_T2").Word(0).Word(1).Word(0x002u).Word(0);
    Record record = Load(entry);
    ASSERT_NE(nullptr, record);
    // The first block makes no buffer record.
    EXPECT_EQ(2u, record->m_VectorParams.size());
    ASSERT_EQ(1u, record->m_ConstantBuffers.size());
    const SerializedSubProgram::ConstantBuffer& cb = record->m_ConstantBuffers[0];
    EXPECT_EQ("CB", cb.m_Name);
    EXPECT_EQ(80, cb.m_Size);
    EXPECT_EQ(1u, cb.m_MatrixParams.size());
    EXPECT_EQ(1u, cb.m_VectorParams.size());
    ASSERT_EQ(1u, cb.m_StructParams.size());
    ASSERT_EQ(1u, cb.m_StructParams[0].m_VectorMembers.size());
    EXPECT_EQ("x", cb.m_StructParams[0].m_VectorMembers[0].m_Name);
    // Kind 7 is skipped between the two textures.
    ASSERT_EQ(2u, record->m_TextureParams.size());
    EXPECT_EQ(3, record->m_TextureParams[0].m_SamplerIndex);
    EXPECT_EQ(4, record->m_TextureParams[0].m_Dim);
    EXPECT_TRUE(record->m_TextureParams[0].m_MultiSampled);
    EXPECT_EQ("_T2", record->m_TextureParams[1].m_Name);
}

TEST(GpuProgramData, VertexInputsOrTheSourceMapIntoTheBoundSources)
{
    Entry entry;
    entry.Word(201609011).Word(4).Word(0).Word(0).Word(0).Word(0).Word(0).Text("");
    // Source map 0x84, then one input with source 0 and target 12. The loader adds the bit of that
    // source to the map: 0x84 | (1 << 0) is 0x85.
    entry.Word(0x84).Word(1).Word(0).Word(12);
    entry.Word(0).Word(0);
    Record record = Load(entry);
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->m_ProgramCode.empty());
    ASSERT_EQ(1u, record->m_Channels.m_Channels.size());
    EXPECT_EQ(0, record->m_Channels.m_Channels[0].source);
    EXPECT_EQ(12, record->m_Channels.m_Channels[0].target);
    EXPECT_EQ(0x85, record->m_Channels.m_SourceMap);
}

TEST(GpuProgramData, EveryTruncationIsRefused)
{
    Entry entry;
    entry.Header(201708220, 4, {"TK_DATA_KEY"});
    entry.Word(1).Text("$Globals").Word(16).Word(1).Number("_Color", 1, 4, false, 0).Word(0);
    entry.Word(1).Text("_MainTex").Word(0).Word(1).Word(0x002u).Word(0);
    ASSERT_NE(nullptr, Load(entry));
    // Ends right after a binding count of 0: complete.
    Entry noBindings;
    noBindings.Header(201708220, 4).Word(0).Word(0);
    EXPECT_NE(nullptr, Load(noBindings));
    // Tries each shorter size, including cuts at word boundaries, where the missing part is a
    // whole field and not a broken word.
    for (size_t size = 0; size < entry.bytes.size(); ++size)
    {
        Entry cut = entry;
        cut.bytes.resize(size);
        EXPECT_EQ(nullptr, Load(cut)) << "size " << size;
    }
}

TEST(GpuProgramData, LengthsThatLieAreRefused)
{
    Entry code;
    // The code claims 100 bytes, but just four words, 16 bytes, follow the length.
    code.Word(201609011).Word(4).Word(0).Word(0).Word(0).Word(0).Word(0).Word(100).Word(0).Word(0).Word(0).Word(0);
    EXPECT_EQ(nullptr, Load(code));
    Entry keyword;
    // The largest length also tests the rounding: in 32 bits, 0xFFFFFFFF + 3 wraps to 2 and rounds
    // down to 0, which would look like a text that fits.
    keyword.Word(201609011).Word(4).Word(0).Word(0).Word(0).Word(0).Word(1).Word(0xFFFFFFFFu).Word(0);
    EXPECT_EQ(nullptr, Load(keyword));
}

TEST(GpuProgramData, StringsOccupyTheirPaddedLength)
{
    struct Case
    {
        size_t length;
        size_t occupied;
    };
    // Length word plus padded text: 5 takes 4 + 8, 8 takes 4 + 8 with no padding, and 0 takes the
    // length word alone.
    for (const Case& c : {Case{5, 12}, Case{8, 12}, Case{0, 4}})
    {
        Entry entry;
        entry.Text(std::string(c.length, 'k'));
        const uint8_t* cursor = entry.bytes.data();
        core::string text;
        ASSERT_TRUE(Lumaq::ReadString(cursor, entry.bytes.data() + entry.bytes.size(), text));
        EXPECT_EQ(c.occupied, size_t(cursor - entry.bytes.data()));
        EXPECT_EQ(c.length, text.size());
    }
}
} // namespace
