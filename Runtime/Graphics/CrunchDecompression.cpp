/*
 * Unpacks a Crunch file into one new buffer of block-compressed pixels, laid out face after face,
 * each face with its mips. The file's header decides the block format, while the caller's width
 * and height decide the layout. Each mip is unpacked for all faces in one call, and failures leave
 * through Fail, which releases what is held.
 */
#include "Runtime/Graphics/CrunchDecompression.h"

#include "External/TextureCompressors/Crunch/crn_decomp.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
// The result also sizes the buffer, so for an unlisted format the caller's own must have the right
// block size.
TextureFormat BlockFormatOfCrn(uint32_t crnFormat, TextureFormat callerFormat)
{
    switch (crnFormat)
    {
    case crnd::cCRNFmtDXT1:
        return kTexFormatDXT1;
    case crnd::cCRNFmtDXT3:
        return kTexFormatDXT3;
    case crnd::cCRNFmtDXT5:
        return kTexFormatDXT5;
    case crnd::cCRNFmtETC1:
        return kTexFormatETC_RGB4;
    case crnd::cCRNFmtETC2A:
        return kTexFormatETC2_RGBA8;
    default:
        return callerFormat;
    }
}

// Bits per texel of the CRN format's output blocks; 0 lets the decoder pack
// rows tightly.
uint32_t BitsPerTexelOfCrn(uint32_t crnFormat)
{
    // The range test depends on the order of the decoder's enum.
    if (crnFormat == crnd::cCRNFmtDXT1 || (crnFormat >= crnd::cCRNFmtDXT5A && crnFormat <= crnd::cCRNFmtETC2))
        return 4;
    return crnFormat <= crnd::cCRNFmtETC2A ? 8 : 0;
}

// Either pointer may be null. The label must be the one the buffer was allocated with.
uint8_t* Fail(void* context, uint8_t* buffer, MemLabelId label, const char* message)
{
    if (buffer)
        VORLA_FREE(label, buffer);
    if (context)
        crnd::crnd_unpack_end(context);
    ErrorString(message);
    return nullptr;
}
} // namespace

// On success the caller owns the buffer, and size and format describe it. On failure both keep
// their incoming values.
uint8_t* DecompressCrunch(const void* data, uint32_t& size, TextureFormat& format, int mipCount, int width, int height, int faces,
                          MemLabelId label)
{
    void* context = crnd::crnd_unpack_begin(data, size);
    crnd::crn_texture_info info;
    info.m_struct_size = 40;
    // The caller's destinations are one per face it asks for: a file of
    // another face count is refused rather than unpacked past them.
    if (!context || !crnd::crnd_get_texture_info(data, size, &info) || faces < 1 || info.m_faces != uint32_t(faces))
        return Fail(context, nullptr, label, "Failed getting crunch texture info.");
    if (info.m_userdata0 != 1)
        return Fail(context, nullptr, label,
                    "Texture cannot be loaded because it was compressed with an older version of Crunch. This happens with asset bundles "
                    "built by older releases of the engine: rebuild them.");

    const TextureFormat blockFormat = BlockFormatOfCrn(info.m_format, format);
    const uint64_t faceSize = CalculateImageMipMapSize(width, height, blockFormat);
    // Six faces of 1 GiB make 6 GiB, which the 32-bit size can't hold, so the 64-bit total is
    // tested first.
    const uint64_t total = faceSize * uint64_t(faces);
    // Without a level nothing would be written into the buffer handed back.
    if (width < 1 || height < 1 || mipCount < 1 || faceSize == 0 || total > 0xFFFFFFFFull)
        return Fail(context, nullptr, label, "Failed unpacking crunch mip level.");
    uint8_t* buffer = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(label, size_t(total), 16));

    std::vector<void*> destinations(size_t(faces), nullptr);
    const uint32_t bitsPerTexel = BitsPerTexelOfCrn(info.m_format);
    int levelWidth = width, levelHeight = height;
    for (int mip = 0; mip < mipCount; ++mip)
    {
        const uint64_t offset = CalculateMipMapOffset(width, height, blockFormat, mip);
        const uint64_t levelSize = CalculateImageMipLevelSize(width, height, blockFormat, mip);
        // Stops a level from running into the next face or past the buffer.
        if (offset + levelSize > faceSize)
            return Fail(context, buffer, label, "Failed unpacking crunch mip level.");
        for (int face = 0; face < faces; ++face)
            destinations[size_t(face)] = buffer + faceSize * uint64_t(face) + offset;
        // Blocks across times bytes per block: width 10 at 4 bits gives 3 * 8 = 24.
        const uint32_t rowPitch = uint32_t((levelWidth + 3) / 4) * 2 * bitsPerTexel;
        if (!crnd::crnd_unpack_level(context, destinations.data(), uint32_t(levelSize), rowPitch, uint32_t(mip)))
            return Fail(context, buffer, label, "Failed unpacking crunch mip level.");
        levelWidth = std::max(1, levelWidth / 2);
        levelHeight = std::max(1, levelHeight / 2);
    }
    // The context has been ended by now, so Fail gets null and doesn't end it twice.
    if (!crnd::crnd_unpack_end(context))
        return Fail(nullptr, buffer, label, "Failed crunch end.");
    size = uint32_t(total);
    format = blockFormat;
    return buffer;
}
