#pragma once
// The GPU side of a mesh: an index buffer, up to four vertex streams and
// the shared vertex format. Reference counted so that render snapshots keep
// a consistent set of buffers while the mesh moves on to new ones. Releasing
// a reference never deletes buffers: only the unload calls and the
// update-or-recreate rule do, through the current device. Counts may be
// released from any thread.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>

class MeshVertexFormat;

struct SharedMeshRenderingData
{
    enum { kMaxStreams = 4 };

    struct Stream
    {
        GfxBuffer* buffer;
        uint32_t stride;
    };

    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    GfxBuffer* indexBuffer;
    Stream vertexStreams[kMaxStreams];
    MeshVertexFormat* vertexFormat;

    explicit SharedMeshRenderingData(MemLabelId label);
    SharedMeshRenderingData(const SharedMeshRenderingData&) = delete;
    SharedMeshRenderingData& operator=(const SharedMeshRenderingData&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder dropping the last reference frees the record (not its buffers).
    void Release();

    // A non-static buffer with an equal descriptor is refilled in place;
    // anything else replaces it.
    void CreateOrUpdateIndexBuffer(const GfxBufferDesc& desc, const void* data, GfxUpdateBufferFlags flags);
    void UnloadIndexBuffer();
    void UnloadVertexStream(int stream);
    void Unload();
};

SharedMeshRenderingData* CreateSharedMeshRenderingData(MemLabelId label);

// Equal when every field is; the update-in-place rule compares them.
bool operator==(const GfxBufferDesc& a, const GfxBufferDesc& b);
