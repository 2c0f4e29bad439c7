#pragma once
// The Metal device's GfxBuffer: its bytes live in an area of a scratch
// buffer of its own, so a buffer the CPU rewrites while the GPU may still
// read it moves to a fresh area instead of stalling. Thread that owns the
// real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Platform/Metal/MTLCommandQueue.h"

#include <cstddef>
#include <cstdint>

namespace mtl
{
class MTLBuffer;
class MTLDevice;
} // namespace mtl

class GfxDevice;
class GfxDeviceMetal;

class BufferMetal : public GfxBuffer
{
public:
    // Target bits 2-6 are the compute kinds; 4 and 5 carry a counter.
    static constexpr uint32_t kComputeTargetMask = 0x7C;
    static constexpr uint32_t kCounterTargetMask = 0x30;

    // A buffer with storage; initialData holds desc.size bytes or is null.
    // A size of 0 is logged and served with 1 byte.
    BufferMetal(mtl::MTLDevice* device, MetalScratchBufferManager* orphans, const GfxBufferDesc& desc,
        const void* initialData);
    // A wrapper that refers to an area it does not own (no storage, never moves).
    BufferMetal(const GfxBufferDesc& desc, const MetalScratchBufferArea& area);
    ~BufferMetal() override;
    BufferMetal(const BufferMetal&) = delete;
    BufferMetal& operator=(const BufferMetal&) = delete;

    // CPU address of the data at offset (length 0: to the end); a dynamic
    // buffer the GPU may still read first moves to a new area, keeping its
    // bytes. Null when no storage could be made.
    void* BeginWrite(size_t offset, size_t length);
    // Closes the write: the buffer counts as used in this frame.
    void EndWrite();
    // Whole-buffer rewrite (length 0: the whole size).
    void Update(const void* data, size_t length);
    // Labels the current buffer; the name is not copied.
    void SetName(const char* name);
    // Marks the buffer as used by the current frame (bound or drawn).
    void Touch();

    mtl::MTLBuffer* GetMTLBuffer() const { return m_Area.buffer.get(); }
    const MetalScratchBufferArea& GetArea() const { return m_Area; }
    // Bytes before the data: the counter word of compute buffers.
    uint32_t GetDataOffset() const { return m_DataOffset; }
    uint32_t GetStorageSize() const { return m_StorageSize; }
    bool IsDynamic() const { return m_Dynamic; }
    bool HasStorage() const { return m_HasStorage; }
    bool HasCounter() const { return m_HasCounter; }
    bool WasMoved() const { return m_Moved; }
    bool HasOpenWrite() const { return m_WriteOffset >= 0; }

    // Compute buffers: a CPU access first waits for the command buffers
    // that may have written the data or the counter word.
    void SyncData(GfxDeviceMetal& device);
    void SyncCounter(GfxDeviceMetal& device);
    // Commits the writer when it is still being recorded (the device's
    // current one), then waits until it has completed.
    void Sync(mtl::MTLCommandBuffer* writer, GfxDeviceMetal& device);
    // A command buffer that may write the data (or the counter) was recorded.
    void SetDataWriter(mtl::MTLCommandBuffer* commandBuffer);
    void SetCounterWriter(mtl::MTLCommandBuffer* commandBuffer);
    mtl::MTLCommandBuffer* GetDataWriter() const { return m_DataWriter.get(); }
    mtl::MTLCommandBuffer* GetCounterWriter() const { return m_CounterWriter.get(); }
    bool IsGPUWritten() const { return m_GPUWritten; }
    bool HasComputeTarget() const { return (desc.target & kComputeTargetMask) != 0; }

    // CPU access to a compute buffer's data (offsets count from the data,
    // after the counter word) and counter word, each after the syncs above.
    void SetData(GfxDeviceMetal& device, const void* data, size_t length, size_t offset);
    // Copies what lies inside the data (an offset at or past its end copies
    // nothing); the byte count copied.
    size_t GetData(GfxDeviceMetal& device, void* destination, size_t length, size_t offset);
    // Nothing for a buffer without a counter.
    void SetCounterValue(GfxDeviceMetal& device, uint32_t value);
    // The counter word as the CPU sees it now (0 without a counter).
    uint32_t GetCounterValue() const;

private:
    void Relabel();

    MetalScratchBufferArea m_Area;
    MetalScratchBuffer* m_Scratch = nullptr;
    int64_t m_WriteOffset = -1;
    int64_t m_WriteLength = -1;
    bool m_Moved = false;
    const char* m_Name = nullptr;
    bool m_Dynamic = false;
    bool m_HasStorage = false;
    bool m_HasCounter = false;
    uint32_t m_DataOffset = 0;
    uint32_t m_StorageSize = 0;

    // Compute: the last command buffers that wrote on the GPU (none once synchronised).
    mtl::StrongRef<mtl::MTLCommandBuffer> m_DataWriter;
    mtl::StrongRef<mtl::MTLCommandBuffer> m_CounterWriter;
    bool m_GPUWritten = false;
};

// The Metal device's buffer operations: storage as above, uploads counted in
// the device's frame statistics, buffers kept in its live-buffer list.
namespace metal
{
BufferMetal* CreateBuffer(GfxDevice& device, mtl::MTLDevice* mtlDevice, MetalScratchBufferManager* orphans,
    const GfxBufferDesc& desc, const void* initialData);
void UpdateBuffer(GfxDevice& device, GfxBuffer* buffer, const void* data);
void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t length);
void EndBufferWrite(GfxDevice& device, GfxBuffer* buffer, size_t length);
void DeleteBuffer(GfxDevice& device, GfxBuffer* buffer);
// The current buffer, autoreleased (without the data offset); null for none.
mtl::MTLBuffer* GetNativeBufferPointer(GfxBuffer* buffer);
} // namespace metal
