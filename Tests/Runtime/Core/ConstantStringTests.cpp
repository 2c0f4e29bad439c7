/*
 * Checks the block of common names, the lookup over it, and the constant string type that builds
 * on both. A constant string whose text is a common name points straight into the block and counts
 * nothing; other text goes into a heap copy shared through a reference count. The fixture
 * initialises the table before each test, because lookups and constant strings depend on it. The
 * expected offsets are written out by hand, so reordering or renaming an entry in the block shows
 * up here.
 */
#include "Runtime/Core/CommonString.h"
#include "Runtime/Core/ConstantString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Offsets counted independently from the list of names in block order.
struct NamedOffset
{
    const char* text;
    size_t offset;
};
// Each offset is the previous one plus the length of that name and its terminator: "AABB" takes 4
// + 1 bytes, so "AnimationClip" starts at 5, and its 13 + 1 bytes put "AnimationCurve" at 19.
// Inserting a name anywhere but at the end shifts all offsets behind it.
const NamedOffset kExpectedOffsets[] = {
    {"AABB", 0}, {"AnimationClip", 5}, {"AnimationCurve", 19}, {"AnimationState", 34}, {"Array", 49},
    {"Base", 55}, {"BitField", 60}, {"bitset", 69}, {"bool", 76}, {"char", 81}, {"ColorRGBA", 86},
    {"Component", 96}, {"data", 106}, {"deque", 111}, {"double", 117}, {"dynamic_array", 124},
    {"FastPropertyName", 138}, {"first", 155}, {"float", 161}, {"Font", 167}, {"GameObject", 172},
    {"Generic Mono", 183}, {"GradientNEW", 196}, {"GUID", 208}, {"GUIStyle", 213}, {"int", 222},
    {"list", 226}, {"long long", 231}, {"map", 241}, {"Matrix4x4f", 245}, {"MdFour", 256},
    {"MonoBehaviour", 263}, {"MonoScript", 277}, {"m_ByteSize", 288}, {"m_Curve", 299},
    {"m_EditorClassIdentifier", 307}, {"m_EditorHideFlags", 331}, {"m_Enabled", 349},
    {"m_ExtensionPtr", 359}, {"m_GameObject", 374}, {"m_Index", 387}, {"m_IsArray", 395},
    {"m_IsStatic", 405}, {"m_MetaFlag", 416}, {"m_Name", 427}, {"m_ObjectHideFlags", 434},
    {"m_PrefabInternal", 452}, {"m_PrefabParentObject", 469}, {"m_Script", 490},
    {"m_StaticEditorFlags", 499}, {"m_Type", 519}, {"m_Version", 526}, {"Object", 536}, {"pair", 543},
    {"PPtr<Component>", 548}, {"PPtr<GameObject>", 564}, {"PPtr<Material>", 581},
    {"PPtr<MonoBehaviour>", 596}, {"PPtr<MonoScript>", 616}, {"PPtr<Object>", 633}, {"PPtr<Prefab>", 646},
    {"PPtr<Sprite>", 659}, {"PPtr<TextAsset>", 672}, {"PPtr<Texture>", 688}, {"PPtr<Texture2D>", 702},
    {"PPtr<Transform>", 718}, {"Prefab", 734}, {"Quaternionf", 741}, {"Rectf", 753}, {"RectInt", 759},
    {"RectOffset", 767}, {"second", 778}, {"set", 785}, {"short", 789}, {"size", 795}, {"SInt16", 800},
    {"SInt32", 807}, {"SInt64", 814}, {"SInt8", 821}, {"staticvector", 827}, {"string", 840},
    {"TextAsset", 847}, {"TextMesh", 857}, {"Texture", 866}, {"Texture2D", 874}, {"Transform", 884},
    {"TypelessData", 894}, {"UInt16", 907}, {"UInt32", 914}, {"UInt64", 921}, {"UInt8", 928},
    {"unsigned int", 934}, {"unsigned long long", 947}, {"unsigned short", 966}, {"vector", 981},
    {"Vector2f", 988}, {"Vector3f", 997}, {"Vector4f", 1006}, {"m_ScriptingClassIdentifier", 1015},
    {"Gradient", 1042}, {"Type*", 1051}, {"int2_storage", 1057}, {"int3_storage", 1070}, {"BoundsInt", 1083},
};

class CommonStrings : public ::testing::Test
{
protected:
    void SetUp() override { CommonStringTable::StaticInitialize(); }
};
}

TEST_F(CommonStrings, BlockHoldsTheNamesAtTheirOffsets)
{
    ASSERT_EQ(sizeof(kExpectedOffsets) / sizeof(kExpectedOffsets[0]), kCommonStringCount);
    const char* begin = CommonStringBufferBegin();
    size_t count = 0;
    // Steps from name to name over the terminators and stops at an empty string, so the block must
    // end with an additional zero byte.
    for (const char* s = begin; *s; s += std::strlen(s) + 1)
        ++count;
    EXPECT_EQ(count, 104u);
    // The last two bytes are the terminator of the final name and the zero that ends the walk
    // above.
    EXPECT_EQ(begin[kCommonStringBufferSize - 1], '\0');
    EXPECT_EQ(begin[kCommonStringBufferSize - 2], '\0');
    // "BoundsInt" has 9 characters; with its own terminator and the closing zero it starts 11
    // bytes before the end.
    EXPECT_STREQ(begin + kCommonStringBufferSize - 11, "BoundsInt");
    for (const NamedOffset& e : kExpectedOffsets)
    {
        EXPECT_STREQ(begin + e.offset, e.text);
        const char* found = GetCommonStringTable()->FindCommonString(e.text);
        ASSERT_NE(found, nullptr) << e.text;
        EXPECT_EQ(size_t(found - begin), e.offset) << e.text;
    }
}

TEST_F(CommonStrings, FindCommonString)
{
    const CommonStringTable& table = *GetCommonStringTable();
    EXPECT_EQ(table.FindCommonString(nullptr), nullptr);
    EXPECT_EQ(table.FindCommonString("m_name"), nullptr) << "case matters";
    EXPECT_EQ(table.FindCommonString("m_Nam"), nullptr);
    EXPECT_EQ(table.FindCommonString("not a common name"), nullptr);
    // Offset 5 is the start of "AnimationClip", so four further on is the middle of that name,
    // where a lookup by content would find nothing.
    const char* inside = CommonStringBufferBegin() + 5;
    EXPECT_EQ(table.FindCommonString(inside), inside) << "a pointer into the block is returned as is";
    EXPECT_EQ(table.FindCommonString(inside + 4), inside + 4) << "even in the middle of a string";
    // This array lies outside the block, so the lookup has to match by content and return the
    // block's pointer instead of the argument.
    char copy[] = "PPtr<Object>";
    EXPECT_TRUE(IsCommonString(table.FindCommonString(copy)));
    // The expected values are those of the 32-bit FNV-1a hash, which mixes in each byte by xor
    // before it multiplies.
    EXPECT_EQ(CommonStringHash(""), 0x811C9DC5u);
    EXPECT_EQ(CommonStringHash("a"), 0xE40C292Cu);
    EXPECT_EQ(CommonStringHash("foobar"), 0xBF9CF968u);
}

TEST_F(CommonStrings, ConstantStringSharesCommonNames)
{
    ConstantString name("m_Name", kMemTempAlloc);
    EXPECT_FALSE(name.owns_heap_copy());
    // 427 is the offset of "m_Name" in the table above. Comparing pointers rather than text proves
    // that nothing was copied.
    EXPECT_EQ(name.c_str(), CommonStringBufferBegin() + 427);
    // Zero means that no count is kept at all, as opposed to one for a heap copy with a single
    // holder.
    EXPECT_EQ(name.reference_count(), 0);
    ConstantString copy(name);
    EXPECT_EQ(copy.c_str(), name.c_str());

    ConstantString empty;
    // Null and empty are different states although both read as "". create_empty moves the string
    // from the first to the second by pointing it at an empty text inside the block.
    EXPECT_TRUE(empty.is_null());
    EXPECT_STREQ(empty.c_str(), "");
    empty.create_empty();
    EXPECT_FALSE(empty.is_null());
    EXPECT_TRUE(IsCommonString(empty.c_str()));
    EXPECT_STREQ(empty.c_str(), "");
}

TEST_F(CommonStrings, ConstantStringCountsHeapCopies)
{
    char text[] = "a name nobody uses";
    // Both strings live on the heap so that the test can end the first one while the second still
    // shares its text.
    ConstantString* first = new ConstantString(text, kMemTempAlloc);
    EXPECT_TRUE(first->owns_heap_copy());
    EXPECT_NE(first->c_str(), text);
    EXPECT_STREQ(first->c_str(), text);
    // The text is preceded by an 8-byte header, and it is the header, not the text, that sits on
    // the 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->c_str() - 8) % 16, 0u);
    EXPECT_EQ(first->reference_count(), 1);
    int32_t storedLabel;
    // The last four header bytes hold the memory label. Copying them out avoids reading an integer
    // through a character pointer.
    std::memcpy(&storedLabel, first->c_str() - 4, 4);
    EXPECT_EQ(storedLabel, kMemTempAllocId);

    ConstantString* second = new ConstantString(*first);
    EXPECT_EQ(second->c_str(), first->c_str());
    EXPECT_EQ(first->reference_count(), 2);
    *second = *first;
    EXPECT_EQ(first->reference_count(), 2) << "assigning the same text changes nothing";
    delete first;
    // Deleting the first holder lowers the count from 2 to 1, and the block must survive because
    // the second still reads it.
    EXPECT_EQ(second->reference_count(), 1);
    EXPECT_STREQ(second->c_str(), "a name nobody uses");
    // Moving to a common name gives up the last hold on the heap copy, and the string points into
    // the block from here on.
    second->assign("m_Script", kMemTempAlloc);
    EXPECT_FALSE(second->owns_heap_copy());
    delete second;
}

TEST_F(CommonStrings, ConstantStringCopiesAcrossThreads)
{
    ConstantString source("shared between threads", kMemTempAlloc);
    std::vector<std::thread> threads;
    // Each pass adds two holders and drops them again at the end of the scope, 80000 in all.
    // Unless the count changes atomically, updates get lost and the text is freed early or the
    // final count is not 1. The threads borrow source by reference, so they must be joined before
    // it is read or destroyed.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&source] {
            for (int i = 0; i < 10000; ++i)
            {
                ConstantString copy(source);
                ConstantString other;
                other = copy;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(source.reference_count(), 1);
}
