#pragma once
// The pool of temporary render textures: a released texture is handed out
// again for a matching description and destroyed when it stays unused for
// too long. Exists from engine start to engine end. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Graphics/RenderTexture.h"

#include <list>
#include <map>

class RenderBufferManager
{
public:
    // Request flags of the sized form.
    enum TempBufferFlags : uint32_t
    {
        kRBCubemap = 0x1,
        kRBCreatedNotSet = 0x2,
        kRBNoDepthTexture = 0x4,
        kRBRandomWrite = 0x10,
        kRB2DArray = 0x20,
        kRBDynamicScale = 0x40,
    };
    // Description bits: 0x20 leaves the surfaces uncreated.
    enum : uint32_t
    {
        kDescDontCreate = 0x20,
        kDescMatchMask = 0x554,
    };

    static void InitRenderBufferManager();
    static void CleanupRenderBufferManager();

    // Width or height below 1 takes the current camera's viewport (-n: divided by n).
    RenderTexture* GetTempBuffer(int width, int height, DepthBufferFormat depthFormat, RenderTextureFormat colorFormat,
                                 uint32_t flags, int readWrite, int vrUsage = 0, int antiAliasing = 1,
                                 uint32_t memoryless = 0);
    RenderTexture* GetTempBuffer(int width, int height, DepthBufferFormat depthFormat, RenderTextureFormat colorFormat,
                                 uint32_t flags, int volumeDepth, int readWrite, int vrUsage, int antiAliasing,
                                 uint32_t memoryless);
    // Null when the description cannot be met.
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc);
    void ReleaseTempBuffer(RenderTexture* texture);
    // Destroys free textures older than maxAge collections.
    void GarbageCollect(int maxAge);
    // Destroys every texture of the pool, in use or free.
    void Cleanup();

    int GetFreeCount() const { return int(m_FreeTextures.size()); }
    int GetInUseCount() const { return int(m_InUse.size()); }
    uint32_t GetCreatedCount() const { return m_CreatedCount; }
    // No VR device: textures are never activated with a VR usage.
    int GetActiveVRUsage() const { return 0; }

private:
    struct FreeEntry
    {
        int releaseFrame;
        PPtr<RenderTexture> texture;
        RenderTextureDesc desc;
    };
    struct PPtrLess
    {
        bool operator()(const PPtr<RenderTexture>& a, const PPtr<RenderTexture>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };

    std::list<FreeEntry, stl_allocator<FreeEntry, kMemRendererId>> m_FreeTextures;
    std::map<PPtr<RenderTexture>, RenderTextureDesc, PPtrLess,
             stl_allocator<std::pair<const PPtr<RenderTexture>, RenderTextureDesc>, kMemRendererId>>
        m_InUse;
    uint32_t m_CreatedCount = 0;
    int m_FrameCounter = 0;
};

RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
