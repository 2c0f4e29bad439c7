/*
 * Checks the tables that map built-in shader parameter names to indices and back, and the starting
 * contents of the value store. A fixture builds the name tables before each lookup test and tears
 * them down afterwards. Each lookup has its own numbering, so an index has meaning only together
 * with the function that returned it. The value store is tested without the fixture, since it
 * needs no names.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class BuiltinShaderParamsTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so setup and cleanup have to work repeatedly in one
    // process.
    void SetUp() override { InitializeBuiltinShaderParamNames(); }
    void TearDown() override { CleanupBuiltinShaderParamNames(); }
};

TEST_F(BuiltinShaderParamsTest, NamesSynonymsAndArrayBasesFindTheirIndices)
{
    struct Case
    {
        bool (*lookup)(const char*, int*);
        const char* name;
        int index;
    };
    const Case cases[] = {
        { &IsVectorBuiltinParam, "vorla_LightColor", 0 },
        { &IsVectorBuiltinParam, "vorla_LightColor0", 0 },
        { &IsVectorBuiltinParam, "glstate_light3_spotDirection", 19 },
        { &IsVectorBuiltinParam, "_ProjectionParams", 38 },
        { &IsVectorBuiltinParam, "vorla_CameraWorldClipPlanes", 88 },
        { &IsVectorBuiltinParam, "vorla_MotionVectorsParams", 116 },
        { &IsShaderInstanceMatrixParam, "_Object2World", 0 },
        { &IsShaderInstanceMatrixParam, "vorla_MatrixVP", 5 },
        { &IsMatrixBuiltinParam, "vorla_World2Shadow", 6 },
        { &IsMatrixBuiltinParam, "vorla_WorldToShadow", 6 },
        { &IsMatrixBuiltinParam, "_LightMatrix0", 15 },
        { &IsMatrixBuiltinParam, "vorla_MatrixNonJitteredVP", 21 },
        { &IsTexEnvBuiltinParam, "grey", 4 },
        { &IsTexEnvBuiltinParam, "vorla_ProbeVolumeSH", 22 },
    };
    for (const Case& c : cases)
    {
        // No entry has index -5, so a lookup that succeeds without writing the index is caught.
        int index = -5;
        EXPECT_TRUE(c.lookup(c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
        EXPECT_TRUE(c.lookup(c.name, nullptr)) << c.name;
    }
    int untouched = 123;
    // Matching is exact: light colours end at element 7, and letter case or a trailing space makes
    // a name unknown.
    for (const char* missing : { "vorla_LightColor8", "", "vorla_lightcolor0", "_Object2World " })
    {
        EXPECT_FALSE(IsVectorBuiltinParam(missing, &untouched)) << missing;
        EXPECT_EQ(123, untouched);
    }
    EXPECT_FALSE(IsTexEnvBuiltinParam("vorla_LightColor0", nullptr));
}

TEST_F(BuiltinShaderParamsTest, ArraysReportTheirSizeAtTheFirstIndexOnly)
{
    EXPECT_EQ(8, GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam(0)));
    // Element 1 lies within the array of eight yet reports 1, so the size must be asked for at the
    // base index.
    EXPECT_EQ(1, GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam(1)));
    EXPECT_EQ(4, GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam(48)));
    EXPECT_EQ(6, GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam(88)));
    EXPECT_EQ(4, GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam(6)));
    EXPECT_EQ(1, GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam(7)));
}

TEST_F(BuiltinShaderParamsTest, NamesByIndexAndOutOfRangeIndices)
{
    EXPECT_STREQ("vorla_LightColor0", GetBuiltinVectorParamName(0));
    EXPECT_STREQ("vorla_MotionVectorsParams", GetBuiltinVectorParamName(116));
    EXPECT_STREQ("vorla_MatrixNonJitteredVP", GetBuiltinMatrixParamName(21));
    EXPECT_STREQ("vorla_ProbeVolumeSH", GetBuiltinTexEnvParamName(22));
    for (int index : { 23, -1 })
        EXPECT_STREQ("<noninit>", GetBuiltinTexEnvParamName(index)) << index;
    // One past the last vector, 116. Out-of-range indices give a printable placeholder instead of
    // null.
    EXPECT_STREQ("<noninit>", GetBuiltinVectorParamName(117));
    EXPECT_STREQ("<noninit>", GetBuiltinMatrixParamName(22));
    // The smallest int, spelled as a subtraction because 2147483648 does not fit in an int.
    EXPECT_STREQ("<noninit>", GetBuiltinMatrixParamName(-2147483647 - 1));
}

TEST(BuiltinShaderParamValues, StartZeroedWithLightPositionsAtOneAndNoTextures)
{
    BuiltinShaderParamValues values;
    EXPECT_FALSE(values.isDirty);
    // Vectors 8 to 15 are the exception, starting with x = 1.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        EXPECT_EQ(i >= 8 && i < 16 ? 1.0f : 0.0f, values.vectors[i].x) << i;
    EXPECT_EQ(0.0f, values.matrices[3].m_Data[0]);
    const int32_t fresh[6] = { 0, 0, 1, 0, 0, -1 };
    // Compares 24 bytes, so all six words must match bit for bit.
    EXPECT_EQ(0, memcmp(fresh, values.texEnvs[22].words, sizeof(fresh)));
}
} // namespace
