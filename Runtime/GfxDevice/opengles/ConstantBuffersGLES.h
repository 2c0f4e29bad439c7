#pragma once
// The GL device's CPU-side uniform blocks, mirrored into uniform buffers of
// the pool. Programs name a block by its key (name id in the low 32 bits, size
// in the high 32 bits); values are written here and uploaded before a draw.
// Thread that owns the GL context only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class DataBufferGLES;

class ConstantBuffersGLES
{
public:
    // The eye of UpdateBuffers: 0 left, 1 right, 2 mono.
    enum Eye { kEyeLeft = 0, kEyeRight = 1, kEyeMono = 2 };

    ConstantBuffersGLES();
    ~ConstantBuffersGLES();
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    // Copies data in (when given) and marks the buffer dirty; a new key
    // gets a zeroed copy of its size. Returns the buffer's index.
    int UpdateCB(CbKey key, const void* data, uint32_t size);
    // -1 when no buffer has the key.
    int FindCB(CbKey key) const;
    void BindCB(int index, int binding);
    // Moves the binding of from to to; from is left unbound.
    void SwapBind(int from, int to);
    void ResetBinds();
    // Copies only a real change and only then marks the buffer dirty.
    void SetCBConstant(int index, uint32_t offset, const void* data, uint32_t size);
    // The combined buffer stands for the left and right eye buffers.
    void SetStereoCBs(uint32_t leftID, uint32_t rightID, uint32_t combinedID, uint32_t size);
    // Uploads dirty buffers and binds every bound one to its binding point.
    void UpdateBuffers(int eye, bool skipSameEyeBuffers);
    // Stamps the buffers of the bound entries as used by this frame's draws.
    void RecordRender();
    void Clear();

    int GetCount() const { return static_cast<int>(m_Buffers.size()); }
    bool IsDirty(int index) const { return m_Buffers[index]->dirty; }
    int GetBinding(int index) const { return m_Buffers[index]->binding; }
    const uint8_t* GetData(int index) const { return m_Buffers[index]->data.data(); }
    const DataBufferGLES* GetGPUBuffer(int index) const { return m_Buffers[index]->buffer; }

private:
    struct ConstBuffer
    {
        CbKey key;
        dynamic_array<uint8_t> data;
        DataBufferGLES* buffer;
        int16_t binding;
        bool dirty;
        ConstBuffer* leftEye;
        ConstBuffer* rightEye;
    };
    ConstBuffer* Find(CbKey key) const;
    void Upload(ConstBuffer& buffer);

    dynamic_array<ConstBuffer*> m_Buffers;
};
