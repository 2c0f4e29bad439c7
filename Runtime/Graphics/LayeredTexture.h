#pragma once
// The common side of textures that keep all their pixels in one plain block
// read with the object and upload it whole (arrays, volumes, cube-map
// arrays): the device texture's life, waking after a load and re-uploading.
// Not a class of its own to the object model: each concrete class is
// registered under Texture.

#include "Runtime/Graphics/Texture.h"

class LayeredTexture : public Texture
{
public:
    LayeredTexture(MemLabelId label, ObjectCreationMode mode);

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool CanReuploadDataToGfxDevice() const override;
    bool GetIsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;

    virtual void UploadTexture() = 0;
    void DeleteGfxTexture();

    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_Unreloadable = unreloadable; }

protected:
    void FreeData();
    // The first layer's top level into `destination`, when the stored sizes are ones a
    // texture can have and the data holds that level.
    bool ExtractFirstLayer(ImageReference* destination, ImageReference::BlitMode mode, int width, int height,
                           uint64_t dataSize) const;

    TextureFormat m_Format;
    uint8_t* m_Data;
    bool m_Uploaded;
    bool m_IsReadable;
    bool m_Unreloadable;
};
