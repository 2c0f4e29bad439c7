#include "Runtime/Math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

AnimationCurve Linear01(int pre, int post)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// Hermite with zero slopes on keys (0, 0) and (1, 1).
float Smooth(float s)
{
    return 3 * s * s - 2 * s * s * s;
}
} // namespace

TEST(AnimationCurve, ClampAfterLastKeyIsCachedForever)
{
    AnimationCurve curve = Linear01(kWrapClamp, kWrapClamp);
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f));
    EXPECT_EQ(1.0f, curve.Evaluate(1.0f));
    EXPECT_EQ(1.0f, curve.GetCache().time);
    EXPECT_EQ(kInf, curve.GetCache().timeEnd);
    // Served from the cache: a key edit that skips invalidation is not seen.
    curve.GetKey(1).value = 5.0f;
    EXPECT_EQ(1.0f, curve.Evaluate(7.0f));
    curve.InvalidateCache();
    EXPECT_EQ(5.0f, curve.Evaluate(7.0f));
}

TEST(AnimationCurve, RepeatShiftsTheCachedSegment)
{
    AnimationCurve curve = Linear01(kWrapRepeat, kWrapRepeat);
    EXPECT_FLOAT_EQ(Smooth(0.25f), curve.Evaluate(2.25f));
    EXPECT_EQ(2.0f, curve.GetCache().time);
    EXPECT_EQ(3.0f, curve.GetCache().timeEnd);
    EXPECT_FLOAT_EQ(Smooth(0.75f), curve.Evaluate(2.75f));
    EXPECT_EQ(2.0f, curve.GetCache().time);
    EXPECT_NEAR(Smooth(0.75f), curve.Evaluate(-1.25f), 1e-6f);
    EXPECT_EQ(-2.0f, curve.GetCache().time);

    // A wrap mode outside 0..2 behaves as repeat.
    AnimationCurve other = Linear01(7, 7);
    EXPECT_NEAR(Smooth(0.25f), other.Evaluate(2.25f), 1e-6f);
    EXPECT_NEAR(Smooth(0.75f), other.Evaluate(-1.25f), 1e-6f);
}

TEST(AnimationCurve, ClampBeforeFirstKeyCachesAThousandUnits)
{
    AnimationCurve curve = Linear01(kWrapClamp, kWrapClamp);
    curve.GetKey(0).value = 0.25f;
    curve.InvalidateCache();
    EXPECT_EQ(0.25f, curve.Evaluate(-5.0f));
    EXPECT_EQ(-1005.0f, curve.GetCache().time);
    EXPECT_EQ(0.0f, curve.GetCache().timeEnd);
    EXPECT_EQ(0.25f, curve.Evaluate(-500.0f));
    EXPECT_EQ(-1005.0f, curve.GetCache().time);
    EXPECT_EQ(0.25f, curve.Evaluate(-2000.0f));
    EXPECT_EQ(-3000.0f, curve.GetCache().time);
}

TEST(AnimationCurve, PingPongEvaluatesTheMirroredTime)
{
    AnimationCurve curve = Linear01(kWrapPingPong, kWrapPingPong);
    EXPECT_NEAR(Smooth(0.75f), curve.Evaluate(1.25f), 1e-6f);
    EXPECT_NEAR(Smooth(0.25f), curve.Evaluate(2.25f), 1e-6f);
    EXPECT_NEAR(Smooth(0.25f), curve.Evaluate(-0.25f), 1e-6f);
    EXPECT_NEAR(Smooth(0.75f), curve.Evaluate(-1.25f), 1e-6f);
    EXPECT_EQ(kInf, curve.GetCache().time); // no cache use outside the keys
    EXPECT_FLOAT_EQ(0.75f, curve.WrapTime(1.25f));
    EXPECT_FLOAT_EQ(0.25f, curve.WrapTime(2.25f));
}

TEST(AnimationCurve, ExplicitCacheLeavesDefaultCacheAlone)
{
    AnimationCurve curve = Linear01(kWrapClamp, kWrapClamp);
    AnimationCurve::Cache cache;
    cache.Invalidate();
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f, &cache));
    EXPECT_EQ(0.0f, cache.time);
    EXPECT_EQ(1.0f, cache.timeEnd);
    EXPECT_EQ(kInf, curve.GetCache().time);
}

TEST(AnimationCurve, CachedFormMatchesHermiteForm)
{
    std::mt19937 rng(73);
    std::uniform_real_distribution<float> v(-3, 3), dt(0.1f, 2.0f);
    AnimationCurve curve;
    float time = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        curve.AddKey(KeyframeTpl<float>(time, v(rng), v(rng), v(rng)));
        time += dt(rng);
    }
    const float last = curve.GetKey(7).time;
    AnimationCurve::Cache cache;
    cache.Invalidate();
    for (int i = 0; i <= 200; ++i)
    {
        const float t = last * i / 200.0f * 0.999f;
        float reference;
        curve.EvaluateWithoutCache(t, reference);
        EXPECT_NEAR(reference, curve.Evaluate(t), 2e-4f) << t;
        // A second cache walks backwards through its hint.
        float back;
        curve.EvaluateWithoutCache(last - t, back);
        EXPECT_NEAR(back, curve.Evaluate(last - t, &cache), 2e-4f) << t;
    }
}

TEST(AnimationCurve, SameTimeKeysAndSteppedSegments)
{
    AnimationCurve same;
    const KeyframeTpl<float> keys[2] = {KeyframeTpl<float>(1.0f, 1.0f), KeyframeTpl<float>(1.0f, 3.0f)};
    same.Assign(keys, keys + 2);
    float value = 0.0f;
    same.EvaluateWithoutCache(1.0f, value);
    EXPECT_EQ(1.0f, value);
    AnimationCurve::Cache cache;
    same.CalculateCacheData(cache, 0, 1, 0.0f);
    EXPECT_FLOAT_EQ(-2.0f * 2.0f / (0.0001f * 0.0001f * 0.0001f), cache.coeff[0]);
    EXPECT_FLOAT_EQ(3.0f * 2.0f / (0.0001f * 0.0001f), cache.coeff[1]);
    EXPECT_EQ(1.0f, cache.coeff[3]);

    AnimationCurve stepped;
    stepped.AddKey(KeyframeTpl<float>(0.0f, 2.0f, 0.0f, kInf));
    stepped.AddKey(KeyframeTpl<float>(1.0f, 5.0f));
    stepped.AddKey(KeyframeTpl<float>(2.0f, 9.0f, kInf, 0.0f));
    EXPECT_EQ(2.0f, stepped.Evaluate(0.5f));
    EXPECT_EQ(2.0f, stepped.Evaluate(0.99f));
    EXPECT_EQ(5.0f, stepped.Evaluate(1.5f)); // the right key's infinite in-slope steps too
    stepped.EvaluateWithoutCache(0.5f, value);
    EXPECT_EQ(2.0f, value);

    AnimationCurve negative;
    negative.AddKey(KeyframeTpl<float>(0.0f, 2.0f, 0.0f, -kInf));
    negative.AddKey(KeyframeTpl<float>(1.0f, 5.0f));
    EXPECT_NE(2.0f, negative.Evaluate(0.5f));
}

TEST(AnimationCurve, KeyEditsAndTheirLimits)
{
    AnimationCurve curve = Linear01(kWrapClamp, kWrapClamp);
    EXPECT_EQ(1, curve.AddKey(KeyframeTpl<float>(0.5f, 3.0f)));
    curve.Evaluate(0.25f);
    EXPECT_EQ(-1, curve.AddKey(KeyframeTpl<float>(0.5f, 4.0f)));
    EXPECT_EQ(kInf, curve.GetCache().time); // refused, but the caches are invalidated
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(3.0f, curve.GetKey(1).value);
    EXPECT_EQ(0, curve.AddKey(KeyframeTpl<float>(-1.0f, 0.0f)));
    EXPECT_EQ(4, curve.AddKey(KeyframeTpl<float>(9.0f, 0.0f)));

    curve.RemoveKeys(1, 3);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(-1.0f, curve.GetKey(0).time);
    EXPECT_EQ(1.0f, curve.GetKey(1).time);

    // A non-finite end key makes evaluation answer 0.
    curve.GetKey(2).time = kInf;
    curve.InvalidateCache();
    EXPECT_EQ(0.0f, curve.Evaluate(0.5f));

    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(3.0f));
    AnimationCurve single;
    single.AddKey(KeyframeTpl<float>(4.0f, 7.0f));
    EXPECT_EQ(7.0f, single.Evaluate(-100.0f));
}

TEST(AnimationCurve, InsertGrowsByDoubling)
{
    AnimationCurve curve;
    size_t capacities[5];
    for (int i = 0; i < 5; ++i)
    {
        curve.AddKey(KeyframeTpl<float>((float)i, 0.0f));
        capacities[i] = curve.GetKeys().capacity();
    }
    EXPECT_EQ(1u, capacities[0]);
    EXPECT_EQ(2u, capacities[1]);
    EXPECT_EQ(4u, capacities[2]);
    EXPECT_EQ(4u, capacities[3]);
    EXPECT_EQ(8u, capacities[4]);
}

TEST(AnimationCurve, StripInvalidKeysAndScaleTime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KeyframeTpl<float> keys[5] = {
        KeyframeTpl<float>(0.0f, 1.0f), KeyframeTpl<float>(1.0f, nan), KeyframeTpl<float>(2.0f, 2.0f, 4.0f, 6.0f),
        KeyframeTpl<float>(kInf, 3.0f), KeyframeTpl<float>(3.0f, 4.0f),
    };
    AnimationCurve curve;
    curve.Assign(keys, keys + 5);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(2.0f, curve.GetKey(1).time);
    EXPECT_EQ(3.0f, curve.GetKey(2).time);

    curve.Evaluate(1.0f);
    ScaleCurveTime(curve, 2.0f);
    EXPECT_EQ(kInf, curve.GetCache().time);
    EXPECT_EQ(4.0f, curve.GetKey(1).time);
    EXPECT_EQ(2.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(3.0f, curve.GetKey(1).outSlope);
}

TEST(AnimationCurve, FindIndexForSamplingWithHints)
{
    AnimationCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey(KeyframeTpl<float>((float)i, 0.0f));
    AnimationCurve::Cache cache;
    cache.Invalidate();
    struct Case
    {
        int hint;
        float t;
        int lhs, rhs;
    };
    const Case cases[] = {
        {2, 4.5f, 4, 5}, {2, 6.5f, 6, 7}, {5, 3.0f, 3, 4}, {5, 1.5f, 1, 2}, {0, 9.5f, 9, 9},
        {9, 0.0f, 0, 1}, {-1, 7.2f, 7, 8}, {40, 2.5f, 2, 3}, {3, -1.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        cache.index = c.hint;
        int lhs = -9, rhs = -9;
        curve.FindIndexForSampling(cache, c.t, lhs, rhs);
        EXPECT_EQ(c.lhs, lhs) << c.hint << " " << c.t;
        EXPECT_EQ(c.rhs, rhs) << c.hint << " " << c.t;
    }
}
