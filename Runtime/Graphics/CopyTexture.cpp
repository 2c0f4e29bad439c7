/*
 * Copies textures on the graphics device and, where both sides hold CPU pixels, moves the matching
 * bytes too. The whole, single-mip and region overloads share one path: check the arguments, find
 * the CPU bytes of both sides, move them, then issue the device copy. The element overload checks
 * once and then calls the single-mip one for each mip. CPU pixels are optional: when either side
 * has none, the device copy goes ahead alone. Argument checks work on GPU sizes while CPU offsets
 * come from data sizes, so the two must not be mixed.
 */
#include "Runtime/Graphics/CopyTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// An element's CPU pixels: where they start, their format and how many bytes
// lie from there to the end of what the texture holds for the element.
struct TextureBytes
{
    // Points into the texture's own memory, so it must not outlive the call. Null means there are
    // no CPU pixels for the element, which callers treat as a device-only copy and not as an
    // error.
    uint8_t* data = nullptr;
    // Stays -1 for a texture that is none of the three kinds looked at below.
    TextureFormat format = TextureFormat(-1);
    // Counts from data, not from the start of the texture's storage, and limits what may be read
    // or written through the pointer.
    uint64_t available = 0;
    // The byte count a whole copy compares: one image (a cube map's first
    // face) or an array's or volume's whole block.
    uint64_t wholeSize = 0;
};

// Images lie one after another, so an element starts at its index times the size of one image.
// With 1000-byte images and 6000 bytes in all, element 2 starts at 2000 and has min(1000, 4000) =
// 1000 bytes available. Each early return leaves data null.
TextureBytes GetTextureDataPointerAndFormat(Texture& texture, int element)
{
    TextureBytes bytes;
    if (texture.Is<Texture2D>())
    {
        Texture2D& texture2D = static_cast<Texture2D&>(texture);
        // Has to run before the data pointer is fetched, because the destination's pixels are
        // written through that pointer. The source takes the same path, as this function isn't
        // told which side it serves.
        texture2D.UnshareTextureData();
        // The getter gives a const view, yet the caller writes to the destination through this
        // pointer, hence the cast.
        SharedTextureData* data = const_cast<SharedTextureData*>(texture2D.GetTextureData());
        bytes.format = texture2D.GetDataFormat();
        if (data == nullptr || !data->HasData())
            return bytes;
        const uint64_t offset = uint64_t(element) * data->GetImageSize();
        // Guards the subtraction below: these are unsigned values, so an offset past the end would
        // wrap to a huge available count.
        if (offset >= data->GetDataSize())
            return bytes;
        bytes.data = data->GetData() + offset;
        bytes.available = std::min<uint64_t>(data->GetImageSize(), data->GetDataSize() - offset);
        bytes.wholeSize = data->GetImageSize();
    }
    else if (texture.Is<Texture2DArray>())
    {
        Texture2DArray& array = static_cast<Texture2DArray&>(texture);
        bytes.format = array.GetFormat();
        // The index is widened first so that the product is formed in 64 bits and can't overflow
        // an int for large arrays.
        const uint64_t offset = uint64_t(element) * array.GetSliceSize();
        if (array.GetData() == nullptr || offset >= array.GetDataSize())
            return bytes;
        bytes.data = array.GetData() + offset;
        bytes.available = std::min<uint64_t>(array.GetSliceSize(), array.GetDataSize() - offset);
        bytes.wholeSize = array.GetDataSize();
    }
    else if (texture.Is<Texture3D>())
    {
        // The element index plays no part here: the volume is one block, and the pointer is its
        // start.
        Texture3D& volume = static_cast<Texture3D&>(texture);
        bytes.format = volume.GetFormat();
        bytes.data = volume.GetData();
        bytes.available = bytes.data != nullptr ? volume.GetDataSize() : 0;
        bytes.wholeSize = bytes.available;
    }
    // A texture of another kind arrives here with null data, so only its device copy is made.
    return bytes;
}

// Halves by shifting and never goes below 1: 300 at mip 3 gives 37, and 5 at mip 4 gives 0, raised
// to 1. The shift stops at 30 because shifting an int by its full width or more is undefined. The
// mip must not be negative, which callers ensure by checking it first.
int MipSize(int size, int mip)
{
    return std::max(size >> std::min(mip, 30), 1);
}

// Must come before anything reads from either texture, since the later checks call methods on both
// pointers.
bool CheckBase(Texture* source, Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

// Shared by the three overloads that take an element. Mips and elements count from 0, so a texture
// with 10 mips accepts 0 to 9. The null check runs first because each later test, and its message,
// uses the textures.
bool CheckCopyTextureMipArguments(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                                  int destinationElement, int destinationMip)
{
    if (!CheckBase(source, destination))
        return false;
    if (sourceMip < 0 || sourceMip >= source->GetMipmapCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                                 sourceMip, source->GetMipmapCount()).c_str(), source->GetInstanceID());
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination->GetMipmapCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                                 destinationMip, destination->GetMipmapCount()).c_str(), destination->GetInstanceID());
        return false;
    }
    if (sourceElement < 0 || sourceElement >= source->GetTextureLayerCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid source element index (got %i, have %i "
                                 "elements/layers)",
                                 sourceElement, source->GetTextureLayerCount()).c_str(), source->GetInstanceID());
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destination->GetTextureLayerCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
                                 "elements/layers)",
                                 destinationElement, destination->GetTextureLayerCount()).c_str(),
                          destination->GetInstanceID());
        return false;
    }
    // Identity is judged by device texture ID, not by pointer, so two objects that share one
    // device texture count as the same. Copying between different elements or mips of one texture
    // passes this test; two rectangles inside the same mip of the same element do not.
    if (sourceMip == destinationMip && sourceElement == destinationElement
        && source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with identical source and destination element "
                                 "(srcElement %i, srcMip %i, dstElement %i, dstMip %i).",
                                 sourceElement, sourceMip, destinationElement, destinationMip).c_str(),
                          source->GetInstanceID());
        return false;
    }
    return true;
}

// Where one mip of an element's CPU pixels lies; false when it is not all there.
bool MipBytes(Texture& texture, const TextureBytes& bytes, int mip, uint64_t* offset, uint64_t* size)
{
    // Offset and size are filled in even when the result is false, and the single-mip copy relies
    // on that to compare sizes. They follow the data width and height, as the CPU pixels do. If an
    // 8x8 image at 4 bytes per pixel has tightly packed mips, mip 1 lies at 256 and takes 64, so
    // 320 bytes must be available.
    const TextureFormat format = bytes.format;
    *offset = CalculateMipMapOffset(texture.GetDataWidth(), texture.GetDataHeight(), format, mip);
    *size = CalculateImageMipLevelSize(texture.GetDataWidth(), texture.GetDataHeight(), format, mip);
    return *offset + *size <= bytes.available;
}
} // namespace

// The checks, including the one on CPU byte counts, come before the first write, so a refused call
// changes neither side. Dimension, GPU size, layer count and mip count must match.
bool CopyTexture(Texture* source, Texture* destination)
{
    if (!CheckBase(source, destination))
        return false;
    if (source->GetDimension() != destination->GetDimension())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                                 int(source->GetDimension()), int(destination->GetDimension())).c_str(),
                          source->GetInstanceID());
        return false;
    }
    if (source->GetGPUWidth() != destination->GetGPUWidth() || source->GetGPUHeight() != destination->GetGPUHeight()
        || source->GetTextureLayerCount() != destination->GetTextureLayerCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                                 source->GetGPUWidth(), source->GetGPUHeight(), source->GetTextureLayerCount(),
                                 destination->GetGPUWidth(), destination->GetGPUHeight(),
                                 destination->GetTextureLayerCount()).c_str(),
                          source->GetInstanceID());
        return false;
    }
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                                 source->GetMipmapCount(), destination->GetMipmapCount()).c_str(),
                          source->GetInstanceID());
        return false;
    }
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.",
                          source->GetInstanceID());
        return false;
    }
    // Equal dimensions don't imply equal classes, and wholeSize is measured differently for each
    // kind, so byte counts are compared only within one kind. Mixed pairs go straight to the
    // device copy.
    const bool sameKind = (source->Is<Texture2D>() && destination->Is<Texture2D>())
                          || (source->Is<Texture2DArray>() && destination->Is<Texture2DArray>())
                          || (source->Is<Texture3D>() && destination->Is<Texture3D>());
    if (sameKind)
    {
        const TextureBytes from = GetTextureDataPointerAndFormat(*source, 0);
        const TextureBytes to = GetTextureDataPointerAndFormat(*destination, 0);
        if (from.data != nullptr && to.data != nullptr)
        {
            // Size and mip count already agree, so a difference here points to the formats. A
            // single 4x4 mip takes 64 bytes at 4 bytes per pixel but 48 at 3, and is refused.
            // Formats of equal byte size pass, as the format values themselves are not compared.
            if (from.wholeSize != to.wholeSize)
            {
                ErrorStringObject(Format("Graphics.CopyTexture called with mismatching texture data sizes, perhaps "
                                         "formats are incompatible? (srcsize=%i dstsize=%i)",
                                         int(from.wholeSize), int(to.wholeSize)).c_str(),
                                  source->GetInstanceID());
                return false;
            }
            // Taking the least of the three counts keeps both the read and the write inside what
            // each side holds from its pointer on.
            std::memmove(to.data, from.data, size_t(std::min({from.wholeSize, from.available, to.available})));
        }
    }
    GetGfxDevice().CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

bool CopyTexture(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    // Checking mip 0 also refuses a texture that reports no mips, so the loop below runs at least
    // once.
    if (!CheckCopyTextureMipArguments(source, sourceElement, 0, destination, destinationElement, 0))
        return false;
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                                 source->GetMipmapCount(), destination->GetMipmapCount()).c_str(),
                          source->GetInstanceID());
        return false;
    }
    // Each mip goes through the single-mip overload, which repeats the argument checks and makes
    // its own device call: 4 mips mean 4 calls.
    for (int mip = 0; mip < source->GetMipmapCount(); ++mip)
    {
        if (!CopyTexture(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    }
    return true;
}

bool CopyTexture(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                 int destinationMip)
{
    if (!CheckCopyTextureMipArguments(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    // The sizes of the two chosen mips are compared, not those of the textures, so mip 1 of a
    // 512-wide texture can be copied to mip 0 of a 256-wide one.
    const int sourceWidth = MipSize(source->GetGPUWidth(), sourceMip);
    const int sourceHeight = MipSize(source->GetGPUHeight(), sourceMip);
    const int destinationWidth = MipSize(destination->GetGPUWidth(), destinationMip);
    const int destinationHeight = MipSize(destination->GetGPUHeight(), destinationMip);
    if (sourceWidth != destinationWidth || sourceHeight != destinationHeight)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sourceWidth,
                                 sourceHeight, destinationWidth, destinationHeight).c_str(),
                          source->GetInstanceID());
        return false;
    }
    const TextureBytes from = GetTextureDataPointerAndFormat(*source, sourceElement);
    const TextureBytes to = GetTextureDataPointerAndFormat(*destination, destinationElement);
    if (from.data != nullptr && to.data != nullptr)
    {
        uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
        // Kept as two statements and not joined with &&, because both sizes must be filled in
        // before they are compared.
        const bool fromThere = MipBytes(*source, from, sourceMip, &fromOffset, &fromSize);
        const bool toThere = MipBytes(*destination, to, destinationMip, &toOffset, &toSize);
        if (fromSize != toSize)
        {
            ErrorStringObject(Format("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                                     "incompatible? (srcsize=%i dstsize=%i)",
                                     int(fromSize), int(toSize)).c_str(),
                              source->GetInstanceID());
            return false;
        }
        // A mip that isn't fully held on both sides is left out of the CPU copy, and the device
        // copy still follows.
        if (fromThere && toThere)
            std::memmove(to.data + toOffset, from.data + fromOffset, size_t(fromSize));
    }
    GetGfxDevice().CopyTexture(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(),
                               destination->GetTextureID(), destinationElement, destinationMip,
                               destination->GetMipmapCount());
    return true;
}

// One width and height serve both rectangles, so nothing is scaled, and the two mips may differ in
// size as long as the rectangle fits in each.
bool CopyTexture(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int sourceWidth,
                 int sourceHeight, Texture* destination, int destinationElement, int destinationMip, int destinationX,
                 int destinationY)
{
    if (!CheckCopyTextureMipArguments(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    // Zero is accepted for each value. The fit tests below look only at the far edge, so they
    // depend on negative positions being refused here.
    if (sourceX < 0 || sourceY < 0 || sourceWidth < 0 || sourceHeight < 0 || destinationX < 0 || destinationY < 0)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
                                 "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
                                 sourceX, sourceY, sourceWidth, sourceHeight, destinationX, destinationY).c_str(),
                          source->GetInstanceID());
        return false;
    }
    const int sourceMipWidth = MipSize(source->GetGPUWidth(), sourceMip);
    const int sourceMipHeight = MipSize(source->GetGPUHeight(), sourceMip);
    // Added in 64 bits because an int sum could overflow: 2147483647 + 1 becomes 2147483648 and is
    // refused. A rectangle may end exactly at the edge, such as 192 + 64 in a 256-wide mip.
    if (int64_t(sourceX) + sourceWidth > sourceMipWidth || int64_t(sourceY) + sourceHeight > sourceMipHeight)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY "
                                 "%i, srcWidth %i, srcHeight %i, srcMip %i)",
                                 sourceX, sourceY, sourceWidth, sourceHeight, sourceMip).c_str(),
                          source->GetInstanceID());
        return false;
    }
    const int destinationMipWidth = MipSize(destination->GetGPUWidth(), destinationMip);
    const int destinationMipHeight = MipSize(destination->GetGPUHeight(), destinationMip);
    if (int64_t(destinationX) + sourceWidth > destinationMipWidth
        || int64_t(destinationY) + sourceHeight > destinationMipHeight)
    {
        ErrorStringObject(Format("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, "
                                 "dstY %i, srcWidth %i, srcHeight %i, dstMip %i)",
                                 destinationX, destinationY, sourceWidth, sourceHeight, destinationMip).c_str(),
                          source->GetInstanceID());
        return false;
    }
    const TextureBytes from = GetTextureDataPointerAndFormat(*source, sourceElement);
    const TextureBytes to = GetTextureDataPointerAndFormat(*destination, destinationElement);
    if (from.data != nullptr && to.data != nullptr)
    {
        // Compressed formats store blocks of pixels, so a pixel rectangle can't be moved row by
        // row. The CPU pixels keep their former content, while the device copy below still runs.
        // If both formats are compressed, only the source's warning is logged.
        if (IsAnyCompressedTextureFormat(from.format))
            WarningStringObject(Format("Graphics.CopyTexture with a region will not copy readable texture data for "
                                       "compressed formats (source texture format %i)",
                                       int(from.format)).c_str(),
                                source->GetInstanceID());
        else if (IsAnyCompressedTextureFormat(to.format))
            WarningStringObject(Format("Graphics.CopyTexture with a region will not copy readable texture data for "
                                       "compressed formats (destination texture format %i)",
                                       int(to.format)).c_str(),
                                destination->GetInstanceID());
        else
        {
            uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
            if (MipBytes(*source, from, sourceMip, &fromOffset, &fromSize)
                && MipBytes(*destination, to, destinationMip, &toOffset, &toSize))
            {
                // The views are laid over the CPU pixels, so they take the data width and height,
                // unlike the fit tests above. Each view carries its own format into the blit, and
                // byte sizes are not compared here.
                const int fromWidth = MipSize(source->GetDataWidth(), sourceMip);
                const int toWidth = MipSize(destination->GetDataWidth(), destinationMip);
                const ImageReference fromView(fromWidth, MipSize(source->GetDataHeight(), sourceMip),
                                              GetRowBytesFromWidthAndFormat(fromWidth, from.format), from.format,
                                              from.data + fromOffset);
                const ImageReference toView(toWidth, MipSize(destination->GetDataHeight(), destinationMip),
                                            GetRowBytesFromWidthAndFormat(toWidth, to.format), to.format,
                                            to.data + toOffset);
                // The clipped view refers to the destination's own memory, so the blit writes
                // straight into the texture.
                ImageReference toPart = toView.ClipImage(destinationX, destinationY, sourceWidth, sourceHeight);
                toPart.BlitImage(fromView.ClipImage(sourceX, sourceY, sourceWidth, sourceHeight),
                                 ImageReference::BLIT_COPY);
            }
        }
    }
    if (source->IsDepthTexture())
    {
        // The source position needs no test: the rectangle already fits in the mip, so a width
        // equal to the mip's width forces sourceX to 0, and likewise for the height.
        if (sourceWidth != sourceMipWidth || sourceHeight != sourceMipHeight || destinationX != 0 || destinationY != 0)
        {
            ErrorStringObject("Graphics.CopyTexture called with depth resource with region not fitting whole subresource",
                              source->GetInstanceID());
            return false;
        }
        // Uses the device call without a rectangle, as the region has been shown to cover the
        // whole source mip.
        GetGfxDevice().CopyTexture(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(),
                                   destination->GetTextureID(), destinationElement, destinationMip,
                                   destination->GetMipmapCount());
        return true;
    }
    GetGfxDevice().CopyTexture(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(), sourceX,
                               sourceY, sourceWidth, sourceHeight, destination->GetTextureID(), destinationElement,
                               destinationMip, destination->GetMipmapCount(), destinationX, destinationY);
    return true;
}
