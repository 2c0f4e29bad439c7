/*
 * Connects a program's parameter lists to the device's constant buffers through a key made of size
 * and name. Each stage's buffers are registered first; RebuildMatrixCache then looks up the
 * bindings of the instance matrices once, so that WriteInstanceMatrix can write without searching.
 * The cache has to be rebuilt when the programs change.
 */
#include "Runtime/GfxDevice/metal/ShaderBindingsMetal.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"

namespace metal
{
CbKey ConstantBufferKey(uint32_t nameID, uint32_t size)
{
    // The cast comes before the shift, as a 32-bit value cannot be shifted by 32. Size 256 with
    // name 7 gives 0x0000010000000007, so equal names with different sizes stay apart.
    return (CbKey(size) << 32) | nameID;
}

int FirstVertexBufferSlot(const GpuProgramParameters* vertexParameters)
{
    if (!vertexParameters)
        return 0;
    // For example, 30 buffer parameters and 5 constant buffers give slot 3.
    return int((vertexParameters->m_BufferParams.size() + vertexParameters->m_ConstantBuffers.size()) % 32);
}

void RegisterConstantBuffers(ConstantBuffersMetal& buffers, ShaderType stage, const GpuProgramParameters& parameters)
{
    for (const GpuProgramParameters::ConstantBuffer& cb : parameters.m_ConstantBuffers)
        buffers.RegisterConstantBuffer(ConstantBufferKey(cb.nameID, cb.size), cb.size, true, stage, cb.bindIndex);
}

void RebuildMatrixCache(MetalMatrixCache& cache, const GpuProgramParameters* const* parameters,
                        const ConstantBuffersMetal& buffers)
{
    for (int slot = 0; slot < kInstanceMatrixSlotCount; ++slot)
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            // Reset first, so a stage the new programs do not use keeps no binding from the
            // previous ones.
            cache.slots[slot].binding[stage] = -1;
            cache.slots[slot].offset[stage] = 0;
            const GpuProgramParameters* p = parameters[stage];
            if (!p || p->m_InstanceMatrices[slot].index == -1)
                continue;
            const GpuProgramParameters::InstanceMatrixSlot& m = p->m_InstanceMatrices[slot];
            cache.slots[slot].binding[stage] = buffers.FindCbIndex(ConstantBufferKey(m.bufferNameID, m.bufferSize));
            cache.slots[slot].offset[stage] = uint32_t(m.index);
        }
}

void WriteInstanceMatrix(ConstantBuffersMetal& buffers, const MetalMatrixCache& cache, int slot, const float* matrix)
{
    if (slot < 0 || slot >= kInstanceMatrixSlotCount)
        return;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (cache.slots[slot].binding[stage] >= 0)
            buffers.WriteConstant(cache.slots[slot].binding[stage], cache.slots[slot].offset[stage], matrix, 64);
}

void UpdateConstantBuffer(ConstantBuffersMetal& buffers, CbKey key, const void* data, uint32_t size)
{
    if (!data)
        return;
    const int binding = buffers.FindCbIndex(key);
    if (binding >= 0)
        buffers.WriteConstant(binding, 0, data, size);
}

void AdjustInstancingConstantBufferBindings(ConstantBuffersMetal& buffers, const CbKey* keys, const CbKey* newKeys,
                                            int count)
{
    // The old key still finds the buffer; the low half of the new key is not used.
    for (int i = 0; i < count; ++i)
        buffers.OverrideConstantBufferSize(keys[i], uint32_t(newKeys[i] >> 32));
}
} // namespace metal
