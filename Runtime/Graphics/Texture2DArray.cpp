/*
 * Creates, uploads, mip-maps and serializes a stack of 2D slices kept in one CPU block.
 * InitTexture or a reading Transfer sets the sizes and the bytes per slice; UploadTexture and
 * RebuildMipMap then step through the block with that slice size as the stride. Loaded sizes and
 * loaded byte counts are stored separately and can disagree, so both methods compare them with
 * m_DataSize before slices are read or written. For uploads that come from a file,
 * UpdateFileTextureUploadInstruction describes the same layout without touching the CPU block.
 */
#include "Runtime/Graphics/Texture2DArray.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};

// Shared gate for creation and upload: InitTexture reports an error when it fails, while
// UploadTexture just returns.
bool Has2DArrays()
{
    return (GetGraphicsCaps().shaderCaps & kShaderRequire2DArray) != 0;
}
} // namespace

// A slice size of zero marks the texture as having nothing to upload, so UploadTexture returns
// quietly until InitTexture or a load has filled the fields.
Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode)
    : LayeredTexture(label, mode), m_Width(0), m_Height(0), m_Depth(0), m_SliceSize(0)
{
}

Texture2DArray::~Texture2DArray()
{
}

// Every check and the allocation come before the first assignment, which is what keeps the old
// contents on failure. The method fills CPU storage and makes no upload call itself.
bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!Has2DArrays())
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for Texture2DArray", int(format)).c_str(), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range width (got %i max supported %i)", width,
                                 caps.maxTextureSize).c_str(), GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range height (got %i max supported %i)", height,
                                 caps.maxTextureSize).c_str(), GetInstanceID());
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth,
                                 caps.maxTextureArraySlices).c_str(), GetInstanceID());
        return false;
    }
    // Depth is passed as 1 because slices do not shrink from level to level; only width and height
    // decide the length of the chain.
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    // The offset of the level just past the last one equals the size of all levels together. A 4 x
    // 4 slice with 4 bytes per pixel and 3 levels takes 64 + 16 + 4 = 84 bytes, so 10 slices take
    // 840.
    const uint64_t sliceSize = CalculateMipMapOffset(width, height, format, mipCount);
    const uint64_t total = sliceSize * uint64_t(depth);
    // The multiplication above is done in 64 bits so that an oversized total is seen here instead
    // of wrapping. Single-level 2048 x 2048 slices of 4 bytes per pixel take 16 MiB each: 127 of
    // them pass, 128 reach 2147483648 and are refused.
    if (total > 2147483647ull)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    // A failed allocation returns false without a message, unlike the checks above.
    uint8_t* data = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTexture, std::max<size_t>(size_t(total), 1), 32));
    if (data == nullptr)
        return false;
    std::memset(data, 0xFF, size_t(total));
    ReplaceData(data, total, format, mipCount);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_SliceSize = sliceSize;
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture2DArray::UploadTexture()
{
    if (!Has2DArrays() || m_Data == nullptr || m_SliceSize == 0)
        return;
    // The device reads every slice's levels: bytes short of them upload nothing.
    const bool sane = SizesAreSane(m_Width, m_Height, m_Depth, m_MipCount) && IsValidTextureFormat(m_Format);
    // The size is computed only for sane dimensions and a valid format; otherwise it stays 0 and
    // the test below rejects the texture through its first condition.
    const uint64_t needed = sane ? CalculateMipMapOffset(m_Width, m_Height, m_Format, m_MipCount) * uint64_t(m_Depth) : 0;
    // Three separate shortfalls are caught: strides that overrun the block, levels of all slices
    // that overrun it, and one slice's levels that overrun the stride. With 10 slices of 84 bytes
    // and a loaded block of 640, the stride is 64; 10 x 64 fits the block, but the needed 840 does
    // not. The order matters, as the last size calculation must not run on insane values.
    if (!sane || m_SliceSize * uint64_t(m_Depth) > m_DataSize || needed > m_DataSize
        || CalculateMipMapOffset(m_Width, m_Height, m_Format, m_MipCount) > m_SliceSize)
    {
        ErrorStringObject(Format("Texture2DArray '%s' has %llu bytes of image data, short of what %d slices of %dx%d "
                                 "with %d mips need; nothing is uploaded",
                                 GetName(), (unsigned long long)m_DataSize, m_Depth, m_Width, m_Height, m_MipCount).c_str(),
                          GetInstanceID());
        return;
    }
    UploadToMainDevice([&](GfxDevice& device) {
        device.UploadTexture2DArray(m_TexID, m_Data, size_t(m_SliceSize), m_Width, m_Height, m_Depth,
                                    GetCubeOrArrayGraphicsFormat(m_Format, GetActiveTextureColorSpace()), m_MipCount, 0);
    });
}

// Changes the CPU bytes only. Level 0 of each slice is the source, and the levels below it are
// overwritten.
void Texture2DArray::RebuildMipMap()
{
    if (!CanRebuildMipMap("Rebuilding mipmaps of compressed 2DArray textures is not supported"))
        return;
    // The mip builder writes the full chain: a slice holding fewer levels
    // gets them through a scratch chain instead of being written past.
    const size_t chainSize = size_t(CalculateImageMipMapSize(m_Width, m_Height, m_Format));
    const size_t levelSize = size_t(CalculateImageSize(m_Width, m_Height, m_Format));
    const size_t sliceSize = size_t(m_SliceSize);
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // The scratch buffer stays empty when the stride has room for a full chain, and the loop uses
    // that emptiness to choose between building in place and building aside.
    if (chainSize > sliceSize)
        scratch.resize_uninitialized(chainSize + size_t(GetBytesForOnePixel(m_Format)), kExactResize);
    // The second condition stops at the last slice lying wholly inside the block, so a block
    // shorter than the depth implies is not overrun.
    for (int slice = 0; slice < m_Depth && uint64_t(slice + 1) * sliceSize <= m_DataSize; ++slice)
    {
        uint8_t* bytes = m_Data + size_t(slice) * sliceSize;
        if (scratch.empty())
        {
            CreateMipMap(bytes, m_Width, m_Height, 1, m_Format);
            continue;
        }
        // With a stride smaller than level 0 the copy below would read into the next slice or past
        // the block. The stride is the same for all slices, so the whole rebuild ends.
        if (levelSize > sliceSize)
            return;
        std::memcpy(scratch.data(), bytes, levelSize);
        CreateMipMap(scratch.data(), m_Width, m_Height, 1, m_Format);
        // Only the levels that fit the stride are copied back. A 4 x 4 slice with 4 bytes per
        // pixel and 2 levels has a stride of 80 against a chain of 84: the first 80 bytes return
        // and the 1 x 1 level is dropped.
        std::memcpy(bytes, scratch.data(), sliceSize);
    }
}

void Texture2DArray::UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int)
{
    FillFileTextureUploadInstruction(instruction);
    instruction->width = m_Width;
    instruction->height = m_Height;
    const uint64_t sliceSize = CalculateMipMapOffset(m_Width, m_Height, m_Format, m_MipCount);
    // Crunched data has no length that follows from the dimensions, so the byte count comes from
    // the stream record; other formats have theirs calculated.
    if (IsCompressedCrunchTextureFormat(m_Format))
        instruction->dataSize = m_StreamData.size;
    else
        instruction->dataSize = sliceSize * uint64_t(m_Depth);
    instruction->sliceDataSize = sliceSize;
}

// Reading and writing run through the same sequence, so the order of these calls is the stored
// layout and has to stay in step with existing data.
template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_Depth, "m_Depth", 16);
    TransferFormat(transfer);
    transfer.Transfer(m_MipCount, "m_MipCount", 16);
    // The stored field is 32 bits wide. Totals accepted by InitTexture stay below 2 GiB and fit.
    uint32_t storedDataSize = uint32_t(m_DataSize);
    transfer.Transfer(storedDataSize, "m_DataSize", 16);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    TransferColorSpace(transfer);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    // The callback supplies the buffer for the image bytes. It gives null only when there are no
    // bytes and the transfer supports asynchronous upload; otherwise even zero bytes get a
    // one-byte block.
    TransferImageData(transfer, [&](uint32_t byteCount) -> uint8_t* {
        if (byteCount == 0 && SupportsAsyncUpload(transfer))
            return nullptr;
        return static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTexture, std::max<size_t>(byteCount, 1), 32));
    });
    if constexpr (TransferFunction::IsReading())
    {
        // The slice size is not stored but derived: 840 bytes over 10 slices give 84. Empty data
        // or a depth of zero gives 0, which also avoids a division by zero.
        m_SliceSize = storedDataSize != 0 && m_Depth > 0 ? storedDataSize / uint32_t(m_Depth) : 0;
        // Zero dimensions fall back to a texel size of 1 instead of dividing by zero.
        SetTexelSize(m_Width > 0 ? 1.0f / float(m_Width) : 1.0f, m_Height > 0 ? 1.0f / float(m_Height) : 1.0f);
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(Texture2DArray, 187, "", kNoClassCallbacks, s_Attributes)
