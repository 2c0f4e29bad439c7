#pragma once
// The GL device's GfxBuffer: one pooled data buffer chosen by the buffer's
// targets and mode, and a 4-byte counter buffer for the counter kinds.
// Thread that owns the GL context only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferGLES;

class BufferGLES : public GfxBuffer
{
public:
    // Target bits: 0 vertex, 1 index, 2 to 6 the compute kinds (4 and 5 with
    // a counter). Compute kinds stay empty without compute support.
    enum { kComputeTargetMask = 0x7C, kCounterTargetMask = 0x30 };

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

private:
    int m_Usage = 0;
    DataBufferGLES* m_Data = nullptr;
    DataBufferGLES* m_Counter = nullptr;
};

// The DataBufferGLES usage of a buffer description.
int BufferUsageGLES(const GfxBufferDesc& desc);
