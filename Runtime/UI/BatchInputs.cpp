#include "Runtime/UI/BatchInputs.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/SystemInfo.h"

#include <algorithm>
#include <cstring>

namespace UI
{
namespace
{
// found remembers the materials found loaded so far in one pass over the
// instructions, which share a few materials: nothing loads or unloads within it.
uint8_t LoadedMaterialsOf(const UIInstruction& instruction, LoadedMaterials& found)
{
    uint8_t loaded = 0;
    const int count = std::min<int>(instruction.materialCount, kMaxUISubMeshes);
    for (int n = 0; n < count; ++n)
        if (MaterialIsLoaded(instruction.materials[n].GetInstanceID(), &found))
            loaded = uint8_t(loaded | (1u << n));
    return loaded;
}

bool SameSettings(const CanvasJobData& a, const CanvasJobData& b)
{
    return a.screenSpace == b.screenSpace && a.bucketNormalizedSize == b.bucketNormalizedSize &&
           a.minimumBucketSize == b.minimumBucketSize && a.shaderChannelFlags == b.shaderChannelFlags;
}
} // namespace

bool BatchInputs::SameBuild(const BatchBuild& build) const
{
    return m_Recorded && build.instructionCount == m_Instructions.size() && build.buffers == m_Build.buffers &&
           build.alpha == m_Build.alpha && build.totalVertexCount == m_Build.totalVertexCount &&
           build.totalIndexCount == m_Build.totalIndexCount && SameSettings(build.settings, m_Build.settings) &&
           (GetActiveColorSpace() == 1) == m_LinearColorSpace && IsGfxDevice() == m_Device;
}

bool BatchInputs::Matches(const BatchBuild& build) const
{
    if (!SameBuild(build))
        return false;
    // Byte for byte: padding that differs only costs a build.
    if (build.instructionCount != 0 &&
        std::memcmp(build.instructions, m_Instructions.data(), sizeof(UIInstruction) * build.instructionCount) != 0)
        return false;
    LoadedMaterials found;
    for (unsigned i = 0; i < build.instructionCount; ++i)
        if (LoadedMaterialsOf(build.instructions[i], found) != m_LoadedMaterials[i])
            return false;
    return true;
}

bool BatchInputs::MatchesExceptMeshes(const BatchBuild& build, dynamic_array<MeshSwap>& swaps) const
{
    swaps.clear_dealloc_none();
    if (!SameBuild(build))
        return false;
    LoadedMaterials found;
    // The bytes between one mesh pointer and the next are one run in both
    // arrays: each instruction's tail and the next one's head are compared
    // in one call.
    const uint8_t* a = reinterpret_cast<const uint8_t*>(build.instructions);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(m_Instructions.data());
    const size_t meshOffset =
        build.instructionCount != 0 ? size_t(reinterpret_cast<const uint8_t*>(&build.instructions[0].meshData) - a) : 0;
    size_t from = 0;
    for (unsigned i = 0; i < build.instructionCount; ++i)
    {
        const UIInstruction& now = build.instructions[i];
        const UIInstruction& then = m_Instructions[i];
        const size_t meshAt = size_t(i) * sizeof(UIInstruction) + meshOffset;
        if (std::memcmp(a + from, b + from, meshAt - from) != 0 || LoadedMaterialsOf(now, found) != m_LoadedMaterials[i])
            return false;
        from = meshAt + sizeof(SharedMeshData*);
        if (now.meshData == then.meshData)
            continue;
        // A mesh gone or come changes what is drawn.
        if (now.meshData == nullptr || then.meshData == nullptr)
            return false;
        swaps.push_back(MeshSwap{then.meshData, now.meshData});
    }
    const size_t end = size_t(build.instructionCount) * sizeof(UIInstruction);
    if (build.instructionCount != 0 && std::memcmp(a + from, b + from, end - from) != 0)
        return false;
    std::sort(swaps.begin(), swaps.end(), [](const MeshSwap& x, const MeshSwap& y) {
        return x.from != y.from ? x.from < y.from : x.to < y.to;
    });
    swaps.erase(std::unique(swaps.begin(), swaps.end(),
                            [](const MeshSwap& x, const MeshSwap& y) { return x.from == y.from && x.to == y.to; }),
                swaps.end());
    // The geometry records know their meshes only: one old mesh must have
    // one successor, and a mesh kept by another instruction none.
    for (size_t k = 1; k < swaps.size(); ++k)
        if (swaps[k].from == swaps[k - 1].from)
            return false;
    if (swaps.empty())
        return true;
    for (unsigned i = 0; i < build.instructionCount; ++i)
    {
        SharedMeshData* mesh = m_Instructions[i].meshData;
        if (mesh == nullptr || mesh != build.instructions[i].meshData)
            continue;
        const MeshSwap* found = std::lower_bound(swaps.begin(), swaps.end(), mesh,
                                                 [](const MeshSwap& s, const SharedMeshData* m) { return s.from < m; });
        if (found != swaps.end() && found->from == mesh)
            return false;
    }
    return true;
}

void BatchInputs::RecordMeshes(const BatchBuild& build)
{
    for (unsigned i = 0; i < build.instructionCount; ++i)
    {
        UIInstruction& recorded = m_Instructions[i];
        SharedMeshData* mesh = build.instructions[i].meshData;
        if (recorded.meshData == mesh)
            continue;
        mesh->AddRef();
        recorded.meshData->Release();
        recorded.meshData = mesh;
    }
    m_Build.buffers = build.buffers;
}

void BatchInputs::Record(const BatchBuild& build)
{
    Clear();
    m_Instructions.resize_uninitialized(build.instructionCount);
    m_LoadedMaterials.resize_uninitialized(build.instructionCount);
    if (build.instructionCount != 0)
        std::memcpy(static_cast<void*>(m_Instructions.data()), build.instructions, sizeof(UIInstruction) * build.instructionCount);
    LoadedMaterials found;
    for (unsigned i = 0; i < build.instructionCount; ++i)
    {
        if (SharedMeshData* mesh = m_Instructions[i].meshData)
            mesh->AddRef();
        m_LoadedMaterials[i] = LoadedMaterialsOf(m_Instructions[i], found);
    }
    m_Build = build;
    m_Build.instructions = nullptr;
    m_LinearColorSpace = GetActiveColorSpace() == 1;
    m_Device = IsGfxDevice();
    m_Recorded = true;
}

void BatchInputs::Clear()
{
    for (UIInstruction& instruction : m_Instructions)
        if (instruction.meshData != nullptr)
            instruction.meshData->Release();
    m_Instructions.clear_dealloc_none();
    m_LoadedMaterials.clear_dealloc_none();
    m_Recorded = false;
}
} // namespace UI
