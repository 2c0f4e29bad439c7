/*
 * Keeps a 2D texture's pixels in a shared, reference-counted CPU block and gets them to the
 * graphics device, from memory or from a side file. InitTexture checks a request and
 * InitTextureInternal builds the block; UploadTexture derives a scaled and a padded version, sends
 * one or both through UploadTexture2DData, then drops the CPU copy of a non-readable texture. A
 * streamed texture starts its upload in AwakeFromLoadThreaded and finishes it in AwakeFromLoad.
 * Where the device needs another size than the texture has, a second handle can carry the padded
 * version; m_Uploaded and m_UnscaledUploaded record which handles have device contents to delete.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureData.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// One ARGB32 pixel sampled in place of a texture the device cannot hold.
const uint8_t kDummyTextureData[4] = {0xFF, 0x80, 0x80, 0xFF};

// Rounds up by doubling: 100 gives 128, and an exact power such as 64 comes back unchanged. Zero
// and negative values give 0, so an empty texture stays empty.
int NextPowerOfTwo(int value)
{
    if (value <= 0)
        return 0;
    int result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// The storage that uploads and copies work from; -1 as ARGB32.
TextureFormat FormatOrDefault(TextureFormat format)
{
    return format == TextureFormat(-1) ? kTexFormatARGB32 : format;
}

// Shared by both overloads below; advance receives the byte size of each dropped level, so the
// caller can move a pointer or a file offset past it. Width and height end as those of the first
// kept level. Returns false when even the last level that may be kept exceeds the device's limit.
template<class Offset>
bool SkipMipLevels(int count, TextureFormat format, int mipCount, Offset advance, int* width, int* height, int* skipped,
                   bool keepOneMoreLevel)
{
    // Lowers the requested count until both sides of the new top level are at least 8. For 64x64
    // and a count of 4, 64 >> 4 is 4 and fails, 64 >> 3 is 8 and passes, so 3 levels go.
    while (count > 0)
    {
        if ((*width >> count) >= 8 && (*height >> count) >= 8)
        {
            // Gives one level back: in the 64x64 case the count drops from 3 to 2 and the top
            // level is 16x16 instead of 8x8.
            if (keepOneMoreLevel)
                --count;
            break;
        }
        --count;
    }
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    auto skipOne = [&] {
        // The size must be taken before the halving below, since the bytes to pass over are those
        // of the level being dropped.
        advance(CalculateImageSize(*width, *height, format));
        *width = std::max(*width / 2, 1);
        *height = std::max(*height / 2, 1);
    };
    *skipped = std::max(std::min(mipCount - 1, count), 0);
    for (int i = 0; i < *skipped; ++i)
        skipOne();
    // The device limit overrides the 8-pixel floor and the requested count. With a limit of 4096,
    // a mipmapped 16384x16384 texture loses two levels here even if none were asked for. The last
    // level is never dropped, so a texture without mips stays too large and the function returns
    // false.
    while (*skipped < mipCount - 1 && (*width > maxSize || *height > maxSize))
    {
        skipOne();
        ++*skipped;
    }
    return *width <= maxSize && *height <= maxSize;
}
} // namespace

// Works on pixels in memory: *data ends at the first byte of the first kept level.
bool SkipMipLevelsForTextureUpload(int count, TextureFormat format, int mipCount, const uint8_t** data, int* width,
                                   int* height, int* skipped, bool keepOneMoreLevel)
{
    return SkipMipLevels(count, format, mipCount, [&](uint64_t bytes) { *data += bytes; }, width, height, skipped,
                         keepOneMoreLevel);
}

// Works on a side file: *offset ends at the first kept level, so the dropped levels need not be
// read.
bool SkipMipLevelsForTextureUpload(int count, TextureFormat format, int mipCount, uint64_t* offset, int* width,
                                   int* height, int* skipped, bool keepOneMoreLevel)
{
    return SkipMipLevels(count, format, mipCount, [&](uint64_t bytes) { *offset += bytes; }, width, height, skipped,
                         keepOneMoreLevel);
}

// Support comes in steps: 0 allows no such sizes, 1 allows them without mipmaps, and 2 allows them
// with mipmaps too.
bool IsNPOTTextureAllowed(bool mipMaps)
{
    const int npot = GetGraphicsCaps().npotTextureSupport;
    return mipMaps ? npot == 2 : npot > 0;
}

// The size the device will hold for a requested one, never smaller than the request. CPU storage,
// file uploads and texel sizes all rely on this one rule, so a change here must suit each of them.
int GetNextAllowedTextureSize(int size, bool mipMaps, TextureFormat format)
{
    const int multiple = GetTextureSizeAllowedMultiple(format);
    // Rounds up to the format's multiple first: with a multiple of 4, 5 becomes 8 and 100 stays
    // 100.
    size = (size + multiple - 1) / multiple * multiple;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Covers compressed textures without mipmaps at support level 1: an uncompressed width of 100
    // stays 100 there, while a compressed one becomes 128 if the device asks for it.
    if (IsAnyCompressedTextureFormat(format) && caps.npotTextureSupport <= 1 && caps.npotCompressedNeedsPOT)
        size = NextPowerOfTwo(size);
    if (!IsNPOTTextureAllowed(mipMaps))
        size = NextPowerOfTwo(size);
    return size;
}

void ReleaseSharedTextureData(GfxDevice& device, SharedTextureData* data)
{
    if (data == nullptr)
        return;
    // A device other than the real one may still have queued commands that read these bytes.
    // Waiting on a fence inserted now ensures that they have run before the reference goes;
    // releasing first could free memory still being read.
    if (&device != GetUncheckedRealGfxDevice())
        device.WaitOnCPUFence(device.InsertCPUFence());
    data->Release();
}

// Decodes crunched data if needed, drops top levels and hands the rest to the device. Returns
// false only when crunched data is null or cannot be decoded; a texture too large for the device
// still returns true, with a single substitute pixel uploaded.
bool UploadTexture2DData(const UploadTextureDataParams& params)
{
    const uint8_t* data = params.data;
    uint64_t dataSize = params.dataSize;
    TextureFormat format = params.format;
    uint32_t uploadFlags = params.uploadFlags;
    uint8_t* decoded = nullptr;
    MemLabelId decodedLabel = kMemTempAlloc;
    if (IsCompressedCrunchTextureFormat(format))
    {
        if (data == nullptr)
            return false;
        // The decoder takes a 32-bit size, so a larger one is clamped rather than allowed to wrap
        // to a small value.
        uint32_t size = uint32_t(std::min<uint64_t>(dataSize, UINT32_MAX));
        decoded = DecompressCrunch(data, size, format, params.mipCount, params.width, params.height, 1, decodedLabel);
        dataSize = size;
        if (decoded == nullptr)
        {
            ErrorString(Format("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", params.width,
                               params.height, int(params.format), params.mipCount).c_str());
            return false;
        }
        data = decoded;
        // The decoded bytes are freed below, so the device must copy them.
        uploadFlags &= ~1u;
    }

    int width = params.width;
    int height = params.height;
    int mipCount = params.mipCount;
    int skipped = 0;
    const uint8_t* top = data;
    // At least one level must remain, and a negative request counts as none: with 9 levels, a
    // request for 20 becomes 8.
    const int toSkip = std::max(std::min(params.mipLevelsToSkip, mipCount - 1), 0);
    if (!SkipMipLevelsForTextureUpload(toSkip, format, mipCount, &top, &width, &height, &skipped,
                                       params.keepOneMoreLevel))
    {
        top = kDummyTextureData;
        dataSize = sizeof(kDummyTextureData);
        format = kTexFormatARGB32;
        width = height = 1;
        mipCount = 1;
        // data moves along with top so that the subtraction below yields 4, the substitute's full
        // size. A decoded block is still reachable through decoded and is freed at the end.
        data = top;
        skipped = 0;
    }

    const GraphicsFormat graphicsFormat = GetGraphicsFormat(format, params.colorSpace);
    GfxDevice& device = params.device != nullptr ? *params.device : GetGfxDevice();
    // Bytes left from the new top level on. A 256x256 ARGB32 chain has 349524 bytes; with one
    // level of 262144 skipped, 87380 remain.
    const int remaining = int(dataSize - uint64_t(top - data));
    device.UploadTexture2D(params.textureID, kTexDim2D, top, remaining, width, height, graphicsFormat,
                           mipCount - skipped, uploadFlags);
    if (decoded != nullptr)
        VORLA_FREE(decodedLabel, decoded);
    return true;
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_TextureDimension(kTexDimNone), m_Width(0), m_Height(0), m_TextureFormat(TextureFormat(-1)),
      m_CompleteImageSize(0), m_ImageCount(0), m_GPUWidth(0), m_GPUHeight(0), m_InitFlags(kNoMipmap),
      m_PowerOfTwo(true), m_Uploaded(false), m_UnscaledUploaded(false), m_IsReadable(true), m_Unreloadable(false)
{
    // The second handle is taken at construction even if it is never needed, so that the loading
    // thread can put it in an upload instruction without creating one.
    m_UnscaledTexID = CreateTextureID();
}

Texture2D::~Texture2D()
{
    // The CPU block and device contents go here, but the handles themselves are given back in
    // MainThreadCleanup.
    DestroyTexture();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// Prefers the format of the CPU block and falls back on the stored one, so it still answers after
// a non-readable texture has dropped its block.
TextureFormat Texture2D::GetStorageFormat() const
{
    return FormatOrDefault(m_TexData != nullptr ? m_TexData->GetFormat() : m_TextureFormat);
}

// All checks come before any state changes, so a call that returns false leaves the previous
// texture as it was. A mipCount of -1 asks for a full chain when the flags include mipmaps, else
// for one level.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, EInitFlags flags, int imageCount, int mipCount,
                            intptr_t nativeTexture, TextureDimension dimension)
{
    // The cast turns negative sizes into huge ones, so one comparison rejects both ends. Zero
    // passes, and UploadTexture later ignores such a texture.
    if (uint32_t(width) > 16384 || uint32_t(height) > 16384)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float && !GetGraphicsCaps().supportsTextureFormat[format])
    {
        ErrorStringObject(Format("TextureFormat %d is not supported on this platform", int(format)).c_str(), GetInstanceID());
        return false;
    }
    const bool mipMaps = (flags & kMipmapMask) != 0;
    if (mipCount == -1)
        mipCount = mipMaps ? CalculateMipMapCount3D(GetNextAllowedTextureSize(width, true, format),
                                                    GetNextAllowedTextureSize(height, true, format), 1)
                           : 1;
    uint64_t imageSize = 0;
    // The size of crunched data does not follow from its dimensions, so it stays 0 here.
    if (!IsCompressedCrunchTextureFormat(format))
        imageSize = mipMaps ? CalculateImageSizeWithMipCount(width, height, format, mipCount)
                            : CalculateImageSize(width, height, format);
    // Sizes are 32-bit quantities: neither the total nor the total and one
    // pixel may overflow them.
    uint32_t total = 0;
    // For example, 16384x16384 at 16 bytes per pixel is exactly 2^32 bytes, one more than
    // UINT32_MAX, and is refused. The multiplication then catches image counts that push a smaller
    // image over the limit.
    if (imageCount < 0 || imageSize > UINT32_MAX || __builtin_mul_overflow(uint32_t(imageSize), uint32_t(imageCount), &total)
        || __builtin_add_overflow(total, uint32_t(GetBytesForOnePixel(format)), &total))
        return false;
    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture, dimension);
        // This flag keeps InitTextureInternal from allocating CPU storage, since the pixels belong
        // to the native texture.
        flags = EInitFlags(flags | kExternalTexture);
    }
    InitTextureInternal(width, height, format, imageSize, flags, imageCount, mipCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, uint64_t imageSize, EInitFlags flags,
                                    int imageCount, int mipCount)
{
    // Keeping the device texture means that only the CPU block is replaced, and the handles go on
    // showing the old contents until the next upload.
    if ((flags & kKeepGfxTexture) != 0)
    {
        if (m_TexData != nullptr)
            m_TexData->Release();
        m_TexData = nullptr;
    }
    else
        DestroyTexture();

    // Must come after DestroyTexture, which reads the old flags to decide whether a native texture
    // has to be unregistered.
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = int64_t(imageSize);
    m_ImageCount = imageCount;
    const bool mipMaps = (flags & kMipmapMask) != 0;
    m_GPUWidth = GetNextAllowedTextureSize(width, mipMaps, format);
    m_GPUHeight = GetNextAllowedTextureSize(height, mipMaps, format);
    const int fullChain = CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1);
    // A count outside the chain falls back to 1 rather than being clamped: 256x256 has 9 levels,
    // so 9 is kept but 10 gives 1.
    m_MipCount = mipCount > 0 && mipCount <= fullChain ? mipCount : 1;
    if ((flags & kExternalTexture) == 0)
    {
        const MemLabelId label = GetMemoryLabel().identifier == kMemTextureCacheId ? GetMemoryLabel() : kMemTexture;
        m_TexData = SharedTextureData::Create(label, width, height, format, imageSize, imageCount, m_MipCount, true,
                                              (flags & kDontFillNewStorage) == 0);
    }
    SetTexelSize(1.0f / float(m_GPUWidth), 1.0f / float(m_GPUHeight));
    UpdatePOTStatus();
}

// Copy on write: a count of 1 means that this texture is the sole owner and may write in place.
// Otherwise it moves to its own clone, and other holders, such as a device still reading an
// upload, keep the old bytes unchanged.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = m_TexData->Clone();
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference* view, int image, int mip)
{
    // Compressed formats store blocks, not single pixels, so they offer no writable view.
    if (m_TexData == nullptr || IsAnyCompressedTextureFormat(m_TexData->GetFormat()))
        return false;
    if (image < 0 || image >= m_TexData->GetImageCount() || mip < 0 || mip >= m_TexData->GetMipCount())
        return false;
    // Must precede taking the view, which would otherwise point into the shared block.
    UnshareTextureData();
    return m_TexData->GetImageReference(view, image, mip);
}

void Texture2D::UpdatePOTStatus()
{
    // Judged on the texture's own size, not on the size the device holds: a 100x64 texture stored
    // as 128x64 counts as not a power of two.
    m_PowerOfTwo = ::IsPowerOfTwo(m_Width) && ::IsPowerOfTwo(m_Height);
}

bool Texture2D::IsNPOTAllowed() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotTextureSupport == 0)
        return false;
    if (caps.npotTextureSupport == 1 && caps.npotCompressedNeedsPOT && IsAnyCompressedTextureFormat(GetStorageFormat()))
        return false;
    return IsNPOTTextureAllowed(HasMipMap());
}

TextureID Texture2D::GetUnscaledTextureID() const
{
    // Falls back on the main handle until a padded version exists, so callers get a usable ID
    // either way.
    return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID;
}

Vector2f Texture2D::GetNpotTexelSize() const
{
    if (m_UnscaledUploaded)
        return Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height));
    return GetTexelSize();
}

// Allocates a block of the size the device allows for this format, without copying pixels.
// m_TexData must exist, as its label and image count are reused. The caller owns the returned
// reference.
SharedTextureData* Texture2D::AllocateScaledOrPaddedData(TextureFormat format) const
{
    const bool mipMaps = HasMipMap();
    const int width = GetNextAllowedTextureSize(m_Width, mipMaps, format);
    const int height = GetNextAllowedTextureSize(m_Height, mipMaps, format);
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    const uint64_t imageSize = mipMaps ? CalculateImageMipMapSize(width, height, format)
                                       : CalculateImageSize(width, height, format);
    return SharedTextureData::Create(m_TexData->GetLabel(), width, height, format, imageSize, m_TexData->GetImageCount(),
                                     mipCount, true, true);
}

// Hands back two references, each of which the caller must release, even when both name the same
// block. Requires m_TexData.
void Texture2D::CreateScaledAndPaddedData(SharedTextureData** scaled, SharedTextureData** padded)
{
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = GetStorageFormat();
    const int multiple = GetTextureSizeAllowedMultiple(format);
    // The size already suits the device, so no pixels are copied: both results are m_TexData
    // itself, with one added reference for each.
    if (m_Width % multiple == 0 && m_Height % multiple == 0 && (m_PowerOfTwo || IsNPOTAllowed()))
    {
        m_TexData->AddRef();
        m_TexData->AddRef();
        *scaled = *padded = m_TexData;
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        return;
    }
    SharedTextureData* paddedCopy = AllocateScaledOrPaddedData(format);
    SharedTextureData* scaledCopy = nullptr;
    // Where non-power-of-two sizes are not allowed, 100x60 gives two 128x64 blocks, one scaled and
    // one padded. With kTexUsageAlwaysPadded the scaled one is left out. A compressed source
    // yields an uncompressed RGBA32 scaled block, while the padded one keeps its format.
    if (m_UsageMode != kTexUsageAlwaysPadded)
        scaledCopy = AllocateScaledOrPaddedData(IsAnyCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
    {
        for (int mip = 0; mip < m_MipCount; ++mip)
        {
            if (scaledCopy != nullptr)
                TextureOp<SharedTextureData>::ExtractMipLevel(*m_TexData, *scaledCopy, image, mip, false, true);
            TextureOp<SharedTextureData>::ExtractMipLevel(*m_TexData, *paddedCopy, image, mip, true, false);
        }
    }
    if (scaledCopy != nullptr)
    {
        *scaled = scaledCopy;
        *padded = paddedCopy;
        return;
    }
    *scaled = paddedCopy;
    m_TexData->AddRef();
    *padded = m_TexData;
}

// Sends the CPU block to the main handle and, if the device size differs, a padded version to the
// second one. For a non-readable texture this consumes the block, so a repeat needs the data
// loaded again.
void Texture2D::UploadTexture(int)
{
    if (m_TexData == nullptr)
    {
        if ((m_InitFlags & kExternalTexture) != 0)
            WarningStringObject("You are trying to upload data for texture created with external texture pointer",
                                GetInstanceID());
        else
            ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    // A player whose device is a stand-in has no main device to upload into.
    GfxDevice* mainDevice = GetUncheckedGfxDevice();
    if (mainDevice == nullptr)
        return;
    GfxDevice& device = *mainDevice;

    SharedTextureData* scaled = nullptr;
    SharedTextureData* padded = nullptr;
    CreateScaledAndPaddedData(&scaled, &padded);
    if (m_UsageMode == kTexUsageAlwaysPadded)
    {
        m_GPUWidth = scaled->GetWidth();
        m_GPUHeight = scaled->GetHeight();
        SetTexelSize(1.0f / float(m_GPUWidth), 1.0f / float(m_GPUHeight));
    }

    int mipCount = m_MipCount;
    const GfxDeviceRenderer renderer = device.GetRenderer();
    const bool openGL = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x
                        || renderer == kGfxRendererOpenGLCore;
    if (openGL && !GetGraphicsCaps().usesImmutableTextureStorage)
        mipCount = HasMipMap() ? CalculateMipMapCount3D(m_GPUWidth, m_GPUHeight, 1) : 1;

    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();
    UploadTextureDataParams params;
    params.textureID = m_TexID;
    params.data = scaled->GetData();
    params.dataSize = scaled->GetImageSize();
    params.width = scaled->GetWidth();
    params.height = scaled->GetHeight();
    params.mipCount = mipCount;
    params.format = scaled->GetFormat();
    params.fallbackFormat = m_ForcedFallbackFormat;
    params.uploadFlags = 1u | (m_IsReadable ? 2u : 0u);
    params.usageMode = m_UsageMode;
    params.colorSpace = colorSpace;
    params.mipLevelsToSkip = GetMasterTextureLimit();
    params.device = &device;
    // Padding makes the real picture smaller than the block around it, so one more level is kept
    // to make up for the lost detail.
    params.keepOneMoreLevel = m_UsageMode == kTexUsageAlwaysPadded
                              && (scaled->GetWidth() > m_Width || scaled->GetHeight() > m_Height);
    params.downscaleFallback = m_DownscaleFallback;
    UploadTexture2DData(params);

    RegisterTextureID(m_TexID, this);
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), scaled->GetMipCount() > 1, colorSpace,
                            GetShadowSamplingMode(),
                            !::IsPowerOfTwo(scaled->GetWidth()) || !::IsPowerOfTwo(scaled->GetHeight()));
    m_Uploaded = true;
    // The device drops this reference once the upload has read the bytes.
    device.ReleaseSharedTextureData(scaled);

    // The padded block was not handed to the device in this case, so its reference can be dropped
    // at once instead of through the device.
    if (m_UsageMode == kTexUsageAlwaysPadded || (m_Width == m_GPUWidth && m_Height == m_GPUHeight))
        padded->Release();
    else
    {
        m_UnscaledUploaded = true;
        // The same parameters are used again for the second handle; the fields not set here, such
        // as the colour space and the levels to skip, carry over from the first upload.
        params.textureID = m_UnscaledTexID;
        params.data = padded->GetData();
        params.dataSize = padded->GetImageSize();
        params.width = padded->GetWidth();
        params.height = padded->GetHeight();
        params.format = padded->GetFormat();
        params.uploadFlags = 1u;
        params.keepOneMoreLevel = padded->GetWidth() > m_Width || padded->GetHeight() > m_Height;
        UploadTexture2DData(params);
        RegisterTextureID(m_UnscaledTexID, this);
        m_TextureSettings.Apply(device, m_UnscaledTexID, GetDimension(), padded->GetMipCount() > 1, colorSpace,
                                GetShadowSamplingMode(),
                                !::IsPowerOfTwo(padded->GetWidth()) || !::IsPowerOfTwo(padded->GetHeight()));
        device.ReleaseSharedTextureData(padded);
    }

    device.SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
    {
        // This drops just the texture's own reference. If the device was given the same block, its
        // reference keeps the bytes alive until it has read them.
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Texture2D::UpdateImageData()
{
    // The mip levels must be rebuilt first, as the upload sends the block as it stands and may
    // then release it.
    RebuildMipMap();
    UploadTexture(0);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(0);
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.ClearUnsupportedSettingsForColorFormat(GetStorageFormat());
    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), !m_PowerOfTwo);
    // Both handles need the same sampler settings, or the padded version would filter or wrap
    // differently from the main one.
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                !m_PowerOfTwo);
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 32) != 0)
        return;
    // The upload from memory happens only for a texture without stream data: for a streamed one
    // the check has already released m_TexData, whatever it returned.
    if (!VerifyFileTextureUploadCompletion() && m_TexData != nullptr)
        UploadTexture(0);
}

void Texture2D::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    CreateFileTextureUploadInstruction(1, 0);
}

bool Texture2D::VerifyFileTextureUploadCompletion()
{
    if (!HasStreamData())
        return false;
    // The registry belongs to the main thread, so the second handle is entered here and not in
    // UpdateFileTextureUploadInstruction, which prepares it during loading.
    if ((m_Width != m_GPUWidth || m_Height != m_GPUHeight) && m_UsageMode != kTexUsageAlwaysPadded)
        RegisterTextureID(m_UnscaledTexID, this);
    const bool handled = Super::VerifyFileTextureUploadCompletion();
    if (m_TexData != nullptr)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
    return handled;
}

// Describes the file range and sizes for a streamed upload, and already updates the texture's own
// texel size and upload flags as if it had finished.
void Texture2D::UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count)
{
    const TextureFormat format = m_TextureFormat;
    int mipCount = m_MipCount;
    int width = m_Width;
    int height = m_Height;
    uint64_t offset = m_StreamData.offset;
    if (count != 0 && m_TextureDimension != kTexDimCUBE)
    {
        int skipped = 0;
        // For a 256x256 RGBA32 texture with 9 levels and a count of 1, the offset moves on by
        // 262144 bytes, the size becomes 128x128 and 8 levels remain.
        SkipMipLevelsForTextureUpload(int(count), format, mipCount, &offset, &width, &height, &skipped, false);
        mipCount -= skipped;
    }
    instruction->SetMipCount(mipCount);
    instruction->format = format;
    instruction->paddedImage.format = format;
    instruction->path = GetAbsoluteStreamPath();
    instruction->fileOffset = offset;
    instruction->width = width;
    instruction->height = height;
    instruction->mipLevelsToSkip = count;
    const bool mipMaps = HasMipMap();
    if (IsCompressedCrunchTextureFormat(format))
        instruction->dataSize = m_StreamData.size;
    else
        instruction->dataSize = mipMaps ? CalculateImageSizeWithMipCount(width, height, format, mipCount)
                                        : CalculateImageSize(width, height, format);
    instruction->imageCount = m_ImageCount;
    instruction->SetHasMipMaps(mipMaps);

    const int multiple = GetTextureSizeAllowedMultiple(format);
    if (width % multiple == 0 && height % multiple == 0 && (m_PowerOfTwo || IsNPOTAllowed()))
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    else
    {
        instruction->SetNeedsScaledPadded(true);
        TextureData& padded = instruction->paddedImage;
        TextureData& scaled = instruction->scaledImage;
        scaled.format = IsAnyCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        TextureOp<TextureData>::SetSize(&padded, padded.format, mipMaps, width, height);
        TextureOp<TextureData>::SetSize(&scaled, scaled.format, mipMaps, width, height);
        padded.imageCount = scaled.imageCount = m_ImageCount;
        if (m_UsageMode == kTexUsageAlwaysPadded)
        {
            m_GPUWidth = scaled.width;
            m_GPUHeight = scaled.height;
        }
    }
    // SetSize leaves the mip count alone, so both images get the count that remains after
    // skipping.
    instruction->paddedImage.mipCount = instruction->scaledImage.mipCount = mipCount;
    const int allowedWidth = GetNextAllowedTextureSize(width, mipMaps, format);
    const int allowedHeight = GetNextAllowedTextureSize(height, mipMaps, format);
    if ((allowedWidth != width || allowedHeight != height) && m_UsageMode != kTexUsageAlwaysPadded)
    {
        instruction->SetUploadsUnscaled(true);
        instruction->unscaledTextureID = m_UnscaledTexID;
        // Set while the upload is still pending, so that GetUnscaledTextureID returns the second
        // handle and DeleteGfxTexture cleans it up.
        m_UnscaledUploaded = true;
    }
    if (m_UsageMode == kTexUsageAlwaysPadded)
        SetTexelSize(1.0f / float(m_GPUWidth), 1.0f / float(m_GPUHeight));
    m_Uploaded = true;
}

// Removes the device contents but keeps both handles, so a later upload appears under the same
// IDs. The flags are cleared even without a device, which makes a second call harmless for both
// deletions.
void Texture2D::DeleteGfxTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if ((m_InitFlags & kExternalTexture) != 0 && m_TexID.IsValid() && device != nullptr)
        device->UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_UnscaledTexID);
        m_UnscaledUploaded = false;
    }
}

void Texture2D::DestroyTexture()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
    DeleteGfxTexture();
}

void Texture2D::MainThreadCleanup()
{
    // The contents must go while the handles are still valid. The second handle is then
    // unregistered before it is freed, so that a reused ID cannot lead back to this texture.
    DeleteGfxTexture();
    UnregisterTextureID(m_UnscaledTexID);
    if (m_UnscaledTexID.IsValid())
        FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // Contents that cannot be uploaded again would be lost for good, so they go only when forced.
    if (m_Unreloadable && !force)
        return;
    DeleteGfxTexture();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_Unreloadable)
        return;
    // A non-readable texture dropped its block after its last upload, and UploadTexture would just
    // log an error, so the route through storage is tried first.
    if (ReloadFromStorageIfNeeded(m_TexData, m_IsReadable))
        return;
    UploadTexture(0);
}

bool Texture2D::CanReuploadDataToGfxDevice() const
{
    if (m_Unreloadable || (m_InitFlags & kExternalTexture) != 0)
        return false;
    // A readable texture qualifies even with no block at present; a non-readable one without a
    // block depends on its file being available.
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return QueryPersistentManagerForDataAvailability();
}

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Texture2DAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
} // namespace

// Rounds the size before computing imageSize, so that the byte count matches the stored
// dimensions. It covers a single image; the caller sets the image and mip counts.
void TextureOp<TextureData>::SetSize(TextureData* data, TextureFormat format, bool mipMaps, int width, int height)
{
    data->width = GetNextAllowedTextureSize(width, mipMaps, format);
    data->height = GetNextAllowedTextureSize(height, mipMaps, format);
    data->imageSize = mipMaps ? CalculateImageMipMapSize(data->width, data->height, format)
                              : CalculateImageSize(data->width, data->height, format);
}

VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(Texture2D, 28, "", kNoClassCallbacks, s_Texture2DAttributes)
