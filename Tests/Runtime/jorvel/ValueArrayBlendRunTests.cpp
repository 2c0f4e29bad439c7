// Blending arrays long enough for whole runs of four entries, with masks that
// break some runs up, against the blend rules worked entry by entry in double.
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace jorvel;
using math::float4;

namespace
{
JorvelAllocator g_Allocator(kMemAnimation);

// Two runs of four and a tail of three per kind.
constexpr uint32_t kCount = 11;
constexpr int kInputs = 3;
// Fills the output beforehand, so an entry that no input writes can be recognised by an exact
// compare.
constexpr float kStale = 42.0f;

// The reference sums run in double, so the tolerances mainly have to cover the float rounding of
// the blend itself.
typedef std::array<double, 4> Vec;

// Owns a constant with 44 entries, eleven of each kind, and all that is made from it. The vectors
// hold pointers, so the references given out by Array and Mask stay valid when more are added.
struct Layout
{
    Layout()
    {
        constant = CreateValueArrayConstant(kFloatType, 4 * kCount, g_Allocator);
        const ValueType kinds[4] = {kFloatType, kPositionType, kQuaternionType, kScaleType};
        // IDs run from 1 to 44 and the last number is the slot within the kind. For k = 2 and i =
        // 3 the entry is 25, with ID 26 and quaternion slot 3.
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t i = 0; i < kCount; ++i)
                constant->m_ValueArray.Get()[k * kCount + i] = {k * kCount + i + 1, kinds[k], i};
    }
    ~Layout()
    {
        for (ValueArray* v : arrays)
            DestroyValueArray(v, g_Allocator);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, g_Allocator);
        DestroyValueArrayWeight(weights, g_Allocator);
        DestroyValueArrayConstant(constant, g_Allocator);
    }
    ValueArray& Array()
    {
        arrays.push_back(CreateValueArray(*constant, g_Allocator));
        return *arrays.back();
    }
    // Starts with every flag set; a test clears the entries it wants left out.
    ValueArrayMask& Mask()
    {
        masks.push_back(CreateValueArrayMask(*constant, g_Allocator));
        SetValueMask<false>(*masks.back(), true);
        return *masks.back();
    }
    ValueArrayConstant* constant;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    ValueArrayWeight* weights = nullptr;
};

// Squared length before the division is sin² + cos² + 0.25 + 0.09 = 1.34 for any angle, so
// dividing by len gives a unit quaternion. The sign does not change the rotation, but it makes the
// blend align hemispheres: entry 0 is flipped in input 0, entry 2 in input 1, entry 1 in input 2.
float4 Rotation(int input, uint32_t i)
{
    const float a = 0.4f * float(i) + 0.9f * float(input);
    // Every third one on the far hemisphere.
    const float sign = (i + uint32_t(input)) % 3 == 0 ? -1.0f : 1.0f;
    const float len = std::sqrt(1.0f + 0.25f + 0.09f);
    return float4(sign * std::sin(a) / len, sign * 0.5f / len, -sign * 0.3f / len, sign * std::cos(a) / len);
}

double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

Vec ToVec(const float4& v)
{
    return {v.x, v.y, v.z, v.w};
}

// With defaults false, the end step gets a null pointer instead of the default array.
struct Case
{
    float weights[kInputs];
    bool defaults;
};
} // namespace

TEST(ValueArrayBlendRuns, MatchTheRulesEntryByEntry)
{
    // Below 1 (filled up), above 1 (no fill), additive (no defaults).
    const Case cases[] = {{{0.3f, 0.25f, 0.2f}, true}, {{0.7f, 0.6f, 0.5f}, true}, {{0.3f, 0.25f, 0.2f}, false}};
    // The weights add up to 0.75, 1.8 and 0.75. Missing inputs lower this for single entries:
    // entry 5 lacks input 0 and gets 0.45 in the first case, but still 1.1 in the second, so no
    // written entry there falls below 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weights " << c.weights[0] << " defaults " << c.defaults);
        // A new layout for each case, so no weights, flags or values carry over.
        Layout layout;
        layout.weights = CreateValueArrayWeight(*layout.constant, g_Allocator);
        ValueArray& defaults = layout.Array();
        for (uint32_t i = 0; i < kCount; ++i)
        {
            defaults.m_FloatValues.Get()[i] = 0.5f * float(i);
            defaults.m_PositionValues.Get()[i] = float4(1.0f, -float(i), 0.5f, 0.0f);
            defaults.m_QuaternionValues.Get()[i] = Rotation(5, i);
            defaults.m_ScaleValues.Get()[i] = float4(1.0f, 1.0f, 1.0f, 0.0f);
        }

        // Input 0 leaves entry 5 out (the second run starts mixed), input 1
        // entries 2 and 9 (a run and the tail); nobody writes entry 6.
        ValueArray* inputs[kInputs];
        ValueArrayMask* masks[kInputs];
        const std::vector<uint32_t> missing[kInputs] = {{5, 6}, {2, 6, 9}, {6}};
        for (int n = 0; n < kInputs; ++n)
        {
            inputs[n] = &layout.Array();
            masks[n] = &layout.Mask();
            for (uint32_t i = 0; i < kCount; ++i)
            {
                inputs[n]->m_FloatValues.Get()[i] = std::sin(0.7f * float(i) + float(n));
                inputs[n]->m_PositionValues.Get()[i] = float4(float(i), float(n), -0.25f * float(i * n), 1.0f);
                inputs[n]->m_QuaternionValues.Get()[i] = Rotation(n, i);
                inputs[n]->m_ScaleValues.Get()[i] = float4(1.0f + 0.1f * float(n), 2.0f, 0.5f * float(i), 0.0f);
            }
            // The four kinds get the same gaps. The reference loop below depends on this, as it
            // reads the float mask alone to decide about all of them.
            for (uint32_t i : missing[n])
                for (uint8_t* flags : {masks[n]->m_FloatValues.Get(), masks[n]->m_PositionValues.Get(), masks[n]->m_QuaternionValues.Get(),
                                       masks[n]->m_ScaleValues.Get()})
                    flags[i] = 0;
        }

        ValueArray& out = layout.Array();
        for (uint32_t i = 0; i < kCount; ++i)
        {
            out.m_FloatValues.Get()[i] = kStale;
            for (float4* v : {out.m_PositionValues.Get(), out.m_QuaternionValues.Get(), out.m_ScaleValues.Get()})
                v[i] = float4(kStale);
        }
        ValueArrayMask& outMask = layout.Mask();
        // Mask() returned this mask with everything set. Entry 6 is later expected to have its
        // flags at 0, so they have to be cleared here before the inputs are blended.
        ValueArrayBlendBegin<false>(outMask);
        // The order of inputs matters for rotations: each is aligned with the sum of those before
        // it.
        for (int n = 0; n < kInputs; ++n)
            ValueArrayBlendNode<false>(*inputs[n], *masks[n], out, outMask, *layout.weights, c.weights[n]);
        ValueArrayBlendEnd<false>(c.defaults ? &defaults : nullptr, outMask, *layout.weights, out);

        for (uint32_t i = 0; i < kCount; ++i)
        {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            double weight = 0.0, floatSum = 0.0;
            Vec position = {}, scale = {}, rotation = {};
            bool any = false;
            for (int n = 0; n < kInputs; ++n)
            {
                if (!masks[n]->m_FloatValues.Get()[i])
                    continue;
                const double w = c.weights[n];
                const Vec q = ToVec(inputs[n]->m_QuaternionValues.Get()[i]);
                // The sign is chosen against the running sum, not against the first input; the
                // first contribution keeps its own sign.
                const double side = any && Dot(rotation, q) < 0.0 ? -1.0 : 1.0;
                floatSum += w * inputs[n]->m_FloatValues.Get()[i];
                for (int l = 0; l < 4; ++l)
                {
                    position[l] += w * inputs[n]->m_PositionValues.Get()[i][l];
                    scale[l] += w * inputs[n]->m_ScaleValues.Get()[i][l];
                    rotation[l] += side * w * q[l];
                }
                weight += w;
                any = true;
            }
            // Entry 6: the flags are clear and the stale values remain, even in the cases that
            // pass defaults. Filling up applies to entries with at least one input.
            if (!any)
            {
                EXPECT_EQ(outMask.m_FloatValues.Get()[i] | outMask.m_QuaternionValues.Get()[i], 0);
                EXPECT_EQ(out.m_FloatValues.Get()[i], kStale);
                EXPECT_EQ(out.m_QuaternionValues.Get()[i].x, kStale);
                EXPECT_EQ(out.m_PositionValues.Get()[i].w, kStale);
                continue;
            }
            // The stored weight is the plain sum of the inputs' weights, without the share that
            // the defaults add.
            EXPECT_NEAR(layout.weights->m_QuaternionValues.Get()[i], weight, 1e-6);
            EXPECT_NEAR(layout.weights->m_FloatValues.Get()[i], weight, 1e-6);
            if (c.defaults && weight < 1.0)
            {
                // Defaults take what is missing to 1: 0.25 for an entry with all inputs in the
                // first case, 0.55 for entry 5. Above 1 nothing is filled and the sums are not
                // scaled back.
                const double fill = 1.0 - weight;
                const Vec d = ToVec(defaults.m_QuaternionValues.Get()[i]);
                // The default rotation is aligned with the finished sum in the same way as an
                // input.
                const double side = Dot(rotation, d) < 0.0 ? -1.0 : 1.0;
                floatSum += fill * defaults.m_FloatValues.Get()[i];
                for (int l = 0; l < 4; ++l)
                {
                    position[l] += fill * defaults.m_PositionValues.Get()[i][l];
                    scale[l] += fill * defaults.m_ScaleValues.Get()[i][l];
                    rotation[l] += side * fill * d[l];
                }
            }
            // Rotations alone are brought back to length 1. Floats, positions and scales stay
            // plain weighted sums, even at 0.75 without defaults.
            const double length = std::sqrt(Dot(rotation, rotation));
            EXPECT_NEAR(out.m_FloatValues.Get()[i], floatSum, 1e-5);
            for (int l = 0; l < 4; ++l)
            {
                EXPECT_NEAR(out.m_PositionValues.Get()[i][l], position[l], 1e-5) << "lane " << l;
                EXPECT_NEAR(out.m_ScaleValues.Get()[i][l], scale[l], 1e-5) << "lane " << l;
                EXPECT_NEAR(out.m_QuaternionValues.Get()[i][l], rotation[l] / length, 1e-5) << "lane " << l;
            }
        }
    }
}
