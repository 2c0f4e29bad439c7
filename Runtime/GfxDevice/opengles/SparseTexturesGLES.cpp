/*
 * Creates sparse 2D textures and fills them tile by tile. Creation stores the page size GL answers
 * in a table keyed by texture ID, and uploads read it back to turn tile coordinates into texels.
 * An ID missing from the table is not sparse, and uploads to it do nothing. The texture record
 * itself lives in the general texture map.
 */
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"

#include "Runtime/Containers/vector_map.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
vector_map<uint32_t, SparseTextureInfoGLES> s_SparseTexturesGLES;
} // namespace

void CreateSparseTextureGLES(ApiGLES& api, TextureID id, int width, int height, GraphicsFormat format, int mipCount,
                             int& tileWidth, int& tileHeight)
{
    // Drops the old entry first, so that when GL refuses the new texture no stale tile size is
    // left for uploads to use.
    DeleteSparseTextureGLES(id);
    tileWidth = 1;
    tileHeight = 1;
    GLESTexture* record = gles::EnsureTexture(api, id, GL_TEXTURE_2D);
    record->format = format;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    gles::BindTexture(*record, 0);
    int pageWidth = 0, pageHeight = 0, sparseLevels = 0;
    if (!api.CreateSparseTexture(record->texture, GL_TEXTURE_2D, format, mipCount, width, height, 1, pageWidth, pageHeight,
                                 sparseLevels))
        return;
    s_SparseTexturesGLES.find_or_insert(id.m_ID) = SparseTextureInfoGLES{ width, height, pageWidth, pageHeight, sparseLevels, format };
    tileWidth = pageWidth;
    tileHeight = pageHeight;
}

void UploadSparseTextureTileGLES(ApiGLES& api, TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int,
                                 size_t dataSize)
{
    const SparseTextureInfoGLES* info = QuerySparseTextureGLES(id);
    if (info == nullptr)
        return;
    GLESTexture* record = gles::EnsureTexture(api, id, GL_TEXTURE_2D);
    gles::BindTexture(*record, 0);
    // Tile coordinates become texels of the mip: with 128-texel tiles, tile 3 starts at 384.
    const int x = tileX * info->tileWidth;
    const int y = tileY * info->tileHeight;
    // Levels from sparseLevels on are not committed by tile, so for them just the upload below
    // applies.
    if (mip < info->sparseLevels)
        api.CommitSparseTexturePages(record->texture, GL_TEXTURE_2D, mip, x, y, info->tileWidth, info->tileHeight,
                                     data != nullptr);
    if (data == nullptr)
        return;
    // Small mips do not fill a tile: a 1024-wide texture with 128-texel tiles is 64 wide at mip 4,
    // so 64 texels are uploaded.
    const int width = std::min(info->tileWidth, std::max(1, info->width >> mip));
    const int height = std::min(info->tileHeight, std::max(1, info->height >> mip));
    const uint64_t size = ComputeMipmapSize(width, height, info->format);
    if (size > dataSize)
    {
        ErrorString(Format("Sparse texture tile of %ix%i needs %llu bytes but has %llu; nothing uploaded", width, height,
                           static_cast<unsigned long long>(size), static_cast<unsigned long long>(dataSize)).c_str());
        return;
    }
    api.TextureSubImage(record->texture, GL_TEXTURE_2D, mip, 0, info->format, x, y, 0, width, height, 1, size, data);
}

// Forgets the tile data only; the GL texture and its record stay. An unknown ID is fine, as
// creation relies on.
void DeleteSparseTextureGLES(TextureID id)
{
    s_SparseTexturesGLES.erase_one(id.m_ID);
}

// The result points into the table, so use it before the next creation or deletion.
const SparseTextureInfoGLES* QuerySparseTextureGLES(TextureID id)
{
    auto it = s_SparseTexturesGLES.find(id.m_ID);
    return it != s_SparseTexturesGLES.end() ? &it->second : nullptr;
}
