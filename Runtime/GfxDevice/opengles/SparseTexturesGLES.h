#pragma once
// Sparse (partially resident) 2D textures where GL offers them: the tile
// size and sparse level count of every sparse texture, kept from creation
// until the texture is deleted or created again. The GL context's owner
// thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"

#include <cstddef>
#include <cstdint>

class ApiGLES;

struct SparseTextureInfoGLES
{
    int width;
    int height;
    int tileWidth;
    int tileHeight;
    int sparseLevels;
    GraphicsFormat format;
};

// Answers the tile size; 1 x 1 (and no sparse texture) where GL refuses it.
void CreateSparseTextureGLES(ApiGLES& api, TextureID id, int width, int height, GraphicsFormat format, int mipCount,
                             int& tileWidth, int& tileHeight);
// Commits (data given) or releases (null) the tile's pages on sparse levels
// and uploads the data; nothing for a texture that is not sparse. dataSize
// must cover the tile.
void UploadSparseTextureTileGLES(ApiGLES& api, TextureID id, int tileX, int tileY, int mip, const uint8_t* data,
                                 int rowBytes, size_t dataSize);
void DeleteSparseTextureGLES(TextureID id);
// Null when the id is not a sparse texture.
const SparseTextureInfoGLES* QuerySparseTextureGLES(TextureID id);
