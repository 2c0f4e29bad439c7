#pragma once
// Cube textures: a Cubemap is a 2D texture whose storage holds six square
// faces, each with its own mip chain; a CubemapArray keeps cube maps face
// after face in one plain block of its own. Both upload from memory or, with
// their pixels in a side file, through the asynchronous upload. Main thread,
// except AwakeFromLoadThreaded and UpdateFileTextureUploadInstruction
// (loading thread).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/LayeredTexture.h"
#include "Runtime/Graphics/Texture2D.h"

// Uploads six faces (crunched data decoded first, upload flag bit 0 then
// cleared); the sRGB entry falls back to the linear one where the format has
// none. False when crunched data is missing or does not decode.
bool UploadCubemapData(TextureID textureID, const uint8_t* data, uint64_t size, uint64_t faceSize, int width, int height,
                       int mipCount, TextureFormat format, uint32_t uploadFlags, TextureColorSpace colorSpace,
                       GfxDevice& device);
// The (format, colour space) entry of the format table, the linear entry
// where an sRGB one is asked for and there is none.
GraphicsFormat GetCubeOrArrayGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace);

class Cubemap : public Texture2D
{
    VORLA_DECLARE_OBJECT(Cubemap, Texture2D)
    VORLA_DECLARE_SERIALIZE_OBJECT(Cubemap)
public:
    int GetTextureLayerCount() const override { return 6; }
    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;
    void UploadTexture(int unused) override;
    // Refuses non-square faces and sizes the device cannot take for the mip
    // setting; otherwise six faces of width x width.
    bool InitTexture(int width, int height, TextureFormat format, EInitFlags flags, int imageCount, int mipCount,
                     intptr_t nativeTexture, TextureDimension dimension) override;
    void RebuildMipMap() override;

    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};

class CubemapArray : public LayeredTexture
{
    VORLA_DECLARE_OBJECT(CubemapArray, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(CubemapArray)
public:
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetTextureLayerCount() const override { return 6 * m_CubemapCount; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;
    virtual int GetCubemapCount() const { return m_CubemapCount; }

    // False (with a message) without device support, for an invalid format,
    // sizes outside the device's limits and totals of 2 GiB or more; the
    // texture keeps its contents then. New storage is all 0xFF.
    bool InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipMaps);
    void UploadTexture() override;
    void RebuildMipMap() override;

    // The stored form counts the block in 32 bits.
    uint32_t GetDataSize() const { return uint32_t(m_DataSize); }
    uint32_t GetFaceSize() const { return m_FaceSize; }

private:
    int m_Width;
    int m_CubemapCount;
    uint32_t m_FaceSize;
};

void RegisterClass_Cubemap();
void RegisterClass_CubemapArray();
