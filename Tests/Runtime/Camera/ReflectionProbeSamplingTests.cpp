// Reflection samples of renderer boxes against hand-made probe tables; the
// expected overlaps and weights are worked out by hand from the boxes.
#include "Runtime/Camera/ReflectionProbeSampling.h"

#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
struct Probe
{
    AABB bounds;
    int32_t importance;
    bool boxProjection;
};

// Slot i gets texture 100 + i, decode values (i, 1, 0, 0) and its box centre as position.
void Fill(ReflectionProbesContext& context, const std::vector<Probe>& probes)
{
    for (size_t i = 0; i < probes.size(); ++i)
    {
        context.probeBounds.push_back(probes[i].bounds);
        ReflectionProbesContext::ReflectionProbeCubeInfo info = {};
        info.texture = TextureID(uint32_t(100 + i));
        info.hdrDecodeValues = Vector4f(float(i), 1, 0, 0);
        info.localToWorld = Matrix4x4f::identity;
        info.localToWorld.SetTranslate(probes[i].bounds.m_Center);
        info.importance = probes[i].importance;
        info.boxProjection = probes[i].boxProjection;
        context.cubeInfos.push_back(info);
    }
}

ReflectionSample MarkedSample(uint32_t texture)
{
    ReflectionSample sample;
    for (ReflectionSample::Entry& entry : sample.entries)
    {
        entry.texture = TextureID(texture);
        entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(9, 9, 9));
    }
    sample.entries[1].probePosition = Vector3f(7, 7, 7);
    sample.blend = 0.125f;
    return sample;
}

const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); // volume 8

void ExpectBox(const AABB& expected, const AABB& actual, const char* what)
{
    EXPECT_EQ(expected.m_Center, actual.m_Center) << what;
    EXPECT_EQ(expected.m_Extent, actual.m_Extent) << what;
}
} // namespace

TEST(ReflectionProbeSampling, AContextWithoutSlotsGivesTheDefaultSampleWhateverTheUsage)
{
    ReflectionProbesContext context(kMemTempAlloc);
    context.defaultSample = MarkedSample(7);
    const ReflectionSample given = MarkedSample(9);
    RenderNode node;
    std::memset(&node, 0, sizeof(node));
    node.probeSampleBounds = kUnitBox;
    node.anchorProbeIndex = -1;
    for (uint32_t usage = 0; usage < 4; ++usage)
    {
        node.rendererFlags = usage << kReflectionProbeUsageShift;
        ReflectionSample out;
        GetReflectionSample(context, node, given, out);
        // Usage 0 takes the caller's default, the others the table's.
        EXPECT_TRUE(out == (usage == 0 ? given : context.defaultSample)) << usage;
    }
}

TEST(ReflectionProbeSampling, CandidatesAreOrderedAndBlendedByImportanceOverlapAndDistance)
{
    const Vector3f one(1, 1, 1);
    struct Case
    {
        const char* name;
        std::vector<Probe> probes;
        int anchor;
        ReflectionProbeUsage usage;
        int first, second; // slots; -1: the default sample's entry
        float blend;
    } cases[] = {
        // Touching at x = 1: influence 1e-5; one candidate blends fully.
        {"touching", {{AABB(Vector3f(2, 0, 0), one), 0, false}}, -1, kReflectionProbesBlendProbes, 0, -1, 1.0f},
        {"apart", {{AABB(Vector3f(3, 0, 0), one), 0, false}}, -1, kReflectionProbesBlendProbes, -1, -1, 0.125f},
        // Slot 1 (importance 2, overlap 2) before slot 0 (importance 1, overlap 8): 2 / 8.
        {"importance",
         {{AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), 1, false}, {AABB(Vector3f(1.5f, 0, 0), one), 2, false}},
         -1, kReflectionProbesBlendProbes, 1, 0, 0.25f},
        // Equal overlaps of 6: slot 1's centre is 0.5 away, slot 0's 0.6;
        // neither box holds the other, so 6 / (6 + 6).
        {"distance",
         {{AABB(Vector3f(0, 0.6f, 0), Vector3f(1, 1.1f, 1)), 0, false}, {AABB(Vector3f(0.5f, 0, 0), one), 0, false}},
         -1, kReflectionProbesBlendProbes, 1, 0, 0.5f},
        // One probe covering half the renderer: usage 2 blends by 4 / 8.
        {"with skybox", {{AABB(Vector3f(1, 0, 0), one), 0, false}}, -1, kReflectionProbesBlendProbesAndSkybox, 0, -1,
         0.5f},
        // The anchor probe wins even far away and with usage 1.
        {"anchored",
         {{AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), 3, false}, {AABB(Vector3f(40, 0, 0), one), 0, false}}, 1,
         kReflectionProbesBlendProbes, 1, -1, 1.0f},
    };
    for (const Case& c : cases)
    {
        ReflectionProbesContext context(kMemTempAlloc);
        context.defaultSample = MarkedSample(7);
        Fill(context, c.probes);
        ReflectionSample out;
        SampleReflectionProbes(context, kUnitBox, c.anchor, c.anchor == -1 ? -1 : 5, c.usage, out);
        const int slots[2] = {c.first, c.second};
        for (int k = 0; k < 2; ++k)
        {
            const ReflectionSample::Entry& entry = out.entries[k];
            if (slots[k] == -1)
            {
                EXPECT_EQ(0, std::memcmp(&entry, &context.defaultSample.entries[k], sizeof(entry))) << c.name << k;
                continue;
            }
            const size_t slot = size_t(slots[k]);
            EXPECT_EQ(TextureID(uint32_t(100 + slot)), entry.texture) << c.name << k;
            EXPECT_EQ(Vector4f(float(slot), 1, 0, 0), entry.hdrDecodeValues) << c.name << k;
            EXPECT_EQ(c.probes[slot].bounds.m_Center, entry.probePosition) << c.name << k;
            ExpectBox(c.probes[slot].bounds, entry.bounds, c.name);
        }
        EXPECT_FLOAT_EQ(c.blend, out.blend) << c.name;
    }
}

TEST(ReflectionProbeSampling, InfluenceAndLerpValues)
{
    EXPECT_FLOAT_EQ(1e-5f, CalculateProbeInfluence(kUnitBox, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_EQ(-1.0f, CalculateProbeInfluence(kUnitBox, AABB(Vector3f(2.5f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FLOAT_EQ(4.0f, CalculateProbeInfluence(kUnitBox, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1))));

    const AABB big(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    const AABB small(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    const AABB aside(Vector3f(3, 0, 0), Vector3f(2, 2, 2));
    const AABB none(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    struct Case
    {
        const char* name;
        float w0;
        int i0;
        AABB b0;
        float w1;
        int i1;
        AABB b1;
        ReflectionProbeUsage usage;
        float expected;
    } cases[] = {
        {"first more important", 2, 1, big, 6, 0, small, kReflectionProbesBlendProbes, 2.0f / 8},
        {"second more important", 2, 0, big, 6, 1, small, kReflectionProbesBlendProbes, 1 - 6.0f / 8},
        {"first inside second", 2, 0, small, 6, 0, big, kReflectionProbesBlendProbes, 2.0f / 8},
        {"second inside first", 2, 0, big, 6, 0, small, kReflectionProbesBlendProbes, 1 - 6.0f / 8},
        {"side by side", 2, 0, small, 6, 0, aside, kReflectionProbesBlendProbes, 2.0f / 8},
        {"alone, blend probes", 2, 0, small, 0, -1, none, kReflectionProbesBlendProbes, 1},
        {"alone with skybox", 2, 0, small, 0, -1, none, kReflectionProbesBlendProbesAndSkybox, 2.0f / 8},
        {"alone with skybox, above 1", 16, 0, small, 0, -1, none, kReflectionProbesBlendProbesAndSkybox, 1},
        {"alone with skybox, below 0", -1, 0, small, 0, -1, none, kReflectionProbesBlendProbesAndSkybox, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, CalculateReflectionProbeLerpValue(c.w0, c.i0, c.b0, c.w1, c.i1, c.b1, kUnitBox,
                                                                      c.usage))
            << c.name;
}

TEST(ReflectionProbeSampling, BoxProjectedEntriesGrowAroundTheRenderer)
{
    ReflectionProbesContext context(kMemTempAlloc);
    Fill(context, {{AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), 1, true},
                   {AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), 0, true}});
    ReflectionSample out;
    SampleReflectionProbes(context, kUnitBox, -1, -1, kReflectionProbesBlendProbes, out);
    // [0, 2] x [-1, 1] x [-1, 1] grows to [-1, 2] on x; the enclosing box stays.
    ExpectBox(AABB(Vector3f(0.5f, 0, 0), Vector3f(1.5f, 1, 1)), out.entries[0].bounds, "grown");
    ExpectBox(AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5)), out.entries[1].bounds, "kept");
    EXPECT_EQ(1.0f, out.entries[0].boxProjection);
}

TEST(ReflectionProbeSampling, WithoutAnchorTheRendererBoxIsSampled)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    AABB probeBox;
    int16_t slot = 4, importance = 4;
    FindReflectionProbeFromAnchor(nullptr, box, probeBox, slot, importance);
    ExpectBox(box, probeBox, "no anchor");
    EXPECT_EQ(-1, slot);
    EXPECT_EQ(-1, importance);
}

TEST(ReflectionProbeSampling, LightProbeCoefficientTypes)
{
    struct Case
    {
        const char* name;
        uint32_t contextFlags;
        uint32_t probeUsage;
        bool explicitProbe;
        uint16_t lightmap, realtimeLightmap;
        uint8_t lodMask;
        bool flag;
        int expected;
    } cases[] = {
        {"no probes", 0, 1, false, 0xFFFF, 0xFFFF, 0, false, 1},
        {"blend probes", 3, 1, false, 0xFFFF, 0xFFFF, 0, false, 6},
        {"usage off", 3, 0, false, 0xFFFF, 0xFFFF, 0, false, 1},
        {"baked without cells", 1, 1, false, 0xFFFF, 0xFFFF, 0, false, 1},
        {"explicit, baked", 1, 0, true, 0xFFFF, 0xFFFF, 0, false, 6},
        {"realtime lightmap", 3, 1, false, 0xFFFF, 2, 0, false, 0},
        {"lightmapped", 3, 1, false, 0, 0xFFFE, 0, false, 0},
        {"lightmapped, LOD, flag", 3, 1, false, 0, 0xFFFF, 2, true, 4},
        {"LOD, flag", 3, 1, false, 0xFFFF, 0xFFFF, 2, true, 6},
        {"LOD, flag, no probes", 0, 1, false, 0xFFFF, 0xFFFF, 2, true, 1},
    };
    for (const Case& c : cases)
    {
        LightProbeContext context;
        context.flags = c.contextFlags;
        RenderNode node;
        std::memset(&node, 0, sizeof(node));
        node.rendererFlags = (c.probeUsage << kLightProbeUsageShift) | (c.explicitProbe ? uint32_t(kExplicitLightProbeBit) : 0u);
        node.lightmapIndex = c.lightmap;
        node.realtimeLightmapIndex = c.realtimeLightmap;
        node.lodMask = c.lodMask;
        EXPECT_EQ(c.expected, GetLightProbesCoefficientType(context, node, c.flag)) << c.name;
    }
}
