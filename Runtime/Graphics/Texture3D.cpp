/*
 * Creates, uploads and serializes volume textures whose levels lie end to end in one block.
 * CalculateMipOffset3D is the common measure: InitTexture sizes the block with it, while
 * UploadTexture and RebuildMipMap compare it with m_DataSize before touching levels. Blocks come
 * from AllocateTextureData, either through InitTexture, which hands them to ReplaceData, or
 * through the callback that Transfer gives to TransferImageData. Sizes read from a file go
 * straight into the members, so code using them has to check them first.
 */
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};

} // namespace

// Sums the levels from the largest down, so passing a level's index gives the byte offset where it
// starts. For 4x4x2 with 4 bytes per pixel, the levels take 128, 16 and 4 bytes: level 1 starts at
// 128 and three levels need 148.
uint64_t CalculateMipOffset3D(int mipCount, int width, int height, int depth, TextureFormat format)
{
    const uint64_t pixel = uint64_t(GetBytesFromTextureFormat(format));
    uint64_t offset = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined, so the shift stops at 31. Any further
        // level counts as a single pixel.
        const int shift = std::min(i, 31);
        // Each side stops at 1 by itself, so 8x2x1 goes on to 4x1x1, 2x1x1 and 1x1x1. The factors
        // are widened first to keep the product out of 32-bit arithmetic.
        offset += pixel * uint64_t(std::max(width >> shift, 1)) * uint64_t(std::max(height >> shift, 1))
                  * uint64_t(std::max(depth >> shift, 1));
    }
    return offset;
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode)
    : LayeredTexture(label, mode), m_Width(0), m_Height(0), m_Depth(0)
{
}

Texture3D::~Texture3D()
{
}

uint8_t* Texture3D::AllocateTextureData(int size, TextureFormat format, bool fill)
{
    const size_t bytes = size_t(size) + size_t(GetBytesForOnePixel(format));
    // A request for no bytes is raised to 1. The result can be null, which InitTexture checks
    // before it replaces anything.
    uint8_t* data = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTexture, std::max<size_t>(bytes, 1), 32));
    // The fill covers the extra pixel too. Without it the block is uninitialized and the caller
    // has to write it.
    if (data != nullptr && fill)
        std::memset(data, 0xCD, bytes);
    return data;
}

// All checks and the allocation come before ReplaceData and the size members, which is why a
// failure leaves the old contents intact. Nothing is uploaded here.
bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth)) && !IsNPOTTextureAllowed(mipMaps))
    {
        ErrorStringObject(Format("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth).c_str(),
                          GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture3D", int(format)).c_str(), GetInstanceID());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject(Format("Texture3D does not support compressed formats (format %d)", int(format)).c_str(),
                          GetInstanceID());
        return false;
    }
    const unsigned kMaxSize = 2048;
    // The unsigned casts let one comparison catch negative sizes as well: -1 becomes 4294967295.
    // Zero passes this test.
    if (unsigned(width) > kMaxSize || unsigned(height) > kMaxSize || unsigned(depth) > kMaxSize)
    {
        ErrorStringObject(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width,
                                 height, depth, int(kMaxSize)).c_str(), GetInstanceID());
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t size = CalculateMipOffset3D(mipCount, width, height, depth, format);
    // Keeps the size within the int that AllocateTextureData takes. With one level, 1024x1024x1024
    // passes at 1 byte per pixel and fails at 2, which is exactly 2 GiB.
    if (size >= (1ull << 31))
    {
        ErrorStringObject(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                                 depth).c_str(), GetInstanceID());
        return false;
    }
    uint8_t* data = AllocateTextureData(int(size), format, true);
    if (data == nullptr)
        return false;
    // Receives the size of the levels without the extra pixel of the allocation.
    ReplaceData(data, size, format, mipCount);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    SetTexelSize(width > 0 ? 1.0f / float(width) : 1.0f, height > 0 ? 1.0f / float(height) : 1.0f);
    return true;
}

void Texture3D::UploadTexture()
{
    if (!GetGraphicsCaps().has3DTextures || m_Data == nullptr)
        return;
    // The device reads every level: bytes short of them upload nothing.
    const bool sane = SizesAreSane(m_Width, m_Height, m_Depth, m_MipCount) && IsValidTextureFormat(m_Format)
                      && !IsAnyCompressedTextureFormat(m_Format);
    // The sanity test must come first, since the size formula counts bytes per pixel and is
    // meaningful only for sane sizes and a valid uncompressed format.
    if (!sane || CalculateMipOffset3D(m_MipCount, m_Width, m_Height, m_Depth, m_Format) > m_DataSize)
    {
        ErrorStringObject(Format("Texture3D '%s' has %llu bytes of image data, short of what %dx%dx%d with %d mips "
                                 "needs; nothing is uploaded",
                                 GetName(), (unsigned long long)m_DataSize, m_Width, m_Height, m_Depth, m_MipCount).c_str(),
                          GetInstanceID());
        return;
    }
    UploadToMainDevice([&](GfxDevice& device) {
        device.UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth,
                               GetGraphicsFormat(m_Format, kTexColorSpaceLinear), GetMipmapCount(), 0);
    });
}

// Rebuilds in place if the block can hold the full chain, through a scratch copy if it holds at
// least the top level, and otherwise does nothing.
void Texture3D::RebuildMipMap()
{
    if (!CanRebuildMipMap("Rebuilding mipmaps of compressed textures is not supported"))
        return;
    // The mip builder writes the full chain: a block holding fewer levels
    // gets them through a scratch chain instead of being written past.
    const int fullChain = CalculateMipMapCount3D(m_Width, m_Height, m_Depth);
    // For 4x4x4 at 1 byte per pixel the chain is 64 + 8 + 1 = 73 bytes and the top level 64. A
    // block of 72 bytes therefore takes the scratch path and gets its two levels back.
    const uint64_t chainSize = CalculateMipOffset3D(fullChain, m_Width, m_Height, m_Depth, m_Format);
    const uint64_t levelSize = CalculateMipOffset3D(1, m_Width, m_Height, m_Depth, m_Format);
    if (chainSize <= m_DataSize)
    {
        CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
        return;
    }
    if (levelSize > m_DataSize)
        return;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(size_t(chainSize) + size_t(GetBytesForOnePixel(m_Format)), kExactResize);
    // Only the top level is copied in, because the builder derives the others from it.
    std::memcpy(scratch.data(), m_Data, size_t(levelSize));
    CreateMipMap(scratch.data(), m_Width, m_Height, m_Depth, m_Format);
    // The block is smaller than the chain on this path, so this copy stays inside the scratch data
    // and drops the levels that do not fit.
    std::memcpy(m_Data, scratch.data(), size_t(m_DataSize));
}

void Texture3D::UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int)
{
    FillFileTextureUploadInstruction(instruction);
    instruction->width = m_Width;
    instruction->height = m_Height;
    // The length of crunched data does not follow from the dimensions, so the stored stream size
    // is used. Other formats are measured by their levels.
    if (IsCompressedCrunchTextureFormat(m_Format))
        instruction->dataSize = m_StreamData.size;
    else
        instruction->dataSize = CalculateMipOffset3D(m_MipCount, m_Width, m_Height, m_Depth, m_Format);
}

// Runs the same calls for reading and writing, directly on the members. Their order is the stream
// layout, and the format, sizes and level count must be in place before the image data callback
// and the texel size use them.
template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_Depth, "m_Depth", 16);
    TransferFormat(transfer);
    bool oldMipMap = false;
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsOldVersion(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            oldMipMap = true;
            // One level is passed to the sanity check because the real count is only being worked
            // out here. A set flag means a full chain: 16x8x4 gives 5 levels.
            m_MipCount = mipMap && SizesAreSane(m_Width, m_Height, m_Depth, 1)
                             ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth)
                             : 1;
        }
    }
    if (!oldMipMap)
        transfer.Transfer(m_MipCount, "m_MipCount", 16);
    transfer.Align();
    // Keeps the field's place in the stream. The value read is not used afterwards; the block is
    // sized by the byte count that the callback receives.
    uint32_t storedDataSize = uint32_t(m_DataSize);
    transfer.Transfer(storedDataSize, "m_DataSize", 16);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    TransferImageData(transfer, [&](uint32_t byteCount) -> uint8_t* {
        // No inline bytes and asynchronous upload available: no block is made in memory.
        if (byteCount == 0 && SupportsAsyncUpload(transfer))
            return nullptr;
        // The format comes from the file and may be invalid, while the allocation needs a pixel
        // size for its extra pixel. Alpha8 stands in then, for this call only; m_Format keeps its
        // value.
        return AllocateTextureData(int(byteCount), IsValidTextureFormat(m_Format) ? m_Format : kTexFormatAlpha8, false);
    });
    if constexpr (TransferFunction::IsReading())
        SetTexelSize(m_Width > 0 ? 1.0f / float(m_Width) : 1.0f, m_Height > 0 ? 1.0f / float(m_Height) : 1.0f);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(Texture3D, 117, "", kNoClassCallbacks, s_Attributes)
