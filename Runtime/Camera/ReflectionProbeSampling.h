#pragma once
// Each renderer's reflection sample from a camera's copy of the probe table:
// up to two cube probes chosen by importance, overlap and distance, the
// weight of the first over the second, and box-projected boxes grown around
// the renderer. Everything here only reads and runs in render-loop jobs,
// except FindReflectionProbeFromAnchor, which runs in node flattening.

#include "Runtime/Camera/ReflectionProbes.h"

#include <cstddef>
#include <cstdint>

class LightProbeContext;
class ReflectionProbe;
class Transform;
struct RenderNode;

// Two bits of the node's renderer flags.
enum ReflectionProbeUsage
{
    kReflectionProbesOff = 0,
    kReflectionProbesBlendProbes = 1,
    kReflectionProbesBlendProbesAndSkybox = 2,
    kReflectionProbesSimple = 3,
};

// One candidate while sampling.
struct RuntimeReflectionProbeBlendInfo
{
    size_t slot;
    float weight; // the overlap volume
    int32_t importance;
};

// Whether a goes before b: higher importance, then (beyond 1e-5 squared
// difference) the larger overlap, then the slot box nearer the renderer box.
bool CompareReflectionProbes(const RuntimeReflectionProbeBlendInfo& a, const RuntimeReflectionProbeBlendInfo& b,
                             const AABB& aBounds, const AABB& bBounds, const AABB& rendererBox);

// Volume of the boxes' intersection, at least 1e-5 when they only touch; -1
// when they are apart.
float CalculateProbeInfluence(const AABB& a, const AABB& b);

// The weight of the first probe over the second; a missing second probe has
// weight 0, importance -1 and an all-zero box.
float CalculateReflectionProbeLerpValue(float weight0, int32_t importance0, const AABB& box0, float weight1,
                                        int32_t importance1, const AABB& box1, const AABB& rendererBox,
                                        ReflectionProbeUsage usage);

// An anchor slot of -1 means none.
void SampleReflectionProbes(const ReflectionProbesContext& context, const AABB& box, int anchorSlot,
                            int anchorImportance, ReflectionProbeUsage usage, ReflectionSample& out);

// A node with usage 0 gets the given default sample.
void GetReflectionSample(const ReflectionProbesContext& context, const RenderNode& node,
                         const ReflectionSample& defaultSample, ReflectionSample& out);

// The probe box, slot and importance a renderer samples with: its own box
// without anchor or with an anchor holding a cube probe that has a slot
// (that probe's slot and importance, and the probe is answered), else its
// box's extents around the anchor's position. No terrain answers here.
ReflectionProbe* FindReflectionProbeFromAnchor(Transform* anchor, const AABB& rendererBox, AABB& probeBox,
                                               int16_t& slot, int16_t& importance);

// The light-probe coefficient type a node is drawn with (0 none, 1 ambient
// alone, 4 and 6 interpolated probes); the flag comes from the scene's
// shared lightmap data.
int GetLightProbesCoefficientType(const LightProbeContext& context, const RenderNode& node, bool flag);
