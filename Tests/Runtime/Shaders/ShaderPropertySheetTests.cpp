/*
 * Exercises the property sheet, which keeps names and descriptors grouped by kind and the values
 * in one byte buffer, and ends with the shared pass context that contains such a sheet. Most tests
 * set properties, find their offset or index again and read the stored bytes through small
 * helpers. They cover colour conversion, array and buffer limits, the vectors that accompany a
 * texture, copying, hashing and the flat form. An index counts within its kind while an offset is
 * in bytes, and hashes must be computed before they are read or serialized.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using Lumaq::FastPropertyName;

namespace
{
typedef ShaderPropertySheet Sheet;

// The property must exist: an offset of -1 would be passed on unchecked, unlike in VectorAt. The
// bytes are copied out, so the buffer's alignment does not matter.
float FloatAt(const Sheet& sheet, FastPropertyName name)
{
    float value;
    std::memcpy(&value, sheet.GetValueData(sheet.FindFloatOffset(name)), 4);
    return value;
}

// An absent vector fails the test with its name and yields zeros, so the caller goes on without
// reading at offset -1.
Vector4f VectorAt(const Sheet& sheet, const char* name)
{
    Vector4f value(0, 0, 0, 0);
    const int offset = sheet.FindVectorOffset(FastPropertyName(name));
    EXPECT_GE(offset, 0) << name;
    if (offset >= 0)
        std::memcpy(&value, sheet.GetValueData(offset), 16);
    return value;
}

// FindPropertyIndex counts from the start of its kind while GetDescriptor takes an index over the
// whole sheet, so the kind's start is added. The property has to exist, because -1 would select
// the entry before the range.
uint32_t DescOf(const Sheet& sheet, FastPropertyName name, Sheet::PropertyType type)
{
    return sheet.GetDescriptor(sheet.GetRangeBegin(type) + sheet.FindPropertyIndex(name, type));
}

TEST(ShaderPropertySheet, EmptySheetFindsNothingAndFlattensTo32Bytes)
{
    Sheet sheet(kMemShader);
    const FastPropertyName name("_Anything");
    for (int k = 0; k < Sheet::kPropertyTypeCount; ++k)
        EXPECT_EQ(sheet.FindPropertyIndex(name, Sheet::PropertyType(k)), -1);
    EXPECT_EQ(sheet.FindTextureOffset(name), -1);
    EXPECT_FALSE(sheet.HasProperty(name));
    sheet.ComputeHash();
    EXPECT_EQ(sheet.GetValueHash(), 0u);
    EXPECT_EQ(sheet.GetLayoutHash(), 0u);
    // Even with no properties the flat form holds 24 bytes of kind bounds and 8 bytes of hashes.
    EXPECT_EQ(sheet.GetSerializeSize(), 32u);
    EXPECT_FALSE(sheet.IsDirty());
}

TEST(ShaderPropertySheet, KindsAreGroupedAndOneNameMayExistOncePerKind)
{
    Sheet sheet(kMemShader);
    const FastPropertyName a("_A"), b("_B");
    sheet.SetVector(a, Vector4f(1, 2, 3, 4));
    sheet.SetFloat(a, 5.0f);
    sheet.SetFloat(b, 6.0f);
    sheet.SetMatrix(b, Matrix4x4f::identity);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    // The two floats take sheet-wide indices 0 and 1, so the vector is at 2 and the matrix at 3,
    // although the vector was set first. Adding a property can therefore shift the sheet-wide
    // index of others.
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kVector), 2);
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kMatrix), 3);
    EXPECT_EQ(sheet.FindFloatPropertyIndex(a), 0);
    EXPECT_EQ(sheet.FindFloatPropertyIndex(b), 1);
    // The index within the kind is 0, while the sheet-wide index of the same vector is 2.
    EXPECT_EQ(sheet.FindVectorPropertyIndex(a), 0);
    EXPECT_EQ(FloatAt(sheet, a), 5.0f);
    EXPECT_EQ(VectorAt(sheet, "_A"), Vector4f(1, 2, 3, 4));
    // Values stay where they were added: the vector came first.
    EXPECT_EQ(sheet.FindVectorOffset(a), 0);
    // The vector fills bytes 0 to 15, which puts the first float at 16. Value order is thus
    // independent of the order by kind.
    EXPECT_EQ(sheet.FindFloatOffset(a), 16);
}

// Kinds longer than one scan block, starting off a block boundary: every
// name is found at its place, only in its own kind.
TEST(ShaderPropertySheet, LongKindsFindEveryNameAtItsPlace)
{
    Sheet sheet(kMemShader);
    std::vector<FastPropertyName> floats, vectors;
    // Three floats make the vector range start at index 3, and its 37 entries then run up to index
    // 39.
    for (int i = 0; i < 3; ++i)
        floats.push_back(FastPropertyName(("_LongF" + std::to_string(i)).c_str()));
    for (int i = 0; i < 37; ++i)
        vectors.push_back(FastPropertyName(("_LongV" + std::to_string(i)).c_str()));
    for (size_t i = 0; i < floats.size(); ++i)
        sheet.SetFloat(floats[i], float(i));
    for (size_t i = 0; i < vectors.size(); ++i)
        sheet.SetVector(vectors[i], Vector4f(float(i), 0, 0, 0));
    for (size_t i = 0; i < vectors.size(); ++i)
    {
        EXPECT_EQ(sheet.FindVectorPropertyIndex(vectors[i]), int(i));
        EXPECT_EQ(sheet.FindFloatPropertyIndex(vectors[i]), -1);
        // Repeats the search through the lookup layer, with no local sheet at all. Each vector's x
        // holds its own index, so a hit on the wrong entry would show.
        const PropertyLocation found = Lumaq::shaderprops::GetVector(nullptr, &sheet, vectors[i]);
        ASSERT_EQ(found.sourceKind, kPropertySourceGlobal) << i;
        EXPECT_EQ(static_cast<const Vector4f*>(found.data)->x, float(i));
    }
    // The floats lie directly before the vectors, so a search that started too early would find
    // one of them here.
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(sheet.FindVectorPropertyIndex(floats[i]), -1);
    EXPECT_EQ(sheet.FindVectorPropertyIndex(FastPropertyName("_LongMissing")), -1);
}

TEST(ShaderPropertySheet, GammaColoursAreStoredLinearAndReadBack)
{
    struct Case
    {
        int colorSpace;
        float set;
        float stored;
    };
    // In linear space 0.5 follows the sRGB curve, ((0.5 + 0.055) / 1.055) ^ 2.4, or about 0.214.
    // 2.0 lies above 1 and uses a plain power of 2.2, about 4.59, and 0.02 falls on the straight
    // part near black and is divided by 12.92. With colour space 0, or with -1, which sets none,
    // the value is stored unchanged.
    const Case cases[] = {
        {1, 0.5f, 0.21404114f}, {1, 2.0f, std::pow(2.0f, 2.2f)}, {1, 1.0f, 1.0f}, {1, 0.02f, 0.02f / 12.92f},
        {0, 0.5f, 0.5f},        {-1, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Sheet sheet(kMemShader);
        const FastPropertyName name("_Gamma");
        {
            // Held by pointer so that the case with -1 can run without any override. The override
            // has to last through the setting and the reading back, because both conversions
            // depend on the active colour space.
            std::unique_ptr<ScopedColorSpace> space;
            if (c.colorSpace >= 0)
                space.reset(new ScopedColorSpace(c.colorSpace));
            sheet.SetFloat(name, c.set, Sheet::kSetFlagGamma);
            EXPECT_NEAR(FloatAt(sheet, name), c.stored, 1e-5f) << c.colorSpace << " " << c.set;
            // Index 0 is the sheet's only float. Converting back must return what was set,
            // whatever was stored.
            EXPECT_NEAR(sheet.GetFloatValueInsRGBSpace(0), c.set, 1e-4f);
            // Once a colour, always converted.
            sheet.SetFloat(name, c.set);
            EXPECT_NEAR(FloatAt(sheet, name), c.stored, 1e-5f);
        }
        // The descriptor records the colour flag even in the cases where no conversion took place.
        EXPECT_TRUE(DescOf(sheet, name, Sheet::kFloat) & Sheet::kColorFlag);
    }
}

TEST(ShaderPropertySheet, ColourVectorsKeepAlpha)
{
    ScopedColorSpace linear(1);
    Sheet sheet(kMemShader);
    // Each component takes a different path: 0.5 goes through the curve, 1.0 maps to itself, 2.0
    // uses the power, and the alpha of 0.5 is stored as given.
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(0.5f, 1.0f, 2.0f, 0.5f), Sheet::kSetFlagGamma);
    const Vector4f stored = VectorAt(sheet, "_Color");
    EXPECT_NEAR(stored.x, 0.21404114f, 1e-5f);
    EXPECT_EQ(stored.y, 1.0f);
    EXPECT_NEAR(stored.z, std::pow(2.0f, 2.2f), 1e-4f);
    EXPECT_EQ(stored.w, 0.5f);
    const Vector4f back = sheet.GetVectorValueInsRGBSpace(0);
    EXPECT_NEAR(back.x, 0.5f, 1e-4f);
    EXPECT_NEAR(back.z, 2.0f, 1e-4f);
    EXPECT_EQ(back.w, 0.5f);

    // Indexed: the alpha component is never converted, others are; the
    // default is converted only when a colour component is set.
    sheet.SetVectorIndexed(FastPropertyName("_Tint"), 3, 0.5f, Vector4f(0.5f, 0.5f, 0.5f, 1.0f), Sheet::kSetFlagGamma);
    const Vector4f tint = VectorAt(sheet, "_Tint");
    EXPECT_EQ(tint.x, 0.5f);
    EXPECT_EQ(tint.w, 0.5f);
    // Component 0 is a colour, so the default's y goes from 0.5 to about 0.214, while its alpha
    // stays at 0.5.
    sheet.SetVectorIndexed(FastPropertyName("_Tint2"), 0, 1.0f, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Sheet::kSetFlagGamma);
    const Vector4f tint2 = VectorAt(sheet, "_Tint2");
    EXPECT_EQ(tint2.x, 1.0f);
    EXPECT_NEAR(tint2.y, 0.21404114f, 1e-5f);
    EXPECT_EQ(tint2.w, 0.5f);
    // This call passes no gamma flag and still converts, because the first indexed set of "_Tint"
    // marked the property as a colour.
    sheet.SetVectorIndexed(FastPropertyName("_Tint"), 1, 0.5f, Vector4f(0, 0, 0, 0));
    EXPECT_NEAR(VectorAt(sheet, "_Tint").y, 0.21404114f, 1e-5f);
}

TEST(ShaderPropertySheet, ArraysAreCappedWithWarnings)
{
    LogCapture log;
    Sheet sheet(kMemShader);
    std::vector<Vector4f> data(2000, Vector4f(1, 2, 3, 4));
    sheet.SetArrayProperty(FastPropertyName("_Big"), Sheet::kVector, data.data(), 2000);
    EXPECT_EQ(Sheet::DescArraySize(DescOf(sheet, FastPropertyName("_Big"), Sheet::kVector)), 1023);
    // 1023 vectors of 16 bytes are stored, 16368 bytes in all. The other 977 of the 2000 are
    // dropped.
    EXPECT_EQ(sheet.GetValueBufferSize(), 1023u * 16u);
    EXPECT_TRUE(log.Contains("Property (_Big) exceeds maximum allowed array size (2000). Cap to (1023)."));

    std::vector<float> ten(10, 1.0f), more(1023, 7.0f);
    sheet.SetArrayProperty(FastPropertyName("_Small"), Sheet::kFloat, ten.data(), 10);
    // The size given when the array was first set is final: of the 1023 new values only the first
    // 10 are written, so the buffer grows by just the original 40 bytes. Growing in place would
    // run into the values stored behind it.
    sheet.SetArrayProperty(FastPropertyName("_Small"), Sheet::kFloat, more.data(), 1023);
    EXPECT_TRUE(log.Contains("Property (_Small) exceeds previous array size (1023 vs 10). Cap to previous size."));
    const int offset = sheet.FindFloatOffset(FastPropertyName("_Small"));
    const float* values = reinterpret_cast<const float*>(sheet.GetValueData(offset));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(values[i], 7.0f);
    EXPECT_EQ(sheet.GetValueBufferSize(), 1023u * 16u + 40u);

    // A single set writes only the first element and keeps the size.
    std::vector<Vector4f> eight(8, Vector4f(9, 9, 9, 9));
    sheet.SetArrayProperty(FastPropertyName("_Eight"), Sheet::kVector, eight.data(), 8);
    sheet.SetVector(FastPropertyName("_Eight"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(Sheet::DescArraySize(DescOf(sheet, FastPropertyName("_Eight"), Sheet::kVector)), 8);
    // This pointer goes straight into the value buffer. It stays usable for the checks below
    // because the next set rewrites an existing array and adds no bytes.
    const Vector4f* stored = reinterpret_cast<const Vector4f*>(sheet.GetValueData(sheet.FindVectorOffset(FastPropertyName("_Eight"))));
    EXPECT_EQ(stored[0], Vector4f(1, 1, 1, 1));
    EXPECT_EQ(stored[1], Vector4f(9, 9, 9, 9));

    // Null data zeroes; a count of 0 does nothing.
    sheet.SetArrayProperty(FastPropertyName("_Eight"), Sheet::kVector, nullptr, 2);
    EXPECT_EQ(stored[0], Vector4f(0, 0, 0, 0));
    EXPECT_EQ(stored[2], Vector4f(9, 9, 9, 9));
    const int count = sheet.GetPropertyCount();
    sheet.SetArrayProperty(FastPropertyName("_Nothing"), Sheet::kVector, nullptr, 0);
    EXPECT_EQ(sheet.GetPropertyCount(), count);
}

// Offsets have 20 bits: a property starting at 1 MiB or beyond would alias
// the first bytes of the buffer, so it is refused.
TEST(ShaderPropertySheet, PropertiesBeyondOneMebibyteAreRefusedAndOthersStayIntact)
{
    LogCapture log;
    Sheet sheet(kMemShader);
    // One array of 1023 matrices takes 1023 * 64 = 65472 bytes. Array 16 starts at 1047552, just
    // below 1048576, and is accepted although it ends beyond that; array 17 would start at 1113024
    // and is refused. The limit concerns where a property starts, not where it ends.
    std::vector<Matrix4x4f> matrices(1023);
    for (int a = 0; a < 18; ++a)
    {
        for (Matrix4x4f& m : matrices)
            m = Matrix4x4f::identity;
        // The first element carries the array's number, so a write that wrapped round to the front
        // of the buffer would be noticed in an earlier array.
        for (Matrix4x4f& m : matrices)
            m.m_Data[0] = float(a);
        sheet.SetArrayProperty(FastPropertyName(("_Matrices" + std::to_string(a)).c_str()), Sheet::kMatrix,
                               matrices.data(), 1023);
    }
    // The 18 attempts leave 17 properties, since the refused one adds neither a name nor a
    // descriptor.
    EXPECT_EQ(sheet.GetPropertyCount(), 17);
    EXPECT_EQ(sheet.FindPropertyIndex(FastPropertyName("_Matrices17"), Sheet::kMatrix), -1);
    EXPECT_TRUE(log.Contains("Property (_Matrices17) cannot be added"));
    for (int a = 0; a < 17; ++a)
    {
        const int offset = sheet.FindOffset(FastPropertyName(("_Matrices" + std::to_string(a)).c_str()), Sheet::kMatrix);
        ASSERT_EQ(offset, a * 1023 * 64);
        const float* first = reinterpret_cast<const float*>(sheet.GetValueData(offset));
        EXPECT_EQ(first[0], float(a));
        // Element 5 is the second diagonal entry of the identity, which shows that more than the
        // tagged element survived.
        EXPECT_EQ(first[5], 1.0f);
    }
    // Setters of a refused property write nothing.
    const size_t bytes = sheet.GetValueBufferSize();
    sheet.SetFloat(FastPropertyName("_Late"), 3.0f);
    sheet.SetVector(FastPropertyName("_Late"), Vector4f(1, 1, 1, 1));
    sheet.SetTexture(FastTexturePropertyName("_LateTex"), nullptr);
    EXPECT_EQ(sheet.GetValueBufferSize(), bytes);
    EXPECT_EQ(sheet.GetPropertyCount(), 17);
}

TEST(ShaderPropertySheet, TextureCompanionsAndScaleSnapping)
{
    ScopedFakeTextures fakes;
    Sheet sheet(kMemShader);
    const FastTexturePropertyName name("_MainTex");
    // A null texture still creates the property, with id 0, together with its three companion
    // vectors at their neutral values.
    sheet.SetTexture(name, nullptr);
    const Sheet::TextureProperty* record = sheet.FindTextureProperty(name.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texEnv.textureID.m_ID, 0u);
    EXPECT_EQ(VectorAt(sheet, "_MainTex_ST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(VectorAt(sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(VectorAt(sheet, "_MainTex_HDR"), Vector4f(1, 1, 0, 0));
    // The flag marks the vector as one the texture brought along, not one that was set by itself.
    EXPECT_TRUE(DescOf(sheet, FastPropertyName("_MainTex_ST"), Sheet::kVector) & Sheet::kAuxiliaryFlag);

    FakeTexture texture;
    texture.id = TextureID(7);
    texture.gpuWidth = 256;
    texture.gpuHeight = 128;
    texture.texelX = 1.0f / 256;
    texture.texelY = 1.0f / 128;
    texture.usageMode = 4;
    // The scale differs from 1 by less than a millionth and is stored as exactly 1. The tiny x
    // offset is kept here, because the y offset of 0.25 is not close to zero.
    sheet.SetTextureWithPlacement(name, texture.AsTexture(), Vector2f(1.0000005f, 1.0f), Vector2f(0.0000005f, 0.25f));
    record = sheet.FindTextureProperty(name.name);
    EXPECT_EQ(record->texEnv.textureID.m_ID, 7u);
    EXPECT_EQ(record->texEnv.dimension, kTexDim2D);
    EXPECT_EQ(VectorAt(sheet, "_MainTex_ST"), Vector4f(1, 1, 0.0000005f, 0.25f));
    // The first two components are the size of one texel and the last two the texture's size: 1 /
    // 256, 1 / 128, 256, 128.
    EXPECT_EQ(VectorAt(sheet, "_MainTex_TexelSize"), Vector4f(1.0f / 256, 1.0f / 128, 256, 128));
    EXPECT_EQ(VectorAt(sheet, "_MainTex_HDR"), Vector4f(2, 1, -1, 0));
    // Now both offset parts are close to zero, so the pair is stored as 0, 0.
    sheet.SetTextureScaleAndOffset(name, Vector2f(2, 1), Vector2f(0.0000005f, 0.0000001f));
    EXPECT_EQ(VectorAt(sheet, "_MainTex_ST"), Vector4f(2, 1, 0, 0));

    // Unscaled: the unscaled id and the data size.
    texture.unscaledID = TextureID(8);
    texture.dataWidth = 200;
    texture.dataHeight = 100;
    // The id changes from 7 to 8, and the size comes from the data width of 200 instead of the GPU
    // width of 256.
    sheet.SetTextureUnscaled(name, texture.AsTexture(), Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(sheet.FindTextureProperty(name.name)->texEnv.textureID.m_ID, 8u);
    EXPECT_EQ(VectorAt(sheet, "_MainTex_TexelSize").z, 200.0f);

    // A memoryless texture counts as none.
    texture.memoryless = true;
    sheet.SetTexture(name, texture.AsTexture());
    EXPECT_EQ(sheet.FindTextureProperty(name.name)->texEnv.textureID.m_ID, 0u);
    // One texture and three companions: the repeated sets reused them and added no duplicates.
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
}

TEST(ShaderPropertySheet, DimensionMismatchIsLoggedAndKept)
{
    ScopedFakeTextures fakes;
    LogCapture log;
    Sheet sheet(kMemShader);
    Lumaq::SerializedTextureProperty declared2D;
    // The declaration fixes the expected dimension to 2D, which is what the cube assigned below is
    // checked against.
    declared2D.m_TexDim = kTexDim2D;
    declared2D.m_DefaultName = "white";
    const FastTexturePropertyName flat("_Flat"), anything("_Anything");
    sheet.AddTextureFromInfo(flat, &declared2D);
    EXPECT_EQ(sheet.FindTextureProperty(flat.name)->texEnv.defaultTextureName, FastPropertyName("white"));
    FakeTexture cube;
    cube.id = TextureID(3);
    cube.dim = kTexDimCUBE;
    sheet.SetTexture(flat, cube.AsTexture());
    EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property '_Flat': Dimensions must match"));
    // The message does not block the assignment: the cube's id and its dimension replace the
    // declared ones.
    EXPECT_EQ(sheet.FindTextureProperty(flat.name)->texEnv.textureID.m_ID, 3u);
    EXPECT_EQ(sheet.FindTextureProperty(flat.name)->texEnv.dimension, kTexDimCUBE);

    // The earlier message has to go, or the check that nothing is logged would find it.
    // "_Anything" was never declared, so it has no dimension to disagree with.
    log.Clear();
    sheet.SetTexture(anything, cube.AsTexture());
    EXPECT_EQ(sheet.FindTextureProperty(anything.name)->texEnv.textureID.m_ID, 3u);
    EXPECT_FALSE(log.Contains("Dimensions must match"));
}

TEST(ShaderPropertySheet, ExplicitSizeNoAuxiliaryAndMatchingIDs)
{
    Sheet sheet(kMemShader);
    // No texture object is involved: id, size and texel size are passed in and go directly into
    // the record and its companion.
    sheet.SetTextureWithExplicitSize(FastTexturePropertyName("_Grab"), TextureID(5), 64, 32, 1.0f / 64, 1.0f / 32);
    EXPECT_EQ(VectorAt(sheet, "_Grab_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    sheet.SetTextureWithNoAuxiliaryProperties(FastPropertyName("_Input0"), TextureID(5), kTexDim2D, 0);
    sheet.SetTextureWithNoAuxiliaryProperties(FastPropertyName("_Input1"), TextureID(6), kTexDim2D, 0);
    EXPECT_EQ(sheet.FindVectorOffset(FastPropertyName("_Input0_ST")), -1);
    // "_Grab" and the two inputs make three textures. Without companions an input adds just its
    // own entry.
    EXPECT_EQ(sheet.GetRangeEnd(Sheet::kTexture) - sheet.GetRangeBegin(Sheet::kTexture), 3);
    // Clears the id in each record that holds it, not just the first: "_Grab" and "_Input0" both
    // lose 5, while "_Input1" keeps 6.
    sheet.SetMatchingTextureIDToNone(TextureID(5));
    EXPECT_EQ(sheet.FindTextureProperty(FastPropertyName("_Grab"))->texEnv.textureID.m_ID, 0u);
    EXPECT_EQ(sheet.FindTextureProperty(FastPropertyName("_Input0"))->texEnv.textureID.m_ID, 0u);
    EXPECT_EQ(sheet.FindTextureProperty(FastPropertyName("_Input1"))->texEnv.textureID.m_ID, 6u);
}

TEST(ShaderPropertySheet, CopiesCarryTexturesAndCompanions)
{
    ScopedColorSpace linear(1);
    Sheet source(kMemShader);
    source.SetTextureWithExplicitSize(FastTexturePropertyName("_Src"), TextureID(9), 8, 8, 0.125f, 0.125f);
    // Replaces the neutral scale with 2, 2, so the copy can be told apart from a companion newly
    // created in the target.
    source.SetVector(FastPropertyName("_Src_ST"), Vector4f(2, 2, 0, 0));
    Sheet target(kMemShader);
    // An existing float gives the target a different layout from the source, so the texture cannot
    // simply land at the same index and offset.
    target.SetFloat(FastPropertyName("_Other"), 1.0f);
    target.CopyTextureWithAuxiliaryPropertiesFrom(FastPropertyName("_Src"), source);
    EXPECT_EQ(target.FindTextureProperty(FastPropertyName("_Src"))->texEnv.textureID.m_ID, 9u);
    EXPECT_EQ(VectorAt(target, "_Src_ST"), Vector4f(2, 2, 0, 0));
    EXPECT_EQ(VectorAt(target, "_Src_TexelSize"), Vector4f(0.125f, 0.125f, 8, 8));
    EXPECT_TRUE(DescOf(target, FastPropertyName("_Src_ST"), Sheet::kVector) & Sheet::kAuxiliaryFlag);

    // A sheet built from another must hash the same. The value hash is seeded with the layout
    // hash, so equal value hashes speak for the names and descriptors too.
    Sheet copy(kMemShader, target);
    copy.ComputeHash();
    target.ComputeHash();
    EXPECT_EQ(copy.GetValueHash(), target.GetValueHash());
    EXPECT_EQ(copy.GetPropertyCount(), target.GetPropertyCount());
}

// A sheet with every kind, hashed, then flattened.
void FillEveryKind(Sheet& sheet)
{
    // The hashes are computed last, after the final setter, because the flat form stores them and
    // the callers serialize without hashing again.
    sheet.SetFloat(FastPropertyName("_Glossiness"), 0.75f);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    sheet.SetMatrix(FastPropertyName("_Matrix"), Matrix4x4f::identity);
    sheet.SetTextureWithExplicitSize(FastTexturePropertyName("_MainTex"), TextureID(4), 16, 16, 0.0625f, 0.0625f);
    sheet.SetComputeBuffer(FastPropertyName("_Buffer"), ComputeBufferID(12));
    sheet.ComputeHash();
}

// Writes two lowercase digits per byte, high half first, so 0xAB becomes "ab". This is the form
// that bytes.fromhex reads in the script below.
std::string Hex(const void* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t b = static_cast<const uint8_t*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(ShaderPropertySheet, HashesAreXXH32WithTheLayerSeed)
{
    Sheet sheet(kMemShader);
    FillEveryKind(sheet);
    const int n = sheet.GetPropertyCount();
    std::vector<uint8_t> flat(sheet.GetSerializeSize());
    sheet.SerializeTo(flat.data());
    // Cuts the flat form into its parts: 24 bytes of bounds, then 4 bytes per name, 4 bytes per
    // descriptor, and the values. With n properties the values start at 24 + 8n.
    const std::string names = Hex(flat.data() + 24, size_t(4 * n));
    const std::string descs = Hex(flat.data() + 24 + 4 * n, size_t(4 * n));
    const std::string values = Hex(flat.data() + 24 + 8 * n, sheet.GetValueBufferSize());
    // Recomputes the hashes independently with Python's xxhash module. They are chained: the
    // names' hash seeds the descriptors' hash, which is the layout hash, and that in turn seeds
    // the hash of the values. The script prints the layout hash first and the value hash second.
    const std::string script =
        "import sys, xxhash; n, d, v = [bytes.fromhex(x) for x in sys.argv[1].split(',')]; "
        "h = xxhash.xxh32(n, seed=0x8F37154B).intdigest(); h = xxhash.xxh32(d, seed=h).intdigest(); "
        "print(h, xxhash.xxh32(v, seed=h).intdigest())";
    // A comma cannot occur in hexadecimal text, so it separates the three parts within one
    // argument.
    const std::string expected = RunPython(script, names + "," + descs + "," + values);
    EXPECT_EQ(expected, std::to_string(sheet.GetLayoutHash()) + " " + std::to_string(sheet.GetValueHash()));
}

TEST(ShaderPropertySheet, FlatFormRoundTrips)
{
    Sheet sheet(kMemShader);
    FillEveryKind(sheet);
    const size_t n = size_t(sheet.GetPropertyCount());
    ASSERT_EQ(sheet.GetSerializeSize(), 32 + 8 * n + sheet.GetValueBufferSize());
    std::vector<uint8_t> flat(sheet.GetSerializeSize());
    sheet.SerializeTo(flat.data());
    // The bounds are six 32-bit integers. The first is 0, and the last is the end of the final
    // kind, which equals the property count.
    int32_t bounds[6];
    std::memcpy(bounds, flat.data(), 24);
    EXPECT_EQ(bounds[0], 0);
    EXPECT_EQ(bounds[5], int32_t(n));
    uint32_t hashes[2];
    // The last 8 bytes hold the value hash and then the layout hash, the reverse of the order the
    // script above prints.
    std::memcpy(hashes, flat.data() + flat.size() - 8, 8);
    EXPECT_EQ(hashes[0], sheet.GetValueHash());
    EXPECT_EQ(hashes[1], sheet.GetLayoutHash());

    Sheet view(kMemShader);
    // Loading replaces the sheet's contents, so this property must be gone and the count must be
    // n, not n + 1.
    view.SetFloat(FastPropertyName("_Discarded"), 1.0f);
    view.SerializeFromExternal(flat.data(), flat.size());
    ASSERT_EQ(view.GetPropertyCount(), int(n));
    // The loop includes kPropertyTypeCount itself, because the entry after the last kind holds the
    // end bound.
    for (int k = 0; k <= Sheet::kPropertyTypeCount; ++k)
        EXPECT_EQ(view.GetRangeBegin(Sheet::PropertyType(k)), sheet.GetRangeBegin(Sheet::PropertyType(k)));
    for (int i = 0; i < int(n); ++i)
    {
        EXPECT_EQ(view.GetName(i), sheet.GetName(i));
        EXPECT_EQ(view.GetDescriptor(i), sheet.GetDescriptor(i));
    }
    EXPECT_EQ(std::memcmp(view.GetValueData(0), sheet.GetValueData(0), sheet.GetValueBufferSize()), 0);
    EXPECT_EQ(view.GetValueHash(), sheet.GetValueHash());
    EXPECT_EQ(view.GetLayoutHash(), sheet.GetLayoutHash());
    // The values are not copied: the view reads from the caller's block, so the block must stay in
    // place and unchanged while the view uses it.
    EXPECT_EQ(view.GetValueData(0), flat.data() + 24 + 8 * n);

    // Growing a view copies it out; the block is left as it was.
    const std::vector<uint8_t> before = flat;
    view.SetFloat(FastPropertyName("_New"), 2.0f);
    EXPECT_EQ(flat, before);
    EXPECT_EQ(FloatAt(view, FastPropertyName("_New")), 2.0f);
    EXPECT_EQ(FloatAt(view, FastPropertyName("_Glossiness")), 0.75f);

    // A block that lies about its count reads as an empty sheet.
    int32_t lying = 1000;
    // Byte 20 is the sixth bound, the property count. A count of 1000 would need 8000 bytes for
    // names and descriptors alone, far more than this block has. The view no longer depends on the
    // block, so changing it here does no harm.
    std::memcpy(flat.data() + 20, &lying, 4);
    Sheet broken(kMemShader);
    broken.SerializeFromExternal(flat.data(), flat.size());
    EXPECT_EQ(broken.GetPropertyCount(), 0);
}

TEST(ShaderPassContext, CreatedEmptyCopiedWhole)
{
    // Drops a context that earlier code in the process may have left, so the checks below look at
    // a newly created one.
    ShaderPassContextCleanup();
    ShaderPassContextInitialize();
    ASSERT_NE(g_SharedPassContext, nullptr);
    EXPECT_EQ(g_SharedPassContext->m_Word, 0u);
    EXPECT_TRUE(g_SharedPassContext->keywords.IsEmpty());
    EXPECT_TRUE(g_SharedPassContext->setStencilState);
    EXPECT_EQ(g_SharedPassContext->properties.GetPropertyCount(), 0);

    // Each value set here differs from its initial state, including the stencil flag, which starts
    // as true. A field that CopyFrom skipped would therefore fail its check.
    ShaderPassContext other(kMemShader);
    other.m_Word = 7;
    other.keywords.Enable(5);
    other.setStencilState = false;
    other.properties.SetFloat(FastPropertyName("_X"), 1.0f);
    g_SharedPassContext->CopyFrom(other);
    EXPECT_EQ(g_SharedPassContext->m_Word, 7u);
    EXPECT_TRUE(g_SharedPassContext->keywords.IsEnabled(5));
    EXPECT_FALSE(g_SharedPassContext->setStencilState);
    EXPECT_EQ(g_SharedPassContext->properties.GetPropertyCount(), 1);
    ShaderPassContextCleanup();
    // Cleanup also resets the shared pointer to null, so a later use cannot reach the destroyed
    // context.
    EXPECT_EQ(g_SharedPassContext, nullptr);
}
} // namespace
