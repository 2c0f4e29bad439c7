/*
 * Keeps one heap record per TextureID, holding the GL name, target and shape, and uploads pixel
 * data through it. The ID map stores the record's address; a GL name is generated only when a
 * texture is first needed. An upload picks a format GL can sample, checks the data size, settles
 * the storage, then sends each image's mips in turn, converting or padding them on the way.
 * Uploads bind on unit 0 through the device state, so that cache must exist and must forget names
 * that are deleted.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
int Shifted(int size, int level)
{
    // Rounds down but never below 1: a side of 5 is 2 at level 1 and 1 from level 2 on.
    return std::max(1, size >> level);
}

bool IsArrayTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
}

// The level count ApiGLES::CreateTexture answers: formats whose smallest mip
// is a block drop the levels below it.
int StorageLevelCount(GraphicsFormat format, int levels)
{
    uint32_t minWidth = ComputeMinMipmapWidth(format);
    if (minWidth <= 1 || levels <= 1)
        return levels;
    int dropped = 0;
    // Counts the halvings from the smallest block size to 1. With a minimum of 4, two levels go: a
    // 256 x 256 chain of 9 keeps 7 and ends at 4 x 4. At least one level is left.
    while (minWidth > 1)
    {
        minWidth >>= 1;
        ++dropped;
    }
    return std::max(1, levels - dropped);
}

// Bytes of one image's chain of `levels` levels in the format.
uint64_t ChainSize(GraphicsFormat format, int width, int height, int depth, bool array, int levels)
{
    uint64_t size = 0;
    // For an array, depth is the layer count and does not shrink, so one layer is measured; a
    // volume halves its depth as well.
    for (int level = 0; level < levels; ++level)
        size += ComputeMipmapSize(Shifted(width, level), Shifted(height, level), array ? 1 : Shifted(depth, level), format);
    return size;
}

// GL may hand out a deleted name again. A unit that still remembered it would then pass for
// already bound, so its cached state is dropped.
void ForgetUnitsHolding(GLuint texture)
{
    if (g_DeviceStateGLES == nullptr)
        return;
    for (TextureUnitStateGLES& unit : g_DeviceStateGLES->textures)
        if (unit.texture == texture)
            gles::Invalidate(unit);
}

// Immutable storage cannot take another size, format or level count: a
// re-upload of a different shape gets a fresh name instead of failing on
// the old storage.
void RenameWhenReshaped(ApiGLES& api, GLESTexture& record, GraphicsFormat format, int width, int height, int depth,
                        int levels)
{
    if (record.texture == 0 || !GetGraphicsCapsGLES().hasTextureStorage)
        return;
    // The same shape goes back into the storage it has.
    if (record.format == format && record.width == width && record.height == height && record.depth == depth &&
        record.mipCount == levels)
        return;
    GLint immutable = GL_FALSE;
    // This queries the texture bound to the target, not the record, so the caller must have bound
    // the record first, as UploadTexture does.
    api.glGetTexParameteriv(record.target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (immutable != GL_TRUE)
        return;
    ForgetUnitsHolding(record.texture);
    api.DeleteTexture(record.texture);
    // The second name belongs to the old texture as well, so it goes too and is cleared to keep it
    // from being used or deleted again.
    if (record.imageView != 0)
    {
        ForgetUnitsHolding(record.imageView);
        api.DeleteTexture(record.imageView);
        record.imageView = 0;
    }
    record.texture = api.GenTexture();
    // The upload goes on with this record, so the new name takes the old one's place on unit 0.
    gles::BindTexture(record, 0);
}

// A chain of fallbacks that ends without a sampled format leaves the format
// to GL: converting into format 0 would write nothing useful.
GraphicsFormat SampledFormat(GraphicsFormat format)
{
    const GraphicsFormat fallback = GetFallbackSampledFormat(format);
    return fallback != kFormatNone ? fallback : format;
}

// GL takes whole blocks; the stored chain of the bits-per-pixel formats
// (ETC, EAC, PVRTC) is shorter for sides off the block grid.
uint64_t WholeBlockSize(int width, int height, int depth, GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetDesc(format);
    if (!IsCompressedFormat(format) || desc.blockWidth == 0 || desc.blockHeight == 0)
        return ComputeMipmapSize(width, height, depth, format);
    const uint64_t minimum = ComputeMinMipmapWidth(format);
    // With 4 x 4 blocks of 8 bytes and a minimum of 4, a 6 x 6 level takes 2 x 2 blocks, or 32
    // bytes, where 4 bits per pixel would give just 18.
    const uint64_t w = std::max<uint64_t>(static_cast<uint64_t>(width), minimum);
    const uint64_t h = std::max<uint64_t>(static_cast<uint64_t>(height), minimum);
    return ((w + desc.blockWidth - 1) / desc.blockWidth) * ((h + desc.blockHeight - 1) / desc.blockHeight) * desc.blockSize *
           static_cast<uint64_t>(depth);
}

// The sum is 64-bit so large textures do not wrap. A buffer of exactly the needed size passes.
bool CheckSize(uint64_t needed, size_t given, int width, int height, GraphicsFormat format)
{
    if (needed <= given)
        return true;
    ErrorString(Format("Texture upload of %ix%i %s needs %llu bytes but has %llu; nothing uploaded", width, height,
                       GetGraphicsFormatString(format).c_str(), static_cast<unsigned long long>(needed),
                       static_cast<unsigned long long>(given)).c_str());
    return false;
}
} // namespace

namespace gles
{
GLESTexture* QueryTexture(TextureID id)
{
    return reinterpret_cast<GLESTexture*>(TextureIdMap::QueryNativeTexture(id));
}

GLESTexture* FindOrCreateTexture(TextureID id)
{
    if (GLESTexture* record = QueryTexture(id))
        return record;
    GLESTexture* record = VORLA_NEW(GLESTexture, kMemGfxDevice)();
    TextureIdMap::UpdateTexture(id, reinterpret_cast<intptr_t>(record));
    return record;
}

GLESTexture* EnsureTexture(ApiGLES& api, TextureID id, GLenum target)
{
    GLESTexture* record = FindOrCreateTexture(id);
    // The target is set together with a new name. A record that already has a name keeps its
    // target, whatever is asked for here.
    if (record->texture == 0)
    {
        record->texture = api.GenTexture();
        record->target = target;
    }
    return record;
}

GLESTexture* RegisterTextureCopy(TextureID id, const GLESTexture& source)
{
    // Copied before the erase, since `source` may be the very record that EraseTexture frees.
    const GLESTexture copy = source;
    EraseTexture(id);
    GLESTexture* record = FindOrCreateTexture(id);
    *record = copy;
    return record;
}

// Frees the record and its map entry but not the GL texture, which an alias relies on: other
// records may still name it.
void EraseTexture(TextureID id)
{
    GLESTexture* record = QueryTexture(id);
    if (record == nullptr)
        return;
    TextureIdMap::RemoveTexture(id);
    VORLA_DELETE(record, kMemGfxDevice);
}

void BindTexture(const GLESTexture& record, int unit)
{
    // The unit keeps its sampler: uploads and copies do not sample.
    SetTexture(*g_DeviceStateGLES, record.texture, record.target, unit, g_DeviceStateGLES->textures[unit].samplerKey);
}

// The record needs its GL name and target beforehand. elementSize is the distance in bytes between
// the starts of two images (faces or layers), each holding its full mip chain. Null data still
// sets up the levels, without contents.
bool UploadTexture(ApiGLES& api, GLESTexture& record, GraphicsFormat format, const uint8_t* data, size_t dataSize,
                   size_t elementSize, int width, int height, int depth, int mipCount)
{
    if (width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0)
    {
        ErrorString(Format("Texture upload of %ix%ix%i with %i mips: nothing to upload", width, height, depth, mipCount).c_str());
        return false;
    }
    BindTexture(record, 0);
    const GLenum target = record.target;
    const bool array = IsArrayTarget(target);
    const bool cube = target == GL_TEXTURE_CUBE_MAP;
    // A volume is a single image whose depth is passed along with each level.
    const int images = cube ? 6 : (array ? depth : 1);

    const GraphicsFormat uploadFormat = SampledFormat(format);
    const bool converts = uploadFormat != format;
    // The swizzle describes the source format's channels, so it is left out when the data is
    // converted to another format.
    if (!converts && GetGraphicsCapsGLES().hasTextureSwizzle)
    {
        const GraphicsFormatDesc& desc = GetDesc(format);
        const FormatSwizzle swizzle[4] = { FormatSwizzle(desc.swizzle[0]), FormatSwizzle(desc.swizzle[1]),
                                           FormatSwizzle(desc.swizzle[2]), FormatSwizzle(desc.swizzle[3]) };
        api.TextureSwizzle(record.texture, target, swizzle);
    }
    if (converts && IsCompressedFormat(format))
        PrintWarningAboutDecompressingTexture(format);

    // Arrays always get their storage up front, because their layers are sent as sub-images, which
    // need existing levels.
    const bool allocates = array || (api.translate.GetFormatDesc(uploadFormat).flags & gl::kFormatCanUseTexStorage) != 0;
    const int levels = allocates ? StorageLevelCount(uploadFormat, mipCount) : mipCount;
    // Measured in the source format but with the level count of the upload format, because the
    // loop below reads just those levels.
    const uint64_t chain = ChainSize(format, width, height, depth, array, levels);
    // The last image needs only its chain, not a full stride: a cube map with a stride of 1000 and
    // a chain of 900 needs 5 x 1000 + 900 = 5900 bytes.
    if (data != nullptr && !CheckSize(elementSize * (images - 1) + chain, dataSize, width, height, format))
        return false;
    // A stride shorter than the chain would make images overlap. Both checks precede the changes
    // to storage and record, so a short buffer leaves them as they were.
    if (data != nullptr && images > 1 && !CheckSize(chain, elementSize, width, height, format))
        return false;

    // Has to run before the fields below are overwritten, since it compares the new shape with the
    // recorded one.
    if (allocates)
        RenameWhenReshaped(api, record, uploadFormat, width, height, cube ? 6 : depth, levels);
    record.format = uploadFormat;
    record.width = width;
    record.height = height;
    record.depth = depth;
    record.internalFormat = api.translate.GetFormatDesc(uploadFormat).internalFormat;
    record.mipCount = allocates ? api.CreateTexture(record.texture, target, uploadFormat, mipCount, width, height, depth, 1)
                                : mipCount;
    // CreateTexture was given the caller's depth; the record holds 6 so that the next upload of
    // this shape matches in RenameWhenReshaped.
    if (cube)
        record.depth = 6;

    // Zeroed: a format without a software decoder converts into nothing, and
    // GL must get transparent black rather than what the memory held.
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // Sized for level 0, the largest, and reused for every level and image.
    if (converts && data != nullptr)
        scratch.resize_initialized(ComputeMipmapSize(width, height, array ? 1 : depth, uploadFormat), 0);
    dynamic_array<uint8_t> padded(kMemTempAlloc);
    for (int image = 0; image < images; ++image)
    {
        const uint8_t* source = data != nullptr ? data + elementSize * image : nullptr;
        for (int level = 0; level < record.mipCount; ++level)
        {
            const int w = Shifted(width, level);
            const int h = Shifted(height, level);
            const int d = array ? 1 : Shifted(depth, level);
            const size_t sourceSize = ComputeMipmapSize(w, h, d, format);
            size_t size = WholeBlockSize(w, h, d, format);
            const uint8_t* bytes = source;
            // Neither GL nor the decoder may read past the stored level.
            if (source != nullptr && size > sourceSize)
            {
                padded.resize_initialized(size, 0);
                // The buffer is shared between levels, so what an earlier one left must be cleared
                // before this level is copied in.
                std::fill(padded.begin(), padded.end(), 0);
                std::copy_n(source, sourceSize, padded.begin());
                bytes = padded.data();
            }
            if (converts)
            {
                if (bytes != nullptr)
                {
                    ConvertMipmap(format, bytes, uploadFormat, scratch.data(), w, h, d);
                    bytes = scratch.data();
                }
                size = ComputeMipmapSize(w, h, d, uploadFormat);
            }
            // For arrays the image index is the layer offset in a sub-image; otherwise it is
            // passed to TextureImage as the image to fill, such as a cube face.
            if (array)
                api.TextureSubImage(record.texture, target, level, 0, uploadFormat, 0, 0, image, w, h, 1, size, bytes);
            else
                api.TextureImage(record.texture, target, level, image, uploadFormat, w, h, d, size, bytes);
            // Advances by the stored size, not the padded one, because the levels lie packed in
            // the source.
            if (source != nullptr)
                source += sourceSize;
        }
    }
    return true;
}

bool UploadTexture2DSubData(ApiGLES& api, GLuint texture, GraphicsFormat format, const uint8_t* data, size_t dataSize,
                            int mipLevel, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || data == nullptr)
        return false;
    // Works on a bare GL name without a record, so the caller must name a 2D texture whose level
    // already has storage.
    SetTexture(*g_DeviceStateGLES, texture, GL_TEXTURE_2D, 0, g_DeviceStateGLES->textures[0].samplerKey);
    const uint64_t size = ComputeMipmapSize(width, height, format);
    if (!CheckSize(size, dataSize, width, height, format))
        return false;
    const uint64_t blocks = WholeBlockSize(width, height, 1, format);
    dynamic_array<uint8_t> padded(kMemTempAlloc);
    // Same padding as in UploadTexture: a region off the block grid is filled up with zeros to
    // whole blocks, for GL and the decoder alike.
    if (blocks > size)
    {
        padded.resize_initialized(blocks, 0);
        std::copy_n(data, size, padded.begin());
        data = padded.data();
    }
    // The same choice UploadTexture makes, so the region arrives in the format that function gave
    // the storage.
    const GraphicsFormat uploadFormat = SampledFormat(format);
    if (uploadFormat == format)
    {
        api.TextureSubImage(texture, GL_TEXTURE_2D, mipLevel, 0, format, x, y, 0, width, height, 1, blocks, data);
        return true;
    }
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    converted.resize_initialized(ComputeMipmapSize(width, height, uploadFormat), 0);
    ConvertMipmap(format, data, uploadFormat, converted.data(), width, height, 1);
    api.TextureSubImage(texture, GL_TEXTURE_2D, mipLevel, 0, uploadFormat, x, y, 0, width, height, 1, converted.size(),
                        converted.data());
    return true;
}
} // namespace gles
