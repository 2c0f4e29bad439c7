#pragma once
// What a canvas's batches were last built from: the instructions as they
// were, which of their materials were loaded, and the build's settings. A
// frame that marks the batches without changing any of it needs no new
// sort, batches or upload. Each recorded mesh keeps one reference, so an
// equal pointer is the same mesh data, unchanged (a mesh shared this way
// copies its data before it changes). Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/UI/CanvasData.h"
#include "Runtime/UI/UIGeometryJobs.h"

#include <cstdint>

namespace UI
{
struct CanvasBuffers;

struct BatchBuild
{
    const UIInstruction* instructions = nullptr;
    unsigned instructionCount = 0;
    float alpha = 0.0f;
    unsigned totalVertexCount = 0;
    unsigned totalIndexCount = 0;
    CanvasJobData settings;
    // The buffers the build wrote; batches rebuilt or destroyed elsewhere no longer match.
    const CanvasBuffers* buffers = nullptr;
};

class BatchInputs
{
public:
    BatchInputs() = default;
    ~BatchInputs() { Clear(); }
    BatchInputs(const BatchInputs&) = delete;
    BatchInputs& operator=(const BatchInputs&) = delete;

    // True when a build from these inputs would make the recorded batches again.
    bool Matches(const BatchBuild& build) const;
    // True when the build differs only in meshes each drawn by other meshes
    // one for one: every instruction that drew a changed mesh draws the same
    // new one, and none draws nothing instead or now. The sort and the
    // batches then come out as recorded, only the geometry differs; swaps
    // gets the changed meshes, sorted by the old one.
    bool MatchesExceptMeshes(const BatchBuild& build, dynamic_array<MeshSwap>& swaps) const;
    void Record(const BatchBuild& build);
    // Record for a build that MatchesExceptMeshes: only its meshes and buffers are taken.
    void RecordMeshes(const BatchBuild& build);
    void Clear();

private:
    // All but the instructions and their loaded materials.
    bool SameBuild(const BatchBuild& build) const;

    dynamic_array<UIInstruction> m_Instructions{kMemRenderer};
    // Bit n of entry i: material n of instruction i was loaded.
    dynamic_array<uint8_t> m_LoadedMaterials{kMemRenderer};
    BatchBuild m_Build;
    bool m_LinearColorSpace = false;
    bool m_Device = false;
    bool m_Recorded = false;
};
} // namespace UI
