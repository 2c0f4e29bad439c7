// Texture-to-texture copies: a blit encoder when both sides share the bits
// (through a view of the destination when only the format differs), else a
// drawn blit per element and level.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/Metal.h"

#include <algorithm>

using namespace mtl;

namespace
{
// The plan DescribeCopy makes and CopyTextureImpl carries out. The source is a borrowed pointer,
// while the destination is held by reference because it may be a view that exists for this one
// copy.
struct CopyTextureDesc
{
    MTLTexture* source = nullptr;
    // The destination's own texture, or a view of it in the source's format.
    StrongRef<MTLTexture> destination;
    // Taken from the source alone, while the level count below is the smaller of the two textures'
    // counts.
    int elements = 1;
    int mips = 1;
    int blockSize = 1;
    // Stays true when the formats match or when a view hides the difference. It turns false only
    // for a copy without a region between different formats whose destination can be rendered to,
    // and that selects the drawn path.
    bool sameBits = true;
};

// Prefers the resolved texture when the record has one, and gives null for an id without a record.
// The destination is chosen differently: DescribeCopy takes the record's own texture and ignores a
// resolved one.
MTLTexture* SourceTexture(TextureID id)
{
    const TexturesMetal::Record* record = TexturesMetal::QueryRecord(id);
    if (record == nullptr)
        return nullptr;
    return record->resolved != nullptr ? record->resolved : record->texture;
}

// Counts slices the way Metal's copy and view calls index them: a 2D array of 5 gives 5, a cube 6,
// a cube array of 2 gives 12. A 3D texture counts as one element, since its depth travels in the
// copy size instead.
int ElementCount(const MTLTexture* texture)
{
    switch (texture->textureType())
    {
        case MTLTextureType1DArray:
        case MTLTextureType2DArray: return static_cast<int>(texture->arrayLength());
        case MTLTextureTypeCube: return 6;
        // Every face of every cube: one per cube would leave five unwritten.
        case MTLTextureTypeCubeArray: return 6 * static_cast<int>(texture->arrayLength());
        default: return 1;
    }
}

// Shifting a 64-bit value by 64 or more is undefined in C++, so such a level gives 0. Callers that
// need an extent raise the result to 1 or to a block themselves; origins are used as they come.
uint64_t Shifted(uint64_t value, int shift)
{
    return shift < 64 ? value >> shift : 0;
}

// False when either id has no texture.
bool DescribeCopy(TextureID sourceID, TextureID destinationID, bool region, CopyTextureDesc& desc)
{
    desc.source = SourceTexture(sourceID);
    const TexturesMetal::Record* destinationRecord = TexturesMetal::QueryRecord(destinationID);
    MTLTexture* destination = destinationRecord != nullptr ? destinationRecord->texture : nullptr;
    if (desc.source == nullptr || destination == nullptr)
        return false;
    desc.elements = ElementCount(desc.source);
    desc.mips = static_cast<int>(std::min(desc.source->mipmapLevelCount(), destination->mipmapLevelCount()));
    desc.destination = StrongRef<MTLTexture>(destination);
    const MTLPixelFormat sourceFormat = desc.source->pixelFormat();
    if (sourceFormat != destination->pixelFormat())
    {
        // A view is needed when the destination cannot be drawn into, and also for a region,
        // because the drawn path handles whole levels only.
        if (!metal::IsColorRenderable(destination->pixelFormat()) || region)
        {
            // The view has the destination's own shape, every level and
            // element of it: one shaped like a source with more elements
            // than the destination has could not be made, and the copy's
            // element and level indices stay those of the destination.
            MTLTexture* view = nullptr;
            if (GetGraphicsCaps().metal.hasTextureViews)
            {
                const uint64_t slices =
                    destination->textureType() == MTLTextureType3D ? 1 : static_cast<uint64_t>(ElementCount(destination));
                view = destination->newTextureViewWithPixelFormat(sourceFormat, destination->textureType(),
                    NSRange{0, destination->mipmapLevelCount()}, NSRange{0, slices});
            }
            else
                view = destination->newTextureViewWithPixelFormat(sourceFormat);
            // A texture view comes back with a reference the caller owns, so it is adopted. If the
            // view could not be made the destination is null here, and CopyTextureImpl returns
            // without copying.
            desc.destination = StrongRef<MTLTexture>::Adopt(view);
        }
        else
            desc.sameBits = false;
    }
    // Kept at 1 or more, so that raising a size to the block cannot leave a zero extent for
    // uncompressed formats.
    desc.blockSize = std::max(metal::TextureFormatBlockSize(sourceFormat), 1);
    return true;
}

// The PVRTC formats have consecutive values in MTLPixelFormat, so one range test covers them, sRGB
// variants included.
bool IsPVRTC(MTLPixelFormat format)
{
    return format >= MTLPixelFormatPVRTC_RGB_2BPP && format <= MTLPixelFormatPVRTC_RGBA_4BPP_sRGB;
}

// Less than the whole level at that origin and size.
bool IsSubregion(const MTLTexture* texture, int mip, int x, int y, int width, int height)
{
    // A 256 wide texture is 32 wide at level 3: a width of 16 there is a subregion, while 32 at
    // origin 0 is the whole level. The lower bound of 1 keeps the smallest levels comparable.
    const uint64_t levelWidth = std::max<uint64_t>(1, Shifted(texture->width(), mip));
    const uint64_t levelHeight = std::max<uint64_t>(1, Shifted(texture->height(), mip));
    return x != 0 || y != 0 || static_cast<uint64_t>(width) < levelWidth || static_cast<uint64_t>(height) < levelHeight;
}

// Where one side of the copy starts. The origin is in texels of the starting level; the size is
// passed separately because both sides share it.
struct CopyRange
{
    int element, mip, x, y, z;
};

// Copies the given elements and consecutive levels from one start to the other. Width, height and
// depth are those of the first level, and later levels are derived by halving.
void CopyTextureImpl(GfxDeviceMetal& device, const CopyTextureDesc& desc, CopyRange from, CopyRange to, int elements,
                     int mips, int width, int height, int depth)
{
    MTLTexture* source = desc.source;
    MTLTexture* destination = desc.destination.get();
    if (destination == nullptr)
        return;
    // A Metal command buffer has at most one encoder open, so the current pass must end before the
    // blit encoder or the drawn blits start their own.
    metal::EndPassForOwnEncoder(device);
    if ((IsPVRTC(source->pixelFormat()) && IsSubregion(source, from.mip, from.x, from.y, width, height)) ||
        (IsPVRTC(destination->pixelFormat()) && IsSubregion(destination, to.mip, to.x, to.y, width, height)))
    {
        printf_console("Metal: CopyTexture cannot be used with a subregion of a texture that has a PVRTC pixel "
                       "format\n");
        return;
    }
    if (!desc.sameBits)
    {
        // Regions are not honoured here: each level is drawn whole.
        static metal::BlitFramebufferDrawQuad* s_Quad = new metal::BlitFramebufferDrawQuad();
        if (!metal::InitializeBlitFramebuffer(*s_Quad, destination))
            return;
        for (int e = 0; e < elements; ++e)
            for (int m = 0; m < mips; ++m)
                metal::BlitFramebufferAtSliceAndLevel(*s_Quad, device, source, from.element + e, from.mip + m,
                                                      to.element + e, to.mip + m, false);
        return;
    }
    // Levels remaining from each start: with 9 levels and a start at 7, two are left. A start past
    // the end gives zero or less, and the check below then drops the copy before an encoder is
    // made.
    const int sourceMips = static_cast<int>(source->mipmapLevelCount()) - from.mip;
    const int destinationMips = static_cast<int>(destination->mipmapLevelCount()) - to.mip;
    mips = std::min(mips, std::min(sourceMips, destinationMips));
    if (mips <= 0 || elements <= 0)
        return;
    MTLBlitCommandEncoder* blit = device.GetBlitCommandEncoder();
    if (blit == nullptr)
        return;
    // With 4-texel blocks a copy 16 wide runs 16, 8, 4 and then stays at 4 for the remaining
    // levels.
    const uint64_t block = static_cast<uint64_t>(desc.blockSize);
    for (int e = 0; e < elements; ++e)
        for (int m = 0; m < mips; ++m)
        {
            // The shift is relative to the first copied level, not to level 0: an x of 64 becomes
            // 16 two levels further on.
            const MTLOrigin sourceOrigin{Shifted(from.x, m), Shifted(from.y, m), Shifted(from.z, m)};
            // Never below a block: a small level is copied as its one block.
            const MTLSize size{std::max(Shifted(width, m), block), std::max(Shifted(height, m), block),
                               std::max<uint64_t>(Shifted(depth, m), 1)};
            const MTLOrigin destinationOrigin{Shifted(to.x, m), Shifted(to.y, m), Shifted(to.z, m)};
            blit->copyFromTexture(source, from.element + e, from.mip + m, sourceOrigin, size, destination,
                                  to.element + e, to.mip + m, destinationOrigin);
        }
    // Ended at once, so that the next pass or copy can open its own encoder on the command buffer.
    blit->endEncoding();
}
} // namespace

void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    CopyTextureDesc desc;
    // Passing false for the region lets differing formats take the drawn path.
    if (!DescribeCopy(source, destination, false, desc))
        return;
    MTLTexture* from = desc.source;
    const int depth = from->textureType() == MTLTextureType3D ? static_cast<int>(from->depth()) : 1;
    CopyTextureImpl(*this, desc, CopyRange{0, 0, 0, 0, 0}, CopyRange{0, 0, 0, 0, 0}, desc.elements, desc.mips,
                    static_cast<int>(from->width()), static_cast<int>(from->height()), depth);
}

// The mip counts are not used: one level is copied.
void GfxDeviceMetal::CopyTexture(TextureID source, int sourceElement, int sourceMip, int, TextureID destination,
                                 int destinationElement, int destinationMip, int)
{
    CopyTextureDesc desc;
    if (!DescribeCopy(source, destination, false, desc) || sourceMip < 0 || destinationMip < 0 ||
        sourceElement < 0 || destinationElement < 0)
        return;
    MTLTexture* from = desc.source;
    // The level's own size, raised to a block: 256 wide at level 7 is 2 texels, which becomes 4
    // for a format with 4-texel blocks.
    const int width = static_cast<int>(std::max<uint64_t>(Shifted(from->width(), sourceMip), desc.blockSize));
    const int height = static_cast<int>(std::max<uint64_t>(Shifted(from->height(), sourceMip), desc.blockSize));
    const int depth =
        from->textureType() == MTLTextureType3D ? static_cast<int>(std::max<uint64_t>(Shifted(from->depth(), sourceMip), 1)) : 1;
    CopyTextureImpl(*this, desc, CopyRange{sourceElement, sourceMip, 0, 0, 0},
                    CopyRange{destinationElement, destinationMip, 0, 0, 0}, 1, 1, width, height, depth);
}

void GfxDeviceMetal::CopyTexture(TextureID source, int sourceElement, int sourceMip, int, int sourceX, int sourceY,
                                 int width, int height, TextureID destination, int destinationElement,
                                 int destinationMip, int, int destinationX, int destinationY)
{
    CopyTextureDesc desc;
    // The region flag rules out the drawn path, so here differing formats are bridged by a view.
    // Negative positions and empty sizes are refused before they turn into huge unsigned values in
    // the Metal structures.
    if (!DescribeCopy(source, destination, true, desc) || sourceMip < 0 || destinationMip < 0 || sourceElement < 0 ||
        destinationElement < 0 || sourceX < 0 || sourceY < 0 || destinationX < 0 || destinationY < 0 || width <= 0 ||
        height <= 0)
        return;
    CopyTextureImpl(*this, desc, CopyRange{sourceElement, sourceMip, sourceX, sourceY, 0},
                    CopyRange{destinationElement, destinationMip, destinationX, destinationY, 0}, 1, 1, width, height,
                    1);
}
