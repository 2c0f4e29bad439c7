/*
 * Runs compute kernels: values, textures and buffers are recorded by property name, mostly on the
 * CPU side, and handed to the graphics device at dispatch. BindKernelStates or an equivalent
 * loader step has to come before the setters, since they look names up in the kernel states and
 * constant-buffer layout it creates. Values go into one shared block with a dirty bit per buffer,
 * while textures and buffers go into the slot tables of a single kernel. A dispatch checks the
 * kernel, uploads that state, runs the program and then clears the dirty bits it has dealt with.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/TextureQueries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kMaxSlots = ComputeShaderKernelState::kMaxSlots;

bool IsOpenGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

// Levels 1 to 4 are the ES family, the others the desktop one.
bool SameLevelFamily(int a, int b)
{
    return (a >= 1 && a <= 4) == (b >= 1 && b <= 4);
}

// The most bytes a value may fill, counting 16 bytes per array element or matrix column. With
// rowCount 4 and colCount 4 that is 64 bytes, or 128 for an array of 2. With rowCount 1 and
// colCount 3 it is 12 bytes, or 48 for an array of 3. An array size below 1 means a single value.
uint32_t ParamCapacity(const ComputeShaderParam& param)
{
    if (param.rowCount >= 2)
        return param.arraySize >= 1 ? uint32_t(param.colCount) * 16u * uint32_t(param.arraySize) : uint32_t(param.colCount) * 16u;
    return param.arraySize >= 1 ? uint32_t(param.arraySize) * 16u : uint32_t(param.colCount) * 4u;
}

// The format must take exactly one int. The index is printed signed, so a kernel of -1 that
// arrived as unsigned shows as -1 again.
void LogKernelError(const char* format, uint32_t kernel, int32_t instanceID)
{
    char message[96];
    std::snprintf(message, sizeof(message), format, int(kernel));
    ErrorStringObject(message, instanceID);
}

// The device gets at most a table's worth of slots; the rest stay unbound.
uint32_t CappedCount(size_t count, const char* kind, uint32_t kernel, int32_t instanceID)
{
    if (count <= size_t(kMaxSlots))
        return uint32_t(count);
    char message[160];
    std::snprintf(message, sizeof(message), "Compute shader kernel %u uses %zu %s; only the first %d are bound", kernel, count,
        kind, kMaxSlots);
    ErrorStringObject(message, instanceID);
    return kMaxSlots;
}

// Answers false whenever the lookup cannot be made, so an invalid id, a missing hook or an unknown
// texture is bound like an ordinary one.
bool IsMemorylessTexture(TextureID id)
{
    const ShaderTextureHooks& hooks = GetShaderTextureHooks();
    if (!id.IsValid() || hooks.findTextureByID == nullptr || hooks.isMemoryless == nullptr)
        return false;
    const Texture* texture = hooks.findTextureByID(id);
    return texture != nullptr && hooks.isMemoryless(*texture);
}
} // namespace

ComputeShaderKernelState::ComputeShaderKernelState()
{
    // Unused constant buffers need a negative value, because AfterDispatch takes 0 and above as
    // bound.
    std::fill(cbBindPoints, cbBindPoints + kMaxSlots, -1);
    std::fill(textureBindPoints, textureBindPoints + kMaxSlots, 0);
    std::fill(textureDimensions, textureDimensions + kMaxSlots, kTexDimNone);
    std::fill(samplerBindings, samplerBindings + kMaxSlots, 0u);
    std::fill(bufferBindPoints, bufferBindPoints + kMaxSlots, 0);
    std::fill(readWriteBindPoints, readWriteBindPoints + kMaxSlots, 0u);
    std::fill(readWriteTextureDimensions, readWriteTextureDimensions + kMaxSlots, kTexDimNone);
}

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

ComputeShader::~ComputeShader()
{
    ReleaseDeviceObjects();
}

// Without a device the handles are only forgotten. Resetting both counts makes every kernel index
// out of range until the next binding, and keeps a second call from destroying the same handles
// again.
void ComputeShader::ReleaseDeviceObjects()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
    {
        for (uint32_t k = 0; k < m_KernelCount; ++k)
            if (m_KernelStates[k].program.IsValid())
                device->DestroyComputeProgram(m_KernelStates[k].program);
        if (m_CBCount > 0)
            device->DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    }
    m_KernelStates.clear();
    m_KernelCount = 0;
    m_CBCount = 0;
}

// For the active renderer the level passed in is replaced by the device's own when that is OpenGL,
// and a lower level may then stand in. An explicit OpenGL request accepts only an exact level.
// Other renderers ignore the level and take their first variant. A miss appends an empty variant,
// so a lookup can change the list.
ComputeShaderVariant& ComputeShader::GetCompatibleVariant(int renderer, int deviceLevel)
{
    bool fallback = false;
    if (renderer == kActiveRenderer)
    {
        renderer = GetGfxDevice().GetRenderer();
        if (IsOpenGLRenderer(renderer))
        {
            deviceLevel = GetGraphicsCaps().gles.featureLevel;
            fallback = true;
        }
    }

    if (IsOpenGLRenderer(renderer))
    {
        ComputeShaderVariant* candidate = nullptr;
        for (ComputeShaderVariant& variant : m_Variants)
        {
            if (variant.renderer != renderer)
                continue;
            if (variant.deviceLevel == deviceLevel)
                return variant;
            // Keeps the highest level below the device's within the same family. For a device at
            // level 4 with variants at 1 and 3, the one at 3 wins; a device at level 5 accepts
            // neither, as they belong to the other family.
            if (fallback && variant.deviceLevel < deviceLevel && SameLevelFamily(variant.deviceLevel, deviceLevel) &&
                (candidate == nullptr || variant.deviceLevel > candidate->deviceLevel))
                candidate = &variant;
        }
        if (candidate != nullptr)
            return *candidate;
    }
    else
    {
        for (ComputeShaderVariant& variant : m_Variants)
            if (variant.renderer == renderer)
                return variant;
    }

    ComputeShaderVariant& added = m_Variants.emplace_back();
    added.renderer = static_cast<GfxDeviceRenderer>(renderer);
    added.deviceLevel = deviceLevel;
    return added;
}

void ComputeShader::BindKernelStates(const ComputeProgramHandle* programs, uint32_t count)
{
    // Has to run first, while m_CBCount and the kernel states still describe the old device
    // objects.
    ReleaseDeviceObjects();
    ComputeShaderVariant& variant = GetActiveVariant();
    // Later calls index variant.kernels with any kernel below m_KernelCount, so the count must not
    // exceed that list.
    count = std::min<uint32_t>(count, uint32_t(variant.kernels.size()));

    m_CBCount = uint32_t(std::min<size_t>(variant.constantBuffers.size(), kMaxConstantBuffers));
    uint32_t offset = 0;
    for (uint32_t i = 0; i < m_CBCount; ++i)
    {
        m_CBOffsets[i] = offset;
        m_CBSizes[i] = variant.constantBuffers[i].byteSize;
        // Each buffer starts on a 16-byte boundary, while its own size stays unrounded. Sizes 20
        // and 16 give offsets 0 and 32 and a block of 48 bytes.
        offset += (variant.constantBuffers[i].byteSize + 15u) & ~15u;
    }
    m_CBData.resize_initialized(offset, 0);
    // A kernel set without constant buffers has no block to clear.
    if (!m_CBData.empty())
        std::memset(m_CBData.data(), 0, m_CBData.size());
    m_CBDataSize = int32_t(offset);
    m_CBDirty = 0;
    if (m_CBCount > 0)
        GetGfxDevice().CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);

    m_KernelStates.resize_initialized(count);
    m_KernelCount = count;
    for (uint32_t k = 0; k < count; ++k)
    {
        const ComputeShaderKernel& kernel = variant.kernels[k];
        ComputeShaderKernelState& state = m_KernelStates[k];
        state.program = programs[k];
        // Buffers are matched by name because the kernel lists its own in any order. Entry i
        // follows the variant's buffer order, the same index the dirty mask uses, and stays -1 if
        // the kernel lacks that buffer.
        for (uint32_t i = 0; i < m_CBCount; ++i)
            for (const ComputeShaderKernel::Binding& cb : kernel.cbs)
                if (cb.name == variant.constantBuffers[i].name)
                {
                    state.cbBindPoints[i] = cb.bindPoint;
                    break;
                }
        for (size_t i = 0; i < std::min<size_t>(kernel.textures.size(), kMaxSlots); ++i)
            state.textureBindPoints[i] = kernel.textures[i].bindPoint;
        for (size_t i = 0; i < std::min<size_t>(kernel.builtinSamplers.size(), kMaxSlots); ++i)
            state.samplerBindings[i] = uint32_t(kernel.builtinSamplers[i].bindPoint);
        for (size_t i = 0; i < std::min<size_t>(kernel.buffers.size(), kMaxSlots); ++i)
        {
            state.bufferBindPoints[i] = kernel.buffers[i].bindPoint;
            state.bufferCounters[i] = ComputeBufferCounter(kernel.buffers[i].counterBindIndex, kernel.buffers[i].counterOffset);
        }
        // The top bit is reserved for the texture flag, so it is masked off and each read-write
        // slot starts out as a buffer.
        for (size_t i = 0; i < std::min<size_t>(kernel.images.size(), kMaxSlots); ++i)
            state.readWriteBindPoints[i] = uint32_t(kernel.images[i].bindPoint) & ~ComputeShaderKernelState::kHoldsTexture;
    }
}

// Constant buffers are searched first and the first match ends the call, with the value kept for
// the next dispatch. Otherwise the value goes straight to the device for each kernel that has a
// uniform of that name. An unknown name is ignored, and the result is true in every case.
bool ComputeShader::SetValueParam(const Lumaq::FastPropertyName& name, uint32_t byteCount, const void* data)
{
    ComputeShaderVariant& variant = GetActiveVariant();
    const size_t cbCount = std::min<size_t>(variant.constantBuffers.size(), m_CBCount);
    for (size_t i = 0; i < cbCount; ++i)
    {
        for (const ComputeShaderParam& param : variant.constantBuffers[i].params)
        {
            if (param.name != name.index)
                continue;
            const uint32_t start = m_CBOffsets[i] + uint32_t(param.offset);
            // The block holds what the loader laid out; a parameter past it gets nothing.
            if (start >= uint32_t(m_CBDataSize))
                return true;
            // Clamped to the caller's data, the parameter and the rest of the block. 64 bytes sent
            // to a parameter of capacity 12 copy just 12; the subtraction cannot wrap because
            // start was checked above.
            const uint32_t n = std::min({byteCount, ParamCapacity(param), uint32_t(m_CBDataSize) - start});
            std::memcpy(m_CBData.data() + start, data, n);
            m_CBDirty |= 1u << i;
            return true;
        }
    }

    GfxDevice& device = GetGfxDevice();
    for (uint32_t k = 0; k < m_KernelCount; ++k)
        for (ComputeShaderParam& param : m_KernelStates[k].uniforms)
            if (param.name == name.index)
                device.SetComputeUniform(m_KernelStates[k].program, param, byteCount, data);
    return true;
}

bool ComputeShader::SetTextureParam(uint32_t kernel, const Lumaq::FastPropertyName& name, TextureID texture,
                                    TextureDimension dimension)
{
    if (kernel >= m_KernelCount)
        return false;
    // Memoryless textures are not bound: the slot keeps what it held, and the call still counts as
    // a success.
    if (IsMemorylessTexture(texture))
        return true;
    const ComputeShaderKernel& description = GetActiveVariant().kernels[kernel];
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    // There is no break here, so every sampled slot of that name gets the texture, while the
    // read-write search below stops at its first match.
    for (size_t i = 0; i < std::min<size_t>(description.textures.size(), kMaxSlots); ++i)
        if (description.textures[i].name == name.index)
        {
            state.textureIDs[i] = texture;
            state.textureDimensions[i] = dimension;
        }
    for (size_t i = 0; i < std::min<size_t>(description.images.size(), kMaxSlots); ++i)
        if (description.images[i].name == name.index)
        {
            state.readWriteTextureIDs[i] = texture;
            state.readWriteTextureDimensions[i] = dimension;
            // A read-write slot has separate texture and buffer ids, and this bit decides which
            // one is dispatched. SetBufferParam clears it, so the latest setter wins.
            state.readWriteBindPoints[i] |= ComputeShaderKernelState::kHoldsTexture;
            break;
        }
    return true;
}

bool ComputeShader::SetBufferParam(uint32_t kernel, const Lumaq::FastPropertyName& name, ComputeBufferID buffer)
{
    if (kernel >= m_KernelCount)
    {
        LogKernelError("Kernel index (%i) out of range", kernel, GetInstanceID());
        return false;
    }
    const ComputeShaderKernel& description = GetActiveVariant().kernels[kernel];
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    for (size_t i = 0; i < std::min<size_t>(description.buffers.size(), kMaxSlots); ++i)
        if (description.buffers[i].name == name.index)
        {
            state.bufferIDs[i] = buffer;
            break;
        }
    for (size_t i = 0; i < std::min<size_t>(description.images.size(), kMaxSlots); ++i)
        if (description.images[i].name == name.index)
        {
            state.readWriteBufferIDs[i] = buffer;
            state.readWriteBindPoints[i] &= ~ComputeShaderKernelState::kHoldsTexture;
            break;
        }
    return true;
}

// Checks the kernel and makes its program current, then uploads the dirty constant buffers and the
// resource tables. On false nothing was sent to the device, and the caller must not dispatch.
bool ComputeShader::BeforeDispatch(uint32_t kernel)
{
    if ((GetGraphicsCaps().shaderCaps & kShaderRequireCompute) == 0)
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return false;
    }
    if (kernel >= m_KernelCount)
    {
        LogKernelError("Kernel index (%i) out of range", kernel, GetInstanceID());
        return false;
    }
    ComputeShaderKernelState& state = m_KernelStates[kernel];
    if (!state.program.IsValid())
    {
        LogKernelError("Kernel at index (%i) is invalid", kernel, GetInstanceID());
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(state.program);
    device.UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_CBDirty, uint32_t(m_CBDataSize), m_CBData.data(), m_CBSizes,
        m_CBOffsets, state.cbBindPoints);

    const ComputeShaderKernel& description = GetActiveVariant().kernels[kernel];
    const int32_t id = GetInstanceID();
    const uint32_t textureCount = CappedCount(description.textures.size(), "textures", kernel, id);
    const uint32_t bufferCount = CappedCount(description.buffers.size(), "buffers", kernel, id);
    const uint32_t readWriteCount = CappedCount(description.images.size(), "read-write resources", kernel, id);

    // The device takes one id per read-write slot; a negative bind value
    // names a texture by its texture id.
    ComputeBufferID readWriteIDs[kMaxSlots];
    int readWriteBinds[kMaxSlots];
    for (uint32_t i = 0; i < readWriteCount; ++i)
    {
        const bool texture = (state.readWriteBindPoints[i] & ComputeShaderKernelState::kHoldsTexture) != 0;
        readWriteIDs[i] = texture ? ComputeBufferID(state.readWriteTextureIDs[i].m_ID) : state.readWriteBufferIDs[i];
        // With the flag in bit 31 the signed value turns negative: bind point 3 holding a texture
        // is 0x80000003. A buffer at 3 stays plain 3.
        readWriteBinds[i] = int(state.readWriteBindPoints[i]);
    }
    device.UpdateComputeResources(textureCount, state.textureIDs, state.textureDimensions, state.textureBindPoints,
        state.samplerBindings, bufferCount, state.bufferIDs, state.bufferBindPoints, state.bufferCounters, readWriteCount,
        readWriteIDs, readWriteBinds, state.readWriteCounters);
    return true;
}

void ComputeShader::AfterDispatch(uint32_t kernel)
{
    if (kernel >= m_KernelCount)
        return;
    // Only buffers this kernel binds become clean. One it does not use keeps its dirty bit, so
    // that a later kernel that needs it still gets the new values.
    for (uint32_t i = 0; i < m_CBCount; ++i)
        if (m_KernelStates[kernel].cbBindPoints[i] >= 0)
            m_CBDirty &= ~(1u << i);
}

bool ComputeShader::DispatchComputeShader(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z)
{
    if (!BeforeDispatch(kernel))
        return false;
    GetGfxDevice().DispatchComputeProgram(m_KernelStates[kernel].program, x, y, z);
    AfterDispatch(kernel);
    return true;
}

// Takes the same path as the direct form, so the same checks, uploads and dirty-bit clearing
// apply.
bool ComputeShader::DispatchComputeShader(uint32_t kernel, ComputeBufferID arguments, uint32_t offset)
{
    if (!BeforeDispatch(kernel))
        return false;
    GetGfxDevice().DispatchComputeProgram(m_KernelStates[kernel].program, arguments, offset);
    AfterDispatch(kernel);
    return true;
}

VORLA_IMPLEMENT_REGISTER_CLASS(ComputeShader, 72, "", kNoClassCallbacks)
