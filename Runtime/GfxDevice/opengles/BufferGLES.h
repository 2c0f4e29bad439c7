#pragma once
// The GL device's GfxBuffer: one pooled data buffer chosen by the buffer's
// targets and mode, and a 4-byte counter buffer for the counter kinds.
// Thread that owns the GL context only.

#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferGLES;

// What the compute side keeps of a compute buffer (times are barrier times).
struct ComputeDataGLES
{
    // The last shader write.
    uint64_t writeTime = 0;
    ComputeBufferCounter counter;
    // Which of the device's counter slots holds its counter now; -1 none.
    int32_t counterSlot = -1;
    // When its counter was last copied into the staging buffer.
    uint64_t stagingTime = 0;
    // Its buffer texture, made on first use; 0 until then.
    TextureID bufferTexture;
};

class BufferGLES : public GfxBuffer
{
public:
    // Target bits: 0 vertex, 1 index, 2 to 6 the compute kinds (4 and 5 with
    // a counter, 6 indirect arguments). Compute kinds stay empty without
    // compute support; with it they enter the compute side's registry.
    enum { kComputeTargetMask = 0x7C, kCounterTargetMask = 0x30, kIndirectArgumentsTarget = 0x40 };

    BufferGLES(const GfxBufferDesc& desc, const void* initialData);
    ~BufferGLES() override;
    BufferGLES(const BufferGLES&) = delete;
    BufferGLES& operator=(const BufferGLES&) = delete;

    // The DataBufferGLES usage this buffer was made with.
    int GetUsage() const { return m_Usage; }
    DataBufferGLES* GetDataBuffer() const { return m_Data; }
    DataBufferGLES* GetCounterBuffer() const { return m_Counter; }
    // 0 when the buffer has no storage.
    uint32_t GetGLName() const;
    // Null for buffers that are not compute buffers.
    ComputeDataGLES* GetComputeData() { return m_HasComputeData ? &m_ComputeData : nullptr; }
    ComputeBufferID GetComputeID() const { return desc.computeID; }
    // The device swaps the data buffer when a write would stall the GPU.
    void SetDataBuffer(DataBufferGLES* data) { m_Data = data; }

    // The device's write in progress (BeginBufferWrite to EndBufferWrite).
    struct WriteState
    {
        dynamic_array<uint8_t> staging{ kMemGfxDevice };
        size_t offset = 0;
        bool mapped = false;
    };
    WriteState& GetWriteState() { return m_Write; }

private:
    int m_Usage = 0;
    DataBufferGLES* m_Data = nullptr;
    DataBufferGLES* m_Counter = nullptr;
    bool m_HasComputeData = false;
    ComputeDataGLES m_ComputeData;
    WriteState m_Write;
};

// The DataBufferGLES usage of a buffer description.
int BufferUsageGLES(const GfxBufferDesc& desc);
