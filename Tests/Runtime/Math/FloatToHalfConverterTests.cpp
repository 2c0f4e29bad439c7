#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// IEEE conversion (round to nearest, ties to even) by the compiler's own
// half type; software conversion, as no F16C is enabled.
uint16_t IeeeHalf(float f)
{
    const _Float16 h = (_Float16)f;
    uint16_t bits;
    std::memcpy(&bits, &h, 2);
    return bits;
}

double HalfValue(uint16_t h)
{
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    double v = exponent == 0 ? std::ldexp((double)mantissa, -24)
             : exponent == 31 ? 65536.0 // the next step past the largest half
                              : std::ldexp(1024.0 + mantissa, exponent - 25);
    return (h & 0x8000) ? -v : v;
}

class FloatToHalf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The start-up table holds the converter's step; run it as start-up would.
        RuntimeInitializeTable& table = RegisterRuntimeInitializeAndCleanup::GetTable();
        bool registered = false;
        for (int i = 0; i < table.count; ++i)
            if (table.entries[i].initialize == &InitializeHalfConversionTables)
            {
                registered = true;
                table.entries[i].initialize(table.entries[i].userData);
            }
        ASSERT_TRUE(registered);
    }
};
} // namespace

TEST_F(FloatToHalf, DocumentedValues)
{
    struct Case
    {
        uint32_t floatBits;
        uint16_t half;
    };
    const Case cases[] = {
        {0x3F800000, 0x3C00},                // 1.0
        {0x477FE000, 0x7BFF},                // 65504
        {0x477FF000, 0x7C00},                // 65520 rounds to infinity
        {0x33000000, 0x0001},                // 2^-25: the tie rounds away from zero
        {0x3F801000, 0x3C01},                // 1 + 2^-11
        {0x322BCC77, 0x0000},                // 1e-8
        {0x80000000, 0x8000},                // -0.0
        {0x7FC00000, 0x7F00},                // quiet NaN
        {0x7F800000, 0x7C00},                // infinity
        {0xFF800000, 0xFC00},                // -infinity
        {0x7F7FFFFF, 0x7C00},                // largest float overflows
        {0x38800000, 0x0400},                // 2^-14, smallest normal half
        {0x387FC000, 0x03FF},                // largest half denormal
        {0x387FE000, 0x0400},                // rounds up out of the denormals
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalfConverter::Convert(c.floatBits)) << std::hex << c.floatBits;
}

TEST_F(FloatToHalf, MatchesIeeeExceptExactTiesAndNaNs)
{
    // Every float exponent with a spread of mantissas, both signs.
    int ties = 0;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4093)
    {
        const uint32_t f = (uint32_t)bits;
        const uint16_t ours = FloatToHalfConverter::Convert(f);
        if ((f & 0x7FFFFFFF) > 0x7F800000)
        {
            EXPECT_EQ(0x7C00, ours & 0x7C00) << std::hex << f;
            EXPECT_NE(0, ours & 0x3FF) << std::hex << f;
            continue;
        }
        const uint16_t ieee = IeeeHalf(FromBits(f));
        if (ours == ieee)
            continue;
        // Only an exact tie may differ, and then ours is the one away from zero.
        const double value = FromBits(f);
        ASSERT_EQ(value, (HalfValue(ours) + HalfValue(ieee)) / 2) << std::hex << f;
        ASSERT_GT(std::fabs(HalfValue(ours)), std::fabs(HalfValue(ieee))) << std::hex << f;
        ++ties;
    }
    // Exact ties are sampled too: every float whose dropped bits are 1000...
    for (uint32_t e = 103; e < 143; ++e)
        for (uint32_t m = 0; m < 0x7FFFFF; m += 0x1357)
        {
            const int drop = e >= 113 ? 13 : (int)(126 - e);
            const uint32_t mant = (m & ~((1u << drop) - 1)) | (1u << (drop - 1));
            const uint32_t f = (e << 23) | (mant & 0x7FFFFF);
            const uint16_t ours = FloatToHalfConverter::Convert(f);
            const uint16_t ieee = IeeeHalf(FromBits(f));
            const double value = FromBits(f);
            EXPECT_GT(std::fabs(HalfValue(ours)), std::fabs(value)) << std::hex << f;
            if (ours != ieee)
            {
                EXPECT_EQ(value, (HalfValue(ours) + HalfValue(ieee)) / 2) << std::hex << f;
            }
        }
    EXPECT_GT(ties, 0);
}
