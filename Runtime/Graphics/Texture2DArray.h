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
    void Reset() override;
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureLayerCount() const override { return m_Depth; }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;
    // Level 0 of slice 0 into the destination; false without data.
    bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                          int image) const override;

    void UploadTexture() override;
    void UpdateImageData(bool rebuildMipMaps);
    void RebuildMipMap();

    int GetDepth() const { return m_Depth; }
    uint64_t GetDataSize() const { return m_DataSize; }

    // False (with a message, contents kept) without device support, for an
    // invalid format, sizes beyond the device and totals above 2 GiB. New
    // storage is all 0xFF.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    uint64_t GetSliceSize() const { return m_SliceSize; }

private:
    void FinishUpload(GfxDevice& device);

    int m_Width;
    int m_Height;
    int m_Depth;
    uint64_t m_DataSize;
    uint64_t m_SliceSize;
};

void RegisterClass_Texture2DArray();
