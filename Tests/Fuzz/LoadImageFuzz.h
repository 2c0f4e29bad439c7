#pragma once
// What the image-loading harnesses share: the texture classes over the
// recording device, one load of the bytes into a fresh 2D texture (which is
// then encoded back, whatever it holds), and seed files written by the
// module's own encoders and by libpng and libjpeg directly.

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>

namespace loadimagefuzz
{
inline void RegisterTextureClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
}

inline void Prepare()
{
    static const bool ready = [] {
        FloatToHalfConverter::InitializePrecomputeTables();
        InitializeFuzzObjectModel(&RegisterTextureClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        ShaderPassContextInitialize();
        GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        InitializeGfxDevice();
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = true;
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAFloat] = true;
        return true;
    }();
    (void)ready;
}

inline Texture2D* NewTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    return texture;
}

// The last byte picks readability; the texture starts in the size and
// format a caller might have given it.
inline void LoadOnce(const uint8_t* data, size_t size)
{
    Prepare();
    Texture2D* texture = NewTexture();
    if (size > 0 && (data[size - 1] & 2) != 0)
        texture->InitTexture(16, 16, kTexFormatRGB24, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    const bool markNonReadable = size > 0 && (data[size - 1] & 1) != 0;
    if (LoadMemoryBufferIntoTexture(*texture, data, size, kLoadImageUncompressed, markNonReadable) &&
        texture->GetIsReadable())
    {
        dynamic_array<uint8_t> png(kMemTempAlloc);
        Texture2D_EncodeTo(*texture, png, kTexEncodePNG, 0);
    }
    DestroySingleObject(texture);
}

// A small RGBA32 pattern texture, as a file of the module's encoder.
inline std::string EncodedPattern(TextureFormat format, int width, int height, TextureEncodeFormat encode, int param)
{
    Prepare();
    Texture2D* texture = NewTexture();
    texture->InitTexture(width, height, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    ImageReference view;
    if (texture->GetWriteImageReference(&view, 0, 0))
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < view.GetRowBytes(); ++i)
                view.GetRowPtr(y)[i] = uint8_t(i * 13 + y * 29);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    Texture2D_EncodeTo(*texture, file, encode, param);
    DestroySingleObject(texture);
    return std::string(file.begin(), file.end());
}
} // namespace loadimagefuzz
