#pragma once
// Compute shaders at run time: the variant for the active device, values,
// textures and buffers set by property name, and dispatches. Whoever loads a
// shader fills its variants and the kernel states of the variant the active
// device selects (BindKernelStates does the usual filling). Main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

// The shader's kernels and constant buffers for one renderer and device level.
struct ComputeShaderVariant
{
    GfxDeviceRenderer renderer = kGfxRendererNull;
    // The OpenGL device level for the OpenGL renderers, else 0.
    int32_t deviceLevel = 0;
    dynamic_array<ComputeShaderKernel> kernels{kMemShader};
    dynamic_array<ComputeShaderCB> constantBuffers{kMemShader};
    int32_t reserved = 0;
};

// What a kernel binds when it is dispatched. Entry i of a table belongs to
// slot i of the matching list of the kernel's description; a list longer
// than the table keeps its slots from kMaxSlots on unbound.
struct ComputeShaderKernelState
{
    static constexpr int kMaxSlots = 16;
    // Read-write bind points with this bit hold a texture, without it a buffer.
    static constexpr uint32_t kHoldsTexture = 1u << 31;

    ComputeProgramHandle program;
    // Negative: the kernel does not use that constant buffer.
    int32_t cbBindPoints[kMaxSlots];
    int32_t textureBindPoints[kMaxSlots];
    TextureID textureIDs[kMaxSlots];
    TextureDimension textureDimensions[kMaxSlots];
    uint32_t samplerBindings[kMaxSlots];
    int32_t bufferBindPoints[kMaxSlots];
    ComputeBufferCounter bufferCounters[kMaxSlots];
    ComputeBufferID bufferIDs[kMaxSlots];
    uint32_t readWriteBindPoints[kMaxSlots];
    ComputeBufferCounter readWriteCounters[kMaxSlots];
    ComputeBufferID readWriteBufferIDs[kMaxSlots];
    TextureID readWriteTextureIDs[kMaxSlots];
    TextureDimension readWriteTextureDimensions[kMaxSlots];
    // Values outside constant buffers.
    dynamic_array<ComputeShaderParam> uniforms{kMemShader};

    ComputeShaderKernelState();
};

class ComputeShader : public NamedObject
{
    VORLA_DECLARE_OBJECT(ComputeShader, NamedObject)
public:
    static constexpr int kMaxConstantBuffers = 16;
    // Stands for the active device's renderer in GetCompatibleVariant.
    static constexpr int kActiveRenderer = 24;

    dynamic_array<ComputeShaderVariant>& GetVariants() { return m_Variants; }

    // An empty variant is appended (and found by later calls) when none fits.
    ComputeShaderVariant& GetCompatibleVariant(int renderer, int deviceLevel);
    ComputeShaderVariant& GetActiveVariant() { return GetCompatibleVariant(kActiveRenderer, 0); }

    // The loader's step for the active variant: one state per kernel with the
    // given program and the description's bind points, and the constant
    // buffers laid out in one block and created on the device.
    void BindKernelStates(const ComputeProgramHandle* programs, uint32_t count);
    uint32_t GetKernelCount() const { return m_KernelCount; }
    ComputeShaderKernelState& GetKernelState(uint32_t kernel) { return m_KernelStates[kernel]; }

    bool SetValueParam(const Lumaq::FastPropertyName& name, uint32_t byteCount, const void* data);
    bool SetTextureParam(uint32_t kernel, const Lumaq::FastPropertyName& name, TextureID texture, TextureDimension dimension);
    bool SetBufferParam(uint32_t kernel, const Lumaq::FastPropertyName& name, ComputeBufferID buffer);
    bool DispatchComputeShader(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z);
    // The group counts come from the arguments buffer at the byte offset.
    bool DispatchComputeShader(uint32_t kernel, ComputeBufferID arguments, uint32_t offset);
    bool BeforeDispatch(uint32_t kernel);
    void AfterDispatch(uint32_t kernel);

    const uint8_t* GetConstantBufferData() const { return m_CBData.data(); }
    uint32_t GetConstantBufferDirtyMask() const { return m_CBDirty; }
    uint32_t GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }

private:
    void ReleaseDeviceObjects();

    dynamic_array<ComputeShaderVariant> m_Variants{kMemShader};
    dynamic_array<ComputeShaderKernelState> m_KernelStates{kMemShader};
    uint32_t m_KernelCount = 0;
    dynamic_array<uint8_t> m_CBData{kMemShader};
    int32_t m_CBDataSize = 0;
    uint32_t m_CBDirty = 0;
    uint32_t m_CBOffsets[kMaxConstantBuffers] = {};
    uint32_t m_CBSizes[kMaxConstantBuffers] = {};
    ConstantBufferHandle m_CBHandles[kMaxConstantBuffers];
    uint32_t m_CBCount = 0;
};

void RegisterClass_ComputeShader();
