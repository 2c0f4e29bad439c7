/*
 * Checks how a text asset is stored, against bytes assembled by hand. AppendString builds the
 * expected layout, WriteStreamed gives the bytes an asset really writes, and Read loads a byte
 * vector into a fresh object and reports where the reader stopped. Writing and reading are each
 * compared with the hand-made bytes, so matching mistakes in the two directions cannot cancel out.
 * Further tests cover the type tree and a derived type that shares the stored form.
 */
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The cast is unchecked and holds because the produced type is TextAsset itself. The caller owns
// the object and ends it with DestroySingleObject.
TextAsset* NewTextAsset()
{
    return static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The result is the position at which reading ended. Comparing it with the input size shows that
// the object consumed every byte, trailing padding included.
size_t Read(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    return cache.End();
}

// The stored layout written by hand: int32 length, bytes, padding to 4.
void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    // The length goes out lowest byte first: a size of 5 becomes 05 00 00 00.
    const uint32_t n = (uint32_t)text.size();
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    // Padding is counted from the start of the whole vector, which works for several strings
    // because each one leaves the size a multiple of 4. An empty string adds just its four length
    // bytes.
    while (out.size() % 4 != 0)
        out.push_back(0);
}
} // namespace

TEST(TextAsset, StoredFormIsNameThenAlignedScriptText)
{
    struct Case
    {
        const char* name;
        std::string script;
    };
    // "four" needs no padding, while the accented text and the emoji make the byte count differ
    // from the character count. The last script is built with an explicit length, since a plain
    // literal would stop at its inner NUL.
    const Case cases[] = {{"notes", "hello"}, {"", ""}, {"abcd", "four"}, {"utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80"}, {"nul", std::string("a\0b", 3)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextAsset* asset = NewTextAsset();
        asset->SetName(c.name);
        asset->SetText(c.script.data(), c.script.size());
        std::vector<uint8_t> expected;
        AppendString(expected, c.name);
        AppendString(expected, c.script);
        const std::vector<uint8_t> bytes = WriteStreamed(*asset);
        EXPECT_EQ(bytes, expected);

        TextAsset* loaded = NewTextAsset();
        EXPECT_EQ(Read(*loaded, expected), expected.size());
        EXPECT_STREQ(loaded->GetName(), c.name);
        // The size is passed along with the pointer so that the text after an embedded NUL is
        // compared too.
        EXPECT_EQ(std::string(loaded->GetText().c_str(), loaded->GetText().size()), c.script);
        DestroySingleObject(asset);
        DestroySingleObject(loaded);
    }
}

TEST(TextAsset, FiveByteTextIsFollowedByThreeBytesOfAlignment)
{
    TextAsset* asset = NewTextAsset();
    EXPECT_TRUE(asset->GetText().empty());
    asset->SetText(core::string("12345"));
    const std::vector<uint8_t> bytes = WriteStreamed(*asset);
    // The unset name takes 4 bytes of zero length, then come 4 bytes of text length, 5 of text and
    // 3 of padding, 16 in all. The text therefore starts at offset 8.
    ASSERT_EQ(bytes.size(), 4u + 4u + 5u + 3u);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "12345\0\0\0", 8), 0);
    DestroySingleObject(asset);
}

TEST(TextAsset, TypeTreeNamesBothStrings)
{
    TextAsset* asset = NewTextAsset();
    TypeTree tree;
    GenerateTypeTreeTransfer transfer(tree, 0, asset, sizeof(TextAsset));
    asset->VirtualRedirectTransfer(transfer);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TextAsset");
    TypeTreeIterator name = root.Children();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Name(), "m_Name");
    EXPECT_STREQ(name.Type(), "string");
    TypeTreeIterator script = name.Next();
    ASSERT_FALSE(script.IsNull());
    EXPECT_STREQ(script.Name(), "m_Script");
    EXPECT_STREQ(script.Type(), "string");
    // Both bits of the mask must be set; other bits of the flag are left open.
    EXPECT_EQ(script.GetNode().m_MetaFlag & 0x4000001u, 0x4000001u);
    EXPECT_TRUE(script.Next().IsNull());
    DestroySingleObject(asset);
}

// Type 109 is a text asset that stores only the text asset's fields: data
// written for a text asset reads into it and writes back unchanged.
TEST(TextAsset, TheOlderProgramTypeIsATextAssetOfTheSameStoredForm)
{
    const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(109);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "CGProgram");
    EXPECT_TRUE(type->IsDerivedFrom(TypeOf<TextAsset>()));
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    TextAsset* program = static_cast<TextAsset*>(object);
    EXPECT_TRUE(program->GetText().empty());

    std::vector<uint8_t> stored;
    AppendString(stored, "Hidden/Program");
    AppendString(stored, "void main() {}");
    EXPECT_EQ(Read(*program, stored), stored.size());
    EXPECT_STREQ(program->GetName(), "Hidden/Program");
    EXPECT_EQ(std::string(program->GetText().c_str()), "void main() {}");
    EXPECT_EQ(WriteStreamed(*program), stored);
    DestroySingleObject(program);
}
