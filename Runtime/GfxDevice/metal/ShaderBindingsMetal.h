#pragma once
// What binding a program pair means for the Metal device's constant
// buffers: each stage's buffers registered, where the vertex streams start,
// and which stages' buffers receive the per-instance built-in matrices.
// Thread that owns the real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class ConstantBuffersMetal;
class GpuProgramParameters;

namespace metal
{
// The per-instance matrix slots of GpuProgramParameters.
constexpr int kInstanceMatrixSlotCount = 6;

// Key of a program's constant buffer: size high, name id low.
CbKey ConstantBufferKey(uint32_t nameID, uint32_t size);

// The vertex streams' first slot: the vertex program's buffer parameters
// plus its constant buffers, modulo 32 (the key keeps five bits).
int FirstVertexBufferSlot(const GpuProgramParameters* vertexParameters);

// Every constant buffer of the parameters, in list order, as per-instance
// buffers bound at their own index in the stage.
void RegisterConstantBuffers(ConstantBuffersMetal& buffers, ShaderType stage, const GpuProgramParameters& parameters);

// For each matrix slot, the stages that read it with the binding and byte
// offset to write (binding -1: the stage does not use it).
struct MetalMatrixCache
{
    struct Slot
    {
        int binding[kShaderTypeCount];
        uint32_t offset[kShaderTypeCount];
    };
    Slot slots[kInstanceMatrixSlotCount];
};
// parameters: one entry per shader stage (null for none). After the stages'
// buffers are registered.
void RebuildMatrixCache(MetalMatrixCache& cache, const GpuProgramParameters* const* parameters,
                        const ConstantBuffersMetal& buffers);
// Writes the 64-byte matrix into every stage that reads the slot.
void WriteInstanceMatrix(ConstantBuffersMetal& buffers, const MetalMatrixCache& cache, int slot, const float* matrix);

// Whole-buffer update of a registered buffer; nothing without data or binding.
void UpdateConstantBuffer(ConstantBuffersMetal& buffers, CbKey key, const void* data, uint32_t size);
// Each key's buffer takes the size held in its new key's high half.
void AdjustInstancingConstantBufferBindings(ConstantBuffersMetal& buffers, const CbKey* keys, const CbKey* newKeys,
                                            int count);
} // namespace metal
