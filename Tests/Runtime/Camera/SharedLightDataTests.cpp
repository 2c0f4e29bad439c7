/*
 * Tests how SharedLightData derives its cached values and how its references are counted. The
 * Precalc tests set the inputs, run Precalc or PrecalcLightColor and then read the cached fields,
 * so inputs must be set before that call. The mask test reads its result straight from the fields,
 * and the last test follows the counts of a light and its shared table.
 */
#include "Runtime/Camera/SharedLightData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Record
{
    // The new object's first reference belongs to the Record, and the destructor gives it back, so
    // any AddRef in a test needs its own Release.
    Record() : data(VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer)) {}
    ~Record() { data->Release(); }
    SharedLightData* operator->() { return data; }
    SharedLightData* data;
};
} // namespace

TEST(SharedLightData, SpotAngleGivesCotangentAndSecant)
{
    Record light;
    light->type = kLightSpot;
    light->spotAngle = 90.0f;
    light->Precalc();
    EXPECT_NEAR(1.0f, light->cotanHalfSpotAngle, 1e-6f);
    EXPECT_NEAR(std::sqrt(2.0f), light->invCosHalfSpotAngle, 1e-5f);
}

TEST(SharedLightData, AreaRangeFromIntensityAndSize)
{
    Record light;
    light->type = kLightArea;
    light->intensity = 1.0f;
    light->areaSize = Vector2f(2.0f, 1.0f);
    light->Precalc();
    EXPECT_NEAR(14.107f, light->areaRange, 1e-3f);
    EXPECT_FLOAT_EQ(light->areaRange, light->GetEffectiveRange());
    EXPECT_FLOAT_EQ(light->areaRange, light->vertexLight.range);
}

TEST(SharedLightData, FinalColourInBothIntensityModes)
{
    struct Case
    {
        bool linear;
        ColorRGBAf expected;
    };
    // The inputs are colour 1 and intensity 2. With linear false each colour channel becomes 2 to
    // the power 2.2, about 4.595, while alpha stays at 2 in both modes.
    const Case cases[] = {
        {false, ColorRGBAf(4.595f, 4.595f, 4.595f, 2.0f)},
        {true, ColorRGBAf(2.0f, 2.0f, 2.0f, 2.0f)},
    };
    for (const Case& c : cases)
    {
        Record light;
        light->color = ColorRGBAf(1, 1, 1, 1);
        light->intensity = 2.0f;
        light->colorTemperature = 2000.0f; // ignored without the flag
        light->PrecalcLightColor(c.linear);
        EXPECT_NEAR(c.expected.r, light->finalColor.r, 1e-3f) << c.linear;
        EXPECT_NEAR(c.expected.g, light->finalColor.g, 1e-3f) << c.linear;
        EXPECT_NEAR(c.expected.b, light->finalColor.b, 1e-3f) << c.linear;
        EXPECT_FLOAT_EQ(c.expected.a, light->finalColor.a) << c.linear;
    }
}

TEST(SharedLightData, LightmappingMaskForRuntime)
{
    Record light;
    light->lightmapBakeType = kLightmapBakeMixed;
    light->mixedLightingMode = kMixedLightingSubtractive;
    EXPECT_EQ((uint64_t(1) << 32) | 4u, light->GetLightmappingMaskForRuntime());
    light->isBaked = true;
    EXPECT_EQ((uint64_t(1) << 32) | 1u, light->GetLightmappingMaskForRuntime());
    // isBaked is still true from the step above, so this shows that the area type changes the low
    // value from 1 to 2.
    light->type = kLightArea;
    EXPECT_EQ((uint64_t(1) << 32) | 2u, light->GetLightmappingMaskForRuntime());
}

TEST(SharedLightData, CopyStartsAtOneAndSharesTheFalloffTable)
{
    Record light;
    auto* table = VORLA_NEW(SharedLightData::VorlaInputLightFalloffTable, kMemGI)(nullptr);
    light->falloffTable.Assign(table);
    table->Release(); // the record holds the only reference now
    light->intensity = 3.0f;
    // Raises the source's count to 2, so a copy that took over the count would not read 1.
    light->AddRef();
    SharedLightData* copy = VORLA_NEW(SharedLightData, kMemRenderer)(*light.data);
    EXPECT_EQ(1, copy->refCount.load());
    EXPECT_FLOAT_EQ(3.0f, copy->intensity);
    EXPECT_EQ(table, copy->falloffTable.Get());
    EXPECT_EQ(2, table->refCount.load());
    copy->Release();
    EXPECT_EQ(1, table->refCount.load());
    light->Release();
}
