/*
 * Chooses the reflection probes that light a renderer and how strongly the first one counts.
 * SampleReflectionProbes weighs each probe by the volume its box shares with the renderer's box,
 * sorts the candidates, keeps two and computes the blend between them; an anchor probe bypasses
 * the search. GetReflectionSample is the entry for a render node, and
 * FindReflectionProbeFromAnchor finds the anchor's slot and the box to sample with. A separate
 * function decides which kind of light probe coefficients a node needs.
 */
#include "Runtime/Camera/ReflectionProbeSampling.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"

#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
// Floor for overlap and renderer volumes alike. A flat renderer wholly inside a probe box gets
// 1e-5 / 1e-5 = 1 instead of a division by zero.
constexpr float kMinInfluence = 1e-5f;
// Indices below this value name a lightmap; 0xFFFE and 0xFFFF do not.
constexpr uint16_t kNoLightmap = 0xFFFE;

// Shared faces count as inside, so two equal boxes are each inside the other.
bool Inside(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    return innerMin.x >= outerMin.x && innerMin.y >= outerMin.y && innerMin.z >= outerMin.z &&
           innerMax.x <= outerMax.x && innerMax.y <= outerMax.y && innerMax.z <= outerMax.z;
}

float Volume(const AABB& box)
{
    return std::max(2.0f * box.m_Extent.x * 2.0f * box.m_Extent.y * 2.0f * box.m_Extent.z, kMinInfluence);
}

// Grows the box (centre and half extents) to contain the point.
void GrowToContain(AABB& box, const Vector3f& point)
{
    // One side can move only in min and max form. On an axis from -1 to 1, the point 3 gives -1 to
    // 3, so centre 1 and half extent 2.
    MinMaxAABB grown(box);
    grown.Encapsulate(point);
    box = AABB(grown.GetCenter(), grown.GetExtent());
}

// The slot indexes both cubeInfos and probeBounds, so the two arrays must stay in step.
void FillEntry(const ReflectionProbesContext& context, size_t slot, ReflectionSample::Entry& entry)
{
    const ReflectionProbesContext::ReflectionProbeCubeInfo& info = context.cubeInfos[slot];
    entry.bounds = context.probeBounds[slot];
    entry.texture = info.texture;
    entry.hdrDecodeValues = info.hdrDecodeValues;
    entry.probePosition = info.localToWorld.GetPosition();
    entry.boxProjection = info.boxProjection ? 1.0f : 0.0f;
}
} // namespace

// Importance decides first, then weight, then the distance of the box centre from the renderer's
// centre.
bool CompareReflectionProbes(const RuntimeReflectionProbeBlendInfo& a, const RuntimeReflectionProbeBlendInfo& b,
                             const AABB& aBounds, const AABB& bBounds, const AABB& rendererBox)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float difference = a.weight - b.weight;
    // Squaring drops the sign, so weights closer than about 0.003 count as equal: 1.000 and 1.002
    // go on to the distance test, 1.00 and 1.01 do not.
    if (difference * difference > 1e-5f)
        return a.weight > b.weight;
    return SqrMagnitude(aBounds.m_Center - rendererBox.m_Center) < SqrMagnitude(bBounds.m_Center - rendererBox.m_Center);
}

// Returns the shared volume, or -1 when the boxes are apart on some axis. Boxes that merely touch
// share no volume but get the floor value, so they still pass the caller's test for more than 0.
// Boxes from 0 to 2 and from 1 to 5 on each axis give 1.
float CalculateProbeInfluence(const AABB& a, const AABB& b)
{
    const Vector3f low = max(a.GetMin(), b.GetMin());
    const Vector3f high = min(a.GetMax(), b.GetMax());
    if (low.x > high.x || low.y > high.y || low.z > high.z)
        return -1.0f;
    const Vector3f size = high - low;
    return std::max(size.x * size.y * size.z, kMinInfluence);
}

// The result is the first probe's share, where 1 means the first probe alone. A weight1 of 0 means
// there is no second probe, and its importance and box are then not read.
float CalculateReflectionProbeLerpValue(float weight0, int32_t importance0, const AABB& box0, float weight1,
                                        int32_t importance1, const AABB& box1, const AABB& rendererBox,
                                        ReflectionProbeUsage usage)
{
    const float volume = Volume(rendererBox);
    if (weight1 > 0.0f)
    {
        // The more important probe takes the part of the renderer it covers: an overlap of 6 in a
        // volume of 8 gives 0.75, and the other probe gets the rest.
        if (importance0 > importance1)
            return weight0 / volume;
        if (importance1 > importance0)
            return 1.0f - weight1 / volume;
        // At equal importance an enclosed box is treated like the more important one, so a small
        // probe inside a large one shows wherever it reaches.
        if (Inside(box0, box1))
            return weight0 / volume;
        if (Inside(box1, box0))
            return 1.0f - weight1 / volume;
        // Neither box encloses the other, so the overlaps are compared with each other: 3 and 1
        // give 0.75.
        return weight0 / (weight0 + weight1);
    }
    // With a single probe, the uncovered part of the renderer goes to the second entry, which
    // SampleReflectionProbes fills from the default sample.
    if (usage == kReflectionProbesBlendProbesAndSkybox)
        return std::clamp(weight0 / volume, 0.0f, 1.0f);
    return 1.0f;
}

// Falls back to the context's default sample when there are no slots or no box overlaps. With an
// anchor slot there is exactly one candidate and no search, and the blend is fixed at 1.
void SampleReflectionProbes(const ReflectionProbesContext& context, const AABB& box, int anchorSlot,
                            int anchorImportance, ReflectionProbeUsage usage, ReflectionSample& out)
{
    const size_t slots = context.GetSlotCount();
    if (slots == 0)
    {
        out = context.defaultSample;
        return;
    }
    dynamic_array<RuntimeReflectionProbeBlendInfo> candidates(kMemTempAlloc);
    if (anchorSlot != -1)
    {
        // The anchor probe applies whatever its box covers.
        candidates.push_back(RuntimeReflectionProbeBlendInfo{size_t(anchorSlot), 1.0f, anchorImportance});
        usage = kReflectionProbesSimple;
    }
    else
    {
        candidates.reserve(slots);
        for (size_t i = 0; i < slots; ++i)
        {
            const float influence = CalculateProbeInfluence(box, context.probeBounds[i]);
            if (influence > 0.0f)
                candidates.push_back(RuntimeReflectionProbeBlendInfo{i, influence, context.cubeInfos[i].importance});
        }
        std::sort(candidates.begin(), candidates.end(),
                  [&](const RuntimeReflectionProbeBlendInfo& a, const RuntimeReflectionProbeBlendInfo& b) {
                      return CompareReflectionProbes(a, b, context.probeBounds[a.slot], context.probeBounds[b.slot], box);
                  });
    }
    if (candidates.empty())
    {
        out = context.defaultSample;
        return;
    }

    // Both entries are always filled, so a reader of the sample finds usable data in the second
    // even when only one probe was found.
    for (size_t k = 0; k < 2; ++k)
    {
        if (k < candidates.size())
            FillEntry(context, candidates[k].slot, out.entries[k]);
        else
            out.entries[k] = context.defaultSample.entries[k];
    }
    if (usage == kReflectionProbesSimple)
        out.blend = 1.0f;
    else
    {
        const RuntimeReflectionProbeBlendInfo& first = candidates[0];
        const bool second = candidates.size() > 1;
        out.blend = CalculateReflectionProbeLerpValue(
            first.weight, first.importance, context.probeBounds[first.slot], second ? candidates[1].weight : 0.0f,
            second ? candidates[1].importance : -1,
            second ? context.probeBounds[candidates[1].slot] : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), box, usage);
    }
    // Box projection assumes that the shaded point lies inside the probe box. Adding the
    // renderer's two extreme corners ensures this for the whole renderer; only the sample's copy
    // of the bounds grows, not the context's.
    for (ReflectionSample::Entry& entry : out.entries)
    {
        if (entry.boxProjection > 0.0f)
        {
            GrowToContain(entry.bounds, box.GetMin());
            GrowToContain(entry.bounds, box.GetMax());
        }
    }
}

// The usage is unpacked from the node's flag bits. When reflections are off, the caller's default
// sample is used, not the one in the context.
void GetReflectionSample(const ReflectionProbesContext& context, const RenderNode& node,
                         const ReflectionSample& defaultSample, ReflectionSample& out)
{
    const ReflectionProbeUsage usage =
        ReflectionProbeUsage((node.rendererFlags & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift);
    if (usage == kReflectionProbesOff)
    {
        out = defaultSample;
        return;
    }
    SampleReflectionProbes(context, node.probeSampleBounds, node.anchorProbeIndex, node.anchorProbeImportance, usage,
                           out);
}

// Without an anchor the search runs with the renderer's own box. An anchor without a listed cube
// probe moves that box to its position and keeps the extents, so probes are picked around the
// anchor. A slot of -1 is what SampleReflectionProbes reads as no anchor probe.
ReflectionProbe* FindReflectionProbeFromAnchor(Transform* anchor, const AABB& rendererBox, AABB& probeBox,
                                               int16_t& slot, int16_t& importance)
{
    slot = -1;
    importance = -1;
    if (anchor == nullptr)
    {
        probeBox = rendererBox;
        return nullptr;
    }
    GameObject* gameObject = anchor->GetGameObjectPtr();
    ReflectionProbe* probe = gameObject != nullptr ? gameObject->QueryComponent<ReflectionProbe>() : nullptr;
    // Card probes and probes without a slot do not count as anchors.
    if (probe != nullptr && probe->type == ReflectionProbe::kTypeCube && probe->slot != -1)
    {
        probeBox = rendererBox;
        slot = int16_t(probe->slot);
        importance = probe->importance;
        return probe;
    }
    // No terrain component exists here to answer for the anchor.
    probeBox = AABB(anchor->GetPosition(), rendererBox.m_Extent);
    return nullptr;
}

// The tests run in order of precedence: a realtime lightmap always gives none, then comes the case
// with several lodMask bits, then the baked lightmap, then probes or ambient.
int GetLightProbesCoefficientType(const LightProbeContext& context, const RenderNode& node, bool flag)
{
    const bool baked = (context.flags & LightProbeContext::kBaked) != 0;
    const bool withTetrahedra = (context.flags & LightProbeContext::kHasTetrahedraAndBaked) != 0;
    // Ordinary probe usage needs the tetrahedra as well as baked data; the explicit bit needs
    // baked data alone.
    const bool probes = (node.GetLightProbeUsage() != 0 && withTetrahedra) ||
                        ((node.rendererFlags & kExplicitLightProbeBit) != 0 && baked);
    if (node.realtimeLightmapIndex < kNoLightmap)
        return kLightProbeCoefficientNone;
    const bool lightmapped = node.lightmapIndex < kNoLightmap;
    // This must precede the plain lightmap test. A lightmapped node with lodMask 3, probes and the
    // flag set gets 4 here, but none when the flag is clear.
    if (node.lodMask > 1 && probes && flag)
        return lightmapped ? 4 : 6;
    if (lightmapped)
        return kLightProbeCoefficientNone;
    return probes ? 6 : kLightProbeCoefficientAmbient;
}
