/*
 * Looks up a row of settings by texture type, then creates, configures and clears an engine
 * texture from it. The row fixes suffix, format, usage, colour space and filtering, so
 * BuildSystemTexture needs no branch per type. Irradiance is the one type whose row also depends
 * on the device.
 */
#include "Runtime/GI/GISystemTextures.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
struct GITextureKind
{
    // Null marks a type that has no texture; KindOf then treats it as unknown.
    const char* suffix;
    TextureFormat format;
    int usage;
    TextureColorSpace colorSpace;
    bool pointFilter;
};

// By GITextureType; the irradiance row is chosen by device support below.
const GITextureKind kKinds[] = {
    {" Charting", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, true},
    {" Albedo", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, true},
    {" Emissive fp16", kTexFormatRGBAHalf, 0, kTexColorSpaceLinear, true},
    {" Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, kTexColorSpaceLinear, false},
    {" Realtime Directionality", kTexFormatRGBA32, 0, kTexColorSpaceLinear, false},
    {" Baked", kTexFormatRGBA32, 2, kTexColorSpaceSRGB, false},
    {" Baked Dir", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, false},
    {" Input Workspace", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, true},
    {nullptr, kTexFormatRGBA32, 0, kTexColorSpaceSRGB, false},
    {" Baked Albedo", kTexFormatARGB32, 0, kTexColorSpaceSRGB, true},
    {" Baked Emissive fp16", kTexFormatRGBAHalf, 0, kTexColorSpaceLinear, true},
    {" Baked Charting", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, true},
    {" Baked Texel Validity", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, true},
};
// Takes the place of the table's irradiance row on devices without RGB9e5 support; the format and
// the usage value change together.
const GITextureKind kIrradianceRgbm = {" Irradiance RGBM", kTexFormatRGBA32, 9, kTexColorSpaceLinear, false};
const GITextureKind kUnknownKind = {"", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, false};
const Object::HideFlags kGITextureHideFlags = Object::HideFlags(61);

GITextureKind KindOf(GITextureType type)
{
    const int count = int(sizeof(kKinds) / sizeof(kKinds[0]));
    // The range is tested first, so the table is never indexed outside its 13 rows. Type 13 fails
    // the range test and type 8 has a null suffix: both log the error and get the fallback.
    if (type < 0 || type >= count || kKinds[type].suffix == nullptr)
    {
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
        return kUnknownKind;
    }
    if (type == kGITextureTypeIrradiance && !GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float])
        return kIrradianceRgbm;
    return kKinds[type];
}
} // namespace

Texture2D* BuildSystemTexture(int width, int height, GITextureType type)
{
    const GITextureKind kind = KindOf(type);
    // Each suffix brings its own leading space: 64 × 32 albedo is named "Vorla GI (64x32) Albedo".
    const core::string name = Format("Vorla GI (%dx%d)", width, height) + kind.suffix;

    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, kind.format, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D))
    {
        // The object already exists at this point, and nobody else holds the pointer, so a failed
        // initialisation has to destroy it here.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name.c_str());
    texture->SetUsageMode(TextureUsageMode(kind.usage));
    texture->SetWrapMode(kTexWrapClamp);
    texture->SetStoredColorSpace(kind.colorSpace);
    ImageReference pixels;
    // Row bytes times height also clears any padding at the ends of the rows.
    if (texture->GetWriteImageReference(&pixels, 0, 0))
        std::memset(pixels.GetImageData(), 0, size_t(pixels.GetRowBytes()) * size_t(pixels.GetHeight()));
    // Has to follow the clear, so that zeros are what gets passed on.
    texture->UpdateImageDataDontTouchMipmap();
    if (kind.pointFilter)
        texture->SetFilterMode(0);
    return texture;
}
