#pragma once
// The common side of textures that keep all their pixels in one plain block
// read with the object and upload it whole (arrays, volumes, cube-map
// arrays): the device texture's life, waking after a load and re-uploading.
// Not a class of its own to the object model: each concrete class is
// registered under Texture.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/ResourceImage.h"

class LayeredTexture : public Texture
{
public:
    LayeredTexture(MemLabelId label, ObjectCreationMode mode);
    ~LayeredTexture() override;

    void MainThreadCleanup() override;
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool CanReuploadDataToGfxDevice() const override;
    bool GetIsReadable() const override { return m_IsReadable; }
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // The first layer's top level into the destination, when the stored sizes
    // are ones a texture can have and the data holds that level; false without
    // data.
    bool ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMaps,
                          int image) const override;

    virtual void UploadTexture() = 0;
    virtual void RebuildMipMap() = 0;
    void UpdateImageData(bool rebuildMipMaps);
    void DeleteGfxTexture();

    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_Unreloadable = unreloadable; }

protected:
    // Sizes a stored texture may carry before its byte counts are computed.
    static bool SizesAreSane(int width, int height, int depth, int mipCount);
    void FreeData();
    // A new block in place of the old one and of the device texture made
    // from it.
    void ReplaceData(uint8_t* data, uint64_t size, TextureFormat format, int mipCount);
    // Hands the block to the main device (a player whose device is a
    // stand-in has none to upload into); then a texture that is not readable
    // lets its copy go.
    template<class Upload>
    void UploadToMainDevice(Upload upload)
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (device == nullptr)
            return;
        upload(*device);
        FinishUpload(*device);
    }
    void FinishUpload(GfxDevice& device);
    // False when there is no chain to rebuild, and, with the message, for
    // compressed data the mip builder cannot read.
    bool CanRebuildMipMap(const char* compressedMessage) const;
    // What every side-file upload of the block carries; the sizes and the
    // byte count are the caller's.
    void FillFileTextureUploadInstruction(FileAssetUploadInstruction* instruction);

    template<class TransferFunction>
    void TransferFormat(TransferFunction& transfer)
    {
        int format = int(m_Format);
        transfer.Transfer(format, "m_Format");
        m_Format = TextureFormat(format);
    }
    // The block and the side-file reference that end the stored form. On
    // reading, the old block and device texture are let go and m_DataSize
    // takes the stored count before `allocate(byteCount)` gives where the
    // bytes go (null passes over them).
    template<class TransferFunction, class Allocate>
    void TransferImageData(TransferFunction& transfer, Allocate allocate)
    {
        if constexpr (TransferFunction::IsReading())
        {
            uint32_t byteCount = 0;
            transfer.TransferTypeless(&byteCount, "image data", 1);
            FreeData();
            DeleteGfxTexture();
            m_DataSize = byteCount;
            m_Data = allocate(byteCount);
            transfer.TransferTypelessData(byteCount, m_Data, 1);
        }
        else
        {
            uint32_t byteCount = m_Data != nullptr ? uint32_t(m_DataSize) : 0;
            transfer.TransferTypeless(&byteCount, "image data", 1);
            transfer.TransferTypelessData(byteCount, m_Data, 1);
        }
        transfer.TransferResourceImage(kResourceImageStreamed, "m_StreamData", m_StreamData);
    }

    TextureFormat m_Format;
    uint8_t* m_Data;
    uint64_t m_DataSize;
    bool m_Uploaded;
    bool m_IsReadable;
    bool m_Unreloadable;
};
