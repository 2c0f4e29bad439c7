#pragma once
// The Metal device's textures: one record per texture id in the
// process-wide texture-ID map (uploaded textures, render-surface textures
// and textures registered by native code), their uploads with CPU fallbacks
// for formats the GPU cannot sample, shared sampler states, and the binding
// of both to encoders with redundant calls skipped. Records are made and
// erased on the thread that owns the real device; any thread may look one up.

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace mtl
{
class MTLComputeCommandEncoder;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLSamplerState;
class MTLTexture;
} // namespace mtl

// The stage numbers SetTexture takes.
enum MetalTextureStage
{
    kMetalStageCompute = 0,
    kMetalStageVertex = 1,
    kMetalStageFragment = 2,
};

class TexturesMetal
{
public:
    // Compared as a whole: every other bit stays zero.
    struct MetalSampler
    {
        uint8_t filter = 0;
        uint8_t wrapU = 0;
        uint8_t wrapV = 0;
        uint8_t wrapW = 0;
        uint8_t anisoLevel = 0;
        // Bit 0 from the sampling parameters, bit 1 for textures registered
        // with the flag of AddCreatedTexture.
        uint8_t flags = 0;
        uint8_t padding[6] = {};

        bool operator==(const MetalSampler& other) const;
        bool operator<(const MetalSampler& other) const;
    };
    static_assert(sizeof(MetalSampler) == 12, "sampler descriptions are 12 bytes");

    struct Record
    {
        mtl::MTLTexture* texture = nullptr;
        // A single-sampled copy of a multisampled surface; blits prefer it.
        mtl::MTLTexture* resolved = nullptr;
        MetalSampler sampler;
    };

    static const int kTextureSlots = 64;
    static const int kSamplerSlots = 16;

    // Textures are made on the device, which outlives this.
    explicit TexturesMetal(mtl::MTLDevice* device);
    ~TexturesMetal();
    TexturesMetal(const TexturesMetal&) = delete;
    TexturesMetal& operator=(const TexturesMetal&) = delete;

    // The registry; null (none) for an unregistered id.
    static Record* QueryRecord(TextureID id);
    static mtl::MTLTexture* GetNativeTexture(TextureID id);
    // Registers or replaces (a replaced record loses its resolved texture);
    // the record keeps its own reference.
    static void AddCreatedTexture(TextureID id, mtl::MTLTexture* texture, bool flag);
    static void AddCreatedTextureResolved(TextureID id, mtl::MTLTexture* texture);
    static void RemoveCreatedTexture(TextureID id);
    void DeleteTexture(TextureID id) { RemoveCreatedTexture(id); }

    // Data of each slice (face, layer) starts at data + i x bytesPerSlice and
    // holds its mip chain. Layers the data does not cover are not written.
    void UploadTexture(TextureID id, TextureDimension dimension, GraphicsFormat format, const uint8_t* data,
        size_t dataSize, size_t bytesPerSlice, int width, int height, int depthOrSlices, int mipCount, bool linearOnly);
    void UploadTexture2D(TextureID id, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
        int height, GraphicsFormat format, int mipCount);
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
        GraphicsFormat format, int mipCount);
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
        GraphicsFormat format, int mipCount);
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height, int layers,
        GraphicsFormat format, int mipCount);
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int cubeCount,
        GraphicsFormat format, int mipCount);
    // A rectangle of one level, in the texture's own layout.
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
        int height, GraphicsFormat format);

    static void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params);
    // False only for an unregistered id 0; other unknown ids bind the dummy.
    // The compute stage binds on the compute encoder, unfiltered.
    bool SetTexture(MetalTextureStage stage, int textureIndex, int samplerIndex, TextureID id,
        mtl::MTLRenderCommandEncoder* encoder, mtl::MTLComputeCommandEncoder* computeEncoder);
    // A new render encoder gets every remembered texture and sampler again.
    void ReapplyTextures(mtl::MTLRenderCommandEncoder* encoder);
    // Shared by every texture with an equal description; null when the
    // device refuses it.
    mtl::MTLSamplerState* GetSampler(const MetalSampler& description);
    void ClearTextureResources();

    // The texture unregistered ids bind: 4 x 4 transparent black.
    const Record& GetDummy();
    TextureID GetBoundTexture(MetalTextureStage stage, int slot) const { return m_BoundTextures[stage][slot]; }

private:
    mtl::MTLDevice* m_Device;
    typedef std::map<MetalSampler, mtl::MTLSamplerState*, std::less<MetalSampler>,
        stl_allocator<std::pair<const MetalSampler, mtl::MTLSamplerState*>, kMemGfxDeviceId> >
        SamplerCache;
    SamplerCache m_Samplers;
    TextureID m_BoundTextures[3][kTextureSlots];
    MetalSampler m_BoundSamplers[3][kSamplerSlots];
    Record m_Dummy;
};

// Levels an upload creates: the source's, less those smaller than the
// layout's smallest mip, never more than the full chain.
int MetalUploadLevelCount(TextureDimension dimension, TextureFormat layout, int width, int height, int depth,
    int sourceMipCount);

// For native plug-ins: registers a texture made outside the engine.
extern "C" void Metal_UpdateNativeTexture(TextureID id, mtl::MTLTexture* texture);
