#pragma once
// The GL device's compute side: memory barriers ordered by time stamps
// instead of eager fences, random-write targets, compute buffers with their
// bindings and atomic counters, compute programs with their reflection,
// constant buffers and uniforms, and dispatches. One per device, held by
// it; the thread that owns the GL context only (no locks).

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES3/gl32.h>

#include <cstdint>
#include <map>

class BufferGLES;
class DataBufferGLES;
class GfxDevice;
struct ComputeDataGLES;

namespace gles
{
// In the order of the GL barrier bits they stand for.
enum BarrierKind
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

GLbitfield BarrierBit(BarrierKind kind);

// The barrier bits that matter to the next operation.
constexpr uint32_t kBarrierMaskDraw = 0x3C2F;
constexpr uint32_t kBarrierMaskIndirectDraw = 0x3C6F;
constexpr uint32_t kBarrierMaskDispatch = 0x382C;
} // namespace gles

class ComputeGLES
{
public:
    static constexpr int kRandomWriteTargetCount = 8;
    static constexpr int kCounterSlotCount = 256;
    static constexpr int kCounterStagingSize = kCounterSlotCount * 4;
    // A bind point that binds nothing but still records the buffer's uses.
    static constexpr int kNoBindPoint = 0x7FFFFFFF;

    // Becomes the one GetComputeGLES answers. No GL call. The device gives
    // buffer textures their ids and deletes them.
    explicit ComputeGLES(GfxDevice& device);
    ~ComputeGLES();
    ComputeGLES(const ComputeGLES&) = delete;
    ComputeGLES& operator=(const ComputeGLES&) = delete;

    // --- Memory barriers. A resource written by a shader stores WriteTime();
    // its users compare that with the last barrier of the kind they need.
    uint64_t WriteTime() const { return m_BarrierTime + 1; }
    uint64_t GetBarrierTime() const { return m_BarrierTime; }
    uint64_t GetLastBarrierTime(gles::BarrierKind kind) const { return m_LastBarrier[kind]; }
    uint32_t GetPendingBarriers() const { return m_PendingBarriers; }
    uint32_t GetRelevantBarrierMask() const { return m_RelevantBarriers; }
    // The kind's bit becomes pending when the write is newer than its last barrier.
    void AddPendingBarrier(uint64_t writeTime, gles::BarrierKind kind);
    void SetRelevantBarrierMask(uint32_t mask) { m_RelevantBarriers = mask; }
    // Before a draw or dispatch: one glMemoryBarrier with the pending bits the
    // relevant mask holds; the others stay pending. The mask returns to the
    // draw mask afterwards.
    void DoMemoryBarriers();
    // A barrier of one kind now, when the write is newer than its last one.
    void MemoryBarrierImmediate(uint64_t writeTime, gles::BarrierKind kind);

    // --- Random-write targets: slot i holds a texture or a buffer, never both.
    void SetRandomWriteTargetTexture(int index, TextureID id);
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID id);
    void ClearRandomWriteTargets();
    bool HasActiveRandomWriteTarget() const { return m_RandomWriteHighest != -1; }
    // -1 when no slot is in use.
    int GetRandomWriteHighest() const { return m_RandomWriteHighest; }
    TextureID GetRandomWriteTexture(int index) const { return m_RandomWriteTextures[index]; }
    ComputeBufferID GetRandomWriteBuffer(int index) const { return m_RandomWriteBuffers[index]; }

    // --- Images. Nothing for an id without a texture record; sRGB textures
    // are bound through a linear view, and not at all without texture views.
    void SetImageTexture(TextureID id, int unit);

    // --- Compute buffers. Bind point: top bits 0 a storage buffer; top bit
    // set a buffer texture sampled on unit (bind & 0xFFFF); bit 30 alone a
    // buffer texture image at (bind & 0x3FFFFFFF). Nothing for an unknown id.
    void SetComputeBuffer(ComputeBufferID id, int bindPoint, ComputeBufferCounter counter, bool recordRender, bool recordWrite);
    // Size 0 means the whole buffer.
    void SetComputeBufferData(BufferGLES* buffer, const void* data, size_t size, size_t offset);
    // Nothing is copied when the range cannot be mapped.
    void GetComputeBufferData(BufferGLES* buffer, void* destination, size_t size, size_t offset);
    void SetComputeBufferCounterValue(BufferGLES* buffer, uint32_t value);
    void CopyComputeBufferCount(BufferGLES* source, BufferGLES* destination, uint32_t offset);

    // The registry of compute buffers by id; BufferGLES enters and leaves it.
    void AddComputeBuffer(ComputeBufferID id, BufferGLES* buffer);
    // Also empties the random-write slots and the counter slot it holds.
    void RemoveComputeBuffer(ComputeBufferID id, BufferGLES* buffer);
    // Null for 0 or an id that names no compute buffer.
    BufferGLES* FindComputeBuffer(ComputeBufferID id) const;
    // The arguments buffer of an indirect draw or dispatch, null when there is
    // none to read; arguments a shader wrote make the command barrier pending,
    // and the mask becomes the operation's.
    BufferGLES* PrepareIndirectArguments(ComputeBufferID id, uint32_t relevantMask);

    // --- The atomic-counter staging buffer (made on first use) and its slots.
    void ClearAtomicCounterStaging();
    DataBufferGLES* GetCounterStaging() const { return m_CounterStaging; }
    const BufferGLES* GetCounterSlot(int slot) const { return m_CounterSlots[slot]; }

    // --- Compute programs. Null without compute support or when the shader
    // does not compile or link.
    ComputeProgramHandle CreateComputeProgram(const unsigned char* source, unsigned long length);
    void DestroyComputeProgram(ComputeProgramHandle& handle);
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                        dynamic_array<ComputeShaderCB>& constantBuffers,
                                        dynamic_array<ComputeShaderParam>& valueParams, bool keepExisting);
    void SetComputeUniform(ComputeProgramHandle handle, const ComputeShaderParam& param, unsigned long byteCount, const void* data);
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z);
    void DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset);
    static GLuint GetProgramName(ComputeProgramHandle handle);

    // --- Compute constant buffers by the ids their handles carry.
    // Null handle without compute support.
    ConstantBufferHandle AddComputeConstantBuffer(ComputeBufferID id, unsigned int size);
    void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles);
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints);
    DataBufferGLES* FindComputeConstantBuffer(ConstantBufferHandle handle) const;

    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension* dimensions,
                                const int* textureBinds, const unsigned int* samplers, unsigned int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBinds, const ComputeBufferCounter* bufferCounters,
                                unsigned int randomWriteCount, const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                const ComputeBufferCounter* randomWriteCounters);

private:
    // The buffer's texture over its storage, made on first use.
    TextureID BufferTexture(BufferGLES& buffer, ComputeDataGLES& data);
    void BindCounter(BufferGLES& buffer, ComputeDataGLES& data, ComputeBufferCounter counter);
    // Moves the counter of the slot's holder back into its own storage.
    void SaveCounter(int slot);
    DataBufferGLES& CounterStaging();

    GfxDevice& m_Device;
    TextureID m_RandomWriteTextures[kRandomWriteTargetCount];
    ComputeBufferID m_RandomWriteBuffers[kRandomWriteTargetCount];
    int m_RandomWriteHighest = -1;

    uint64_t m_LastBarrier[gles::kBarrierKindCount] = {};
    uint64_t m_BarrierTime = 0;
    uint32_t m_PendingBarriers = 0;
    uint32_t m_RelevantBarriers = gles::kBarrierMaskDraw;

    DataBufferGLES* m_CounterStaging = nullptr;
    BufferGLES* m_CounterSlots[kCounterSlotCount] = {};

    typedef std::map<uint32_t, BufferGLES*, std::less<uint32_t>,
        stl_allocator<std::pair<const uint32_t, BufferGLES*>, kMemGfxDeviceId>> BufferMap;
    typedef std::map<uint32_t, DataBufferGLES*, std::less<uint32_t>,
        stl_allocator<std::pair<const uint32_t, DataBufferGLES*>, kMemGfxDeviceId>> ConstantBufferMap;
    BufferMap m_ComputeBuffers;
    ConstantBufferMap m_ComputeConstantBuffers;
};

// The device's compute side; null while no GL device exists.
ComputeGLES* GetComputeGLES();
