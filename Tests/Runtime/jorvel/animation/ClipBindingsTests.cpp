// A clip output mapped onto a value array through its bindings; Euler
// rotations against Eigen's axis products.
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <vector>

using namespace jorvel;
using namespace jorvel::animation;
using math::float4;

namespace
{
// Every array made in these tests comes from this allocator and is given back to it by the
// matching Destroy call.
JorvelAllocator g_Allocator(kMemAnimation);

// One value of each kind (two integers), the bindings' lists beside them.
struct Bound
{
    // Curves are laid out as position 0 to 2, quaternion 3 to 6, scale 7 to 9, float 10 and
    // integers 11 and 12, leaving 13 to 15 of the 16 outputs unbound. The bool has a value but no
    // binding.
    Bound()
    {
        const ValueType kinds[] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kInt32Type, kInt32Type, kBoolType};
        constant = CreateValueArrayConstant(kFloatType, 7, g_Allocator);
        // Counts the values seen so far of each kind, so the third field is a place within the
        // kind: the integers at entries 4 and 5 get 0 and 1. Indexing by kind needs the
        // enumerators used here to stay below 16.
        uint32_t next[16] = {};
        for (uint32_t i = 0; i < 7; ++i)
            constant->m_ValueArray.Get()[i] = {i, kinds[i], next[kinds[i]]++};
        defaults = CreateValueArray(*constant, g_Allocator);
        // The defaults differ both from the curve samples and from the zeros of a new array, so a
        // test can tell which of the three a result came from.
        defaults->m_PositionValues.Get()[0] = float4(7, 8, 9, 0);
        defaults->m_FloatValues.Get()[0] = -3.0f;
        defaults->m_IntValues.Get()[0] = 55;
        defaults->m_IntValues.Get()[1] = 66;
        values = CreateValueArray(*constant, g_Allocator);
        mask = CreateValueArrayMask(*constant, g_Allocator);
        output = CreateClipOutput(16, g_Allocator);
        bindings.m_PositionCount = 1;
        // The bindings point at this object's own members. A test can therefore change an index
        // after construction, and the next Run reads the new one.
        bindings.m_PositionIndex.Set(&position);
        bindings.m_QuaternionCount = 1;
        bindings.m_QuaternionIndex.Set(&quaternion);
        bindings.m_EulerIndex.Set(&euler);
        bindings.m_EulerRotationOrder.Set(&order);
        bindings.m_ScaleCount = 1;
        bindings.m_ScaleIndex.Set(&scale);
        bindings.m_FloatCount = 1;
        bindings.m_FloatIndex.Set(&floatIndex);
        bindings.m_IntCount = 2;
        bindings.m_IntIndex.Set(intIndex);
        // With 0 the first integer is its sample cut to a whole number. With 1 the second uses its
        // sample as a row number in the reference table.
        bindings.m_IntReference.Set(intReference);
        // The size is in bytes: 24, which is three rows at the stride of 8 that Run passes.
        bindings.m_ReferenceTableSize = sizeof(table);
        bindings.m_ReferenceTable.Set(reinterpret_cast<uint8_t*>(table));
    }
    ~Bound()
    {
        DestroyClipOutput(output, g_Allocator);
        DestroyValueArrayMask(mask, g_Allocator);
        DestroyValueArray(values, g_Allocator);
        DestroyValueArray(defaults, g_Allocator);
        DestroyValueArrayConstant(constant, g_Allocator);
    }
    // Writes from curve 0 upwards and leaves later curves as they were, so a shorter second call
    // keeps the tail of the first. At most 16 samples fit the output.
    void Curves(std::vector<float> samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            output->m_Values.Get()[i] = samples[i];
    }
    // A null restriction lets all kinds through. Results stay in values and mask, so a second Run
    // on the same object writes over those of the first.
    void Run(bool defaultFlag, const ValueArrayMask* restriction = nullptr)
    {
        ValuesFromClip<false>(*defaults, *output, bindings, 8, *values, *mask, defaultFlag, restriction);
    }
    ValueArrayConstant* constant;
    ValueArray* defaults;
    ValueArray* values;
    ValueArrayMask* mask;
    ClipOutput* output;
    ClipBindings bindings;
    int16_t position = 0, quaternion = 3, euler = -1, scale = 7, floatIndex = 10;
    uint8_t order = math::kOrderZXY;
    int16_t intIndex[2] = {11, 12};
    int16_t intReference[2] = {0, 1};
    // Entries 8 bytes apart, the integer in the first word of each.
    int32_t table[6] = {100, -1, 200, -1, 300, -1};
};

// Compares all four lanes, so positions and scales are also held to a w of 0.
void ExpectNear(const float4& a, const float4& b)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << "lane " << i;
}

TEST(ValuesFromClip, MapsEveryKindAndNormalisesRotations)
{
    Bound b;
    // The four zeros at curves 3 to 6 are a rotation of no length, which has to come out as the
    // identity and not as a division by zero. The sample -2.7 is cut towards zero to -2, where
    // rounding down would give -3, and 1.0 picks table row 1, which holds 200.
    b.Curves({1, 2, 3, 0, 0, 0, 0, 4, 5, 6, 0.25f, -2.7f, 1.0f});
    b.Run(false);
    ExpectNear(b.values->m_PositionValues.Get()[0], float4(1, 2, 3, 0));
    ExpectNear(b.values->m_QuaternionValues.Get()[0], float4(0, 0, 0, 1));
    ExpectNear(b.values->m_ScaleValues.Get()[0], float4(4, 5, 6, 0));
    EXPECT_EQ(b.values->m_FloatValues.Get()[0], 0.25f);
    EXPECT_EQ(b.values->m_IntValues.Get()[0], -2);
    EXPECT_EQ(b.values->m_IntValues.Get()[1], 200);
    for (const uint8_t* flag : {b.mask->m_PositionValues.Get(), b.mask->m_QuaternionValues.Get(), b.mask->m_FloatValues.Get(),
                                b.mask->m_IntValues.Get() + 1})
        EXPECT_EQ(*flag, 1);

    // The rotation (0, 0, 3, 4) has length 5 and so becomes (0, 0, 0.6, 0.8). Curves 7 to 12 still
    // hold the samples of the first call.
    b.Curves({1, 2, 3, 0, 0, 3, 4});
    b.Run(false);
    ExpectNear(b.values->m_QuaternionValues.Get()[0], float4(0, 0, 0.6f, 0.8f));
}

TEST(ValuesFromClip, EulerDegreesTurnByTheRotationOrder)
{
    const float x = 30, y = -50, z = 75;
    const float r = 3.14159265358979f / 180;
    struct Case
    {
        math::RotationOrder order;
        Eigen::Quaternionf expected;
    };
    using Eigen::AngleAxisf;
    using Eigen::Vector3f;
    const AngleAxisf ax(x * r, Vector3f(1, 0, 0)), ay(y * r, Vector3f(0, 1, 0)), az(z * r, Vector3f(0, 0, 1));
    // The rightmost factor turns first, so the letters of an order name the turns in sequence: ZXY
    // is z, then x, then y, written ay * ax * az.
    const Case cases[] = {
        {math::kOrderZXY, Eigen::Quaternionf(ay * ax * az)},
        {math::kOrderXYZ, Eigen::Quaternionf(az * ay * ax)},
        {math::kOrderYXZ, Eigen::Quaternionf(az * ax * ay)},
    };
    for (const Case& c : cases)
    {
        Bound b;
        // The quaternion index has to be -1 here for the Euler curves to supply the rotation.
        b.quaternion = -1;
        b.euler = 3;
        b.order = uint8_t(c.order);
        b.Curves({0, 0, 0, x, y, z});
        b.Run(false);
        const float4 q = b.values->m_QuaternionValues.Get()[0];
        // A quaternion and its negative are the same rotation, so the result is brought to the
        // expected sign before its lanes are compared.
        const float sign = q.w * c.expected.w() < 0 ? -1.0f : 1.0f;
        ExpectNear(q * sign, float4(c.expected.x(), c.expected.y(), c.expected.z(), c.expected.w()));
        EXPECT_EQ(b.mask->m_QuaternionValues.Get()[0], 1);
    }
}

TEST(ValuesFromClip, UnboundValuesTakeTheDefaultsAndTheDefaultFlag)
{
    for (bool defaultFlag : {false, true})
    {
        Bound b;
        // An index of -1 means that no curve drives the value. Curves 0 to 2 still hold 1, 2, 3,
        // so reading them by mistake would show against the default 7, 8, 9.
        b.position = -1;
        b.floatIndex = -1;
        b.intIndex[0] = -1;
        b.quaternion = -1;
        b.order = 200; // an order that does not exist animates nothing
        b.euler = 3;
        b.Curves({1, 2, 3, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0});
        b.Run(defaultFlag);
        ExpectNear(b.values->m_PositionValues.Get()[0], float4(7, 8, 9, 0));
        EXPECT_EQ(b.values->m_FloatValues.Get()[0], -3.0f);
        EXPECT_EQ(b.values->m_IntValues.Get()[0], 55);
        ExpectNear(b.values->m_QuaternionValues.Get()[0], float4(0, 0, 0, 1));
        for (const uint8_t* flag : {b.mask->m_PositionValues.Get(), b.mask->m_FloatValues.Get(), b.mask->m_IntValues.Get(),
                                    b.mask->m_QuaternionValues.Get()})
            EXPECT_EQ(*flag, defaultFlag);
        // The scale is still bound, so its flag is 1 whichever default flag is passed.
        EXPECT_EQ(b.mask->m_ScaleValues.Get()[0], 1);
    }
}

// Crafted bindings: reference samples past the table, curves past the output.
TEST(ValuesFromClip, IndicesOutsideTheTableOrTheOutputGiveTheDefault)
{
    struct Case
    {
        float referenceSample;
        int16_t floatCurve;
        int32_t expectedInt;
        float expectedFloat;
    };
    // Samples are cut towards zero before the row test: 2.9 is row 2 and gives 300, -0.5 is row 0
    // and gives 100, while 3.0, -1.0 and NaN name no row and give the default 66. A sample of 1e9
    // times 8 bytes would also overflow a 32-bit offset. Curve 15 is the last of the 16 outputs
    // and reads 0, and 16 is the first one past them.
    const Case cases[] = {
        {2.0f, 10, 300, 0.5f},  {2.9f, 15, 300, 0.0f}, {3.0f, 16, 66, -3.0f}, {1e9f, 4000, 66, -3.0f},
        {-1.0f, 10, 66, 0.5f},  {NAN, 10, 66, 0.5f},   {0.0f, 14, 100, 0.0f}, {-0.5f, 10, 100, 0.5f},
    };
    for (const Case& c : cases)
    {
        Bound b;
        b.floatIndex = c.floatCurve;
        b.Curves({1, 2, 3, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0, c.referenceSample});
        b.Run(false);
        EXPECT_EQ(b.values->m_IntValues.Get()[1], c.expectedInt) << c.referenceSample;
        // The default flag is false, so the mask is 1 just where the integer came from the table;
        // 66 is found in no table row and so marks the default.
        EXPECT_EQ(b.mask->m_IntValues.Get()[1], c.expectedInt != 66) << c.referenceSample;
        EXPECT_EQ(b.values->m_FloatValues.Get()[0], c.expectedFloat) << c.floatCurve;
    }
}

TEST(ValuesFromClip, RestrictionSkipsAllButIntegersAndTheFloatFormOnlyFloats)
{
    Bound b;
    b.Curves({1, 2, 3, 0, 0, 0, 1, 4, 4, 4, 0.5f, 9, 0});
    // A new mask starts with its flags at 0, so setting the scale's flag lets the scale through
    // and holds back position, rotation and float. Integers do not consult the restriction.
    ValueArrayMask* restriction = CreateValueArrayMask(*b.constant, g_Allocator);
    restriction->m_ScaleValues.Get()[0] = 1;
    b.Run(false, restriction);
    // A value held back is not written at all: it keeps the zeros of the new array and does not
    // take the default 7, 8, 9.
    ExpectNear(b.values->m_PositionValues.Get()[0], float4(0, 0, 0, 0));
    EXPECT_EQ(b.values->m_FloatValues.Get()[0], 0.0f);
    ExpectNear(b.values->m_ScaleValues.Get()[0], float4(4, 4, 4, 0));
    EXPECT_EQ(b.values->m_IntValues.Get()[0], 9);
    DestroyValueArrayMask(restriction, g_Allocator);

    Bound f;
    f.Curves({1, 2, 3, 0, 0, 0, 1, 4, 4, 4, 0.5f, 9, 0});
    // The true form handles floats alone, so the integer stays 0 although its curve holds 9.
    ValuesFromClip<true>(*f.defaults, *f.output, f.bindings, 8, *f.values, *f.mask, false, nullptr);
    EXPECT_EQ(f.values->m_FloatValues.Get()[0], 0.5f);
    EXPECT_EQ(f.values->m_IntValues.Get()[0], 0);
    ExpectNear(f.values->m_PositionValues.Get()[0], float4(0, 0, 0, 0));

    Bound t;
    t.Curves({1, 2, 3, 0, 0, 0, 1, 4, 4, 4});
    // The three leading numbers pick the position, rotation and scale to read. The -1 leaves the
    // rotation out, so its flag stays 0 even though its curves are bound.
    TransformValuesFromClip(0, -1, 0, *t.defaults, *t.output, t.bindings, *t.values, *t.mask, false);
    ExpectNear(t.values->m_PositionValues.Get()[0], float4(1, 2, 3, 0));
    ExpectNear(t.values->m_ScaleValues.Get()[0], float4(4, 4, 4, 0));
    EXPECT_EQ(t.mask->m_QuaternionValues.Get()[0], 0);
}
TEST(DeltasFromClip, ReadsStartStopAndReferenceOfFlaggedCurvedValues)
{
    // Curve k starts at k, stops at 10 + k; reference pose 100 + k.
    ValueDelta deltas[16];
    float referencePose[16];
    for (int k = 0; k < 16; ++k)
    {
        deltas[k] = {float(k), 10.0f + k};
        referencePose[k] = 100.0f + k;
    }
    for (bool withReference : {true, false})
    {
        Bound b;
        b.floatIndex = 15; // past the 12 stored deltas: left alone
        ClipMuscleConstant constant;
        constant.m_ValueArrayDeltaCount = 12;
        constant.m_StartStopValues.Set(deltas);
        // With no reference pose set, the reference result falls back to the start values, hence
        // (0, 1, 2) in place of (100, 101, 102).
        if (withReference)
        {
            constant.m_ValueArrayReferencePoseCount = 16;
            constant.m_ValueArrayReferencePose.Set(referencePose);
        }
        ValueArray* start = CreateValueArray(*b.constant, g_Allocator);
        ValueArray* stop = CreateValueArray(*b.constant, g_Allocator);
        ValueArray* reference = CreateValueArray(*b.constant, g_Allocator);
        SetValueMask<false>(*b.mask, true);
        // DeltasFromClip reads the mask as input. With this flag at 0 the scale keeps the (1, 1,
        // 1, 0) it was created with, although curves 7 to 9 have deltas.
        b.mask->m_ScaleValues.Get()[0] = 0;
        DeltasFromClip<false>(constant, b.bindings, *b.mask, *start, *stop, *reference);
        ExpectNear(start->m_PositionValues.Get()[0], float4(0, 1, 2, 0));
        ExpectNear(stop->m_PositionValues.Get()[0], float4(10, 11, 12, 0));
        ExpectNear(reference->m_PositionValues.Get()[0], withReference ? float4(100, 101, 102, 0) : float4(0, 1, 2, 0));
        // Deltas are copied as stored: the rotation is (13, 14, 15, 16) and is not normalised,
        // unlike in ValuesFromClip.
        ExpectNear(stop->m_QuaternionValues.Get()[0], float4(13, 14, 15, 16));
        ExpectNear(start->m_ScaleValues.Get()[0], float4(1, 1, 1, 0));
        EXPECT_EQ(start->m_FloatValues.Get()[0], 0.0f);

        // Curve 10 lies within the 12 deltas, so the float now reads start 10, stop 20 and
        // reference 110.
        b.floatIndex = 10;
        DeltasFromClip<true>(constant, b.bindings, *b.mask, *start, *stop, *reference);
        EXPECT_EQ(stop->m_FloatValues.Get()[0], 20.0f);
        EXPECT_EQ(reference->m_FloatValues.Get()[0], withReference ? 110.0f : 10.0f);

        math::trsX s, e, r;
        // The rotation is left out by its -1 and the scale by its cleared flag, so both keep the
        // identity that trsX starts with. Its scale has 1 in all four lanes, where the array's has
        // 0 in w.
        TransformDeltasFromClip(0, -1, 0, constant, b.bindings, *b.mask, s, e, r);
        ExpectNear(e.t, float4(10, 11, 12, 0));
        ExpectNear(e.q, float4(0, 0, 0, 1));
        ExpectNear(e.s, float4(1, 1, 1, 1));
        DestroyValueArray(reference, g_Allocator);
        DestroyValueArray(stop, g_Allocator);
        DestroyValueArray(start, g_Allocator);
    }
}
} // namespace
