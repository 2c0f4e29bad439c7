// Value arrays, masks and weights: blending, layering, relative values and
// loop correction, with Eigen's quaternions as the rotation reference.
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <vector>

using namespace jorvel;
using math::float4;

namespace
{
JorvelAllocator g_Allocator(kMemAnimation);

// Eigen's constructor takes w first, float4 stores it last.
Eigen::Quaternionf ToEigen(const float4& q)
{
    return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}

// Compares lane by lane, so for quaternions the sign counts: q and -q differ here, and a result on
// the wrong hemisphere fails.
void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "lane " << i;
}

// A constant of the kinds given, keyed 100, 101, ... in entry order, with the
// slots of each kind numbered as they come.
struct Values
{
    explicit Values(const std::vector<ValueType>& kinds)
    {
        constant = CreateValueArrayConstant(kFloatType, uint32_t(kinds.size()), g_Allocator);
        // The next free slot of each kind, indexed by the kind's own value, which therefore has to
        // stay below 16.
        uint32_t next[16] = {};
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            // Triggers live among the bools and share their numbering, though the entry keeps its
            // own type. In kAllKinds the bool gets slot 0 and the trigger slot 1.
            const uint32_t slotKind = kinds[i] == kTriggerType ? kBoolType : kinds[i];
            constant->m_ValueArray.Get()[i] = {uint32_t(100 + i), kinds[i], next[slotKind]++};
        }
        // Has to follow the loop, because the array's count of each kind comes from the constant's
        // entries.
        defaults = CreateValueArray(*constant, g_Allocator);
    }
    // Frees whatever the methods below gave out, so tests must not destroy those themselves.
    ~Values()
    {
        for (ValueArray* v : arrays)
            DestroyValueArray(v, g_Allocator);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, g_Allocator);
        for (ValueArrayWeight* w : weights)
            DestroyValueArrayWeight(w, g_Allocator);
        DestroyValueArray(defaults, g_Allocator);
        DestroyValueArrayConstant(constant, g_Allocator);
    }
    // The vector stores pointers, so references returned earlier survive its growth.
    ValueArray& Array()
    {
        arrays.push_back(CreateValueArray(*constant, g_Allocator));
        return *arrays.back();
    }
    ValueArrayMask& Mask(bool value)
    {
        masks.push_back(CreateValueArrayMask(*constant, g_Allocator));
        SetValueMask<false>(*masks.back(), value);
        return *masks.back();
    }
    ValueArrayWeight& Weight()
    {
        weights.push_back(CreateValueArrayWeight(*constant, g_Allocator));
        return *weights.back();
    }
    ValueArrayConstant* constant;
    ValueArray* defaults;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    std::vector<ValueArrayWeight*> weights;
};

// Position and float appear twice and bool is joined by a trigger, so the counts differ between
// kinds and second slots get used.
const std::vector<ValueType> kAllKinds = {kPositionType, kQuaternionType, kScaleType, kFloatType, kInt32Type, kBoolType, kTriggerType,
                                          kPositionType, kFloatType};

TEST(ValueArray, CreationCountsKindsAndFillsDefaultsInOneBlock)
{
    Values v(kAllKinds);
    const ValueArray& a = *v.defaults;
    EXPECT_EQ(a.m_PositionCount, 2u);
    EXPECT_EQ(a.m_QuaternionCount, 1u);
    EXPECT_EQ(a.m_ScaleCount, 1u);
    EXPECT_EQ(a.m_FloatCount, 2u);
    EXPECT_EQ(a.m_IntCount, 1u);
    EXPECT_EQ(a.m_BoolCount, 2u);
    // The starting values are those that change nothing: zero translation, identity rotation, and
    // scale 1 with a fourth lane of 0.
    ExpectNear(a.m_PositionValues.Get()[1], float4(0, 0, 0, 0));
    ExpectNear(a.m_QuaternionValues.Get()[0], float4(0, 0, 0, 1));
    ExpectNear(a.m_ScaleValues.Get()[0], float4(1, 1, 1, 0));
    const char* begin = reinterpret_cast<const char*>(&a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(begin) % 64, 0u);
    // The first position and the second bool both have to lie less than 256 bytes past the start
    // of the array object, as they do when header and values share one block.
    for (const void* p : {static_cast<const void*>(a.m_PositionValues.Get()), static_cast<const void*>(a.m_BoolValues.Get() + 1)})
        EXPECT_LT(static_cast<const char*>(p) - begin, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.m_QuaternionValues.Get()) % 16, 0u);

    // The float-only form reads the same constant but leaves the counts of the other kinds at 0.
    ValueArray* floats = CreateFloatValueArray(*v.constant, g_Allocator);
    EXPECT_EQ(floats->m_FloatCount, 2u);
    EXPECT_EQ(floats->m_PositionCount + floats->m_QuaternionCount + floats->m_IntCount + floats->m_BoolCount, 0u);
    DestroyValueArray(floats, g_Allocator);
    const ValueArrayMask& mask = v.Mask(false);
    EXPECT_EQ(mask.m_FloatCount, 2u);
    EXPECT_EQ(mask.m_IntCount, 1u);
}

TEST(ValueArray, FindValueIndexTakesTheFirstOfDuplicates)
{
    Values v({kFloatType, kFloatType, kInt32Type});
    // Gives entry 2 the ID of entry 1. The lookup has to return 1, and -1 for an unknown ID or a
    // null constant.
    v.constant->m_ValueArray.Get()[2].m_ID = 101;
    EXPECT_EQ(FindValueIndex(v.constant, 101), 1);
    EXPECT_EQ(FindValueIndex(v.constant, 100), 0);
    EXPECT_EQ(FindValueIndex(v.constant, 7), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 100), -1);

    // Copies the first two of the three entries, so the repeated ID at the end is left behind.
    ValueArrayConstant* copy = CreateValueArrayConstantCopy(*v.constant, 2, g_Allocator);
    EXPECT_EQ(copy->m_Count, 2u);
    EXPECT_EQ(copy->m_ValueArray.Get()[1].m_ID, 101u);
    DestroyValueArrayConstant(copy, g_Allocator);
    // A constant made from a kind and a count is usable at once: each entry checked has that kind
    // and its own position as slot.
    ValueArrayConstant* ints = CreateValueArrayConstant(kInt32Type, 3, g_Allocator);
    EXPECT_EQ(ints->m_ValueArray.Get()[2].m_Index, 2u);
    EXPECT_EQ(ints->m_ValueArray.Get()[2].m_Type, uint32_t(kInt32Type));
    DestroyValueArrayConstant(ints, g_Allocator);
}

TEST(ValueArray, BlendSumsWeightsAndFillsUpWithDefaultsBelowOne)
{
    struct Case
    {
        float w;
        float defaultShare;
    };
    // Both inputs get weight w. At 0.3 they add up to 0.6 and the defaults give the other 0.4: x
    // is 0.3 * 1 - 0.3 * 4 + 0.4 * 10 = 3.1. At 0.7 the total is 1.4, the defaults give nothing
    // and the sum is not scaled down: x is 0.7 - 2.8 = -2.1.
    for (const Case c : {Case{0.3f, 0.4f}, Case{0.7f, 0.0f}})
    {
        Values v({kPositionType, kFloatType});
        v.defaults->m_PositionValues.Get()[0] = float4(10, 20, 30, 0);
        v.defaults->m_FloatValues.Get()[0] = 5.0f;
        ValueArray& a = v.Array();
        ValueArray& b = v.Array();
        a.m_PositionValues.Get()[0] = float4(1, 2, 3, 0);
        b.m_PositionValues.Get()[0] = float4(-4, 0, 8, 0);
        a.m_FloatValues.Get()[0] = 2.0f;
        b.m_FloatValues.Get()[0] = -1.0f;
        ValueArray& out = v.Array();
        ValueArrayMask& outMask = v.Mask(true);
        ValueArrayMask& all = v.Mask(true);
        ValueArrayWeight& weights = v.Weight();
        // The output mask was created with its flags set, so the blend has to begin here before
        // the first node adds its values.
        ValueArrayBlendBegin<false>(outMask);
        ValueArrayBlendNode<false>(a, all, out, outMask, weights, c.w);
        ValueArrayBlendNode<false>(b, all, out, outMask, weights, c.w);
        ValueArrayBlendEnd<false>(v.defaults, outMask, weights, out);
        ExpectNear(out.m_PositionValues.Get()[0],
                   float4(1, 2, 3, 0) * c.w + float4(-4, 0, 8, 0) * c.w + float4(10, 20, 30, 0) * c.defaultShare);
        EXPECT_NEAR(out.m_FloatValues.Get()[0], 2.0f * c.w - 1.0f * c.w + 5.0f * c.defaultShare, 1e-5f);
        EXPECT_TRUE(outMask.m_FloatValues.Get()[0]);
    }
}

TEST(ValueArray, BlendKeepsRotationsOnOneHemisphereAndTheFirstOfEqualIntegers)
{
    Values v({kQuaternionType, kInt32Type});
    const float4 q = math::normalize(float4(0.2f, -0.4f, 0.1f, 0.8f));
    ValueArray& a = v.Array();
    ValueArray& b = v.Array();
    a.m_QuaternionValues.Get()[0] = q;
    // The same rotation with the opposite sign. Added as they are at equal weights, the two would
    // cancel to zero; the expected q needs the second one flipped first.
    b.m_QuaternionValues.Get()[0] = -q;
    a.m_IntValues.Get()[0] = 3;
    b.m_IntValues.Get()[0] = 9;
    ValueArray& out = v.Array();
    ValueArrayMask& outMask = v.Mask(false);
    ValueArrayMask& all = v.Mask(true);
    ValueArrayWeight& weights = v.Weight();
    // No begin step is needed here, since the output mask was created clear. With weights of 0.5
    // each, the integer of the first input stays.
    ValueArrayBlendNode<false>(a, all, out, outMask, weights, 0.5f);
    ValueArrayBlendNode<false>(b, all, out, outMask, weights, 0.5f);
    ValueArrayBlendEnd<false>(nullptr, outMask, weights, out);
    ExpectNear(out.m_QuaternionValues.Get()[0], q);
    EXPECT_EQ(out.m_IntValues.Get()[0], 3);

    // An input whose mask is clear contributes nothing; the float-only form
    // leaves every other kind alone.
    ValueArrayMask& none = v.Mask(false);
    // A value that would show at once: 50 with weight 0.9, above the 0.5 of the input that won.
    // The clear mask blocks it in the first call and the float-only form in the second.
    b.m_IntValues.Get()[0] = 50;
    ValueArrayBlendNode<false>(b, none, out, outMask, weights, 0.9f);
    ValueArrayBlendNode<true>(b, all, out, outMask, weights, 0.9f);
    EXPECT_EQ(out.m_IntValues.Get()[0], 3);
}

TEST(ValueArray, LayersAdditiveAndOverride)
{
    Values v({kPositionType, kQuaternionType, kFloatType, kInt32Type});
    const float4 base = math::normalize(float4(0.1f, 0.3f, -0.2f, 0.9f));
    const float4 layerQ(0.3f, 0.0f, 0.4f, 0.5f); // not unit: w = 1 copies it as is
    struct Case
    {
        float w;
        bool additive;
    };
    // Weights 0 and 0.6 for the additive form; for the override form 1, one half and a quarter, so
    // that the copy and the mix are both covered.
    for (const Case c : {Case{0.0f, true}, Case{0.6f, true}, Case{1.0f, false}, Case{0.5f, false}, Case{0.25f, false}})
    {
        ValueArray& layer = v.Array();
        layer.m_PositionValues.Get()[0] = float4(1, 2, 3, 0);
        layer.m_QuaternionValues.Get()[0] = layerQ;
        layer.m_FloatValues.Get()[0] = 4.0f;
        layer.m_IntValues.Get()[0] = 8;
        ValueArray& out = v.Array();
        out.m_PositionValues.Get()[0] = float4(-1, 0, 1, 0);
        out.m_QuaternionValues.Get()[0] = base;
        out.m_FloatValues.Get()[0] = 2.0f;
        out.m_IntValues.Get()[0] = 2;
        // With the flags set, the layer is laid over the values already in out; the next test has
        // them clear.
        ValueArrayMask& outMask = v.Mask(true);
        ValueArrayAdd<false>(*v.defaults, layer, v.Mask(true), c.w, c.additive, out, outMask);

        const float4 p = out.m_PositionValues.Get()[0];
        const float f = out.m_FloatValues.Get()[0];
        const float4 q = out.m_QuaternionValues.Get()[0];
        if (c.additive)
        {
            ExpectNear(p, float4(-1, 0, 1, 0) + float4(1, 2, 3, 0) * c.w);
            EXPECT_NEAR(f, 2.0f + 4.0f * c.w, 1e-6f);
            // The additive share of a rotation: the vector part is scaled by the weight, w is
            // kept, and the result is normalised and multiplied on the right of the base. At
            // weight 0 just w is left, which normalises to identity, so the base is unchanged.
            Eigen::Quaternionf part(layerQ.w, layerQ.x * c.w, layerQ.y * c.w, layerQ.z * c.w);
            const Eigen::Quaternionf expected = ToEigen(base) * part.normalized();
            ExpectNear(q, float4(expected.x(), expected.y(), expected.z(), expected.w()));
        }
        else if (c.w >= 1.0f)
        {
            ExpectNear(p, float4(1, 2, 3, 0));
            EXPECT_EQ(f, 4.0f);
            // Compared exactly: layerQ has squared length 0.09 + 0.16 + 0.25 = 0.5, so any
            // normalising at full weight would change its lanes.
            EXPECT_EQ(q.x, layerQ.x);
            EXPECT_EQ(q.w, layerQ.w);
        }
        else
        {
            ExpectNear(p, float4(-1, 0, 1, 0) + (float4(1, 2, 3, 0) - float4(-1, 0, 1, 0)) * c.w);
            EXPECT_NEAR(f, 4.0f * c.w + 2.0f * (1 - c.w), 1e-6f);
            // The layer is turned to the base's hemisphere before the linear mix. Here the dot is
            // positive, so it keeps its sign; the next test has the opposite case.
            const float4 aligned = math::dot(base, layerQ) < 0 ? -layerQ : layerQ;
            ExpectNear(q, math::normalize(base + (aligned - base) * c.w));
        }
        // Integers: above one half the layer's, else the lower layer's value with its flag cleared.
        EXPECT_EQ(out.m_IntValues.Get()[0], c.w > 0.5f ? 8 : 2) << c.w;
        // Additive layers follow the same rule, as integers are not summed: at 0.6 the result is
        // 8, not 2 + 8. Exactly 0.5 still counts as the lower layer.
        EXPECT_EQ(outMask.m_IntValues.Get()[0], c.w > 0.5f ? 1 : 0) << c.w;
        EXPECT_TRUE(outMask.m_PositionValues.Get()[0]);
    }
}

// Where the output has no value yet, the layer is laid over the defaults,
// whatever the output array holds.
TEST(ValueArray, LayerOverUnwrittenValuesStartsFromTheDefaults)
{
    Values v({kPositionType, kQuaternionType, kFloatType, kInt32Type});
    const float4 baseQ = math::normalize(float4(0.4f, -0.1f, 0.2f, 0.9f));
    const float4 layerQ = math::normalize(float4(-0.3f, 0.5f, 0.1f, -0.8f));
    v.defaults->m_PositionValues.Get()[0] = float4(10, 0, 0, 0);
    v.defaults->m_QuaternionValues.Get()[0] = baseQ;
    v.defaults->m_FloatValues.Get()[0] = 6.0f;
    v.defaults->m_IntValues.Get()[0] = 4;
    for (const bool additive : {false, true})
    {
        ValueArray& layer = v.Array();
        layer.m_PositionValues.Get()[0] = float4(2, 0, 0, 0);
        layer.m_QuaternionValues.Get()[0] = layerQ;
        layer.m_FloatValues.Get()[0] = 2.0f;
        layer.m_IntValues.Get()[0] = 8;
        ValueArray& out = v.Array();
        // Values that must leave no trace in the result; they would if the layer started from out
        // and not from the defaults.
        out.m_PositionValues.Get()[0] = float4(99, 99, 99, 99);
        out.m_QuaternionValues.Get()[0] = float4(0, 1, 0, 0);
        out.m_FloatValues.Get()[0] = 99.0f;
        out.m_IntValues.Get()[0] = 99;
        // The clear flags are what marks the output as having no value yet.
        ValueArrayMask& outMask = v.Mask(false);
        ValueArrayAdd<false>(*v.defaults, layer, v.Mask(true), 0.5f, additive, out, outMask);
        if (additive)
        {
            // Half the layer on top of the default: 10 + 0.5 * 2 = 11, and for the float 6 + 0.5 *
            // 2 = 7.
            ExpectNear(out.m_PositionValues.Get()[0], float4(11, 0, 0, 0));
            EXPECT_NEAR(out.m_FloatValues.Get()[0], 7.0f, 1e-6f);
            // The additive form does not flip the layer: its negative w goes into the product as
            // it is, and the lanes are compared with their sign.
            const Eigen::Quaternionf part(layerQ.w, layerQ.x * 0.5f, layerQ.y * 0.5f, layerQ.z * 0.5f);
            const Eigen::Quaternionf expected = ToEigen(baseQ) * part.normalized();
            ExpectNear(out.m_QuaternionValues.Get()[0], float4(expected.x(), expected.y(), expected.z(), expected.w()));
        }
        else
        {
            // Halfway from the default to the layer: from 10 to 2 gives 6, and from 6 to 2 gives 4
            // for the float.
            ExpectNear(out.m_PositionValues.Get()[0], float4(6, 0, 0, 0));
            EXPECT_NEAR(out.m_FloatValues.Get()[0], 4.0f, 1e-6f);
            // The layer lies on the other hemisphere from the base: it is negated first.
            ExpectNear(out.m_QuaternionValues.Get()[0], math::normalize(baseQ + (-layerQ - baseQ) * 0.5f));
        }
        // A weight of 0.5 is not above one half, so the integer comes from the defaults and its
        // flag stays 0, while the other kinds now count as written.
        EXPECT_EQ(out.m_IntValues.Get()[0], 4);
        EXPECT_EQ(outMask.m_IntValues.Get()[0], 0);
        EXPECT_EQ(outMask.m_PositionValues.Get()[0], 1);
        EXPECT_EQ(outMask.m_QuaternionValues.Get()[0], 1);
        EXPECT_EQ(outMask.m_FloatValues.Get()[0], 1);
    }
}

TEST(ValueArray, SubAndLoopMatchEigen)
{
    Values v({kPositionType, kQuaternionType, kFloatType});
    const float4 ref = math::normalize(float4(0.3f, 0.1f, -0.5f, 0.8f));
    const float4 value = math::normalize(float4(-0.2f, 0.6f, 0.1f, 0.7f));
    ValueArray& reference = v.Array();
    reference.m_QuaternionValues.Get()[0] = ref;
    reference.m_PositionValues.Get()[0] = float4(1, 1, 1, 0);
    reference.m_FloatValues.Get()[0] = 0.5f;
    ValueArray& values = v.Array();
    values.m_QuaternionValues.Get()[0] = value;
    values.m_PositionValues.Get()[0] = float4(3, 2, 1, 0);
    values.m_FloatValues.Get()[0] = 2.0f;
    // Works in place: values becomes its difference from the reference. Positions and floats are
    // subtracted, and a rotation is multiplied on the left by the inverse of the reference, which
    // for unit quaternions is the conjugate.
    ValueArraySub<false>(reference, v.Mask(true), values);
    const Eigen::Quaternionf sub = ToEigen(ref).conjugate() * ToEigen(value);
    ExpectNear(values.m_QuaternionValues.Get()[0], float4(sub.x(), sub.y(), sub.z(), sub.w()));
    ExpectNear(values.m_PositionValues.Get()[0], float4(2, 1, 0, 0));
    EXPECT_FLOAT_EQ(values.m_FloatValues.Get()[0], 1.5f);

    // Loop: output ⊗ (the share t of stop⁻¹ ⊗ start).
    const float t = 0.3f;
    ValueArray& out = v.Array();
    out.m_QuaternionValues.Get()[0] = value;
    // The reference serves as start and the differences just computed as stop. Any two poses would
    // do, since the expected result is built from the same arrays.
    ValueArrayLoop<false>(reference, values, v.Mask(true), out, t);
    const Eigen::Quaternionf d = ToEigen(values.m_QuaternionValues.Get()[0]).conjugate() * ToEigen(ref);
    // The share t scales the vector part and normalises, as a layer's weight does; it is not a
    // slerp.
    const Eigen::Quaternionf part = Eigen::Quaternionf(d.w(), d.x() * t, d.y() * t, d.z() * t).normalized();
    const Eigen::Quaternionf loop = (ToEigen(value) * part).normalized();
    ExpectNear(out.m_QuaternionValues.Get()[0], float4(loop.x(), loop.y(), loop.z(), loop.w()));
    // The output position began at zero, so just the correction is left: 0.3 * (-1, 0, 1) = (-0.3,
    // 0, 0.3).
    ExpectNear(out.m_PositionValues.Get()[0], (float4(1, 1, 1, 0) - float4(2, 1, 0, 0)) * t);

    // The transform forms do the same for one transform; -1 parts are skipped.
    ValueArray& single = v.Array();
    single.m_QuaternionValues.Get()[0] = value;
    // The slots are given as position, rotation, scale. With rotation alone at 0, the position has
    // to stay at zero.
    TransformValueArrayLoop(-1, 0, -1, math::trsX(float4(), ref, float4(1, 1, 1, 1)),
                            math::trsX(float4(), values.m_QuaternionValues.Get()[0], float4(1, 1, 1, 1)), single, t);
    ExpectNear(single.m_QuaternionValues.Get()[0], out.m_QuaternionValues.Get()[0]);
    ExpectNear(single.m_PositionValues.Get()[0], float4(0, 0, 0, 0));
}

TEST(ValueArray, CopiesTakeTheCommonPrefixAndOnlyMatchingKinds)
{
    Values small({kFloatType, kPositionType, kInt32Type});
    Values large({kFloatType, kFloatType, kPositionType, kPositionType, kInt32Type, kInt32Type});
    ValueArray& from = large.Array();
    for (uint32_t i = 0; i < 2; ++i)
    {
        from.m_FloatValues.Get()[i] = 1.0f + i;
        from.m_PositionValues.Get()[i] = float4(float(i + 1), 0, 0, 0);
        from.m_IntValues.Get()[i] = int32_t(10 + i);
    }
    ValueArray& to = small.Array();
    // Without a map, slots are matched by number within each kind, and the smaller array sets how
    // many are copied.
    ValueArrayCopy<false>(from, to);
    EXPECT_EQ(to.m_FloatValues.Get()[0], 1.0f);
    EXPECT_EQ(to.m_PositionValues.Get()[0].x, 1.0f);
    EXPECT_EQ(to.m_IntValues.Get()[0], 10);

    // Mapped: destination entry 0 (float) from source entry 5 (integer):
    // nothing; entry 1 (position) from source entry 3 (position): copied.
    ValueArray& mapped = small.Array();
    // The map has one number for each destination entry, and the numbers are entries of the
    // constant, not slots. Source entry 3 is the second position, slot 1, so x is 2. The -1 leaves
    // the integer at 0.
    const int32_t map[3] = {5, 3, -1};
    ValueArrayCopy(*large.constant, from, *small.constant, mapped, map);
    EXPECT_EQ(mapped.m_FloatValues.Get()[0], 0.0f);
    EXPECT_EQ(mapped.m_PositionValues.Get()[0].x, 2.0f);
    EXPECT_EQ(mapped.m_IntValues.Get()[0], 0);

    // Reverse: source entry i feeds the destination entry map[i].
    ValueArray& back = large.Array();
    // Source 0, a float, goes to entry 1, which is float slot 1. Source 1, a position, meets a
    // float at entry 0 and is skipped, so that float stays 0. Source 2 goes to entry 5, integer
    // slot 1.
    const int32_t reverse[3] = {1, 0, 5};
    ValueArrayReverseCopy(*small.constant, to, *large.constant, back, reverse);
    EXPECT_EQ(back.m_FloatValues.Get()[1], 1.0f);
    EXPECT_EQ(back.m_IntValues.Get()[1], 10);
    EXPECT_EQ(back.m_FloatValues.Get()[0], 0.0f);
}

TEST(ValueArray, MasksCombineAndTransformPartsOfMinusOneChangeNothing)
{
    Values v(kAllKinds);
    ValueArrayMask& a = v.Mask(false);
    ValueArrayMask& b = v.Mask(false);
    a.m_FloatValues.Get()[0] = 1;
    a.m_PositionValues.Get()[1] = 1;
    b.m_FloatValues.Get()[1] = 1;
    b.m_PositionValues.Get()[1] = 1;
    // The second mask takes the result. Afterwards b has both floats set, one of them from a.
    OrValueMask<true>(a, b);
    EXPECT_EQ(b.m_FloatValues.Get()[0], 1);
    // Keeps what is set in both: float 1 was set in b alone and is cleared, while position 1 is
    // set in both and stays.
    AndValueMask(a, b);
    EXPECT_EQ(b.m_FloatValues.Get()[1], 0);
    EXPECT_EQ(b.m_PositionValues.Get()[1], 1);
    // Flags that were never set come out as 1, as the integer shows.
    InvertValueMask(b);
    EXPECT_EQ(b.m_PositionValues.Get()[1], 0);
    EXPECT_EQ(b.m_IntValues.Get()[0], 1);

    ValueArray& out = v.Array();
    ValueArray& in = v.Array();
    in.m_PositionValues.Get()[0] = float4(5, 5, 5, 5);
    ValueArrayMask& outMask = v.Mask(false);
    ValueArrayWeight& weights = v.Weight();
    // Each call gets input that would leave a mark if a slot of -1 were not skipped: a position of
    // 5, a full-weight override, a subtraction of (1, 1, 1), and flags set in the mask.
    TransformValueArrayCopy(-1, -1, -1, in, out);
    TransformValueArrayBlendNode(-1, -1, -1, in, v.Mask(true), out, outMask, weights, 1.0f);
    TransformValueArrayAdd(-1, -1, -1, *v.defaults, in, v.Mask(true), 1.0f, false, out, outMask);
    TransformValueArraySub(-1, -1, -1, math::trsX(float4(1, 1, 1, 1), float4(0, 0, 1, 0), float4(2, 2, 2, 2)), out);
    SetTransformValueMask(-1, -1, -1, outMask, true);
    ExpectNear(out.m_PositionValues.Get()[0], float4(0, 0, 0, 0));
    ExpectNear(out.m_QuaternionValues.Get()[0], float4(0, 0, 0, 1));
    EXPECT_EQ(outMask.m_PositionValues.Get()[0], 0);
    // The same kind of call with real slots does take effect: 0.5 * 5 = 2.5, and the end step adds
    // half of the default position, which is zero.
    TransformValueArrayBlendNode(0, 0, 0, in, v.Mask(true), out, outMask, weights, 0.5f);
    TransformValueArrayBlendEnd(0, 0, 0, v.defaults, outMask, weights, out);
    ExpectNear(out.m_PositionValues.Get()[0], float4(2.5f, 2.5f, 2.5f, 2.5f));
}
} // namespace
