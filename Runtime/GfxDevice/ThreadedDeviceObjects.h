#pragma once
// What the threaded client device hands out in place of the real device's
// objects: each keeps the caller-visible description and a pointer to the
// real object, which the thread that owns the real device fills when it
// replays the creating command and reads whenever a command names it.

#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstring>

class GfxDevice;

struct ThreadedBuffer : public GfxBuffer
{
    GfxBuffer* realBuffer = nullptr;
    // Between BeginBufferWrite and EndBufferWrite only.
    void* staging = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
};

inline GfxBuffer* RealBufferOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->realBuffer : nullptr;
}

// A geometry job's instruction names the client's buffers; the real device
// must begin and end its writes on the real ones.
template<class Instruction>
inline void UseRealBuffers(Instruction& instruction)
{
    instruction.vertexBuffer = RealBufferOf(instruction.vertexBuffer);
    instruction.indexBuffer = RealBufferOf(instruction.indexBuffer);
}

// The most streams a draw passes through the client and the render thread.
constexpr int kMaxDrawStreams = kMaxVertexStreams + 2;

// The streams with their wrappers' real buffers, clamped to the local array;
// returns how many were taken.
inline int RealStreamsOf(const VertexStreamSource* streams, int count, VertexStreamSource (&real)[kMaxDrawStreams])
{
    const int taken = count < kMaxDrawStreams ? count : kMaxDrawStreams;
    for (int i = 0; i < taken; ++i)
    {
        real[i] = streams[i];
        real[i].buffer = RealBufferOf(streams[i].buffer);
    }
    return taken;
}

// A compute program as the client hands it out: the cell the real handle goes in.
struct ComputeProgramCell
{
    void* realProgram = nullptr;
};

inline ComputeProgramHandle RealProgramOf(ComputeProgramHandle handle)
{
    return handle.IsValid() ? ComputeProgramHandle(static_cast<ComputeProgramCell*>(handle.object)->realProgram)
                            : ComputeProgramHandle();
}

// A compute constant buffer as the client hands it out: the real handle
// (null until the render thread has made it) and the size asked for.
struct ComputeConstantBufferCell
{
    ConstantBufferHandle realBuffer;
    uint32_t size = 0;
};

inline ConstantBufferHandle RealConstantBufferOf(ConstantBufferHandle handle)
{
    return handle.IsValid() ? static_cast<ComputeConstantBufferCell*>(handle.object)->realBuffer
                            : ConstantBufferHandle();
}

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return boneCount; }
    int boneCount = 0;
    GPUSkinPoseBuffer* realBuffer = nullptr;
};

inline GPUSkinPoseBuffer* RealPoseBufferOf(GPUSkinPoseBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(buffer)->realBuffer : nullptr;
}

// The client's 48-byte surface record.
struct ClientRenderSurface : public RenderSurfaceBase
{
    RenderSurfaceBase* realSurface;
    int32_t depthFormat;
};
static_assert(sizeof(ClientRenderSurface) == 48, "the client's surface record");

inline RenderSurfaceBase* RealSurfaceOf(RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<ClientRenderSurface*>(surface)->realSurface : nullptr;
}

inline void InitClientSurface(ClientRenderSurface& surface, bool color)
{
    memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color;
}

// Takes the real record's description and points at it.
inline void WrapSurface(ClientRenderSurface& wrapper, RenderSurfaceBase* real)
{
    if (real != nullptr)
        memcpy(static_cast<RenderSurfaceBase*>(&wrapper), real, sizeof(RenderSurfaceBase));
    wrapper.realSurface = real;
}

inline void CopyDescriptionToRealSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    if (real != nullptr)
        memcpy(real, surface, sizeof(RenderSurfaceBase));
}

// Data above half the ring travels in chunks of this size, on both sides.
const uint32_t kGfxStreamChunkSize = 4096;

// Render-state mirrors: the description first, so a mirror reads as a device
// state object of its kind; the real state is null until the owner made it.
struct ClientDeviceBlendState : public DeviceBlendState
{
    const DeviceBlendState* realState = nullptr;
};
struct ClientDeviceDepthState : public DeviceDepthState
{
    const DeviceDepthState* realState = nullptr;
};
struct ClientDeviceStencilState : public DeviceStencilState
{
    const DeviceStencilState* realState = nullptr;
};
struct ClientDeviceRasterState : public DeviceRasterState
{
    const DeviceRasterState* realState = nullptr;
};

// A declaration whose real counterpart is made on first use by whichever
// thread drives the real device then.
class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsInfo& channels) : m_Channels(channels), m_Real(nullptr) {}
    VertexDeclaration* GetRealDeclaration(GfxDevice& realDevice);
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }

private:
    VertexChannelsInfo m_Channels;
    VertexDeclaration* m_Real;
};

inline VertexDeclaration* RealDeclarationOf(VertexDeclaration* declaration, GfxDevice& realDevice)
{
    return declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(declaration)->GetRealDeclaration(realDevice)
                                  : nullptr;
}

// Shared by every client in the process; the last user destroys it.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override { Clear(); }

    static ThreadedVertexDeclarationCache& AddUser();
    static void RemoveUser();
    static ThreadedVertexDeclarationCache* Get() { return s_VertDeclCache; }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    static ThreadedVertexDeclarationCache* s_VertDeclCache;
    static std::atomic<int> s_Users;
};
