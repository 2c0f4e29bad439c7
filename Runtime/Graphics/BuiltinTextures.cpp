/*
 * Builds the small textures shaders fall back on or look values up in, and publishes them to the
 * device and the shader system. GenerateBuiltinTextures creates them once into s_Textures, fills
 * the default TexEnv records per dimension, then calls ReinitBuiltinTextures to write the texture
 * IDs into the device's built-in slots. Level 0 of most 2D textures comes from a per-texel
 * function passed to BuildTexture, while the dither masks, cubes and layered defaults are filled
 * directly. The getters return null or empty IDs until generation has run, and again after
 * cleanup.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TextureQueries.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Falls off as 1 / (25d + 1) and, from 0.64 on, is also faded linearly so that it reaches exactly
// 0 at 1. For 0.82 the curve gives about 0.0465 and the fade 0.5, so the result is about 0.023.
float LightAttenuateNormalized(float distance)
{
    const float attenuation = 1.0f / (25.0f * distance + 1.0f);
    if (distance < 0.64f)
        return attenuation;
    if (distance <= 1.0f)
        return attenuation * (1.0f - (distance - 0.64f) / 0.36f);
    return 0.0f;
}

namespace builtintex
{
namespace
{
constexpr Object::HideFlags kBuiltin2DHideFlags = Object::HideFlags(125);
constexpr Object::HideFlags kBuiltinHideFlags = Object::kHideAndDontSave;
constexpr int kDimensionCount = 7;

// Pointers to the generated textures. An entry stays null when its object could not be created or
// the device lacks the capability, so readers go through IDOf and DimensionOf or check for null.
struct BuiltinTextures
{
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* normalMap = nullptr;
    Texture2D* greyRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* specularLookup = nullptr;
    Texture* blackCube = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture* ditherMask3D = nullptr;
    // Indexed by TextureDimension; 0 none, 1 the 2D default.
    Texture* defaults[kDimensionCount] = {};
};
BuiltinTextures s_Textures;
Lumaq::TexEnv s_DefaultTexEnvs[kDimensionCount];
Lumaq::TexEnv s_MultisampledTexEnv;
bool s_Generated = false;

// The seeding of 0 by next = previous * 1812433253 + 1.
RotationRandom s_Random = {0, 1, 0x6C078966u, 0x714ACB3Fu};

// One step of a 128-bit xorshift generator: the four words move down by one and the new last word
// is the result. A state of four zeros would return 0 forever, so the seed must not be all zero.
uint32_t NextRandom()
{
    const uint32_t t = s_Random.x ^ (s_Random.x << 11);
    s_Random.x = s_Random.y;
    s_Random.y = s_Random.z;
    s_Random.z = s_Random.w;
    s_Random.w = s_Random.w ^ (s_Random.w >> 19) ^ t ^ (t >> 8);
    return s_Random.w;
}

void ResetDefaultTexEnvs()
{
    for (int i = 0; i < kDimensionCount; ++i)
    {
        s_DefaultTexEnvs[i] = Lumaq::TexEnv();
        s_DefaultTexEnvs[i].dimension = i;
    }
    s_MultisampledTexEnv = Lumaq::TexEnv();
    s_MultisampledTexEnv.dimension = kTexDim2D;
}

// Runs during static initialisation, after the records above it in this file, so GetDefaultTexEnv
// hands out records with the right dimension even before any texture exists.
const bool s_DefaultsReady = [] {
    ResetDefaultTexEnvs();
    return true;
}();

template<class T>
T* CreateObjectFromCode(AwakeFromLoadMode mode = kInstantiateOrCreateFromCodeAwakeFromLoad)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (object == nullptr)
        return nullptr;
    // Reset has to come before AwakeFromLoad, which then sees default field values instead of
    // unset ones.
    object->Reset();
    object->AwakeFromLoad(mode);
    return object;
}

uint8_t UnitToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A texel's bytes: 1 (Alpha8), 2 (R16, as one 16-bit value) or 4 (RGBA32).
typedef void (*PixelFunction)(uint8_t* texel, int x, int y, int width, int height, TextureFormat format);

// Rounds to the nearest step without clamping, so callers must pass 0 to 1: 0.5 is stored as 32768
// in 16 bits and as 128 in 8. The memcpy writes the 16-bit value without assuming anything about
// the alignment of the texel.
void StoreUnit(uint8_t* texel, double value, TextureFormat format)
{
    if (format == kTexFormatAlphaLum16)
    {
        const uint16_t v = uint16_t(value * 65535.0 + 0.5);
        std::memcpy(texel, &v, 2);
    }
    else
        *texel = uint8_t(value * 255.0 + 0.5);
}

template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void SolidColor(uint8_t* texel, int, int, int, int, TextureFormat)
{
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = A;
}

// Column x is stored as the byte x, so the texture must be at most 256 wide; at exactly 256 each
// grey level appears once per row.
void GreyRamp(uint8_t* texel, int x, int, int, int, TextureFormat)
{
    std::memset(texel, x, 4);
}

// Stores the 2 x 2 rotation matrix (cos, -sin, sin, cos) of a random angle, with -1 to 1 mapped to
// 0 to 255. Angle 0 gives 255, 128, 128, 255. The low 23 random bits divided by 2^23 keep the turn
// below a full circle.
void RandomRotation(uint8_t* texel, int, int, int, int, TextureFormat)
{
    const float angle = float(NextRandom() & 0x7FFFFF) * (1.0f / 8388608.0f) * 2.0f * float(M_PI);
    const float c = std::cos(angle) * 0.5f, s = std::sin(angle) * 0.5f;
    texel[0] = texel[3] = UnitToByte(c + 0.5f);
    texel[1] = UnitToByte(0.5f - s);
    texel[2] = UnitToByte(s + 0.5f);
}

// One minus the squared distance from the centre, cut off at 0 outside the inscribed circle. The
// half-texel offset makes it symmetric: at width 64, columns 31 and 32 lie at -1/64 and +1/64.
void Halo(uint8_t* texel, int x, int y, int width, int height, TextureFormat)
{
    const int halfWidth = width / 2, halfHeight = height / 2;
    const float fx = (float(x - halfWidth) + 0.5f) / float(halfWidth);
    const float fy = (float(y - halfHeight) + 0.5f) / float(halfHeight);
    *texel = uint8_t(std::floor((1.0f - std::min(fx * fx + fy * fy, 1.0f)) * 255.0f + 0.5f));
}

// The last texel is forced to 0 so that clamped sampling past the end gives no light. At width
// 1024 the formula alone would leave a 7 there in 16 bits.
void Attenuation(uint8_t* texel, int x, int, int width, int, TextureFormat format)
{
    StoreUnit(texel, x < width - 1 ? LightAttenuateNormalized(float(x) / float(width)) : 0.0, format);
}

// The standard sRGB encoding curve, with inputs of 1 and above held at 1; 0.5 becomes about 0.735.
float LinearToSRGB(float value)
{
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    return 1.0f;
}

// Columns are spaced by the fourth power of n, which spends more texels near n = 1, where sharp
// highlights change fastest: the middle column already stands for about 0.84. Rows run from
// roughness 0 to just under 1.
void SpecularLookup(uint8_t* texel, int x, int y, int width, int height, TextureFormat format)
{
    const float n = std::pow(float(x) / float(width - 1), 0.25f);
    const float r = float(y) / (float(height) - 0.5f);
    // Roughness r mapped to a specular power.
    const float power = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    // The log2 argument stays between 0.03 and 0.998, so the logarithm is negative and never 0,
    // and the division above is always defined. Squaring removes the sign.
    const float p = power * power * 0.25f;
    float v = std::clamp(std::pow(n, p) * (p + 2.0f) / (2.0f * float(M_PI)) / 445.72195f, 0.0f, 1.0f);
    v = LinearToSRGB(v);
    // In the last column pow gives 1 whatever the exponent, so smooth rows would saturate. Rows
    // with r up to 0.05 are scaled down to 0 at r = 0; at height 64 these are rows 0 to 3.
    if (x >= width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    StoreUnit(texel, v, format);
}

// Level 0 texel by texel, rows from y = 0. Views carry no 16-bit R16
// pixels, so the texture's own storage (unshared first) is written directly.
void GenerateTexture(Texture2D& texture, PixelFunction pixel, TextureFormat format)
{
    texture.UnshareTextureData();
    const SharedTextureData* data = texture.GetTextureData();
    if (data == nullptr || !data->HasData())
        return;
    uint8_t* bytes = const_cast<uint8_t*>(data->GetData());
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const int bytesPerTexel = GetBytesFromTextureFormat(format);
    // Offsets use the stored data size while the pixel function receives the GPU size. The
    // visiting order matters for RandomRotation, which takes its next number from the shared
    // generator at each texel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(bytes + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytesPerTexel), x, y, texture.GetGPUWidth(),
                  texture.GetGPUHeight(), format);
}

Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format, PixelFunction pixel,
                        TextureColorSpace colorSpace, bool mipMaps)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltin2DHideFlags);
    texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : Texture2D::kNoMipmap, 1, -1, 0,
                         kTexDim2D);
    texture->SetStoredColorSpace(colorSpace);
    texture->SetName(name);
    texture->SetAnisoLevel(0);
    // The pixels must be in place before the update call below, which is handed no data of its
    // own.
    GenerateTexture(*texture, pixel, format);
    if (mipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

// Takes null, so the result of a failed BuildTexture can be passed straight in.
void Clamp(Texture* texture)
{
    if (texture != nullptr)
        texture->SetWrapMode(kTexWrapClamp);
}

// The 16 dither layers of 4 x 4 bytes.
void FillDitherLayers(uint8_t* bytes)
{
    // The values 0 to 7 sit on alternate cells like a checkerboard, and the 9s between them are
    // never below i. Layer i therefore has i texels set, and layer 15 - i is filled with the
    // inverse pattern: layer 3 has 3 texels at 255, layer 12 has 13. Counts run from 0 to 7, then
    // 9 to 16. The buffer must hold 256 contiguous bytes.
    static const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            bytes[i * 16 + j] = kOrder[j] < i ? 255 : 0;
            bytes[(15 - i) * 16 + j] = kOrder[j] >= i ? 255 : 0;
        }
}

// The 16 layers are stacked vertically, four rows each, which is why the texture is 4 x 64. The
// image update is left to GenerateBuiltinTextures, which makes it after this returns.
Texture2D* BuildDitherMask2D()
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->InitTexture(4, 64, kTexFormatAlpha8, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
    texture->SetStoredColorSpace(kTexColorSpaceLinear);
    texture->SetName("VorlaDitherMask2D");
    ImageReference view;
    if (texture->GetWriteImageReference(&view, 0, 0) && view.IsValid())
        FillDitherLayers(view.GetImageData());
    texture->SetFilterMode(0);
    texture->SetAnisoLevel(0);
    return texture;
}

Texture* BuildEmptyCubeTexture(const char* name, uint8_t value)
{
    Cubemap* cube = CreateObjectFromCode<Cubemap>();
    if (cube == nullptr)
        return nullptr;
    cube->SetHideFlags(kBuiltinHideFlags);
    // When initialisation fails, the object is returned without name or pixels rather than as
    // null.
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, Texture2D::kNoMipmap, 6, -1, 0, kTexDimCUBE))
        return cube;
    cube->SetStoredColorSpace(kTexColorSpaceSRGB);
    cube->SetName(name);
    for (int face = 0; face < 6; ++face)
    {
        ImageReference view;
        if (cube->GetWriteImageReference(&view, face, 0) && view.IsValid())
            std::memset(view.GetImageData(), value, 4);
    }
    cube->UpdateImageDataDontTouchMipmap();
    cube->SetWrapMode(kTexWrapClamp);
    cube->ApplySettings();
    return cube;
}

// One texel (or one per cube face) of 128 grey, sRGB, no mips.
template<class T>
T* BuildDefaultLayered(const char* name, T* texture, bool initialised)
{
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    // The caller has already run InitTexture and passes its result; after a failure there may be
    // no pixel storage, so the fill below is skipped.
    if (!initialised)
        return texture;
    texture->SetStoredColorSpace(kTexColorSpaceSRGB);
    texture->SetName(name);
    std::memset(texture->GetData(), 128, size_t(texture->GetDataSize()));
    texture->UpdateImageData(false);
    return texture;
}

Texture3D* BuildDitherMask3D()
{
    Texture3D* texture = CreateObjectFromCode<Texture3D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        return texture;
    texture->SetStoredColorSpace(kTexColorSpaceLinear);
    texture->SetName("VorlaDitherMask3D");
    FillDitherLayers(texture->GetData());
    texture->SetFilterMode(0);
    texture->SetAnisoLevel(0);
    texture->UpdateImageData(false);
    return texture;
}

// A null texture becomes an empty ID, and DimensionOf likewise gives kTexDimNone, so missing
// textures can be bound without special cases.
TextureID IDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

TextureDimension DimensionOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetDimension() : kTexDimNone;
}
} // namespace

void GenerateBuiltinTextures()
{
    // Later calls do nothing until CleanupBuiltinTextures clears the flag.
    if (s_Generated)
        return;
    s_Generated = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The attenuation and specular tables prefer 16 bits for smoother steps and fall back to 8;
    // StoreUnit follows whichever format is chosen here.
    const TextureFormat r16 = caps.supportsTextureFormat[kTexFormatAlphaLum16] ? kTexFormatAlphaLum16 : kTexFormatAlpha8;
    BuiltinTextures& t = s_Textures;

    t.normalMap = BuildTexture("VorlaNormalMap", 4, 4, kTexFormatRGBA32, &SolidColor<127, 127, 255, 255>,
                               kTexColorSpaceLinear, false);
    t.white = BuildTexture("VorlaWhite", 4, 4, kTexFormatRGBA32, &SolidColor<255, 255, 255, 255>, kTexColorSpaceSRGB, false);
    t.black = BuildTexture("VorlaBlack", 4, 4, kTexFormatRGBA32, &SolidColor<0, 0, 0, 0>, kTexColorSpaceSRGB, false);
    // The only texture that draws on the random generator: 16 x 16 texels take 256 numbers from
    // s_Random.
    t.randomRotation = BuildTexture("VorlaRandomRotation", 16, 16, kTexFormatRGBA32, &RandomRotation,
                                    kTexColorSpaceLinear, false);
    t.red = BuildTexture("VorlaRed", 4, 4, kTexFormatRGBA32, &SolidColor<255, 0, 0, 0>, kTexColorSpaceSRGB, true);
    t.grey = BuildTexture("VorlaGrey", 4, 4, kTexFormatRGBA32, &SolidColor<127, 127, 127, 127>, kTexColorSpaceSRGB, false);
    t.greyRamp = BuildTexture("VorlaGrayscaleRamp", 256, 2, kTexFormatRGBA32, &GreyRamp, kTexColorSpaceLinear, false);
    Clamp(t.greyRamp);
    t.halo = BuildTexture("VorlaHalo", 64, 64, kTexFormatAlpha8, &Halo, kTexColorSpaceLinear, false);
    Clamp(t.halo);
    t.attenuation = BuildTexture("VorlaAttenuation", 1024, 1, r16, &Attenuation, kTexColorSpaceLinear, false);
    Clamp(t.attenuation);
    t.blackCube = BuildEmptyCubeTexture("VorlaBlackCube", 0);
    Texture2D* default2D = BuildTexture("VorlaDefault2D", 16, 16, kTexFormatRGBA32, &SolidColor<128, 128, 128, 128>,
                                        kTexColorSpaceSRGB, false);
    t.defaults[kTexDim2D] = default2D;
    // Without the capability the slot stays null, and its default record gets an empty ID but
    // keeps its dimension. The null test on the object comes first in the argument, so InitTexture
    // is not called on a failed creation.
    if (caps.has3DTextures)
    {
        Texture3D* volume = CreateObjectFromCode<Texture3D>();
        t.defaults[kTexDim3D] = BuildDefaultLayered("VorlaDefault3D", volume,
                                                    volume != nullptr && volume->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    }
    if ((caps.shaderCaps & kShaderRequire2DArray) != 0)
    {
        Texture2DArray* array = CreateObjectFromCode<Texture2DArray>();
        t.defaults[kTexDim2DArray] = BuildDefaultLayered(
            "VorlaDefault2DArray", array, array != nullptr && array->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    }
    if ((caps.shaderCaps & kShaderRequireCubeArray) != 0)
    {
        CubemapArray* cubes = CreateObjectFromCode<CubemapArray>();
        t.defaults[kTexDimCubeArray] = BuildDefaultLayered(
            "VorlaDefaultCubeArray", cubes, cubes != nullptr && cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    }
    t.defaults[kTexDimCUBE] = BuildEmptyCubeTexture("VorlaDefaultCube", 128);

    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
        s_DefaultTexEnvs[dimension].SetTextureInfo(IDOf(t.defaults[dimension]), TextureDimension(dimension), 0, 0,
                                                   Lumaq::FastPropertyName("default TexEnvs"));
    s_MultisampledTexEnv.SetTextureInfo(IDOf(default2D), kTexDim2D, 0, 1, Lumaq::FastPropertyName("default TexEnvs"));

    t.ditherMask2D = BuildDitherMask2D();
    if (caps.has3DTextures)
        t.ditherMask3D = BuildDitherMask3D();
    if (t.ditherMask2D != nullptr)
        t.ditherMask2D->UpdateImageDataDontTouchMipmap();
    t.specularLookup = BuildTexture("VorlaNHxRoughness", 256, 64, r16, &SpecularLookup, kTexColorSpaceLinear, false);
    Clamp(t.specularLookup);
    t.defaults[kTexDimAny] = t.defaults[kTexDim2D];
    // Comes last because it copies the IDs of the textures made above, the dither masks and the
    // specular table included.
    ReinitBuiltinTextures();
}

// Creates nothing and reads only s_Textures, so it can be run again on its own to rewrite the
// device's slots. Without a device it returns at once.
void ReinitBuiltinTextures()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const BuiltinTextures& t = s_Textures;
    // The position in this list is the device's slot number, so reordering an entry rebinds a
    // different built-in texture. Repeated entries are separate slots sharing one texture, and a
    // null 3D mask binds as an empty ID with no dimension.
    const Texture* bindings[21] = {
        t.white,     t.black,     t.red,       t.grey,      t.grey,         t.greyRamp,    t.greyRamp,
        t.normalMap, t.blackCube, t.black,     t.black,     t.black,        t.white,       t.black,
        t.black,     t.black,     t.ditherMask3D, t.ditherMask2D, t.randomRotation, t.specularLookup, t.blackCube,
    };
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (int i = 0; i < 21; ++i)
    {
        // The cast relies on each texEnvs element having the size and layout of Lumaq::TexEnv; a
        // change to either type has to keep them matched.
        Lumaq::TexEnv* binding = reinterpret_cast<Lumaq::TexEnv*>(&values.texEnvs[i]);
        Lumaq::FastPropertyName name;
        // Slot i is named by the built-in base bits plus i; adding as unsigned avoids signed
        // overflow if the base uses the top bit.
        name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(i));
        binding->SetTextureInfo(IDOf(bindings[i]), DimensionOf(bindings[i]), 0, 0, name);
        values.isDirty = true;
    }
}

// Forgets the pointers and resets the records without destroying the texture objects here. The
// device's slots and the random state are left as they are.
void CleanupBuiltinTextures()
{
    s_Textures = BuiltinTextures();
    ResetDefaultTexEnvs();
    s_Generated = false;
}

bool AreBuiltinTexturesGenerated()
{
    return s_Generated;
}

Texture2D* GetWhiteTexture() { return s_Textures.white; }
Texture2D* GetBlackTexture() { return s_Textures.black; }
Texture2D* GetAttenuationTexture() { return s_Textures.attenuation; }
Texture2D* GetHaloTexture() { return s_Textures.halo; }
Texture* GetBlackCube() { return s_Textures.blackCube; }
TextureID GetBlackTextureID() { return IDOf(s_Textures.black); }
TextureID GetBlackCubeTextureID() { return IDOf(s_Textures.blackCube); }

TextureID GetDefaultTexture(TextureDimension dimension)
{
    // Checked before indexing: an unknown dimension yields an empty ID here, whereas
    // GetDefaultTexEnv falls back to record 0 and so never returns null.
    if (dimension < 0 || dimension >= kDimensionCount)
        return TextureID();
    return IDOf(s_Textures.defaults[dimension]);
}

const Lumaq::TexEnv* GetDefaultTexEnv(TextureDimension dimension, bool multisampled)
{
    if (multisampled)
        return &s_MultisampledTexEnv;
    return &s_DefaultTexEnvs[dimension >= 0 && dimension < kDimensionCount ? int(dimension) : 0];
}

RotationRandom GetRotationRandomState()
{
    return s_Random;
}

// Restoring a state saved before generation makes RandomRotation produce the same texels again.
void SetRotationRandomState(const RotationRandom& state)
{
    s_Random = state;
}
} // namespace builtintex

namespace
{
// Constructing this static object registers the hook installer for runtime start-up, with no
// clean-up function.
RegisterRuntimeInitializeAndCleanup s_BuiltinTextureHooksRegistration(&InstallBuiltinTextureHooks, nullptr, 0);
} // namespace

void InstallBuiltinTextureHooks(void*)
{
    // The current table is read, two entries are replaced and the whole is written back, so hooks
    // installed by others are kept.
    ShaderTextureHooks shader = GetShaderTextureHooks();
    shader.getDefaultTexEnv = &builtintex::GetDefaultTexEnv;
    shader.getDefaultTexture = &builtintex::GetDefaultTexture;
    SetShaderTextureHooks(shader);
}
