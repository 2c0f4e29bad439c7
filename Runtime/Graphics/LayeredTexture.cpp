#include "Runtime/Graphics/LayeredTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

LayeredTexture::LayeredTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Format(kTexFormatARGB32), m_Data(nullptr), m_Uploaded(false), m_IsReadable(true),
      m_Unreloadable(false)
{
}

void LayeredTexture::FreeData()
{
    if (m_Data != nullptr)
        VORLA_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

void LayeredTexture::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void LayeredTexture::MainThreadCleanup()
{
    DeleteGfxTexture();
    Texture::MainThreadCleanup();
}

void LayeredTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    // Made in code without pixels yet: nothing to upload.
    if ((int(mode) & ~int(kInstantiateOrCreateFromCodeAwakeFromLoad)) == 0 && m_Data == nullptr)
        return;
    if (!VerifyFileTextureUploadCompletion())
        UploadTexture();
}

void LayeredTexture::AwakeFromLoadThreaded()
{
    Texture::AwakeFromLoadThreaded();
    CreateFileTextureUploadInstruction(0, unsigned(GetMipmapCount()));
}

void LayeredTexture::UnloadFromGfxDevice(bool force)
{
    if (m_Unreloadable && !force)
        return;
    DeleteGfxTexture();
}

void LayeredTexture::UploadToGfxDevice()
{
    if (m_Unreloadable)
        return;
    if (ReloadFromStorageIfNeeded(m_Data, m_IsReadable))
        return;
    UploadTexture();
}

bool LayeredTexture::CanReuploadDataToGfxDevice() const
{
    return m_Data != nullptr || QueryPersistentManagerForDataAvailability();
}
