#pragma once
// MTLTexture and its descriptor. replaceRegion and getBytes run at once on
// the calling thread (callers wait for the GPU work that writes a texture
// before reading it, as on the real API). A framebuffer-only texture (a
// layer's drawable when the layer asks for it) refuses both.

#include <string>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLDevice;
struct TextureNative;

struct NSRange
{
    uint64_t location = 0;
    uint64_t length = 0;
};

class MTLTextureDescriptor : public MTLObject
{
public:
    static MTLTextureDescriptor* New();
    // texture2DDescriptorWithPixelFormat:width:height:mipmapped: (autoreleased):
    // 2D, the full mip chain when mipmapped.
    static MTLTextureDescriptor* texture2DDescriptorWithPixelFormat(MTLPixelFormat format, uint64_t width,
        uint64_t height, bool mipmapped);
    MTLTextureDescriptor* copy() const;

    MTLTextureType textureType() const { return m_TextureType; }
    void setTextureType(MTLTextureType type) { m_TextureType = type; }
    MTLPixelFormat pixelFormat() const { return m_PixelFormat; }
    void setPixelFormat(MTLPixelFormat format) { m_PixelFormat = format; }
    uint64_t width() const { return m_Width; }
    void setWidth(uint64_t width) { m_Width = width; }
    uint64_t height() const { return m_Height; }
    void setHeight(uint64_t height) { m_Height = height; }
    uint64_t depth() const { return m_Depth; }
    void setDepth(uint64_t depth) { m_Depth = depth; }
    uint64_t mipmapLevelCount() const { return m_MipmapLevelCount; }
    void setMipmapLevelCount(uint64_t count) { m_MipmapLevelCount = count; }
    uint64_t sampleCount() const { return m_SampleCount; }
    void setSampleCount(uint64_t count) { m_SampleCount = count; }
    uint64_t arrayLength() const { return m_ArrayLength; }
    void setArrayLength(uint64_t length) { m_ArrayLength = length; }
    // Selectors "usage" and "setUsage:"; a removed selector (older runtime)
    // stores nothing and answers 0 unless a shim was added.
    MTLTextureUsage usage() const;
    void setUsage(MTLTextureUsage usage);
    MTLStorageMode storageMode() const { return m_StorageMode; }
    void setStorageMode(MTLStorageMode mode) { m_StorageMode = mode; }

    static MTLClass* Class();

private:
    MTLTextureDescriptor();
    MTLTextureType m_TextureType = MTLTextureType2D;
    MTLPixelFormat m_PixelFormat = MTLPixelFormatRGBA8Unorm;
    uint64_t m_Width = 1, m_Height = 1, m_Depth = 1;
    uint64_t m_MipmapLevelCount = 1, m_SampleCount = 1, m_ArrayLength = 1;
    MTLTextureUsage m_Usage = MTLTextureUsageShaderRead;
    MTLStorageMode m_StorageMode = MTLStorageModeShared;
};

class MTLTexture : public MTLObject
{
public:
    MTLTextureType textureType() const { return m_Type; }
    MTLPixelFormat pixelFormat() const { return m_PixelFormat; }
    uint64_t width() const { return m_Width; }
    uint64_t height() const { return m_Height; }
    uint64_t depth() const { return m_Depth; }
    uint64_t mipmapLevelCount() const { return m_MipmapLevelCount; }
    uint64_t sampleCount() const { return m_SampleCount; }
    uint64_t arrayLength() const { return m_ArrayLength; }
    MTLTextureUsage usage() const { return m_Usage; }
    MTLStorageMode storageMode() const { return m_StorageMode; }
    bool isFramebufferOnly() const { return m_FramebufferOnly; }
    MTLDevice* device() const { return m_Device; }
    const char* label() const { return m_Label.c_str(); }
    void setLabel(const char* label) { m_Label = label ? label : ""; }

    // bytesPerImage is read for 3D textures only; 0 bytes per row for the
    // block formats that have no row layout is accepted.
    void replaceRegion(const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes,
        uint64_t bytesPerRow, uint64_t bytesPerImage);
    void replaceRegion(const MTLRegion& region, uint64_t level, const void* bytes, uint64_t bytesPerRow);
    void getBytes(void* bytes, uint64_t bytesPerRow, uint64_t bytesPerImage, const MTLRegion& region,
        uint64_t level, uint64_t slice);
    void getBytes(void* bytes, uint64_t bytesPerRow, const MTLRegion& region, uint64_t level);

    // A texture over some levels and slices of this one's storage, read as
    // another format of the same texel size (the storage needs the
    // pixel-format-view usage for that) and type; null when the ranges,
    // format or type do not fit. Depth and stencil textures have no views.
    MTLTexture* newTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, NSRange levels,
        NSRange slices);
    // The whole texture in another format; an older runtime without the
    // ranged form above still has this one.
    MTLTexture* newTextureViewWithPixelFormat(MTLPixelFormat format);
    // The texture a view was made from; null for others.
    MTLTexture* parentTexture() const;

    TextureNative* native() const { return m_Native; }

private:
    friend class MTLDevice;
    friend class CAMetalLayer;
    MTLTexture();
    ~MTLTexture() override;
    MTLTexture* NewView(MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices);
    MTLDevice* m_Device = nullptr;
    TextureNative* m_Native = nullptr;
    MTLTextureType m_Type = MTLTextureType2D;
    MTLPixelFormat m_PixelFormat = MTLPixelFormatInvalid;
    uint64_t m_Width = 0, m_Height = 0, m_Depth = 1;
    uint64_t m_MipmapLevelCount = 1, m_SampleCount = 1, m_ArrayLength = 1;
    MTLTextureUsage m_Usage = MTLTextureUsageShaderRead;
    MTLStorageMode m_StorageMode = MTLStorageModeShared;
    bool m_FramebufferOnly = false;
    std::string m_Label;
};

// Bytes of one texel (or of one block for block formats); 0 for the
// invalid format.
uint32_t PixelFormatBytesPerBlock(MTLPixelFormat format);
// Texels along a block edge: 1 for plain formats.
uint32_t PixelFormatBlockWidth(MTLPixelFormat format);
uint32_t PixelFormatBlockHeight(MTLPixelFormat format);
bool IsDepthPixelFormat(MTLPixelFormat format);
// Whether textures of the format can be made and sampled on this device
// (Vulkan lacks PVRTC, and lavapipe ETC2 and ASTC): the back end decodes
// the others on the CPU before upload.
bool PixelFormatIsSampleable(MTLDevice* device, MTLPixelFormat format);
bool IsStencilPixelFormat(MTLPixelFormat format);
} // namespace mtl
