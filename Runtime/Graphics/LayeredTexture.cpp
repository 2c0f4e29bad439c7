/*
 * Keeps a layered texture's pixels in memory and its counterpart on the graphics device. m_Data
 * and m_DataSize describe the memory copy, which the object owns, and m_Uploaded tells whether a
 * device texture has to be deleted. Uploads go either through the file upload instruction
 * requested by AwakeFromLoadThreaded or through UploadTexture; FinishUpload marks the device copy
 * as present and may free the pixels. ReplaceData discards both copies before it takes new pixels.
 */
#include "Runtime/Graphics/LayeredTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>

LayeredTexture::LayeredTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Format(kTexFormatARGB32), m_Data(nullptr), m_DataSize(0), m_Uploaded(false),
      m_IsReadable(true), m_Unreloadable(false)
{
}

LayeredTexture::~LayeredTexture()
{
    FreeData();
    DeleteGfxTexture();
}

void LayeredTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

// 16384 is 2 to the 14th, and halving it down to 1 makes 15 levels, hence the mip limit.
bool LayeredTexture::SizesAreSane(int width, int height, int depth, int mipCount)
{
    return width >= 1 && width <= 16384 && height >= 1 && height <= 16384 && depth >= 1 && depth <= 16384
           && mipCount >= 1 && mipCount <= 15;
}

void LayeredTexture::FreeData()
{
    if (m_Data != nullptr)
        VORLA_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

// Takes ownership of data, which has to come from kMemTexture because FreeData releases it there.
// It must not be the current m_Data, which is freed here first. Nothing is uploaded.
void LayeredTexture::ReplaceData(uint8_t* data, uint64_t size, TextureFormat format, int mipCount)
{
    FreeData();
    DeleteGfxTexture();
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = data;
    m_DataSize = size;
}

// The flag makes repeated calls harmless, as when the destructor runs after MainThreadCleanup.
void LayeredTexture::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void LayeredTexture::MainThreadCleanup()
{
    DeleteGfxTexture();
    Texture::MainThreadCleanup();
}

void LayeredTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // Made in code without pixels yet: nothing to upload.
    if ((int(mode) & ~int(kInstantiateOrCreateFromCodeAwakeFromLoad)) == 0 && m_Data == nullptr)
        return;
    // Uploads directly only if the file upload requested by AwakeFromLoadThreaded didn't complete.
    if (!VerifyFileTextureUploadCompletion())
        UploadTexture();
}

void LayeredTexture::AwakeFromLoadThreaded()
{
    Texture::AwakeFromLoadThreaded();
    CreateFileTextureUploadInstruction(0, unsigned(GetMipmapCount()));
}

void LayeredTexture::UnloadFromGfxDevice(bool force)
{
    if (m_Unreloadable && !force)
        return;
    DeleteGfxTexture();
}

void LayeredTexture::UploadToGfxDevice()
{
    if (m_Unreloadable)
        return;
    if (ReloadFromStorageIfNeeded(m_Data, m_IsReadable))
        return;
    UploadTexture();
}

bool LayeredTexture::CanReuploadDataToGfxDevice() const
{
    return m_Data != nullptr || QueryPersistentManagerForDataAvailability();
}

void LayeredTexture::FinishUpload(GfxDevice& device)
{
    const bool freeData = CompleteUpload(device, m_IsReadable);
    m_Uploaded = true;
    // FreeData leaves m_DataSize alone, so it is cleared here; afterwards ExtractImageImpl returns
    // false for lack of pixels.
    if (freeData)
    {
        FreeData();
        m_DataSize = 0;
    }
}

// Mip levels are rebuilt before the upload so that the device gets the new ones.
void LayeredTexture::UpdateImageData(bool rebuildMipMaps)
{
    if (rebuildMipMaps)
        RebuildMipMap();
    UploadTexture();
}

bool LayeredTexture::CanRebuildMipMap(const char* compressedMessage) const
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return false;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject(compressedMessage, GetInstanceID());
        return false;
    }
    return true;
}

void LayeredTexture::FillFileTextureUploadInstruction(FileAssetUploadInstruction* instruction)
{
    instruction->format = m_Format;
    instruction->path = GetAbsoluteStreamPath();
    instruction->fileOffset = m_StreamData.offset;
    instruction->depth = GetTextureLayerCount();
    instruction->imageCount = 1;
    instruction->SetNeedsScaledPadded(false);
    instruction->SetUploadsUnscaled(false);
    instruction->SetHasMipMaps(HasMipMap());
    // Set as soon as the instruction is filled, so a later DeleteGfxTexture acts on the texture.
    m_Uploaded = true;
}

// Extracts the first level of the first layer, which sits at the start of m_Data.
bool LayeredTexture::ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool, int) const
{
    const int width = GetDataWidth();
    const int height = GetDataHeight();
    // Sizes come from stored files: past the largest texture their byte counts overflow.
    if (m_Data == nullptr || IsAnyCompressedTextureFormat(m_Format) || !IsValidTextureFormat(m_Format) || width < 1
        || height < 1 || width > 16384 || height > 16384 || uint64_t(CalculateImageSize(width, height, m_Format)) > m_DataSize)
        return false;
    // Filtering reads one pixel past the level; a level that ends the data is read from a padded copy.
    const size_t bytes = size_t(CalculateImageSize(width, height, m_Format));
    const size_t spare = size_t(GetBytesForOnePixel(m_Format));
    const uint8_t* pixels = m_Data;
    dynamic_array<uint8_t> padded(kMemTempAlloc);
    // A single-layer 4x4 RGBA32 texture without mips has 64 bytes, and 64 + 4 is past its end, so
    // a zero-padded copy is used; with mips it has more data and is read in place.
    if (bytes + spare > m_DataSize)
    {
        padded.resize_initialized(bytes + spare, 0);
        std::memcpy(padded.data(), m_Data, bytes);
        pixels = padded.data();
    }
    ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                          const_cast<uint8_t*>(pixels));
    destination->BlitImage(source, mode);
    return true;
}
