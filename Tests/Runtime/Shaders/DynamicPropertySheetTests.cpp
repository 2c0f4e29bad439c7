/*
 * Checks how a property sheet takes in queued values and how constant buffer keys are packed. A
 * queued new property waits outside the sheet until FlushQueue merges it into the range of its
 * kind. Ranges of later kinds then move up, while existing descriptors go on naming the same value
 * bytes. Colour tests follow the same path of queue, flush and raw read, with the project's colour
 * space deciding whether a value is converted.
 */
#include "Runtime/Shaders/ConstantBufferKeys.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using Lumaq::FastPropertyName;

namespace
{
typedef ShaderPropertySheet Sheet;

TEST(DynamicPropertySheet, FlushWithAnEmptyQueueChangesNothing)
{
    DynamicPropertySheet sheet(kMemShader);
    sheet.SetVector(FastPropertyName("_V"), Vector4f(1, 2, 3, 4));
    sheet.FlushQueue();
    EXPECT_FALSE(sheet.IsDirty());
    EXPECT_EQ(sheet.GetPropertyCount(), 1);
    // Vectors come after floats, and with no floats their range starts at 0.
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kVector), 0);
}

// Starts from _F0, _V0, _T0, _T1, _B0 at indices 0 to 4. After the flush the order is _F0, _F1,
// _V0, _V1, _V2, _T0, _T1, _B0.
TEST(DynamicPropertySheet, QueuedAdditionsShiftLaterKindsAndKeepOffsets)
{
    DynamicPropertySheet sheet(kMemShader);
    sheet.SetFloat(FastPropertyName("_F0"), 1.0f);
    sheet.SetVector(FastPropertyName("_V0"), Vector4f(1, 1, 1, 1));
    sheet.SetTextureWithNoAuxiliaryProperties(FastPropertyName("_T0"), TextureID(3), kTexDim2D, 0);
    sheet.SetTextureWithNoAuxiliaryProperties(FastPropertyName("_T1"), TextureID(4), kTexDim2D, 0);
    sheet.SetComputeBuffer(FastPropertyName("_B0"), ComputeBufferID(5));
    // Taken before the flush, so that descriptors can be compared after their indices have
    // changed.
    std::vector<uint32_t> descsBefore;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        descsBefore.push_back(sheet.GetDescriptor(i));
    const int textureBegin = sheet.GetRangeBegin(Sheet::kTexture);
    const int vectorBegin = sheet.GetRangeBegin(Sheet::kVector);

    sheet.SetFloatQueued(FastPropertyName("_F1"), 2.0f);
    sheet.SetVectorQueued(FastPropertyName("_V1"), Vector4f(2, 2, 2, 2));
    sheet.SetVectorQueued(FastPropertyName("_V2"), Vector4f(3, 3, 3, 3));
    // An existing or already queued property is written in place.
    sheet.SetVectorQueued(FastPropertyName("_V0"), Vector4f(5, 5, 5, 5));
    sheet.SetVectorQueued(FastPropertyName("_V1"), Vector4f(4, 4, 4, 4));
    EXPECT_TRUE(sheet.IsDirty());
    // Five queued writes leave three entries: _V0 already exists in the sheet and the second _V1
    // overwrites the first.
    EXPECT_EQ(sheet.GetQueue().size(), 3u);
    // A lookup does not see the queue, so a new name is missing until the flush.
    EXPECT_EQ(sheet.FindVectorPropertyIndex(FastPropertyName("_V1")), -1);

    sheet.FlushQueue();
    EXPECT_FALSE(sheet.IsDirty());
    EXPECT_EQ(sheet.GetPropertyCount(), 8);
    // One new float moves vectors from 1 to 2. One float and two vectors move textures from 2 to
    // 5, and the buffer behind the two textures ends at 7.
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kVector), vectorBegin + 1);
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kTexture), textureBegin + 3);
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kBuffer), textureBegin + 5);
    // New properties follow the old ones of their kind, in queue order.
    EXPECT_EQ(sheet.FindFloatPropertyIndex(FastPropertyName("_F1")), 1);
    EXPECT_EQ(sheet.FindVectorPropertyIndex(FastPropertyName("_V0")), 0);
    EXPECT_EQ(sheet.FindVectorPropertyIndex(FastPropertyName("_V1")), 1);
    EXPECT_EQ(sheet.FindVectorPropertyIndex(FastPropertyName("_V2")), 2);
    // Old descriptors keep their value offsets.
    EXPECT_EQ(sheet.GetDescriptor(sheet.GetRangeBegin(Sheet::kTexture)), descsBefore[size_t(textureBegin)]);
    // The buffer was the last of the old descriptors; it moved from index 4 to 7 with its value
    // unchanged.
    EXPECT_EQ(sheet.GetDescriptor(sheet.GetRangeBegin(Sheet::kBuffer)), descsBefore.back());
    EXPECT_EQ(sheet.FindTextureProperty(FastPropertyName("_T1"))->texEnv.textureID.m_ID, 4u);
    Vector4f v;
    std::memcpy(&v, sheet.GetValueData(sheet.FindVectorOffset(FastPropertyName("_V1"))), 16);
    // The later of the two queued writes wins.
    EXPECT_EQ(v, Vector4f(4, 4, 4, 4));
    std::memcpy(&v, sheet.GetValueData(sheet.FindVectorOffset(FastPropertyName("_V0"))), 16);
    EXPECT_EQ(v, Vector4f(5, 5, 5, 5));
}

// The smallest mixed case: the lone texture moves from index 0 to 2, and its descriptor and name
// must move together.
TEST(DynamicPropertySheet, OneFloatAndOneVectorShiftTexturesByTwoAndVectorsByOne)
{
    DynamicPropertySheet sheet(kMemShader);
    sheet.SetTextureWithNoAuxiliaryProperties(FastPropertyName("_Tex"), TextureID(1), kTexDim2D, 0);
    const uint32_t desc = sheet.GetDescriptor(0);
    sheet.SetFloatQueued(FastPropertyName("_F"), 1.0f);
    sheet.SetVectorQueued(FastPropertyName("_V"), Vector4f(0, 0, 0, 0));
    sheet.FlushQueue();
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kVector), 1);
    EXPECT_EQ(sheet.GetRangeBegin(Sheet::kTexture), 2);
    EXPECT_EQ(sheet.GetDescriptor(2), desc);
    EXPECT_EQ(sheet.GetName(2), FastPropertyName("_Tex"));
}

TEST(ConstantBufferKeys, SizeAboveNameID)
{
    // Has to run before the table below, which copies the keys when it is built.
    InitializeGlobalCBKeys();
    struct Case
    {
        CbKey key;
        const char* name;
        uint64_t size;
    };
    const Case cases[] = {
        {StereoGlobalsConstantBuffer::kCbKey, "VorlaStereoGlobals", 1088},
        {StereoGlobalsConstantBuffer::kInternalStereoCbKey, "VorlaStereoGlobals_LeftRight", 1088},
        {StereoEyeIndexConstantBuffer::kCbKey, "VorlaStereoEyeIndex", 16},
        {StereoEyeIndexConstantBuffer::kInternalStereoCbKeys[0], "VorlaEyeIndex_Left", 16},
        {StereoEyeIndexConstantBuffer::kInternalStereoCbKeys[1], "VorlaEyeIndex_Right", 16},
        {StereoEyeIndicesConstantBuffer::kCbKey, "VorlaStereoEyeIndices", 32},
        {StereoEyeIndicesConstantBuffer::kInternalStereoCbKey, "VorlaStereoEyeIndices_LeftRight", 32},
        {DrawCallInfoConstantBuffer::kCbKey, "VorlaDrawCallInfo", 16},
    };
    for (const Case& c : cases)
    {
        const int32_t id = FastPropertyName(c.name).index;
        EXPECT_GT(id, 0);
        // The size fills the upper 32 bits and the name index the lower 32, so a size of 16 adds
        // 16 * 2^32 to the index. The cast to unsigned keeps the index out of the upper half.
        EXPECT_EQ(c.key, (c.size << 32) | uint32_t(id)) << c.name;
    }
}
} // namespace

namespace
{
// Flushes first, because a queued value has no offset before that; calling it therefore changes
// the sheet. The name must belong to a vector, since the offset is used unchecked.
Vector4f QueuedVector(DynamicPropertySheet& sheet, const char* name)
{
    sheet.FlushQueue();
    Vector4f v;
    std::memcpy(&v, sheet.GetValueData(sheet.FindVectorOffset(FastPropertyName(name))), 16);
    return v;
}
} // namespace

TEST(DynamicPropertySheet, QueuedColoursAreStoredLinearInALinearProject)
{
    ScopedColorSpace linear(1);
    DynamicPropertySheet sheet(kMemShader);
    sheet.SetVectorQueued(FastPropertyName("_QC"), Vector4f(0.5f, 2.0f, 1.0f, 0.5f), Sheet::kSetFlagGamma);
    const Vector4f colour = QueuedVector(sheet, "_QC");
    // Up to 1 the sRGB curve applies: ((0.5 + 0.055) / 1.055)^2.4 is about 0.214.
    EXPECT_NEAR(colour.x, 0.21404f, 1e-4f);
    EXPECT_NEAR(colour.y, 4.59479f, 1e-4f); // 2^2.2
    EXPECT_EQ(colour.z, 1.0f);
    EXPECT_EQ(colour.w, 0.5f); // alpha is never converted
    // _QC is the only vector so far, so the start of the range is its descriptor.
    EXPECT_NE(sheet.GetDescriptor(sheet.GetRangeBegin(Sheet::kVector)) & Sheet::kColorFlag, 0u);

    // A plain vector is stored raw; once marked a colour, later plain writes convert too.
    sheet.SetVectorQueued(FastPropertyName("_QV"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(QueuedVector(sheet, "_QV"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    sheet.SetVectorQueued(FastPropertyName("_QC"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    // This write carried no gamma flag; the colour mark kept in the descriptor caused the
    // conversion.
    EXPECT_NEAR(QueuedVector(sheet, "_QC").x, 0.21404f, 1e-4f);
}

// The same input and flag as in the linear test, but nothing is converted, so exact equality can
// be expected.
TEST(DynamicPropertySheet, QueuedColoursAreStoredAsGivenInAGammaProject)
{
    ScopedColorSpace gamma(0);
    DynamicPropertySheet sheet(kMemShader);
    sheet.SetVectorQueued(FastPropertyName("_QG"), Vector4f(0.5f, 2.0f, 1.0f, 0.5f), Sheet::kSetFlagGamma);
    EXPECT_EQ(QueuedVector(sheet, "_QG"), Vector4f(0.5f, 2.0f, 1.0f, 0.5f));
}
