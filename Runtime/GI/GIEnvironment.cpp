/*
 * Fills a float cube with linear ambient light from one of three sources. GenerateEnvironmentData
 * picks the source by ambient mode: a sky material is rendered face by face on the GPU and read
 * back, three ambient colours are painted into an image, and anything else is one flat colour. The
 * first two send each face through the processor, which decodes, scales and linearises it into its
 * slice of the caller's buffer; the flat colour is written there directly.
 */
#include "Runtime/GI/GIEnvironment.h"

#include "Runtime/Camera/CameraRenderState.h"
#include "Runtime/Camera/CubemapOrthoBases.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixel.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace
{
const int kActiveColorSpaceGamma = 0;
// The six-pass sky's pass for each cube face, faces in basis order.
const int kSkyboxFacePass[6] = {2, 3, 4, 5, 0, 1};

Vector3f BasisAxis(int face, int axis)
{
    const float* row = kCubemapOrthoBases[face][axis];
    return Vector3f(row[0], row[1], row[2]);
}

// Only the rotation is filled in, one basis axis per row, so the camera sits at the origin.
Matrix4x4f FaceViewMatrix(int face)
{
    Matrix4x4f view;
    view.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            view.Get(row, column) = kCubemapOrthoBases[face][row][column];
    return view;
}

bool RenderSkyboxFaces(Material& sky, const RenderSettings& settings, int n, float* out)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (device == nullptr || pool == nullptr)
        return false;
    // Set only when the frame was begun here, as only then may it be ended here; each later return
    // has to honour it.
    bool frameBegun = false;
    if (!device->IsInsideFrame())
    {
        device->BeginFrame();
        frameBegun = true;
        if (!device->IsValidState())
        {
            device->EndFrame();
            return false;
        }
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Either choice is read back alpha first, in a layout the processor accepts. With the 8-bit
    // target, sky values above 1 are lost.
    const bool halfFloat = caps.supportsRenderTextureFormat[kRTFormatARGBHalf];
    RenderTexture* texture = pool->GetTempBuffer(n, n, kDepthFormatMin16bits_NoStencil, halfFloat ? kRTFormatARGBHalf : kRTFormatARGB32, 0, 0);
    if (texture == nullptr)
    {
        if (frameBegun)
            device->EndFrame();
        return false;
    }
    Image image(n, n, halfFloat ? kTexFormatARGBFloat : kTexFormatARGB32);

    ShaderPassContext& context = *g_SharedPassContext;
    CameraRenderOldState old;
    StoreRenderState(old, context);
    RenderTexture::SetActive(texture);
    const bool userBackface = device->GetUserBackfaceMode();
    device->SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // 90 degrees at aspect 1 covers exactly one cube face, so the six views meet without gap or
    // overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device->SetProjectionMatrix(projection);

    const Vector3f d = SkyboxSunDirection(settings);
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    SetBuiltinVectorByName(values, "_WorldSpaceLightPos0", Vector4f(d.x, d.y, d.z, 0.0f));
    SetBuiltinVectorByName(values, "_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    const bool gammaInput = texture->GetSRGBReadWriteForCreation() || GetActiveColorSpace() == kActiveColorSpaceGamma;
    const CalculateEnlightenEnvironmentFaceProcessor processor{out, settings.GetAmbientIntensity()};
    for (int face = 0; face < 6; ++face)
    {
        device->SetViewMatrix(FaceViewMatrix(face));
        device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        // A six-pass sky has a pass per side, so just the facing one is drawn; face 0 uses pass 2.
        // Other skies are drawn whole and the view matrix selects the part.
        if (sky.GetPassCount() == 6)
            Skybox::RenderSingleFace(sky, kSkyboxFacePass[face]);
        else
            Skybox::RenderAllFaces(sky);
        // A face the device fails to read back gives black, not an older face or old memory.
        std::memset(image.GetImageData(), 0, size_t(image.GetRowBytes()) * size_t(n));
        device->ReadbackImage(image, 0, 0, n, n, 0, 0);
        // Brings rows to the same order on devices whose texture origin is at the bottom; without
        // it their faces would be upside down.
        if (!caps.usesTopLeftTextureOrigin)
            image.FlipImageY();
        processor(image, face, BasisAxis(face, 0), BasisAxis(face, 1), BasisAxis(face, 2), gammaInput);
    }

    device->SetUserBackfaceMode(userBackface);
    RestoreRenderState(old, context);
    pool->ReleaseTempBuffer(texture);
    if (frameBegun)
        device->EndFrame();
    return true;
}
} // namespace

Vector3f SkyboxSunDirection(const RenderSettings& settings)
{
    const Light* sun = settings.GetSun();
    if (sun == nullptr)
        return Vector3f(0.0f, 0.0f, -1.0f);
    sun->EnsureLightDataTransformsUpToDate();
    // The light's forward points away from it, so it is negated: a sun shining straight down, (0,
    // -1, 0), gives (0, 1, 0).
    return -sun->GetLightData().GetForward();
}

bool GenerateEnvironmentData(int n, float* out)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (out == nullptr || n <= 0 || settings == nullptr)
        return false;
    // Skybox mode without a material falls through to the flat colour, as does a mode not named
    // here.
    const int mode = settings->GetAmbientMode();
    Material* sky = settings->GetSkyboxMaterial();
    if (mode == RenderSettings::kAmbientSkybox && sky != nullptr)
        return RenderSkyboxFaces(*sky, *settings, n, out);
    if (mode == RenderSettings::kAmbientTrilight)
    {
        Image image(n, n, kTexFormatARGB32);
        // Intensity 1: the ambient intensity scales only the skybox.
        const CalculateEnlightenEnvironmentFaceProcessor processor{out, 1.0f};
        for (int face = 0; face < 6; ++face)
        {
            // Face 2 is +Y and takes the sky colour, face 3 is −Y and takes the ground; the four
            // sides take the equator.
            const ColorRGBAf& colour = face == 2   ? settings->GetFlatAmbientColor()
                                       : face == 3 ? settings->GetAmbientGroundColor()
                                                   : settings->GetAmbientEquatorColor();
            const ColorRGBA32 bytes = ColorRGBA32FromFloat(colour);
            // Alpha first, as a read-back image of this format is laid out.
            const ColorRGBA32 alphaFirst(bytes.a, bytes.r, bytes.g, bytes.b);
            for (int y = 0; y < n; ++y)
            {
                ColorRGBA32* row = reinterpret_cast<ColorRGBA32*>(image.GetRowPtr(y));
                for (int x = 0; x < n; ++x)
                    row[x] = alphaFirst;
            }
            processor(image, face, BasisAxis(face, 0), BasisAxis(face, 1), BasisAxis(face, 2), true);
        }
        return true;
    }
    return GenerateEnvironmentDataFromColor(settings->GetFlatAmbientColor(), n, out);
}

bool GenerateEnvironmentDataFromColor(ColorRGBAf color, int n, float* out)
{
    const float texel[4] = {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
    // A bad size or null buffer gives a count of 0. Widening before the product keeps it from
    // overflowing int; n = 64 gives 24576 texels.
    const size_t count = n > 0 && out != nullptr ? size_t(6) * size_t(n) * size_t(n) : 0;
    for (size_t i = 0; i < count; ++i)
        std::memcpy(out + i * 4, texel, sizeof(texel));
    return true;
}

void CalculateEnlightenEnvironmentFaceProcessor::operator()(const ImageReference& image, int face, const Vector3f&, const Vector3f&,
                                                            const Vector3f&, bool gammaInput) const
{
    // Returning here leaves this face's part of the buffer as it was.
    const TextureFormat format = image.GetFormat();
    if ((format != kTexFormatARGB32 && format != kTexFormatARGBFloat) || !image.IsValid())
        return;
    const int n = image.GetWidth();
    // A face image shorter than it is wide has no rows for the rest.
    const int rows = std::min(n, image.GetHeight());
    // Faces lie one after another, four floats a texel: with n = 16, face 2 starts at float 2048.
    float* faceOut = out + size_t(face) * size_t(n) * size_t(n) * 4;
    // The intensity scales the gamma value, not the linear one, so linear input is taken to gamma
    // first. At intensity 2 a gamma 0.25 becomes GammaToLinearSpace(0.5), more than twice the
    // light.
    auto convert = [&](float c) {
        return gammaInput ? GammaToLinearSpace(intensity * c) : GammaToLinearSpace(intensity * LinearToGammaSpace(c));
    };
    for (int y = 0; y < rows; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < n; ++x)
        {
            // Both layouts put alpha first, so red starts at byte 1 of 4 or byte 4 of 16; pixel 3
            // of a float row has its red at byte 52.
            float rgb[3];
            if (format == kTexFormatARGB32)
                for (int c = 0; c < 3; ++c)
                    rgb[c] = row[x * 4 + 1 + c] / 255.0f;
            else
                std::memcpy(rgb, row + x * 16 + 4, 12);
            float* texel = faceOut + (size_t(y) * n + x) * 4;
            texel[0] = convert(rgb[0]);
            texel[1] = convert(rgb[1]);
            texel[2] = convert(rgb[2]);
            texel[3] = 1.0f;
        }
    }
}
