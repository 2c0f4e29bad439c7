/*
 * Brings a texture's stored filter, wrap, anisotropy and mip bias into a form the device can use.
 * CheckConsistency and ClearUnsupportedSettingsForColorFormat rewrite the record itself, while
 * Apply makes its corrections on local copies and passes the result to the device. The anisotropic
 * limits are shared by all textures and are read when Apply runs, so a changed limit reaches a
 * texture at its next Apply.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;

// Out-of-range values go to the nearest end: -1 becomes 0 and 7 becomes 3.
int ClampWrap(int wrap)
{
    return std::clamp(wrap, 0, 3);
}
} // namespace

void TextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapU = m_WrapV = m_WrapW = kTexWrapRepeat;
}

// Leaves m_Aniso as it is; that value is bounded in Apply, against the limits valid at that
// moment.
void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = ClampWrap(m_WrapU);
    m_WrapV = ClampWrap(m_WrapV);
    m_WrapW = ClampWrap(m_WrapW);
}

void TextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (gUserMinAniso < 1)
        ErrorString("gUserMinAniso < 1");
    if (gUserMaxAniso > 16)
        ErrorString("gUserMaxAniso > 16");
}

int TextureSettings::GetUserMinAniso()
{
    return gUserMinAniso;
}

int TextureSettings::GetUserMaxAniso()
{
    return gUserMaxAniso;
}

// Overwrites m_FilterMode, so the former filter does not come back when a later call names a
// format the device can filter.
void TextureSettings::ClearUnsupportedSettingsForColorFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (format)
    {
        case kTexFormatRHalf:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
            if (!caps.hasHalfTextureFilter)
                m_FilterMode = kTexFilterNearest;
            break;
        case kTexFormatARGBFloat:
        case kTexFormatRFloat:
        case kTexFormatRGFloat:
        case kTexFormatRGBAFloat:
        case kTexFormatRGBFloat:
            if (!caps.hasFloatTextureFilter)
                m_FilterMode = kTexFilterNearest;
            break;
        default:
            break;
    }
}

// Half formats share their capability flag with the plain texture overload, but float render
// textures have one of their own, and so has depth.
void TextureSettings::ClearUnsupportedSettingsForColorFormat(RenderTextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (format)
    {
        case kRTFormatARGBHalf:
        case kRTFormatRGHalf:
        case kRTFormatRHalf:
            if (!caps.hasHalfTextureFilter)
                m_FilterMode = kTexFilterNearest;
            break;
        case kRTFormatDepth:
            if (!caps.hasDepthRenderTextureFilter)
                m_FilterMode = kTexFilterNearest;
            break;
        case kRTFormatARGBFloat:
        case kRTFormatRGFloat:
        case kRTFormatRFloat:
            if (!caps.hasFloatRenderTextureFilter)
                m_FilterMode = kTexFilterNearest;
            break;
        default:
            break;
    }
}

void TextureSettings::Apply(GfxDevice& device, TextureID id, TextureDimension dim, bool hasMipMaps,
                            TextureColorSpace colorSpace, ShadowSamplingMode shadowMode, bool npot) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int wraps[3] = {ClampWrap(m_WrapU), ClampWrap(m_WrapV), ClampWrap(m_WrapW)};
    // Done before the mirror-once test: once all axes are clamped, no mirror-once is left and the
    // warning below stays silent.
    if (npot && dim == kTexDim2D && caps.npotTextureSupport < 2)
        wraps[0] = wraps[1] = wraps[2] = kTexWrapClamp;
    if (!caps.hasMirrorOnce && (wraps[0] == kTexWrapMirrorOnce || wraps[1] == kTexWrapMirrorOnce || wraps[2] == kTexWrapMirrorOnce))
    {
        WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap "
                      "mode instead, check SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
        for (int& wrap : wraps)
            if (wrap == kTexWrapMirrorOnce)
                wrap = kTexWrapMirror;
    }

    // Trilinear blends between mip levels, so without mips it comes down to bilinear. The copy
    // keeps the stored choice for a later call with mips.
    int filter = m_FilterMode;
    if (filter == kTexFilterTrilinear && !hasMipMaps)
        filter = kTexFilterBilinear;

    int aniso;
    // Level 0 and nearest filtering switch anisotropy off even when the user minimum is higher.
    // With limits 4 and 8, level 0 gives 1, level 1 gives 4, level 6 stays 6 and level 16 gives 8.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        aniso = 1;
    else if (m_Aniso < gUserMinAniso)
        aniso = gUserMinAniso;
    else
        aniso = std::min(m_Aniso, gUserMaxAniso);

    GfxTextureSamplingParams params{};
    params.dimension = dim;
    params.filter = filter;
    params.wrapU = wraps[0];
    params.wrapV = wraps[1];
    params.wrapW = wraps[2];
    params.anisoLevel = aniso;
    params.mipBias = m_MipBias;
    params.hasMipMaps = hasMipMaps;
    params.colorSpace = colorSpace;
    params.shadowSamplingMode = shadowMode;
    device.SetTextureSamplingParams(id, params);
}

void TextureSettings::Apply(TextureID id, TextureDimension dim, bool hasMipMaps, TextureColorSpace colorSpace,
                            ShadowSamplingMode shadowMode, bool npot) const
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        Apply(*device, id, dim, hasMipMaps, colorSpace, shadowMode, npot);
}

VORLA_INSTANTIATE_TRANSFER(TextureSettings)
