#pragma once
// A volume texture: level after level, each with its depth slices, in one
// plain block owned by the texture and uploaded whole. Main thread, except
// AwakeFromLoadThreaded and UpdateFileTextureUploadInstruction (loading
// thread).

#include "Runtime/Graphics/LayeredTexture.h"

// Bytes of the first mipCount levels of a volume; 0 for a count below 1.
uint64_t CalculateMipOffset3D(int mipCount, int width, int height, int depth, TextureFormat format);

class Texture3D : public LayeredTexture
{
    VORLA_DECLARE_OBJECT(Texture3D, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(Texture3D)
public:
    TextureDimension GetDimension() const override { return kTexDim3D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureLayerCount() const override { return m_Depth; }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;

    void UploadTexture() override;
    void RebuildMipMap() override;

    int GetDepth() const { return m_Depth; }

    // False (with a message, contents kept) for sizes the device cannot take
    // without non-power-of-two support, invalid or compressed formats, sizes
    // above 2048 and totals of 2 GiB or more.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    // size plus one pixel, 32-byte aligned; every byte 0xCD with fill.
    static uint8_t* AllocateTextureData(int size, TextureFormat format, bool fill);

private:
    int m_Width;
    int m_Height;
    int m_Depth;
};

void RegisterClass_Texture3D();
