#pragma once
// A plain, non-owning description of one texture's pixels, and the copies of
// single mip levels out of it that the upload paths use to build scaled and
// padded versions. Images lie back to back, each with its full mip chain.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

struct TextureData
{
    void* data = nullptr;
    // Bytes of one image with all its mip levels.
    uint64_t imageSize = 0;
    int width = 0;
    int height = 0;
    int imageCount = 0;
    TextureFormat format = kTexFormatNone;
    int mipCount = 0;

    void Reset() { *this = TextureData(); }
    // A view of one mip level (halved per level, at least 1); without pixels
    // for compressed formats.
    ImageReference GetImageReference(int image, int mip) const;
};

template<class T>
struct TextureOp;

template<>
struct TextureOp<TextureData>
{
    // Sets width and height to the next sizes the device allows and the image
    // size to match.
    static void SetSize(TextureData* data, TextureFormat format, bool mipMaps, int width, int height);
    // One mip level of one image of the source into the same level of the
    // destination: whole blocks when both are compressed and compressedCopy
    // is set, else through pixels (scaled bilinearly with scale). Nothing for
    // a source of width or height 0.
    static void ExtractMipLevel(const TextureData& source, TextureData& destination, int image, int mip, bool compressedCopy, bool scale);
    // The source level closest to width x height copied as blocks into the
    // destination, which holds at least as many blocks.
    static void ExtractCompressedImage(const TextureData& source, uint8_t* destination, int width, int height, int image);
    // Pixels of one image into the destination view; crunched and compressed
    // sources are decoded first. False when decoding fails.
    static bool ExtractImage(const TextureData& source, ImageReference& destination, ImageReference::BlitMode mode, bool chooseSourceMip,
                             int image);
};
