/*
 * Keeps one heap-allocated Record per texture id in the process-wide map and turns engine uploads,
 * sampler settings and bindings into Metal calls. The typed upload functions funnel into
 * UploadTexture, which picks a pixel format, creates and registers the texture, then copies slice
 * by slice, decompressing or converting on the CPU where the layout differs from the source.
 * SetTexture looks the record up, or falls back to the dummy, and remembers per stage and slot
 * what it bound, so that repeated render bindings cost nothing. That memory describes one render
 * encoder, so ReapplyTextures has to run on a new one before SetTexture can rely on it.
 */
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLSampler.h"
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace mtl;

namespace
{
// Indexed by MetalSampler::filter: 0 is point, 1 bilinear, 2 trilinear. 1 and 2 differ only in the
// mip table below, where 1 still snaps to the nearest level.
const MTLSamplerMinMagFilter kMetalFilters[3] = {MTLSamplerMinMagFilterNearest, MTLSamplerMinMagFilterLinear,
                                                 MTLSamplerMinMagFilterLinear};
const MTLSamplerMipFilter kMetalFiltersMip[3] = {MTLSamplerMipFilterNearest, MTLSamplerMipFilterNearest,
                                                 MTLSamplerMipFilterLinear};
// Indexed by the wrap fields; 2 and 3 both give mirrored repeat. Four entries let GetSampler mask
// the index with 3 and stay inside the table.
const MTLSamplerAddressMode kMetalWrapModes[4] = {MTLSamplerAddressModeRepeat, MTLSamplerAddressModeClampToEdge,
                                                  MTLSamplerAddressModeMirrorRepeat, MTLSamplerAddressModeMirrorRepeat};
// Metal fixes the allowed usages when a texture is created, so render-target use and views in
// another pixel format have to be requested here and cannot be added later.
const MTLTextureUsage kUploadUsage =
    MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView);

// Size of a dimension at a mip level, held at 1 once the shift runs out: an 8 x 2 texture at level
// 2 is 2 x 1, not 2 x 0.
int Shifted(int size, int level)
{
    return std::max(1, size >> level);
}

bool IsPVRTC4(TextureFormat format)
{
    return format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4;
}

// A range test, so it holds only while the PVRTC enumerators from RGB2 to RGBA4 stay consecutive
// with no other format between them.
bool IsPVRTCLayout(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// Bytes of one row of texels (of blocks for block formats) in the layout;
// the PVRTC layouts have no row layout.
uint64_t LayoutRowBytes(TextureFormat layout, MTLPixelFormat pixelFormat, int width)
{
    if (IsPVRTCLayout(layout))
        return 0;
    // An image exactly one block high is one row of blocks. With 4 x 4 blocks of 8 bytes, a width
    // of 16 gives 4 blocks, 32 bytes.
    if (IsAnyCompressedTextureFormat(layout))
        return CalculateImageSize(width, metal::TextureFormatBlockSize(pixelFormat), layout);
    return (uint64_t)GetRowBytesFromWidthAndFormat(width, layout);
}

TexturesMetal::Record* NewRecord()
{
    return VORLA_NEW(TexturesMetal::Record, kMemGfxDevice)();
}

// Gives up the record's references before its memory. The memory label must match the one
// NewRecord allocates with. The caller takes the record out of the map first.
void FreeRecord(TexturesMetal::Record* record)
{
    Release(record->texture);
    Release(record->resolved);
    VORLA_DELETE(record, kMemGfxDevice);
}

MTLTextureType TextureTypeFor(TextureDimension dimension)
{
    switch (dimension)
    {
        case kTexDim3D: return MTLTextureType3D;
        case kTexDimCUBE: return MTLTextureTypeCube;
        case kTexDim2DArray: return MTLTextureType2DArray;
        case kTexDimCubeArray: return MTLTextureTypeCubeArray;
        default: return MTLTextureType2D;
    }
}
} // namespace

// Compares all 12 bytes, padding included. This works because padding is a named, zeroed member,
// so no byte is left indeterminate; a new field has to keep that true.
bool TexturesMetal::MetalSampler::operator==(const MetalSampler& other) const
{
    return memcmp(this, &other, sizeof(MetalSampler)) == 0;
}

// Byte-wise order with filter as the most significant byte. The order has no meaning of its own;
// the sampler cache only needs it to be strict and to agree with operator==.
bool TexturesMetal::MetalSampler::operator<(const MetalSampler& other) const
{
    return memcmp(this, &other, sizeof(MetalSampler)) < 0;
}

TexturesMetal::TexturesMetal(MTLDevice* device)
    : m_Device(device)
{
    for (auto& stage : m_BoundTextures)
        for (TextureID& id : stage)
            id = TextureID();
}

// Frees what this object owns, the cached samplers and the dummy. Records in the texture-ID map
// are shared by the process and stay until RemoveCreatedTexture is called for their ids.
TexturesMetal::~TexturesMetal()
{
    ClearTextureResources();
    Release(m_Dummy.texture);
}

TexturesMetal::Record* TexturesMetal::QueryRecord(TextureID id)
{
    if (!id.IsValid() || !TextureIdMap::IsInitialized())
        return nullptr;
    // The map stores the address of a Record as an integer, not a Metal texture, so every value
    // put into it for this device has to come from AddCreatedTexture.
    return reinterpret_cast<Record*>(TextureIdMap::QueryNativeTexture(id));
}

MTLTexture* TexturesMetal::GetNativeTexture(TextureID id)
{
    Record* record = QueryRecord(id);
    return record ? record->texture : nullptr;
}

void TexturesMetal::AddCreatedTexture(TextureID id, MTLTexture* texture, bool flag)
{
    if (!id.IsValid() || !TextureIdMap::IsInitialized())
        return;
    Record* record = QueryRecord(id);
    // A known id keeps its Record and only swaps textures, so its sampler settings survive a new
    // upload and the map needs no update. The flag counts only when the record is first made.
    if (record != nullptr)
    {
        Assign(record->texture, texture);
        // The resolved copy belonged to the old texture, so it must not outlive it. A multisampled
        // surface therefore calls AddCreatedTextureResolved after this function, not before.
        Assign(record->resolved, (MTLTexture*)nullptr);
        return;
    }
    record = NewRecord();
    Assign(record->texture, texture);
    if (flag)
        record->sampler.flags |= 2;
    TextureIdMap::UpdateTexture(id, reinterpret_cast<intptr_t>(record));
}

void TexturesMetal::AddCreatedTextureResolved(TextureID id, MTLTexture* texture)
{
    if (Record* record = QueryRecord(id))
        Assign(record->resolved, texture);
}

void TexturesMetal::RemoveCreatedTexture(TextureID id)
{
    Record* record = QueryRecord(id);
    if (record == nullptr)
        return;
    // The map entry goes before the record, so that a later lookup cannot return freed memory.
    // Slots that still remember the id are cleared by ReapplyTextures.
    TextureIdMap::RemoveTexture(id);
    FreeRecord(record);
}

int MetalUploadLevelCount(TextureDimension dimension, TextureFormat layout, int width, int height, int depth,
    int sourceMipCount)
{
    const bool cube = dimension == kTexDimCUBE || dimension == kTexDimCubeArray;
    // PVRTC 4-bit cube faces stop at 16 texels; other layouts use their general minimum.
    const int smallest = cube && IsPVRTC4(layout) ? 16 : GetMinimumTextureMipSizeForFormat(layout);
    const int levelsOfSmallest = CalculateMipMapCount3D(smallest, smallest, 1);
    const int fullChain = CalculateMipMapCount3D(width, height, depth);
    // Drops the levels below the smallest allowed size. For a minimum of 16, levelsOfSmallest is 5
    // (16, 8, 4, 2, 1), so a 256-texel cube with 9 source levels gets 9 - 4 = 5, ending at 16. At
    // least one level remains, even for a source count of 0.
    return std::min(fullChain, std::max(1, sourceMipCount - (levelsOfSmallest - 1)));
}

// Replaces whatever the id held. Sizes of zero or less leave an existing record untouched, while a
// format or size the device cannot create removes it, after which SetTexture binds the dummy for
// that id.
void TexturesMetal::UploadTexture(TextureID id, TextureDimension dimension, GraphicsFormat format, const uint8_t* data,
    size_t dataSize, size_t bytesPerSlice, int width, int height, int depthOrSlices, int mipCount, bool linearOnly)
{
    if (width <= 0 || height <= 0 || depthOrSlices <= 0)
        return;
    const TextureFormat source = GetTextureFormat(format);
    const bool sRGB = !linearOnly && IsSRGBFormat(format);

    // Starts as the source format and changes only if the data must be rewritten. The later
    // comparison of the two decides whether a staging buffer is used.
    TextureFormat layout = source;
    MTLPixelFormat pixelFormat;
    if (NeedToDecompressTextureFormat(source))
    {
        PrintWarningAboutDecompressingTexture(source);
        // Half-float HDR data stays half float.
        if (source == kTexFormatBC6H)
        {
            pixelFormat = MTLPixelFormatRGBA16Float;
            layout = kTexFormatRGBAHalf;
        }
        else
        {
            pixelFormat = metal::PixelFormat(kTexFormatRGBA32, sRGB, nullptr);
            layout = kTexFormatRGBA32;
        }
    }
    else
        pixelFormat = metal::PixelFormat(source, sRGB, &layout);

    const bool array = dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    // For arrays the last dimension counts elements, which do not shrink with the mip level. Only
    // a volume's depth does, so arrays pass 1 here and give their count as the array length.
    const int depth = array ? 1 : depthOrSlices;
    // Uses the layout, not the source: a decompressed texture is bound by the limits of its
    // uncompressed layout and can keep the small levels its block format would lose.
    const int levels = MetalUploadLevelCount(dimension, layout, width, height, depth, mipCount);

    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::New();
    descriptor->setWidth((uint64_t)width);
    descriptor->setHeight((uint64_t)height);
    descriptor->setDepth((uint64_t)depth);
    descriptor->setPixelFormat(pixelFormat);
    // Metal counts whole cubes in a cube array's length, so the six faces are multiplied in only
    // for the slice loop below.
    descriptor->setArrayLength(array ? (uint64_t)depthOrSlices : 1);
    descriptor->setMipmapLevelCount((uint64_t)levels);
    descriptor->setUsage(kUploadUsage);
    descriptor->setTextureType(TextureTypeFor(dimension));
    MTLTexture* texture = pixelFormat != MTLPixelFormatInvalid ? m_Device->newTextureWithDescriptor(descriptor) : nullptr;
    Release(descriptor);
    if (texture == nullptr)
    {
        RemoveCreatedTexture(id);
        return;
    }
    // Registered before the data check, so an upload without data still leaves an allocated
    // texture under the id, with its contents unwritten.
    AddCreatedTexture(id, texture, false);
    Release(texture);

    if (data == nullptr)
        return;
    int slices = 1;
    if (dimension == kTexDimCUBE)
        slices = 6;
    else if (dimension == kTexDim2DArray)
        slices = depthOrSlices;
    else if (dimension == kTexDimCubeArray)
        slices = 6 * depthOrSlices;

    // True both for block formats the GPU cannot sample and for plain layouts Metal has no
    // equivalent of. The first go through the decoder, the second through a blit.
    const bool convert = layout != source;
    const bool decompress = convert && IsAnyCompressedTextureFormat(source);
    const uint8_t* end = data + dataSize;
    bool shortData = false;
    for (int slice = 0; slice < slices && !shortData; ++slice)
    {
        // Keeps the cursor inside the data before it is formed. With 300 bytes and 100 per slice,
        // slices 0 to 2 are copied and slice 3, starting at 300, stops the upload.
        if (bytesPerSlice != 0 && (uint64_t)slice * bytesPerSlice >= dataSize)
        {
            shortData = true;
            break;
        }
        const uint8_t* cursor = data + (size_t)slice * bytesPerSlice;
        uint8_t* staging = nullptr;
        // Sized for one layer of level 0 and reused for every layer and level of the slice, which
        // are never larger.
        if (convert)
            staging = static_cast<uint8_t*>(
                VORLA_MALLOC(kMemTempAlloc, (size_t)CalculateImageSize(width, height, layout)));
        for (int level = 0; level < levels && !shortData; ++level)
        {
            const int levelWidth = Shifted(width, level);
            const int levelHeight = Shifted(height, level);
            // Volumes store all layers of a level before the next level. Depth halves along with
            // width and height, so 8 layers become 4, then 2, then 1.
            const int levelDepth = Shifted(depth, level);
            const uint64_t sourceImage = CalculateImageSize(levelWidth, levelHeight, source);
            const uint64_t rowBytes = LayoutRowBytes(layout, pixelFormat, levelWidth);
            // Metal expects both strides to be 0 for PVRTC data, which is not stored in rows.
            const uint64_t imageBytes = IsPVRTCLayout(layout) ? 0 : CalculateImageSize(levelWidth, levelHeight, layout);
            for (int layer = 0; layer < levelDepth; ++layer)
            {
                // The cursor never passes the end, because each step forward was checked here
                // first; the difference therefore cannot go negative and wrap in the unsigned
                // cast.
                if (sourceImage > (uint64_t)(end - cursor))
                {
                    shortData = true;
                    break;
                }
                const void* bytes = cursor;
                if (decompress)
                {
                    // Formats without a decoder upload as black, never as stale memory.
                    if (!DecompressNativeTextureFormat(source, layout, levelWidth, levelHeight,
                            reinterpret_cast<const uint32_t*>(cursor), levelWidth, levelHeight,
                            reinterpret_cast<uint32_t*>(staging)))
                        memset(staging, 0, (size_t)CalculateImageSize(levelWidth, levelHeight, layout));
                    bytes = staging;
                }
                else if (convert)
                {
                    ImageReference from(levelWidth, levelHeight, GetRowBytesFromWidthAndFormat(levelWidth, source), source,
                        const_cast<uint8_t*>(cursor));
                    ImageReference to(levelWidth, levelHeight, (int)rowBytes, layout, staging);
                    to.BlitImage(from);
                    bytes = staging;
                }
                MTLRegion region{{0, 0, (uint64_t)layer}, {(uint64_t)levelWidth, (uint64_t)levelHeight, 1}};
                texture->replaceRegion(region, (uint64_t)level, (uint64_t)slice, bytes, rowBytes, imageBytes);
                // Advances by the size in the source format, even when the bytes sent came from
                // staging in a wider layout.
                cursor += sourceImage;
            }
        }
        VORLA_FREE(kMemTempAlloc, staging);
    }
    // Reported once after the loops. Images copied before the data ran out stay in the texture,
    // and the texture stays registered.
    if (shortData)
        printf_console("Metal: texture data too short for its size and format, upload incomplete\n");
}

void TexturesMetal::UploadTexture2D(TextureID id, TextureDimension dimension, const uint8_t* data, int dataSize,
    int width, int height, GraphicsFormat format, int mipCount)
{
    if (width == 0 || height == 0)
        return;
    // An unknown or unspecified dimension becomes plain 2D. Negative byte counts are raised to 0,
    // because the cast to size_t would otherwise turn them into a huge length and defeat the range
    // checks.
    UploadTexture(id, dimension == kTexDimUnknown || dimension == kTexDimAny ? kTexDim2D : dimension, format, data,
        (size_t)std::max(dataSize, 0), 0, width, height, 1, mipCount, false);
}

void TexturesMetal::UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
    GraphicsFormat format, int mipCount)
{
    UploadTexture(id, kTexDimCUBE, format, data, (size_t)std::max(dataSize, 0), (size_t)std::max(faceDataSize, 0), size,
        size, 1, mipCount, false);
}

void TexturesMetal::UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
    GraphicsFormat format, int mipCount)
{
    // The final argument forces a linear pixel format: volume textures ignore the sRGB bit of
    // their format.
    UploadTexture(id, kTexDim3D, format, data, (size_t)std::max(dataSize, 0), 0, width, height, depth, mipCount, true);
}

void TexturesMetal::UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height,
    int layers, GraphicsFormat format, int mipCount)
{
    UploadTexture(id, kTexDim2DArray, format, data, elementSize * (size_t)std::max(layers, 0), elementSize, width,
        height, layers, mipCount, false);
}

void TexturesMetal::UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width,
    int cubeCount, GraphicsFormat format, int mipCount)
{
    // The stride is one face, not one cube. Two cubes make 12 slices, and face 1 of the second
    // cube starts at 7 x elementSize.
    UploadTexture(id, kTexDimCubeArray, format, data, elementSize * 6 * (size_t)std::max(cubeCount, 0), elementSize,
        width, width, cubeCount, mipCount, false);
}

void TexturesMetal::UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
    int width, int height, GraphicsFormat format)
{
    MTLTexture* texture = GetNativeTexture(id);
    if (texture == nullptr || data == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0)
        return;
    // The rectangle goes into the level it was made for, and only when it
    // lies inside it and the data covers it.
    const int level = std::clamp(mipLevel, 0, (int)texture->mipmapLevelCount() - 1);
    // Bounds come from the level itself: a 256 x 128 texture at level 2 accepts rectangles within
    // 64 x 32.
    const int levelWidth = Shifted((int)texture->width(), level);
    const int levelHeight = Shifted((int)texture->height(), level);
    // Rows are taken as tightly packed. The format serves only to find their length; nothing is
    // converted, unlike in UploadTexture.
    const uint64_t rowBytes = (uint64_t)GetRowBytesFromWidthAndFormat(width, GetTextureFormat(format));
    if (x + width > levelWidth || y + height > levelHeight || rowBytes * (uint64_t)height > (uint64_t)std::max(dataSize, 0))
        return;
    texture->replaceRegion(MTLRegionMake2D((uint64_t)x, (uint64_t)y, (uint64_t)width, (uint64_t)height), (uint64_t)level,
        data, rowBytes);
}

// Changes only the record. The encoder sees it at the next SetTexture with a sampler slot, which
// compares sampler descriptions separately from texture ids.
void TexturesMetal::SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params)
{
    Record* record = QueryRecord(id);
    if (record == nullptr)
        return;
    MetalSampler& sampler = record->sampler;
    // Clamped before narrowing to a byte, since a plain cast would wrap: an anisotropy of 256
    // would become 0. The wrap and filter limits match the lookup tables.
    sampler.filter = (uint8_t)std::clamp(params.filter, 0, 2);
    sampler.wrapU = (uint8_t)std::clamp(params.wrapU, 0, 3);
    sampler.wrapV = (uint8_t)std::clamp(params.wrapV, 0, 3);
    sampler.wrapW = (uint8_t)std::clamp(params.wrapW, 0, 3);
    sampler.anisoLevel = (uint8_t)std::clamp(params.anisoLevel, 0, 255);
    // Touches bit 0 alone, so bit 1, set when the record was made, is kept.
    if (params.shadowSamplingMode != 0)
        sampler.flags |= 1;
    else
        sampler.flags &= (uint8_t)~1u;
}

MTLSamplerState* TexturesMetal::GetSampler(const MetalSampler& description)
{
    auto found = m_Samplers.find(description);
    if (found != m_Samplers.end())
        return found->second;

    MTLSamplerDescriptor* descriptor = MTLSamplerDescriptor::New();
    const int filter = std::min<int>(description.filter, 2);
    descriptor->setMinFilter(kMetalFilters[filter]);
    descriptor->setMagFilter(kMetalFilters[filter]);
    descriptor->setMipFilter(kMetalFiltersMip[filter]);
    // Metal accepts 1 to 16. A level of 0 keeps the descriptor's default, and higher levels are
    // capped at 16.
    if (description.anisoLevel != 0)
        descriptor->setMaxAnisotropy(std::min<uint64_t>(description.anisoLevel, 16));
    descriptor->setSAddressMode(kMetalWrapModes[description.wrapU & 3]);
    descriptor->setTAddressMode(kMetalWrapModes[description.wrapV & 3]);
    descriptor->setRAddressMode(kMetalWrapModes[description.wrapW & 3]);
    char label[64];
    snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i%i%i", description.filter, description.wrapU,
        description.wrapV, description.wrapW);
    descriptor->setLabel(label);
    MTLSamplerState* state = m_Device->newSamplerStateWithDescriptor(descriptor);
    Release(descriptor);
    // A refused sampler is not cached, so the next request with the same description asks the
    // device again.
    if (state != nullptr)
        m_Samplers[description] = state;
    return state;
}

// The cache holds the references returned by the device, so they are released here. GetSampler
// fills the cache again on demand.
void TexturesMetal::ClearTextureResources()
{
    for (auto& entry : m_Samplers)
        Release(entry.second);
    m_Samplers.clear();
}

// Made on first use and kept. If the device refuses the texture, it stays null and the next call
// tries again. The dummy never enters the texture-ID map.
const TexturesMetal::Record& TexturesMetal::GetDummy()
{
    if (m_Dummy.texture != nullptr)
        return m_Dummy;
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::New();
    descriptor->setWidth(4);
    descriptor->setHeight(4);
    descriptor->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    descriptor->setMipmapLevelCount(1);
    m_Dummy.texture = m_Device->newTextureWithDescriptor(descriptor);
    Release(descriptor);
    if (m_Dummy.texture != nullptr)
    {
        const uint8_t black[4 * 4 * 4] = {};
        // The last argument is the row stride: 4 texels of 4 bytes make 16.
        m_Dummy.texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, black, 16);
        m_Dummy.texture->setLabel("DummyTexture");
    }
    // Point filter, clamp on every axis, no anisotropy.
    m_Dummy.sampler = MetalSampler();
    m_Dummy.sampler.wrapU = m_Dummy.sampler.wrapV = m_Dummy.sampler.wrapW = 1;
    return m_Dummy;
}

bool TexturesMetal::SetTexture(MetalTextureStage stage, int textureIndex, int samplerIndex, TextureID id,
    MTLRenderCommandEncoder* encoder, MTLComputeCommandEncoder* computeEncoder)
{
    const Record* record = QueryRecord(id);
    if (record == nullptr)
    {
        if (!id.IsValid())
            return false;
        record = &GetDummy();
    }
    // The indices address the fixed arrays of remembered bindings, so they are checked before use.
    // An out-of-range sampler slot skips the texture too, and the call still returns true.
    if (textureIndex < 0 || textureIndex >= kTextureSlots || samplerIndex >= kSamplerSlots)
        return true;
    // A negative sampler index binds the texture alone.
    const bool withSampler = samplerIndex >= 0;

    switch (stage)
    {
        case kMetalStageFragment:
        case kMetalStageVertex:
        {
            if (encoder == nullptr)
                return true;
            const bool fragment = stage == kMetalStageFragment;
            // Compares ids, not Metal textures. For the dummy the requested id is remembered, so
            // repeated calls with the same unknown id are skipped as well.
            if (m_BoundTextures[stage][textureIndex] != id)
            {
                if (fragment)
                    encoder->setFragmentTexture(record->texture, (uint64_t)textureIndex);
                else
                    encoder->setVertexTexture(record->texture, (uint64_t)textureIndex);
                m_BoundTextures[stage][textureIndex] = id;
            }
            // Checked apart from the texture, so new sampling parameters reach the encoder even
            // when the same texture is still bound.
            if (withSampler && !(m_BoundSamplers[stage][samplerIndex] == record->sampler))
            {
                MTLSamplerState* sampler = GetSampler(record->sampler);
                if (fragment)
                    encoder->setFragmentSamplerState(sampler, (uint64_t)samplerIndex);
                else
                    encoder->setVertexSamplerState(sampler, (uint64_t)samplerIndex);
                m_BoundSamplers[stage][samplerIndex] = record->sampler;
            }
            break;
        }
        case kMetalStageCompute:
            if (computeEncoder == nullptr)
                return true;
            // Compute bindings are always sent, with no comparison. They are remembered only so
            // that GetBoundTexture can report them, as ReapplyTextures leaves out this stage.
            computeEncoder->setTexture(record->texture, (uint64_t)textureIndex);
            m_BoundTextures[stage][textureIndex] = id;
            if (withSampler)
            {
                computeEncoder->setSamplerState(GetSampler(record->sampler), (uint64_t)samplerIndex);
                m_BoundSamplers[stage][samplerIndex] = record->sampler;
            }
            break;
        default:
            break;
    }
    return true;
}

void TexturesMetal::ReapplyTextures(MTLRenderCommandEncoder* encoder)
{
    if (encoder == nullptr)
        return;
    for (int slot = 0; slot < kTextureSlots; ++slot)
    {
        // Relies on vertex and fragment being neighbouring stage numbers, with compute below them.
        for (int stage = kMetalStageVertex; stage <= kMetalStageFragment; ++stage)
        {
            TextureID& id = m_BoundTextures[stage][slot];
            if (!id.IsValid())
                continue;
            const Record* record = QueryRecord(id);
            if (record == nullptr)
            {
                // The texture was deleted or never registered. Forgetting the id leaves the slot
                // empty and makes the next SetTexture with that id bind again instead of being
                // skipped.
                id = TextureID();
                continue;
            }
            if (stage == kMetalStageFragment)
                encoder->setFragmentTexture(record->texture, (uint64_t)slot);
            else
                encoder->setVertexTexture(record->texture, (uint64_t)slot);
        }
    }
    // Sets all 16 slots for both stages, including unused ones, which get the default description.
    // The encoder then matches m_BoundSamplers exactly, which the comparison in SetTexture depends
    // on.
    for (int slot = 0; slot < kSamplerSlots; ++slot)
    {
        encoder->setVertexSamplerState(GetSampler(m_BoundSamplers[kMetalStageVertex][slot]), (uint64_t)slot);
        encoder->setFragmentSamplerState(GetSampler(m_BoundSamplers[kMetalStageFragment][slot]), (uint64_t)slot);
    }
}

// Wraps the plug-in's texture in a Record like any other, so it can be bound, sampled and removed
// the same way. Calling it again for a known id swaps the texture and keeps the sampler settings.
extern "C" void Metal_UpdateNativeTexture(TextureID id, MTLTexture* texture)
{
    TexturesMetal::AddCreatedTexture(id, texture, false);
}
