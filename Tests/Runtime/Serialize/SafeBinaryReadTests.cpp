/*
 * Writes small structs to memory in one layout and reads them back through SafeBinaryRead, which
 * matches stored fields to wanted ones by name and converts where the types differ. OldLayout
 * supplies the stored bytes and the type tree describing them; NewLayout, or a fresh OldLayout, is
 * the reading side. Some tests then damage the tree or the bytes at offsets counted from
 * OldLayout's transfer order, so a change to that order means recounting them. Converters and
 * renames are shared by all readers, so the fixture fills them before each of its tests and clears
 * them afterwards.
 */
#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct OldLayout
{
    int32_t m_Count = 0;
    int32_t m_Value = 0;
    int64_t m_Big = 0;
    int16_t m_Short = 0;
    core::string m_Extra;
    dynamic_array<core::string> m_List;
    dynamic_array<int16_t> m_Numbers;
    double m_Precise = 0;
    DECLARE_SERIALIZE(Layout)
};
template<class TransferFunction>
void OldLayout::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Big, "m_Big");
    transfer.Transfer(m_Short, "m_Short");
    // Pads the two bytes of m_Short from offset 18 to 20, so the count of m_Extra starts at byte
    // 20.
    transfer.Align();
    transfer.Transfer(m_Extra, "m_Extra");
    transfer.Transfer(m_List, "m_List");
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_Precise, "m_Precise");
}

// Declared under the same name, Layout, as OldLayout, so the rename registered for that name
// applies when old bytes are read as this type. The defaults differ from the stored values, which
// makes a field that was not read visible.
struct NewLayout
{
    float m_Value = -1;
    int32_t m_Total = -1;
    int32_t m_Big = 7;
    uint32_t m_Short = 0;
    int32_t m_Added = 5;
    dynamic_array<core::string> m_List;
    dynamic_array<int32_t> m_Numbers;
    float m_Precise = 0;
    bool readOldVersion = false;
    DECLARE_SERIALIZE(Layout)
};
template<class TransferFunction>
void NewLayout::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Combines the three version queries, so it is true only when they agree that version 1 data
    // is being read by version 2 code.
    readOldVersion = transfer.IsOldVersion(1) && !transfer.IsCurrentVersion() && transfer.IsVersionSmallerOrEqual(1);
    // Reverse of the stored order: each search falls back to the first child.
    transfer.Transfer(m_Precise, "m_Precise");
    transfer.Transfer(m_Numbers, "m_Numbers");
    transfer.Transfer(m_List, "m_List");
    transfer.Transfer(m_Added, "m_Added");
    transfer.Transfer(m_Short, "m_Short");
    transfer.Transfer(m_Big, "m_Big");
    transfer.Transfer(m_Total, "m_Total");
    transfer.Transfer(m_Value, "m_Value");
}

class SafeBinaryReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeStdConverters();
        // Lets a stored m_Count satisfy the request for m_Total; without it m_Total would keep its
        // -1.
        SafeBinaryRead::RegisterAllowNameConversion("Layout", "m_Count", "m_Total");
    }
    void TearDown() override
    {
        SafeBinaryRead::CleanupConverters();
        SafeBinaryRead::CleanupAllowNameConversions();
    }

    OldLayout MakeOld()
    {
        OldLayout old;
        old.m_Count = 11;
        old.m_Value = -3;
        // 2^40 does not fit the 32-bit m_Big of NewLayout.
        old.m_Big = 1ll << 40;
        old.m_Short = -2;
        old.m_Extra = "gone";
        old.m_List.push_back(core::string("a"));
        old.m_List.push_back(core::string("bcdef"));
        old.m_List.push_back(core::string(""));
        old.m_Numbers.push_back(-5);
        old.m_Numbers.push_back(300);
        old.m_Precise = 0.1;
        return old;
    }
};

// Writes old in either byte order and reads it as NewLayout. The writer takes the byte order as a
// template argument and SafeBinaryRead as a run-time flag, so kSwap is passed on in both ways and
// the two must agree.
template<bool kSwap>
void CheckOlderLayoutReads(OldLayout& old)
{
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue<kSwap>(old);
    LogCapture log;
    NewLayout now;
    SafeReadValue(now, tree, bytes, kSwap ? uint32_t(kSwapEndianess) : 0u);
    // Neither the missing m_Added nor the unconvertible m_Big may log anything; both just keep
    // their defaults.
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(-3.0f, now.m_Value);
    EXPECT_EQ(11, now.m_Total);
    EXPECT_EQ(7, now.m_Big); // no converter from SInt64
    // The stored -2 is sign-extended from 0xFFFE to 0xFFFFFFFE and then taken as unsigned.
    EXPECT_EQ(4294967294u, now.m_Short);
    EXPECT_EQ(5, now.m_Added);
    ASSERT_EQ(3u, now.m_List.size());
    EXPECT_STREQ("a", now.m_List[0].c_str());
    EXPECT_STREQ("bcdef", now.m_List[1].c_str());
    EXPECT_STREQ("", now.m_List[2].c_str());
    ASSERT_EQ(2u, now.m_Numbers.size());
    EXPECT_EQ(-5, now.m_Numbers[0]);
    EXPECT_EQ(300, now.m_Numbers[1]);
    // The stored double is narrowed to float, so the expected value needs the same cast to compare
    // equal.
    EXPECT_EQ(static_cast<float>(0.1), now.m_Precise);
    EXPECT_TRUE(now.readOldVersion);
}
} // namespace

TEST_F(SafeBinaryReadTest, OlderLayoutReadsThroughConvertersAndRenames)
{
    OldLayout old = MakeOld();
    CheckOlderLayoutReads<false>(old);
}

TEST_F(SafeBinaryReadTest, OtherByteOrderReadsTheSameValues)
{
    OldLayout old = MakeOld();
    CheckOlderLayoutReads<true>(old);
}

TEST_F(SafeBinaryReadTest, SameLayoutReadsBackAndRootNameIsChecked)
{
    OldLayout old = MakeOld();
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);
    OldLayout back;
    // The first child is m_Count, an int32_t.
    EXPECT_EQ(tree.Root().Children().GetNode().m_ByteSize, 4);
    SafeReadValue(back, tree, bytes);
    EXPECT_EQ(old.m_Big, back.m_Big);
    EXPECT_STREQ("gone", back.m_Extra.c_str());

    // SafeReadValue opens the root as "Base", so the new name logs a mismatch, yet reading goes on
    // and still finds m_Count.
    tree.AssignNameString(tree.Root(), "Other");
    LogCapture log;
    OldLayout again;
    SafeReadValue(again, tree, bytes);
    EXPECT_TRUE(log.Contains("name != m_OldBaseType.Name()"));
    EXPECT_EQ(11, again.m_Count);
}

TEST_F(SafeBinaryReadTest, MissingArraySizeKeepsContainerSizeAndReadsByIndex)
{
    OldLayout old = MakeOld();
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);
    // Rename the stored "size" of m_Numbers: the reader no longer finds it.
    tree.AssignNameString(FindNode(tree, "m_Numbers/Array/size"), "count");
    OldLayout back;
    // With no stored count found, the array keeps this one element and only stored element 0 is
    // read into it; the stored 300 is dropped.
    back.m_Numbers.resize(1);
    SafeReadValue(back, tree, bytes);
    ASSERT_EQ(1u, back.m_Numbers.size());
    EXPECT_EQ(-5, back.m_Numbers[0]);
}

TEST_F(SafeBinaryReadTest, LyingStoredCountIsRefused)
{
    OldLayout old = MakeOld();
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);
    // m_List's count follows the 4 + 4 + 8 + 2 + 2 + (4 + 4) bytes before it.
    uint32_t lie = 0x7FFFFFF0;
    std::memcpy(&bytes[28], &lie, 4);
    LogCapture log;
    OldLayout back;
    SafeReadValue(back, tree, bytes);
    // About two billion strings cannot fit in the bytes that are left, so the list stays empty and
    // the error appears once, not once per element.
    EXPECT_TRUE(back.m_List.empty());
    EXPECT_EQ(1u, log.Count("is corrupted! Remove it and launch vorla again!"));
}

// One conversion: raw holds the stored value in its low bytes, and expected is a double so that
// results of all wanted types compare alike.
struct ConverterCase
{
    const char* stored;
    const char* wanted;
    uint64_t raw;
    double expected;
};

TEST_F(SafeBinaryReadTest, StandardConverters)
{
    const ConverterCase cases[] = {
        {"SInt16", "unsigned int", 0xFFFE, 4294967294.0},
        {"SInt16", "UInt8", 0xFFFE, 254},
        {"UInt64", "bool", (1ull << 32) + 1, 1},
        {"UInt64", "int", (1ull << 32) + 1, 1},
        {"int", "float", static_cast<uint32_t>(-7), -7},
        {"bool", "int", 1, 1},
        {"UInt8", "SInt64", 200, 200},
        {"SInt8", "int", 0x80, -128},
    };
    for (const ConverterCase& c : cases)
    {
        ConversionFunction* f = SafeBinaryRead::FindConverter(c.stored, c.wanted);
        ASSERT_NE(nullptr, f) << c.stored << " " << c.wanted;
        std::vector<uint8_t> bytes(8);
        // Copies all 8 bytes. On a little-endian host the low ones come first, so a SInt16 is read
        // from FE FF and the rest is ignored.
        std::memcpy(bytes.data(), &c.raw, 8);
        MemoryCacheReader reader(bytes.data(), bytes.size());
        TypeTree tree;
        SafeBinaryRead transfer;
        transfer.Init(tree.Root(), 0, 8, 0).InitRead(reader, 0, 8);
        transfer.BeginTransfer("", "x", nullptr, true);
        // One slot for all wanted types; the branches below read back the member that matches the
        // type the converter wrote.
        union
        {
            uint64_t u64;
            int64_t s64;
            int32_t s32;
            uint32_t u32;
            uint8_t u8;
            bool b;
            float f;
        } out{};
        EXPECT_TRUE(f(&out, transfer));
        double got = 0;
        std::string wanted = c.wanted;
        if (wanted == "unsigned int")
            got = out.u32;
        else if (wanted == "UInt8")
            got = out.u8;
        else if (wanted == "bool")
            got = out.b;
        else if (wanted == "int")
            got = out.s32;
        else if (wanted == "float")
            got = out.f;
        else if (wanted == "SInt64")
            got = static_cast<double>(out.s64);
        EXPECT_EQ(c.expected, got) << c.stored << " -> " << c.wanted;
        transfer.EndTransfer();
        transfer.GetCachedReader().End();
    }
    // UInt64 to int is covered above but SInt64 to int has no converter, which is why m_Big keeps
    // its 7 in the layout tests.
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("SInt64", "int"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("double", "int"));
    EXPECT_NE(nullptr, SafeBinaryRead::FindConverter("UInt16", "Type*"));
}

TEST_F(SafeBinaryReadTest, ZeroSizeStoredElementsDoNotLiftTheCountCheck)
{
    OldLayout old = MakeOld();
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);
    // A garbage tree whose string characters take no bytes, and a count of two billion.
    tree.GetNode(FindNode(tree, "m_Extra/Array/data")).m_ByteSize = 0;
    uint32_t lie = 0x7FFFFFF0;
    // The count of m_Extra sits after 4 + 4 + 8 + 2 + 2 = 20 bytes.
    std::memcpy(&bytes[20], &lie, 4);
    LogCapture log;
    OldLayout back;
    SafeReadValue(back, tree, bytes);
    // At 0 bytes per character, count times size is 0, so a check of that product against the
    // remaining bytes would not stop this count.
    EXPECT_TRUE(back.m_Extra.empty());
    EXPECT_EQ(1u, log.Count("is corrupted! Remove it and launch vorla again!"));
}

TEST_F(SafeBinaryReadTest, VersionQueriesBeforeTheRootIsOpenAnswerCurrent)
{
    OldLayout old = MakeOld();
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    SafeBinaryRead transfer;
    // No BeginTransfer follows, so no stored type is open whose version the queries could compare.
    CachedReader& cache = transfer.Init(tree.Root(), 0, bytes.size(), 0);
    cache.InitRead(reader, 0, bytes.size());
    EXPECT_TRUE(transfer.IsCurrentVersion());
    EXPECT_FALSE(transfer.IsOldVersion(1));
    EXPECT_FALSE(transfer.IsVersionSmallerOrEqual(1));
    transfer.SetVersion(3); // nothing to record it in yet
    EXPECT_TRUE(transfer.IsCurrentVersion());
    cache.End();
}

namespace
{
struct Flags
{
    bool m_Single = false;
    dynamic_array<bool> m_Many{kMemTempAlloc};
    DECLARE_SERIALIZE(Flags)
};
template<class TransferFunction>
void Flags::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Single, "m_Single");
    // Pads the single bool to 4 bytes, so m_Many has its count at offset 4 and its elements at 8,
    // 9 and 10, where the test writes.
    transfer.Align();
    transfer.Transfer(m_Many, "m_Many");
}

// Copies the raw byte out, because a plain test of the bool cannot tell 1 from another nonzero
// byte.
uint8_t StoredByte(const bool& value)
{
    uint8_t byte;
    std::memcpy(&byte, &value, 1);
    return byte;
}
}

// A damaged file can hold any byte where a bool was written; both readers
// must hand the engine a real true, never the raw byte.
TEST(BoolReadTest, StoredBytesOtherThanZeroOrOneReadAsTrue)
{
    Flags written;
    written.m_Many.resize_initialized(3, false);
    std::vector<uint8_t> bytes = WriteValue(written);
    ASSERT_GE(bytes.size(), 11u);
    bytes[0] = 101;
    bytes[8] = 0xFF;
    bytes[10] = 2;

    // The streamed reader fills fast and the tree-driven one fills safe, both from the same
    // damaged bytes.
    Flags fast;
    ReadValue(fast, bytes);
    TypeTree tree;
    GenerateTree(written, tree);
    Flags safe;
    SafeReadValue(safe, tree, bytes);
    for (const Flags* read : {&fast, &safe})
    {
        EXPECT_EQ(1, StoredByte(read->m_Single));
        ASSERT_EQ(3u, read->m_Many.size());
        EXPECT_EQ(1, StoredByte(read->m_Many[0]));
        // The untouched element must stay 0, which rules out a reader that sets everything to
        // true.
        EXPECT_EQ(0, StoredByte(read->m_Many[1]));
        EXPECT_EQ(1, StoredByte(read->m_Many[2]));
    }
}
