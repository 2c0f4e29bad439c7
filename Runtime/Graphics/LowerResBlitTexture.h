#pragma once
// The texture through which the shell samples its lower-resolution display
// surface when it copies it to the screen: only a texture ID, which the shell
// maps to that surface's native texture. Nothing is stored, uploaded or
// readable. Made on the main thread; the shell points it at a surface on the
// thread that owns the real device.

#include "Runtime/Graphics/Texture.h"

class LowerResBlitTexture : public Texture
{
    VORLA_DECLARE_OBJECT(LowerResBlitTexture, Texture)
public:
    void MainThreadCleanup() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, ImageReference::BlitMode, bool, int) const override { return false; }
    int64_t GetStorageMemorySize() const { return 0; }

    // Points the texture's ID at a native texture of that size: under Metal
    // an MTLTexture (its rows run top first, so the vertical texel size is
    // negative), under OpenGL ES the GL texture record the ID then names.
    // Defined with the shell, which links both back ends.
    void UpdateFromNative(int api, void* native, int width, int height);

private:
    int m_DataWidth = 0;
    int m_DataHeight = 0;
};

void RegisterClass_LowerResBlitTexture();
