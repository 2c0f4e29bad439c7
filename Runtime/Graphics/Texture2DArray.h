#pragma once
// A stack of equally sized 2D slices sampled by slice index: slice after
// slice in one plain block owned by the texture, each slice with its levels
// from the largest down, uploaded whole. Main thread, except
// AwakeFromLoadThreaded and UpdateFileTextureUploadInstruction (loading
// thread).

#include "Runtime/Graphics/Texture.h"

class Texture2DArray : public Texture
{
    VORLA_DECLARE_OBJECT(Texture2DArray, Texture)
    VORLA_DECLARE_SERIALIZE_OBJECT(Texture2DArray)
public:
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }
    bool CanReuploadDataToGfxDevice() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureLayerCount() const override { return m_Depth; }
    void UpdateFileTextureUploadInstruction(FileAssetUploadInstruction* instruction, unsigned int count) override;
    bool GetIsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // Level 0 of slice 0 into the destination; false without data.
    bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                          int image) const override;

    void UploadTexture();
    void UpdateImageData(bool rebuildMipMaps);
    void RebuildMipMap();
    void DeleteGfxTexture();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_Unreloadable = unreloadable; }

    // False (with a message, contents kept) without device support, for an
    // invalid format, sizes beyond the device and totals above 2 GiB. New
    // storage is all 0xFF.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    uint64_t GetSliceSize() const { return m_SliceSize; }

private:
    void FreeData();
    void FinishUpload(GfxDevice& device);

    int m_Width;
    int m_Height;
    int m_Depth;
    TextureFormat m_Format;
    uint8_t* m_Data;
    uint64_t m_DataSize;
    uint64_t m_SliceSize;
    bool m_Uploaded;
    bool m_IsReadable;
    bool m_Unreloadable;
};

void RegisterClass_Texture2DArray();
