/*
 * Fills the table that Convert indexes by a float's exponent field. A static registration hands
 * the filling step to the runtime start-up; until it runs the table holds zeros and Convert has
 * nothing to work from.
 */
#include "Runtime/Math/FloatToHalfConverter.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

uint32_t FloatToHalfConverter::m_ExponentTable[256];

void FloatToHalfConverter::InitializePrecomputeTables()
{
    for (int e = 0; e < 256; ++e)
    {
        const int i = e - 127;
        uint32_t base;
        int shift;
        if (i < -25)
        {
            base = 0;
            shift = 25;
        }
        else if (i <= -15)
        {
            // For i = -15 this is 1024, twice the half pattern 512 of 2^-15.
            base = 1u << (i + 25); // half denormals
            shift = -1 - i;
        }
        else if (i <= 15)
        {
            base = (uint32_t)(i + 15) << 11;
            shift = 13;
        }
        else if (i <= 127)
        {
            base = 0xF800; // overflow to infinity
            shift = 25;
        }
        else
        {
            base = 0xF800; // infinity or NaN keeps its payload
            shift = 13;
        }
        // One less shift keeps the extra mantissa bit that Convert rounds on.
        m_ExponentTable[e] = base | ((uint32_t)(shift - 1) << 16);
    }
}

void InitializeHalfConversionTables(void*)
{
    FloatToHalfConverter::InitializePrecomputeTables();
}

static RegisterRuntimeInitializeAndCleanup s_HalfConversionTablesRegistration(InitializeHalfConversionTables, nullptr);
