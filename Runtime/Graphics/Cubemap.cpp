/*
 * Moves six-faced pixel data from CPU storage to the graphics device, for single cubes and for
 * arrays of them. A Cubemap takes its storage from Texture2D and adds the cube rules: square
 * faces, six images, clamped wrapping; its upload goes through UploadCubemapData, which decodes
 * crunched data on the way. A CubemapArray keeps one block laid out face after face, and
 * m_FaceSize is the stride that upload and mip rebuilding share, so InitTexture or Transfer must
 * have set it first. Textures whose pixels stay in a side file fill an upload instruction instead.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// At namespace scope because the attribute table below stores its address.
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_CubemapArrayAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
} // namespace

GraphicsFormat GetCubeOrArrayGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace)
{
    const GraphicsFormat chosen = GetGraphicsFormat(format, colorSpace);
    // Only a request for another colour space falls back. A linear request that finds no entry
    // returns kFormatNone as it is.
    if (colorSpace != kTexColorSpaceLinear && chosen == kFormatNone)
        return GetGraphicsFormat(format, kTexColorSpaceLinear);
    return chosen;
}

// Decoding overwrites the by-value data, size, faceSize and format, so the device call at the end
// sees plain data whichever branch ran.
bool UploadCubemapData(TextureID textureID, const uint8_t* data, uint64_t size, uint64_t faceSize, int width, int height,
                       int mipCount, TextureFormat format, uint32_t uploadFlags, TextureColorSpace colorSpace,
                       GfxDevice& device)
{
    uint8_t* decoded = nullptr;
    if (IsCompressedCrunchTextureFormat(format))
    {
        // Only crunched data must be present here; for other formats a null pointer goes on to the
        // device call unchanged.
        if (data == nullptr)
            return false;
        // The decoder takes the size as 32 bits, in and out, so a larger count is capped instead
        // of wrapping: 5 GiB becomes 4294967295, not 1 GiB.
        uint32_t decodedSize = uint32_t(std::min<uint64_t>(size, UINT32_MAX));
        // This also changes format to the decoded block format, which is why the graphics format
        // is looked up only afterwards.
        decoded = DecompressCrunch(data, decodedSize, format, mipCount, width, height, 6, kMemTempAlloc);
        if (decoded == nullptr)
            return false;
        data = decoded;
        size = decodedSize;
        // The decoded faces are back to back and equally long, so a sixth of the buffer is the
        // stride: 196608 bytes give 32768 per face.
        faceSize = decodedSize / 6;
        // The decoded bytes are freed below, so the device must copy them.
        uploadFlags &= ~1u;
    }
    device.UploadTextureCube(textureID, data, int(size), int(faceSize), width,
                             GetCubeOrArrayGraphicsFormat(format, colorSpace), mipCount, uploadFlags);
    if (decoded != nullptr)
        VORLA_FREE(kMemTempAlloc, decoded);
    return true;
}

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_SourceTextures(label)
{
    // Six empty references from the start, so the array has its full length before anything is
    // loaded or assigned.
    m_SourceTextures.resize_initialized(6, PPtr<Texture2D>());
}

Cubemap::~Cubemap()
{
}

// The image count argument is ignored and 6 is passed on. Both checks come before the base call,
// so a refusal leaves the existing storage alone.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, EInitFlags flags, int, int mipCount,
                          intptr_t nativeTexture, TextureDimension dimension)
{
    // A mipCount of 5 means mips whatever the flags say, -1 leaves the choice to kMipmapMask, and
    // 0 or 1 means none. The result feeds only the size check; mipCount itself is passed on
    // unchanged.
    const bool mipMaps = mipCount > 1 || (mipCount == -1 && (flags & kMipmapMask) != 0);
    if ((!::IsPowerOfTwo(width) || !::IsPowerOfTwo(height)) && !IsNPOTTextureAllowed(mipMaps))
    {
        ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
        return false;
    }
    if (height != width)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture, dimension);
}

void Cubemap::UploadTexture(int)
{
    // Reports without returning: null storage goes on as a null pointer with zero sizes, and a
    // total above the stored byte count is cut below.
    if (GetGPUWidth() != GetGPUHeight() || m_TexData == nullptr || m_TexData->GetImageCount() != 6)
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
    // m_TexData is copied into data only after this call, so data points to whatever storage the
    // call leaves in place.
    UnshareTextureData();
    // A player whose device is a stand-in has no main device to upload into.
    GfxDevice* mainDevice = GetUncheckedGfxDevice();
    if (mainDevice == nullptr)
        return;
    GfxDevice& device = *mainDevice;
    SharedTextureData* data = m_TexData;
    // The member format counts only without storage, with -1 read as ARGB32; storage brings its
    // own format below.
    TextureFormat format = m_TextureFormat == TextureFormat(-1) ? kTexFormatARGB32 : m_TextureFormat;
    const uint8_t* bytes = nullptr;
    uint64_t faceSize = 0;
    uint64_t total = 0;
    if (data != nullptr)
    {
        format = data->GetFormat();
        bytes = data->GetData();
        faceSize = data->GetImageSize();
        // A crunched stream is taken whole, at m_CompleteImageSize; otherwise six faces of, say,
        // 1024 bytes make 6144.
        total = IsCompressedCrunchTextureFormat(format) ? uint64_t(m_CompleteImageSize) : faceSize * 6;
        // What the device reads must lie in the storage.
        total = std::min<uint64_t>(total, data->GetDataSize());
        // With flag bit 0 set the device may read the storage after the upload call returns, so it
        // gets a reference of its own. ReleaseSharedTextureData takes that over on success; the
        // failure branch drops it.
        data->AddRef();
    }
    if (!UploadCubemapData(m_TexID, bytes, total, faceSize, GetGPUWidth(), GetGPUHeight(), m_MipCount, format, 1,
                           GetActiveTextureColorSpace(), device))
    {
        ErrorStringObject("Decrunching failed.", GetInstanceID());
        // The device never got the reference taken for it.
        if (data != nullptr)
            data->Release();
        return;
    }
    ReleaseSharedTextureData(device, data);
    RegisterTextureID(m_TexID, this);
    // Set before ApplySettings, so that clamping is what gets applied, whatever wrap modes were
    // loaded.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    device.SetTextureName(m_TexID, GetName());
    // Unreadable textures give up their CPU copy here. This drops the texture's own reference,
    // separate from the one taken for the device above.
    if (!m_IsReadable && m_TexData != nullptr)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

// Guards the base rebuild: a texture without mips returns silently, while compressed storage and
// an image count other than six are reported and left unchanged.
void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsAnyCompressedTextureFormat(GetStorageFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    // Each face's chain from its level 0, as the 2D texture rebuilds its images.
    Texture2D::RebuildMipMap();
}

void Cubemap::UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int)
{
    instruction->format = m_TextureFormat;
    instruction->path = GetAbsoluteStreamPath();
    instruction->fileOffset = m_StreamData.offset;
    // Here m_CompleteImageSize counts as one face: 1024 bytes with six images give a dataSize of
    // 6144 and a faceDataSize of 1024. The imageCount below stays 1, as the faces are described by
    // faceDataSize.
    instruction->dataSize = uint64_t(m_CompleteImageSize) * uint64_t(m_ImageCount);
    instruction->faceDataSize = uint64_t(m_CompleteImageSize);
    instruction->imageCount = 1;
    instruction->width = m_Width;
    instruction->height = m_Height;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    instruction->SetWrapU(kTexWrapClamp);
    instruction->SetWrapV(kTexWrapClamp);
    instruction->SetWrapW(kTexWrapClamp);
    instruction->SetNeedsScaledPadded(false);
    instruction->SetUploadsUnscaled(false);
    instruction->SetHasMipMaps(HasMipMap());
    // Set when the instruction is filled in, not when the upload completes.
    m_Uploaded = true;
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures", kAlignAfterField);
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
VORLA_IMPLEMENT_REGISTER_CLASS(Cubemap, 89, "", kNoClassCallbacks)

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode)
    : LayeredTexture(label, mode), m_Width(0), m_CubemapCount(0), m_FaceSize(0)
{
}

CubemapArray::~CubemapArray()
{
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((caps.shaderCaps & kShaderRequireCubeArray) == 0)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for TextureCubeArray", int(format)).c_str(), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range width (got %i max supported %i)", width,
                                 caps.maxTextureSize).c_str(), GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range height (got %i max supported %i)", height,
                                 caps.maxTextureSize).c_str(), GetInstanceID());
        return false;
    }
    // Widened before multiplying, since 400000000 cube maps times 6 would overflow an int. With a
    // limit of 2048 slices 341 cube maps pass (2046 slices) and 342 do not (2052).
    if (cubemapCount < 1 || int64_t(cubemapCount) * 6 > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                 caps.maxTextureArraySlices / 6).c_str(), GetInstanceID());
        return false;
    }
    int mipCount = 1;
    // One level for each halving down to 1, plus the first: 256 gives 9 levels, and 100 gives 7
    // (100, 50, 25, 12, 6, 3, 1).
    if (mipMaps)
        for (int w = width; w > 1; w >>= 1)
            ++mipCount;
    const uint64_t faceSize = CalculateMipMapOffset(width, width, format, mipCount);
    const uint64_t total = faceSize * uint64_t(cubemapCount) * 6;
    // Below this limit total and faceSize both fit 32 bits, so the casts further down lose
    // nothing.
    if (total >= (1ull << 31))
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTexture, size_t(total), 32));
    if (data == nullptr)
        return false;
    std::memset(data, 0xFF, size_t(total));
    // The first change to the object, placed after the last step that can fail.
    ReplaceData(data, uint32_t(total), format, mipCount);
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_FaceSize = uint32_t(faceSize);
    SetTexelSize(1.0f / float(width), 1.0f / float(width));
    return true;
}

void CubemapArray::UploadTexture()
{
    if ((GetGraphicsCaps().shaderCaps & kShaderRequireCubeArray) == 0 || m_Data == nullptr || m_FaceSize == 0)
        return;
    UploadToMainDevice([&](GfxDevice& device) {
        device.UploadTextureCubeArray(m_TexID, m_Data, m_FaceSize, m_Width, m_CubemapCount,
                                      GetCubeOrArrayGraphicsFormat(m_Format, GetActiveTextureColorSpace()), m_MipCount, 0);
    });
}

void CubemapArray::RebuildMipMap()
{
    if (!CanRebuildMipMap("Rebuilding mipmaps of compressed CubemapArray textures is not supported"))
        return;
    // Each face holds the full chain of its size (InitTexture made it so).
    for (int face = 0; face < 6 * m_CubemapCount; ++face)
    {
        // Stops at the first face that does not fit whole. With a face size of 1000 and 2500 bytes
        // of data, faces 0 and 1 are rebuilt and face 2 is not touched.
        if (uint64_t(face + 1) * m_FaceSize > m_DataSize)
            break;
        CreateMipMap(m_Data + size_t(face) * m_FaceSize, m_Width, m_Width, 1, m_Format);
    }
}

void CubemapArray::UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int)
{
    // Must run first: the size and mip count used below are read back from the instruction.
    FillFileTextureUploadInstruction(instruction);
    instruction->sliceDataSize = m_FaceSize;
    instruction->width = instruction->dataWidth;
    instruction->height = instruction->dataHeight;
    instruction->cubeCount = m_CubemapCount;
    // A crunched stream's length does not follow from its dimensions, so the stored stream size is
    // used; otherwise it is one mip chain times the layer count.
    if (IsCompressedCrunchTextureFormat(m_Format))
        instruction->dataSize = m_StreamData.size;
    else
        instruction->dataSize = CalculateMipMapOffset(instruction->width, instruction->height, m_Format,
                                                      instruction->GetMipCount()) * uint64_t(GetTextureLayerCount());
}

template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_CubemapCount, "m_CubemapCount");
    TransferFormat(transfer);
    transfer.Transfer(m_MipCount, "m_MipCount");
    // Holds the current count when writing and receives the stored one when reading; the image
    // data callback below uses it by reference.
    uint32_t storedDataSize = uint32_t(m_DataSize);
    transfer.Transfer(storedDataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    TransferColorSpace(transfer);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    TransferImageData(transfer, [&](uint32_t byteCount) -> uint8_t* {
        // The stride is not stored but derived: 12288 bytes for 2 cube maps are 12 faces of 1024
        // bytes.
        m_FaceSize = storedDataSize != 0 && m_CubemapCount > 0 ? uint32_t(storedDataSize / (6ull * uint64_t(m_CubemapCount)))
                                                               : 0;
        // Image data that is present but shorter than the faces describe
        // would be uploaded past its end: nothing of it is kept.
        bool fits = byteCount >= storedDataSize && m_Width >= 1 && m_Width <= 16384 && m_CubemapCount >= 1
                    && m_MipCount >= 1 && m_MipCount <= 15 && IsValidTextureFormat(m_Format);
        if (fits && !IsCompressedCrunchTextureFormat(m_Format))
            fits = CalculateMipMapOffset(m_Width, m_Width, m_Format, m_MipCount) <= m_FaceSize;
        if (byteCount != 0 && !fits)
        {
            ErrorStringObject(Format("CubemapArray '%s' has %u bytes of image data, short of what its %d cube maps of "
                                     "%dx%d with %d mips in format %d need (m_DataSize %u); it is kept without pixel data",
                                     GetName(), byteCount, m_CubemapCount, m_Width, m_Width, m_MipCount, int(m_Format),
                                     storedDataSize).c_str(),
                              GetInstanceID());
            // A zero stride makes UploadTexture return at once, and a zero m_DataSize stops
            // RebuildMipMap from touching a face.
            m_FaceSize = 0;
            m_DataSize = 0;
            return nullptr;
        }
        // Without bytes there is nothing to keep: the pixels come through
        // the asynchronous upload or not at all.
        if (byteCount == 0)
            return nullptr;
        return static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTexture, byteCount, 32));
    });
    // The texel size is not stored, so reading recomputes it; a width of 0 or less gives 1 instead
    // of a division by zero.
    if constexpr (TransferFunction::IsReading())
        SetTexelSize(m_Width > 0 ? 1.0f / float(m_Width) : 1.0f, m_Width > 0 ? 1.0f / float(m_Width) : 1.0f);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(CubemapArray, 188, "", kNoClassCallbacks, s_CubemapArrayAttributes)
