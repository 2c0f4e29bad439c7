#pragma once
// The realtime-GI precompute for test scenes: from each system's quads (with
// their place in the system's lightmap) it samples one input point per
// covered output texel, computes the point-to-point form factors with their
// visibility, the environment visibility, the probe entries, and writes the
// data files the runtime loads ("iws", "vis", "rsc", "caw", "rgb", "ecm",
// "rpc", "pos") into a GI folder, each named by its hash.

#include "Runtime/Utilities/Hash128.h"

#include <string>
#include <vector>

namespace GIPrecompute
{
// A parallelogram origin + s·edgeU + t·edgeV (s, t in [0, 1]) whose lightmap
// UV is uv0 + (s, t)·(uv1 − uv0). Its normal is edgeU × edgeV.
struct Quad
{
    float origin[3];
    float edgeU[3];
    float edgeV[3];
    float uv0[2];
    float uv1[2];
};

struct SystemDesc
{
    std::string name;
    int width = 8;
    int height = 8;
    float albedo[3] = {0.5f, 0.5f, 0.5f};
    std::vector<Quad> quads;
    // Form factors kept per point, the largest first; 0 keeps all.
    int maxFormFactorsPerPoint = 0;
};

struct ProbeSetDesc
{
    std::string name;
    std::string system;
    std::vector<float> positions; // x, y, z per probe
};

struct SceneDesc
{
    std::vector<SystemDesc> systems;
    std::vector<ProbeSetDesc> probeSets;
};

struct WrittenSystem
{
    std::string name;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
    int width = 0;
    int height = 0;
    int pointCount = 0;
};

struct WrittenProbeSet
{
    std::string name;
    Hash128 hash;
    int probeCount = 0;
};

struct WrittenScene
{
    std::vector<WrittenSystem> systems;
    std::vector<WrittenProbeSet> probeSets;
};

// Lines: "system NAME WIDTH HEIGHT R G B [MAXFF]" then its quads, each
// "quad OX OY OZ UX UY UZ VX VY VZ U0 V0 U1 V1"; "probeset NAME SYSTEM" then
// its "probe X Y Z" lines; "#" starts a comment. False with a message for a
// line it cannot read.
bool ParseScene(const std::string& text, SceneDesc& scene, std::string& error);

// Writes every file below folder (created when missing) and, beside them,
// "gi_manifest.txt" with one line per system ("system NAME INPUTHASH
// RADIOSITYHASH WIDTH HEIGHT POINTS") and probe set ("probeset NAME HASH
// PROBES"). False with a message when a file cannot be written or a probe
// set names an unknown system.
bool WriteScene(const SceneDesc& scene, const std::string& folder, WrittenScene& written, std::string& error);
} // namespace GIPrecompute
