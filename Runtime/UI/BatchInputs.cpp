#include "Runtime/UI/BatchInputs.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/SystemInfo.h"

#include <algorithm>
#include <cstring>

namespace UI
{
namespace
{
uint8_t LoadedMaterialsOf(const UIInstruction& instruction)
{
    uint8_t loaded = 0;
    const int count = std::min<int>(instruction.materialCount, kMaxUISubMeshes);
    for (int n = 0; n < count; ++n)
        if (MaterialIsLoaded(instruction.materials[n].GetInstanceID()))
            loaded = uint8_t(loaded | (1u << n));
    return loaded;
}

bool SameSettings(const CanvasJobData& a, const CanvasJobData& b)
{
    return a.screenSpace == b.screenSpace && a.bucketNormalizedSize == b.bucketNormalizedSize &&
           a.minimumBucketSize == b.minimumBucketSize && a.shaderChannelFlags == b.shaderChannelFlags;
}
} // namespace

bool BatchInputs::Matches(const BatchBuild& build) const
{
    if (!m_Recorded || build.instructionCount != m_Instructions.size() || build.buffers != m_Build.buffers ||
        build.alpha != m_Build.alpha || build.totalVertexCount != m_Build.totalVertexCount ||
        build.totalIndexCount != m_Build.totalIndexCount || !SameSettings(build.settings, m_Build.settings) ||
        (GetActiveColorSpace() == 1) != m_LinearColorSpace || IsGfxDevice() != m_Device)
        return false;
    // Byte for byte: padding that differs only costs a build.
    if (build.instructionCount != 0 &&
        std::memcmp(build.instructions, m_Instructions.data(), sizeof(UIInstruction) * build.instructionCount) != 0)
        return false;
    for (unsigned i = 0; i < build.instructionCount; ++i)
        if (LoadedMaterialsOf(build.instructions[i]) != m_LoadedMaterials[i])
            return false;
    return true;
}

void BatchInputs::Record(const BatchBuild& build)
{
    Clear();
    m_Instructions.resize_uninitialized(build.instructionCount);
    m_LoadedMaterials.resize_uninitialized(build.instructionCount);
    if (build.instructionCount != 0)
        std::memcpy(static_cast<void*>(m_Instructions.data()), build.instructions, sizeof(UIInstruction) * build.instructionCount);
    for (unsigned i = 0; i < build.instructionCount; ++i)
    {
        if (SharedMeshData* mesh = m_Instructions[i].meshData)
            mesh->AddRef();
        m_LoadedMaterials[i] = LoadedMaterialsOf(m_Instructions[i]);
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
