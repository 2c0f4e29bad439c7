#pragma once
// The texture through which the shell samples its lower-resolution display
// surface when it copies it to the screen: only a texture ID, which the shell
// maps to that surface's native texture. Nothing is stored, uploaded or
// readable. Main thread.

#include "Runtime/Graphics/Texture.h"

class LowerResBlitTexture : public Texture
{
    VORLA_DECLARE_OBJECT(LowerResBlitTexture, Texture)
public:
    void MainThreadCleanup() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImageImpl(ImageReference*, ImageReference::BlitMode, bool, int) const override { return false; }
    int64_t GetStorageMemorySize() const { return 0; }
};

void RegisterClass_LowerResBlitTexture();
