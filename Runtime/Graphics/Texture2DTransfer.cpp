/*
 * Moves a Texture2D to and from a serialized stream through one template body with a reading and a
 * writing branch. Reading collects the stored numbers in locals, checks them against storage
 * limits and the bytes the file can deliver, and only then sets the size members and creates the
 * SharedTextureData that receives the pixels. Writing takes its numbers from that shared storage
 * instead. Both branches must name the fields in the same order, since that order is the stream
 * layout; only the place where the stream info is read depends on the byte count.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

// Reverses the bytes of each element in place and leaves formats not listed here untouched. An
// incomplete element at the end stays as it is: with 5 bytes of RGB565, bytes 0/1 and 2/3 swap and
// byte 4 is kept.
void ConvertTextureEndianessRead(int format, unsigned char* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (int i = 0; i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        // Each of the four channels is a 4-byte float and is reversed by itself, so bytes 0 1 2 3
        // become 3 2 1 0 while the channel order stays the same.
        for (int i = 0; i + 3 < size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

namespace
{
// Whether the stored sizes describe storage the texture can hold: sizes the
// initialisation accepts, a 32-bit total, and (but for crunched data) an image
// size that covers its levels, else uploads and pixel reads would run past it.
bool StoredSizesFit(const char* name, int width, int height, int format, int64_t imageSize, int imageCount,
                    int mipCount)
{
    const TextureFormat textureFormat = TextureFormat(format);
    // Format 0 skips the validity test because the writing branch stores 0 for a texture without
    // data. Zero sizes pass as well, so such an empty texture loads without an error.
    if (width < 0 || height < 0 || width > 16384 || height > 16384 || imageCount < 0 || imageSize < 0
        || mipCount < 1 || mipCount > 32 || (format != 0 && !IsValidTextureFormat(textureFormat)))
    {
        ErrorString(Format("Texture '%s' has stored sizes it cannot hold (%dx%d format %d, %d images of %lld bytes, "
                           "%d mips); it is kept without pixel data",
                           name, width, height, format, imageCount, (long long)imageSize, mipCount).c_str());
        return false;
    }
    uint64_t total = 0;
    // Negative values were rejected above, so the casts keep their value. The total must fit the
    // 32-bit byte count of the stream: 2 images of 2147483647 bytes pass, 3 do not.
    if (__builtin_mul_overflow(uint64_t(imageSize), uint64_t(imageCount), &total) || total > UINT32_MAX)
    {
        ErrorString(Format("Texture '%s' has stored image data too large to hold (%d images of %lld bytes); it is "
                           "kept without pixel data",
                           name, imageCount, (long long)imageSize).c_str());
        return false;
    }
    if (format != 0 && width > 0 && height > 0 && !IsCompressedCrunchTextureFormat(textureFormat))
    {
        // For example, 4x4 with 4 bytes per pixel and 3 levels needs 64 + 16 + 4 = 84 bytes, so a
        // stored size of 80 is refused.
        const uint64_t needed = CalculateImageSizeWithMipCount(width, height, textureFormat, mipCount);
        if (uint64_t(imageSize) < needed)
        {
            ErrorString(Format("Texture '%s' has a complete image size of %lld bytes, below the %llu its %d levels of "
                               "%dx%d need; it is kept without pixel data",
                               name, (long long)imageSize, (unsigned long long)needed, mipCount, width, height).c_str());
            return false;
        }
    }
    return true;
}

// What a stream can deliver: the part of its declared range its file holds.
uint64_t StreamedBytesAvailable(const StreamingInfo& info)
{
    if (info.size == 0 || info.path.empty())
        return 0;
    const int64_t length = GetFileLength(info.path);
    // An offset at or past the end of the file yields 0 here, which also keeps the unsigned
    // subtraction below from wrapping. With size 1000, offset 600 and a file of 1000 bytes, 400
    // are available.
    if (length <= 0 || uint64_t(length) <= info.offset)
        return 0;
    return std::min<uint64_t>(info.size, uint64_t(length) - info.offset);
}
} // namespace

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    UnshareTextureData();
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsReading())
    {
        // The stored numbers stay in locals until they are checked, so a rejected file cannot
        // leave its sizes in the members that uploads and pixel reads use.
        int width = 0, height = 0, imageSize = 0, format = 0, mipCount = 1, imageCount = 0;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
        transfer.Transfer(format, "m_TextureFormat", 1);
        bool oldMipMap = false;
        if constexpr (TransferFunction::IsSafeBinaryRead())
        {
            // Version 1 stored a flag, m_MipMap, in place of a level count. The flag stands for a
            // full chain, so the count is derived from the size: 256x256 gives 9 levels.
            if (transfer.IsOldVersion(1))
            {
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap");
                oldMipMap = true;
                mipCount = 1;
                // The size limits are tested here too, because StoredSizesFit runs only after all
                // fields are read and the level count is computed now.
                if (mipMap && width > 0 && height > 0 && width <= 16384 && height <= 16384)
                    mipCount = CalculateMipMapCount3D(GetNextAllowedTextureSize(width, true, TextureFormat(format)),
                                                      GetNextAllowedTextureSize(height, true, TextureFormat(format)), 1);
            }
        }
        if (!oldMipMap)
            transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        // Brings the stream back to its alignment after the one-byte flag. The writing branch does
        // the same at this point, and the two must stay paired.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 16);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        int usageMode = int(m_UsageMode);
        transfer.Transfer(usageMode, "m_LightmapFormat");
        m_UsageMode = TextureUsageMode(usageMode);
        TransferColorSpace(transfer);

        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data", 1);
        // False when the transfer can leave streamed pixels to asynchronous upload. In that case a
        // texture without inline bytes gets no storage in memory here.
        const bool keep = !SupportsAsyncUpload(transfer);
        // Without inline bytes the pixels are streamed, and the streamed size follows them.
        if (byteCount == 0)
        {
            // The empty payload is still transferred, to keep the sequence of calls complete
            // before the stream info. That info has to be known early, as the check on delivered
            // bytes uses its path, offset and size.
            transfer.TransferTypelessData(0, nullptr, 1);
            transfer.TransferResourceImage(kResourceImageStreamed, "m_StreamData", m_StreamData);
        }
        bool fits = StoredSizesFit(GetName(), width, height, format, imageSize, imageCount, mipCount);
        // Storage is made only as large as the file can fill: a short damaged file could
        // otherwise declare gigabytes that are allocated and cleared before its few bytes arrive.
        const uint64_t storage = uint64_t(std::max(imageSize, 0)) * uint64_t(std::max(imageCount, 0));
        const uint64_t delivered = byteCount != 0 ? uint64_t(byteCount) : StreamedBytesAvailable(m_StreamData);
        // A short file matters only if storage is going to be made, so the test is skipped for
        // pixels left to asynchronous upload. With 1000 bytes declared and 400 delivered, the
        // texture ends up empty.
        if (fits && (byteCount != 0 || keep) && delivered < storage)
        {
            ErrorString(Format("Texture '%s' declares %llu bytes of image data but its file holds %llu; it is kept "
                               "without pixel data",
                               GetName(), (unsigned long long)storage, (unsigned long long)delivered).c_str());
            fits = false;
        }

        // A rejected texture becomes 0x0 with no images and one level. Only the format is kept as
        // stored, and reading goes on so that the remaining fields are still consumed.
        m_Width = fits ? width : 0;
        m_Height = fits ? height : 0;
        m_TextureFormat = TextureFormat(format);
        m_CompleteImageSize = fits ? imageSize : 0;
        m_ImageCount = fits ? imageCount : 0;
        m_MipCount = fits ? mipCount : 1;
        const bool mipMaps = m_MipCount > 1;
        m_GPUWidth = GetNextAllowedTextureSize(m_Width, mipMaps, m_TextureFormat);
        m_GPUHeight = GetNextAllowedTextureSize(m_Height, mipMaps, m_TextureFormat);

        DestroyTexture();
        // Without images there is nothing to hold, and a level read would start past the storage.
        if (fits && (byteCount != 0 || keep) && storage != 0)
        {
            const MemLabelId label = GetMemoryLabel().identifier == kMemTextureCacheId ? GetMemoryLabel() : kMemTexture;
            m_TexData = SharedTextureData::Create(label, m_Width, m_Height, m_TextureFormat, uint64_t(imageSize),
                                                  m_ImageCount, m_MipCount, true, false);
        }
        // The fallback of 1 avoids a division by zero for an empty texture. A width of 256 gives a
        // texel size of 0.00390625.
        SetTexelSize(m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f, m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f);
        UpdatePOTStatus();

        // Stays null with a capacity of 0 when no storage was made, and the steps below test for
        // that.
        uint8_t* destination = m_TexData != nullptr ? m_TexData->GetData() : nullptr;
        const size_t capacity = m_TexData != nullptr ? m_TexData->GetDataSize() : 0;
        if (destination != nullptr && byteCount > capacity)
        {
            // A damaged or foreign file: what fits is kept, the rest skipped.
            ErrorString(Format("Texture '%s' has %u bytes of image data, more than its %zu bytes of storage; the rest "
                               "is skipped",
                               GetName(), byteCount, capacity).c_str());
            // The whole payload is read into a temporary block so the stream ends up behind it,
            // where the next field starts. Only the first capacity bytes are then copied to the
            // texture.
            uint8_t* scratch = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, byteCount));
            transfer.TransferTypelessData(byteCount, scratch, 1);
            std::memcpy(destination, scratch, capacity);
            VORLA_FREE(kMemTempAlloc, scratch);
        }
        else
        {
            // Called even with a null destination, because the payload has to be passed before the
            // stream info can be read.
            transfer.TransferTypelessData(byteCount, destination, 1);
            // Bytes the file left out (the slack pixel, or pixels still to stream) stay defined.
            if (destination != nullptr && byteCount < capacity)
                std::memset(destination + byteCount, 0, capacity - byteCount);
        }
        // Swapping comes after the bytes are in place and covers only those that were read, as the
        // zeroed tail needs none. For a streamed texture the length is 0 and the call returns at
        // once.
        if (destination != nullptr && transfer.ConvertEndianess())
            ConvertTextureEndianessRead(format, destination, int(std::min<size_t>(byteCount, capacity)));
        // The stream info must be read exactly once: here after inline bytes, or above when there
        // were none.
        if (byteCount != 0)
            transfer.TransferResourceImage(kResourceImageStreamed, "m_StreamData", m_StreamData);
    }
    else
    {
        // Sizes come from the storage, not from the members, so the numbers written match the
        // bytes that follow. Without storage the result is zero sizes, format 0 and one level,
        // which the reading branch accepts as an empty texture.
        const SharedTextureData* data = m_TexData;
        int width = data != nullptr ? data->GetWidth() : 0;
        int height = data != nullptr ? data->GetHeight() : 0;
        int imageSize = data != nullptr ? int(data->GetImageSize()) : 0;
        int format = data != nullptr ? int(data->GetFormat()) : 0;
        int mipCount = data != nullptr ? data->GetMipCount() : 1;
        int imageCount = data != nullptr ? data->GetImageCount() : 0;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
        transfer.Transfer(format, "m_TextureFormat", 1);
        transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 16);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        int usageMode = int(m_UsageMode);
        transfer.Transfer(usageMode, "m_LightmapFormat");
        // Takes the place that TransferColorSpace has in the reading branch, between the usage
        // mode and the image bytes.
        int colorSpace = int(m_ColorSpace);
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // Counts the images only. Slack that the storage holds beyond them is not written, and the
        // reading branch fills it with zeros.
        uint32_t byteCount = data != nullptr ? uint32_t(data->GetImageSize() * uint64_t(data->GetImageCount())) : 0;
        transfer.TransferTypeless(&byteCount, "image data", 1);
        transfer.TransferTypelessData(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr, 1);
        transfer.TransferResourceImage(kResourceImageStreamed, "m_StreamData", m_StreamData);
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
