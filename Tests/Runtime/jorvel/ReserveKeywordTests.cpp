// The reserved names' keys against zlib's CRC-32 of the same texts.
#include "Runtime/jorvel/ReserveKeyword.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <thread>

using namespace jorvel;

namespace
{
uint32_t ZlibCrc(const char* text)
{
    // The leading :: names zlib's function even though jorvel's names are in scope. The
    // terminating zero is not hashed.
    return uint32_t(::crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

TEST(ReserveKeyword, EveryKeyIsZlibsCrcOfItsName)
{
    const ReserveKeyword* table = ReserveKeywordTable();
    for (uint32_t i = 0; i < eLastString; ++i)
    {
        // A null name must stop the test here, because the next line takes its length.
        ASSERT_NE(table[i].m_Name, nullptr) << i;
        EXPECT_EQ(table[i].m_Key, ZlibCrc(table[i].m_Name)) << table[i].m_Name;
        EXPECT_EQ(CRCKey(eString(i)), table[i].m_Key);
    }
    EXPECT_EQ(eLastString, 103u);
    EXPECT_EQ(CRCKey(eGravityWeight), ZlibCrc("GravityWeight"));
    EXPECT_EQ(eGravityWeight, 43u);
    EXPECT_EQ(CRCKey(eT), ZlibCrc("T"));
    // The loop compares each key with the name in its own row, so two swapped rows would pass it.
    // These literals tie enumerators to their names.
    EXPECT_STREQ(table[eLeftFootWeightT].m_Name, "LeftFoot.WeightT");
    EXPECT_STREQ(table[eDynamicCurve].m_Name, "DynamicCurve");
    EXPECT_STREQ(table[eStateWeight].m_Name, "StateWeight");
    EXPECT_STREQ(table[ePositionX].m_Name, "PositionX");
}

// In a fresh process, so that the two threads make the first calls.
TEST(ReserveKeywordDeathTest, TwoFirstCallersShareOneTable)
{
    // The threadsafe style runs the test binary again for the child instead of only forking. Exit
    // code 0 needs one shared table pointer and equal keys that match zlib's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const ReserveKeyword* seen[2] = {};
            uint32_t keys[2] = {};
            std::thread a([&] { seen[0] = ReserveKeywordTable(); });
            std::thread b([&] { keys[1] = CRCKey(eGravityWeight); seen[1] = ReserveKeywordTable(); });
            a.join();
            b.join();
            keys[0] = seen[0][eGravityWeight].m_Key;
            std::exit(seen[0] == seen[1] && keys[0] == keys[1] && keys[0] == ZlibCrc("GravityWeight") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
