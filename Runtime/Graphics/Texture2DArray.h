#pragma once
// A stack of equally sized 2D slices sampled by slice index: slice after
// slice in one plain block owned by the texture, each slice with its levels
// from the largest down, uploaded whole. Main thread, except
// AwakeFromLoadThreaded and UpdateFileTextureUploadInstruction (loading
// thread).

#include "Runtime/Graphics/LayeredTexture.h"

class Texture2DArray : public LayeredTexture
{
    VORLA_DECLARE_OBJECT(Texture2DArray, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(Texture2DArray)
public:
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureLayerCount() const override { return m_Depth; }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;

    void UploadTexture() override;
    void RebuildMipMap() override;

    int GetDepth() const { return m_Depth; }

    // False (with a message, contents kept) without device support, for an
    // invalid format, sizes beyond the device and totals above 2 GiB. New
    // storage is all 0xFF.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    uint64_t GetSliceSize() const { return m_SliceSize; }

private:
    int m_Width;
    int m_Height;
    int m_Depth;
    uint64_t m_SliceSize;
};

void RegisterClass_Texture2DArray();
