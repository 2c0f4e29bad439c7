/*
 * Implements textures that can be rendered into: their description, their device surfaces, their
 * activation and their storage. The setters edit m_Desc while no surfaces exist; Create checks and
 * adjusts it against the device's capabilities and makes the surfaces, and DestroySurfaces takes
 * them down again. RenderTextureMap leads from a surface back to its texture, which GetActive and
 * the resolve step of SetActive depend on, since the device reports surfaces. SetActive works in
 * three stages, from a texture to its surfaces to a complete target setup.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <unordered_map>

namespace
{
// AwakeFromLoad links a texture in through a node that is a member of the texture;
// MainThreadCleanup and the destructor unlink it. ReleaseAll walks this list.
List<ListNode<RenderTexture>> s_RenderTextures;
typedef std::unordered_map<const RenderSurfaceBase*, RenderTexture*> SurfaceToTextureMap;
// Null outside the span between Initialize and Cleanup, so the functions that use it test for that
// first. The textures are not owned by the map.
SurfaceToTextureMap* s_RenderTextureMap = nullptr;

// Indexed by RenderTextureFormat, so the entries must follow the order of that enum. The table
// feeds the size estimate and has no effect on what the device allocates.
const int kColorBytesPerPixel[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4,
                                                 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2, 8, 4};

bool IsDepthRTFormat(RenderTextureFormat format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

// The largest count not above the wanted one present in both masks (bit k: 2^k samples).
int ChooseSampleCount(int wanted, uint32_t colorMask, uint32_t depthMask)
{
    const uint32_t both = colorMask & depthMask;
    // With wanted 8, color mask 0xF and depth mask 0x7, the common mask is 0x7: 8 needs bit 3,
    // which is missing, 4 needs bit 2, which is there, so the result is 4. One sample is the
    // answer when nothing higher fits.
    for (int samples = wanted; samples > 1; samples >>= 1)
    {
        int bit = 0;
        while ((1 << bit) < samples)
            ++bit;
        if ((1 << bit) == samples && (both & (1u << bit)) != 0)
            return samples;
    }
    return 1;
}

int MipCountOfSurface(const RenderSurfaceBase* surface)
{
    // Reads the flags the surface was made with, not the texture's description, because Create may
    // have dropped the mipmaps that were asked for.
    if (surface == nullptr || surface->backBuffer || (surface->flags & kSurfaceCreateMipmap) == 0)
        return 1;
    return CalculateMipMapCount3D(surface->width, surface->height, 1);
}

void MakeBackBufferActive()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

void (*s_RegisterOtherClasses)() = nullptr;

void RegisterRenderTextureClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_RenderTexture();
    RegisterClass_LowerResBlitTexture();
    RegisterClass_CustomRenderTexture();
}

void InstallRenderTextureHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // A repeated installation must not save this callback as its own predecessor, or
    // RegisterRenderTextureClasses would recurse for ever.
    if (startup.registerMoreClasses != &RegisterRenderTextureClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterRenderTextureClasses;
    SetPlayerStartupHooks(startup);

    // The table is read first so that hooks set elsewhere are kept.
    GfxDeviceTextureHooks device = GetGfxDeviceTextureHooks();
    device.setActiveRenderTexture = [](RenderTexture* texture, int mip, int face, int slice, uint32_t flags) {
        RenderTexture::SetActive(texture, mip, face, slice, flags);
    };
    device.initializeRenderTextureMap = &RenderTextureMap::Initialize;
    device.cleanupRenderTextureMap = &RenderTextureMap::Cleanup;
    device.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
    SetGfxDeviceTextureHooks(device);
}

// After the texture layer's own installation, whose class registration it chains.
RegisterRuntimeInitializeAndCleanup s_RenderTextureHooks(&InstallRenderTextureHooks, nullptr, 1);
} // namespace

namespace RenderTextureMap
{
void Initialize()
{
    if (s_RenderTextureMap == nullptr)
        s_RenderTextureMap = VORLA_NEW(SurfaceToTextureMap, kMemRenderer)();
}

void Cleanup()
{
    if (s_RenderTextureMap != nullptr)
        VORLA_DELETE(s_RenderTextureMap, kMemRenderer);
}

void Update(RenderSurfaceBase* surface, RenderTexture* texture)
{
    // Callers may pass the object of an empty handle: Create does so for the resolved surface,
    // which many textures do not have.
    if (surface == nullptr || s_RenderTextureMap == nullptr)
        return;
    (*s_RenderTextureMap)[surface] = texture;
}

void Remove(RenderSurfaceBase* surface)
{
    if (surface != nullptr && s_RenderTextureMap != nullptr)
        s_RenderTextureMap->erase(surface);
}

RenderTexture* Query(const RenderSurfaceBase* surface)
{
    // Null is also the answer for a surface no texture has registered.
    if (surface == nullptr || s_RenderTextureMap == nullptr)
        return nullptr;
    auto it = s_RenderTextureMap->find(surface);
    return it != s_RenderTextureMap->end() ? it->second : nullptr;
}
} // namespace RenderTextureMap

// The second texture ID is reserved for every texture, although it comes into use only when Create
// decides that the depth buffer can be sampled beside the color.
RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_SecondaryTexID(CreateTextureID()), m_RegisteredSizeForStats(0), m_RenderTexturesNode(this),
      m_SecondaryTextureIsDepth(false), m_BoundMSOnSecondary(false)
{
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // The node is unlinked here too, so that a texture destroyed without MainThreadCleanup leaves
    // no dead link in s_RenderTextures.
    m_RenderTexturesNode.RemoveFromList();
    if (m_SecondaryTexID.IsValid())
        FreeTextureID(m_SecondaryTexID);
}

void RenderTexture::InitializeClass()
{
}

void RenderTexture::CleanupClass()
{
}

bool RenderTexture::IsDepthTexture() const
{
    return IsDepthRTFormat(m_Desc.colorFormat);
}

int RenderTexture::GetTextureLayerCount() const
{
    // A cube has 6 layers whatever volumeDepth says, while a cube array reports volumeDepth as it
    // stands.
    switch (m_Desc.dimension)
    {
        case kTexDim3D:
        case kTexDim2DArray:
        case kTexDimCubeArray: return m_Desc.volumeDepth;
        case kTexDimCUBE: return 6;
        default: return 1;
    }
}

int64_t RenderTexture::GetRuntimeMemorySize() const
{
    // Multiplies by the requested sample count, which can be higher than the one Create settled
    // on, so this is an estimate and not a measurement.
    return EstimateRenderTextureSize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth, m_Desc.colorFormat,
                                     m_Desc.depthFormat, m_Desc.dimension, (m_Desc.flags & kMipMap) != 0) *
           m_Desc.antiAliasing;
}

int64_t EstimateRenderTextureSize(int width, int height, int depth, RenderTextureFormat format,
                                  DepthBufferFormat depthFormat, TextureDimension dimension, bool mipmapped)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A format outside the table counts as 4 bytes. Where the device has native depth or shadow
    // textures, such a format has no color storage, and the depth part below accounts for it.
    int bytesPerPixel = format >= 0 && format < kRTFormatCount ? kColorBytesPerPixel[format] : 4;
    if ((format == kRTFormatShadowMap && caps.hasNativeShadowMap) || (format == kRTFormatDepth && caps.hasNativeDepthTexture))
        bytesPerPixel = 0;
    // Widening before the multiplication keeps large sizes from overflowing int.
    int64_t color = int64_t(width) * height * bytesPerPixel;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray)
        color *= depth;
    if (dimension == kTexDimCUBE)
        color *= 6;
    // A full mip chain adds 1/4 + 1/16 + ..., about a third. A 1024 by 1024 texture with 4 color
    // bytes takes 4194304 + 1398101 bytes of color; 4 depth bytes per pixel add another 4194304,
    // which makes 9786709.
    if (mipmapped && caps.hasMipMappedRenderTextures)
        color += color / 3;
    static const int kDepthBytes[kDepthFormatCount] = {0, 2, 4};
    const int depthBytes = depthFormat >= 0 && depthFormat < kDepthFormatCount ? kDepthBytes[depthFormat] : 0;
    // Depth is counted for one slice without mipmaps, whatever the dimension.
    return color + int64_t(width) * height * depthBytes;
}

bool RenderTexture::GetSRGBReadWriteForCreation() const
{
    // The flag is a wish. It takes effect when the active color space is 1 and the format is not
    // the device's default HDR format.
    return (m_Desc.flags & kSRGB) != 0 && GetActiveColorSpace() == 1 &&
           m_Desc.colorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

void RenderTexture::OnUpdateExtents(bool mipmapped)
{
    // A zero size keeps the previous texel size, which avoids a division by zero, and leaves a
    // single mip level.
    m_MipCount = 1;
    if (m_Desc.width != 0 && m_Desc.height != 0)
    {
        SetTexelSize(1.0f / float(m_Desc.width), 1.0f / float(m_Desc.height));
        if (mipmapped)
            m_MipCount = CalculateMipMapCount3D(m_Desc.width, m_Desc.height, 1);
    }
}

bool RenderTexture::Create(RenderSurfaceHandle aliasColor, RenderSurfaceHandle aliasDepth)
{
    // Calling this on a created texture is cheap and harmless, so users call it whenever they need
    // surfaces. Otherwise it may rewrite m_Desc: size, memoryless bits, depth format and shadow
    // sampling can differ afterwards from what was set.
    if (IsCreated())
        return true;
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int id = GetInstanceID();
    RenderTextureDesc& d = m_Desc;

    if (d.width < 1 || d.height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (d.dimension == kTexDimCUBE && (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height) || d.width != d.height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    // A power-of-two size that the device refuses is halved until it fits: 8192 by 2048 becomes
    // 4096 by 1024, then 2048 by 512. Neither side goes below 4. Other sizes fail at once.
    while (!device.IsRenderTargetConfigValid(uint32_t(d.width), uint32_t(d.height), d.colorFormat, d.depthFormat))
    {
        if (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorStringObject(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                                     caps.maxRenderTextureSize).c_str(), id);
            return false;
        }
        // A device that refuses even the smallest size would be asked for ever.
        if (d.width <= 4 && d.height <= 4)
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        d.width = d.width / 2 < 4 ? 4 : d.width / 2;
        d.height = d.height / 2 < 4 ? 4 : d.height / 2;
    }
    // The placeholder formats are resolved into a local, and m_Desc keeps the placeholder.
    // Capability tables and device calls must use wantedFormat.
    const RenderTextureFormat wantedFormat = d.colorFormat == kRTFormatDefaultHDR ? device.GetDefaultHDRRTFormat()
                                             : d.colorFormat == kRTFormatDefault ? device.GetDefaultRTFormat()
                                                                                  : d.colorFormat;
    if (!caps.supportsRenderTextureFormat[wantedFormat])
    {
        ErrorStringObject(Format("RenderTexture.Create failed: format unsupported - %d.", int(d.colorFormat)).c_str(), id);
        return false;
    }
    const bool randomWrite = (d.flags & kRandomWrite) != 0;
    // Random write support is checked per format, and just on devices that have random write
    // targets at all.
    if (randomWrite && caps.hasRandomWriteTarget && !caps.supportsRandomWriteOnRenderTextureFormat[wantedFormat])
    {
        ErrorStringObject(
            Format("RenderTexture.Create failed: format unsupported for random writes - %d.", int(d.colorFormat)).c_str(), id);
        return false;
    }
    // Computed after the loop above, because that can change the size. A support level of 0
    // refuses other sizes; they get mipmaps at level 2 alone.
    const bool pot = IsPowerOfTwo(d.width) && IsPowerOfTwo(d.height);
    if (!pot && caps.npotRenderTextureSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (d.dimension == kTexDimCUBE &&
        (!caps.hasRenderToCubemap || (IsDepthRTFormat(d.colorFormat) && !caps.hasRenderToCubemapDepth)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (d.dimension == kTexDimCubeArray && !caps.hasRenderToCubemapArray)
    {
        ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", id);
        return false;
    }
    if (d.dimension == kTexDim2DArray && !caps.hasRenderTo2DArray)
    {
        ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    // A volume texture passes without render-to-3D support if it asks for random writes, since it
    // can then be filled that way.
    if (d.dimension == kTexDim3D && (!caps.has3DTextures || (!caps.hasRenderTo3D && !randomWrite)))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }

    // Bit 1 concerns the color surface, bit 2 the depth surface and bit 4 the multisampled color
    // surface. After these tests bits 1 and 4 are never both set: where the device supports it and
    // there is no random write, 5 becomes 4 with four samples and 1 with one sample.
    if ((d.memoryless & 1) != 0 && randomWrite)
    {
        WarningStringObject("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not "
                            "compatible, excluding RenderTextureMemoryles.Color.",
                            id);
        d.memoryless &= ~1u;
    }
    if ((d.memoryless & 1) != 0 && d.antiAliasing > 1)
        d.memoryless &= ~1u;
    if ((d.memoryless & 4) != 0 && (d.antiAliasing < 2 || !caps.hasMultisampleMemoryless))
        d.memoryless &= ~4u;

    // True when the depth surface itself is the texture's content. On a device without native
    // support the same format is kept in the color surface, and the texture is handled like a
    // color texture from here on.
    const bool depthTexture = (d.colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                              (d.colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap);
    if (depthTexture && d.depthFormat == kDepthFormatNone)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            id);
        // The content lives in the depth surface, so there has to be a depth format.
        d.depthFormat = kDepthFormatMin16bits_NoStencil;
    }

    // A local decision: kMipMap stays set in m_Desc even if the surfaces get no mip levels.
    bool mipmapped = (d.flags & kMipMap) != 0 && caps.hasMipMappedRenderTextures &&
                     !(d.dimension == kTexDim3D && caps.refusesVolumeRenderTextureMips) &&
                     (pot || caps.npotRenderTextureSupport == 2);
    const bool srgb = GetSRGBReadWriteForCreation();

    int samples = d.antiAliasing < 1 ? 1 : (d.antiAliasing > 32 ? 32 : d.antiAliasing);
    if (d.depthFormat != kDepthFormatNone)
    {
        const bool multisampleSupported = d.dimension == kTexDim2DArray ? caps.hasMultiSample2DArray : caps.hasMultiSample;
        // Color and depth are bound together and must have the same number of samples, so the
        // count has to be present in both masks. Color has separate masks for sRGB and linear use.
        if (!multisampleSupported)
            samples = 1;
        else
            samples = ChooseSampleCount(samples,
                                        srgb ? caps.rtSampleCountMaskSRGB[wantedFormat] : caps.rtSampleCountMask[wantedFormat],
                                        caps.depthSampleCountMask[d.depthFormat]);
    }
    const bool multisampled = samples > 1;
    if (multisampled)
        mipmapped = false;
    // Set when no separate resolved surface is wanted: either the device resolves by itself, or
    // the samples are to be read directly (bindMS).
    const bool autoResolve =
        multisampled && (d.bindMS != 0 || (d.dimension == kTexDim2DArray ? caps.hasMultiSample2DArrayAutoResolve
                                                                         : caps.hasMultiSampleAutoResolve));

    // Decides which surface shaders see under m_TexID. An invalid ID means that a surface cannot
    // be sampled.
    TextureID colorID, resolveID, depthID;
    m_SecondaryTextureIsDepth = false;
    if (depthTexture)
    {
        // A multisampled depth texture gets no ID unless it is bound as multisampled or
        // kDepthKeepsIdentity is set.
        if (!(multisampled && d.bindMS == 0 && (d.flags & kDepthKeepsIdentity) == 0))
            depthID = m_TexID;
    }
    else
    {
        // With four samples and no automatic resolve, the multisampled surface has no ID and the
        // resolved one takes m_TexID, so materials read the finished image.
        if (!multisampled || autoResolve)
            colorID = m_TexID;
        else
            resolveID = m_TexID;
        // The depth buffer of a color texture becomes readable under the second ID. For 2D it must
        // be single-sampled; an array needs VR usage as well. kDepthAlwaysTexture skips these
        // conditions.
        const bool depthSampled =
            d.depthFormat != kDepthFormatNone && caps.hasSampleableDepthBuffer &&
            ((d.dimension == kTexDim2D && !multisampled) ||
             (d.dimension == kTexDim2DArray && (!multisampled || autoResolve) && d.vrUsage != 0));
        if (depthSampled || (d.flags & kDepthAlwaysTexture) != 0)
        {
            depthID = m_SecondaryTexID;
            m_SecondaryTextureIsDepth = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mipmapped)
        colorFlags |= kSurfaceCreateMipmap;
    if ((d.flags & kAutoGenerateMips) != 0)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (srgb)
        colorFlags |= kSurfaceCreateSRGB;
    if (randomWrite)
        colorFlags |= 0x10;
    // The meaning is reversed: the surface flag is set when the texture does not allow a vertical
    // flip. CalculateNeedsInvertedProjection covers the textures that do.
    if ((d.flags & kAllowVerticalFlip) == 0)
        colorFlags |= kSurfaceCreateFlippedRows;
    if ((d.memoryless & (1u | 4u)) != 0)
        colorFlags |= kSurfaceCreateMemoryless;
    if ((d.flags & kDynamicScale) != 0 && caps.hasDynamicResolution)
        colorFlags |= kSurfaceCreateDynamicScale;
    // A depth texture still gets a color surface, because Create demands a valid handle for both,
    // but it is marked as unused.
    if (depthTexture || (!colorID.IsValid() && !multisampled))
        colorFlags |= kSurfaceCreateNeverUsed;
    if (d.vrUsage != 0)
        colorFlags |= kSurfaceCreateMultiview;
    if (d.bindMS != 0)
        colorFlags |= kSurfaceCreateMultisampledTexture;

    // A surface marked as never used has nothing worth sharing, so a surface of its own is made
    // instead of an alias.
    if (aliasColor.IsValid() && (aliasColor.object->flags & kSurfaceCreateNeverUsed) == 0)
        m_ColorHandle = RenderSurfaceHandle(device.AliasRenderSurface(colorID, aliasColor.object));
    else
        m_ColorHandle = device.CreateRenderColorSurface(colorID, d.width, d.height, samples, d.volumeDepth, d.dimension,
                                                        wantedFormat, colorFlags);
    // The resolved surface has one sample and the same flags, except that it must not be declared
    // a multisampled texture.
    if (multisampled && !autoResolve && d.bindMS == 0 && (d.flags & kNoResolveSurface) == 0)
        m_ResolvedColorHandle = device.CreateRenderColorSurface(resolveID, d.width, d.height, 1, d.volumeDepth,
                                                                d.dimension, wantedFormat,
                                                                colorFlags & ~kSurfaceCreateMultisampledTexture);

    uint32_t depthFlags = 0;
    if (d.colorFormat == kRTFormatShadowMap)
    {
        // Comparison sampling is written into m_Desc, where the ApplySettings call at the end
        // picks it up.
        depthFlags |= kSurfaceCreateShadowmap;
        d.shadowSamplingMode = kShadowSamplingCompareDepths;
    }
    if ((d.flags & kDepthKeepActions) != 0)
        depthFlags |= kSurfaceCreateKeepActions;
    if ((d.flags & kAllowVerticalFlip) == 0)
        depthFlags |= kSurfaceCreateFlippedRows;
    if ((d.memoryless & 2) != 0)
        depthFlags |= kSurfaceCreateMemoryless;
    if ((d.flags & kDynamicScale) != 0 && caps.hasDynamicResolution)
        depthFlags |= kSurfaceCreateDynamicScale;
    // A texture without a depth format still gets a depth surface object, for the same reason as
    // the color surface of a depth texture.
    if (d.depthFormat == kDepthFormatNone)
    {
        depthFlags |= kSurfaceCreateNoDepthScale;
        if (!depthID.IsValid())
            depthFlags |= kSurfaceCreateNeverUsed;
    }
    if (d.vrUsage != 0)
        depthFlags |= kSurfaceCreateMultiview;
    m_BoundMSOnSecondary = false;
    if (d.bindMS != 0 || ((d.flags & kDepthAlwaysTexture) != 0 && multisampled))
    {
        depthFlags |= kSurfaceCreateMultisampledTexture;
        m_BoundMSOnSecondary = true;
    }
    if (aliasDepth.IsValid() && (aliasDepth.object->flags & kSurfaceCreateNeverUsed) == 0)
        m_DepthHandle = RenderSurfaceHandle(device.AliasRenderSurface(depthID, aliasDepth.object));
    else
        m_DepthHandle = device.CreateRenderDepthSurface(depthID, d.width, d.height, samples, d.volumeDepth, d.dimension,
                                                        d.depthFormat, depthFlags);

    // At this point no bytes have been registered, so DestroySurfaces subtracts 0 from the
    // device's statistics while it removes whichever surface was made.
    if (!m_ColorHandle.IsValid() || !m_DepthHandle.IsValid())
    {
        ErrorStringObject("RenderTexture.Create failed", id);
        DestroySurfaces();
        return false;
    }
    // The amount is remembered so that DestroySurfaces takes off exactly what was added here.
    m_RegisteredSizeForStats = GetRuntimeMemorySize();
    device.AddRenderTextureBytes(m_RegisteredSizeForStats);
    RegisterTextureID(m_TexID, this);
    if (m_SecondaryTextureIsDepth)
        RegisterTextureID(m_SecondaryTexID, this);
    device.SetRenderSurfaceName(m_ColorHandle.object, GetName());
    device.SetRenderSurfaceName(m_DepthHandle.object, GetName());
    // All surfaces lead back to this texture, so it is found whichever one is bound. Update
    // ignores the resolved handle if it is empty.
    RenderTextureMap::Update(m_ColorHandle.object, this);
    RenderTextureMap::Update(m_DepthHandle.object, this);
    RenderTextureMap::Update(m_ResolvedColorHandle.object, this);
    // Must come before ApplySettings, which reads the stored color space.
    SetStoredColorSpaceNoDirtyNoApply(srgb ? TextureColorSpace(1) : TextureColorSpace(0));
    OnUpdateExtents(mipmapped);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    // Returning early here also keeps textures without surfaces from touching the device.
    if (!IsCreated() && !m_ResolvedColorHandle.IsValid())
        return;
    // The map is keyed by surface address, so the entries go while the surfaces still exist.
    // Otherwise a later surface at the same address could be taken for one of this texture.
    RenderTextureMap::Remove(m_ColorHandle.object);
    RenderTextureMap::Remove(m_ResolvedColorHandle.object);
    RenderTextureMap::Remove(m_DepthHandle.object);
    GfxDevice& device = GetGfxDevice();
    device.AddRenderTextureBytes(-m_RegisteredSizeForStats);
    m_RegisteredSizeForStats = 0;
    const CameraQueryHooks& cameras = GetCameraQueryHooks();
    for (RenderSurfaceHandle* handle : {&m_ColorHandle, &m_ResolvedColorHandle, &m_DepthHandle})
    {
        if (!handle->IsValid())
            continue;
        // The camera side hears of it before the surface is destroyed and can still compare the
        // handle. The reset afterwards makes a second call do nothing.
        if (cameras.onRenderSurfaceDestroyed != nullptr)
            cameras.onRenderSurfaceDestroyed(*handle, this);
        device.DestroyRenderSurface(*handle);
        handle->Reset();
    }
}

void RenderTexture::Release()
{
    // A texture that was never created asks nothing of the device, which may not exist.
    if (IsCreated())
    {
        GfxDevice& device = GetGfxDevice();
        bool warned = false;
        // Looks for this texture first as the active one, then in the other color slots, then as
        // the depth target, and stops at the first hit so that one warning is given.
        if (GetActive(0) == this)
        {
            WarningStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
            warned = true;
        }
        else
        {
            for (int i = 0; i < kMaxSupportedRenderTargets && !warned; ++i)
            {
                RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i).object;
                if (active != nullptr && (active == m_ColorHandle.object || active == m_ResolvedColorHandle.object ||
                                          active == m_DepthHandle.object))
                {
                    WarningStringObject("Releasing render texture that has a target bound as an active color surface!",
                                        GetInstanceID());
                    warned = true;
                }
            }
            if (!warned && m_DepthHandle.IsValid() && device.GetActiveRenderDepthSurface().object == m_DepthHandle.object)
            {
                WarningStringObject("Releasing render texture that has a target bound as an active depth surface!",
                                    GetInstanceID());
                warned = true;
            }
        }
        // The targets move to the back buffer before the surfaces go, so that the device is not
        // left with destroyed ones bound. The description is kept, and Create can build the
        // texture again.
        if (warned)
            MakeBackBufferActive();
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Leaving the current target first spares the warnings in Release. The textures stay in the
    // list, as Release does not unlink them, which also keeps this walk valid.
    MakeBackBufferActive();
    for (auto it = s_RenderTextures.begin(); it != s_RenderTextures.end(); ++it)
        (*it)->Release();
}

void RenderTexture::ApplySettings()
{
    TextureSettings& settings = m_TextureSettings;
    // The change is made in m_TextureSettings itself, so an anisotropy level set earlier is lost
    // and does not come back when the reason goes away.
    if (IsDepthRTFormat(m_Desc.colorFormat) || m_SecondaryTextureIsDepth || (m_Desc.flags & kNoAnisotropy) != 0)
        settings.m_Aniso = 0;
    settings.ClearUnsupportedSettingsForColorFormat(m_Desc.colorFormat);
    const bool npot = !IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height);
    // The stored color space counts only while the active one is 1; otherwise the texture is
    // sampled as color space 0.
    const TextureColorSpace colorSpace = GetActiveColorSpace() == 1 ? GetStoredColorSpace() : TextureColorSpace(0);
    settings.Apply(m_TexID, m_Desc.dimension, HasMipMap(), colorSpace, m_Desc.shadowSamplingMode, npot);
    // The depth buffer under the second ID is a texture of its own to the device and needs the
    // same settings.
    if (m_SecondaryTextureIsDepth)
        settings.Apply(m_SecondaryTexID, m_Desc.dimension, HasMipMap(), colorSpace, m_Desc.shadowSamplingMode, npot);
}

void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded data can hold any numbers, so they are brought into range here: sizes and depth to at
    // least 1, samples to between 1 and 32. Surfaces are not made yet; that waits for Create.
    RenderTextureDesc& d = m_Desc;
    d.width = d.width < 1 ? 1 : d.width;
    d.height = d.height < 1 ? 1 : d.height;
    d.volumeDepth = d.volumeDepth < 1 ? 1 : d.volumeDepth;
    d.antiAliasing = d.antiAliasing < 1 ? 1 : (d.antiAliasing > 32 ? 32 : d.antiAliasing);
    if (IsDepthRTFormat(d.colorFormat))
    {
        d.flags &= ~kMipMap;
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    }
    // A cube's faces are square, and the width decides.
    if (d.dimension == kTexDimCUBE)
        d.height = d.width;
    s_RenderTextures.push_front(m_RenderTexturesNode);
    OnUpdateExtents((d.flags & kMipMap) != 0);
}

void RenderTexture::MainThreadCleanup()
{
    // The surfaces go first, while the texture is still complete. Then the camera side drops its
    // references to it, including the stack's target, before the base class finishes.
    Release();
    const CameraQueryHooks& cameras = GetCameraQueryHooks();
    if (cameras.onRenderTextureDestroyed != nullptr)
        cameras.onRenderTextureDestroyed(this);
    if (cameras.getStackTargetTexture != nullptr && cameras.getStackTargetTexture() == this &&
        cameras.updateStackTargetTexture != nullptr)
        cameras.updateStackTargetTexture(nullptr);
    m_RenderTexturesNode.RemoveFromList();
    UnregisterTextureID(m_SecondaryTexID);
    Super::MainThreadCleanup();
}

void RenderTexture::GenerateMips()
{
    // Mipmaps are made by hand for a texture that has a color surface, has kMipMap and does not
    // generate them automatically. Any other texture gets an error and is left unchanged.
    if (!m_ColorHandle.IsValid())
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a "
                          "color surface.",
                          GetInstanceID());
        return;
    }
    if ((m_Desc.flags & kMipMap) == 0)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to "
                          "true).",
                          GetInstanceID());
        return;
    }
    if ((m_Desc.flags & kAutoGenerateMips) != 0)
    {
        ErrorStringObject("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated "
                          "automatically (set autoGenerateMips to false to disable that behavior).",
                          GetInstanceID());
        return;
    }
    GetGfxDevice().GenerateRenderSurfaceMips(m_ColorHandle.object);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    // Tells the device that the contents are no longer needed; the surfaces themselves remain.
    // Color includes the resolved surface, which holds the same image.
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        if (m_ColorHandle.IsValid())
            device.DiscardContents(m_ColorHandle);
        if (m_ResolvedColorHandle.IsValid())
            device.DiscardContents(m_ResolvedColorHandle);
    }
    if (depth && m_DepthHandle.IsValid())
        device.DiscardContents(m_DepthHandle);
}

void RenderTextureDiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (texture != nullptr)
    {
        texture->DiscardContents(color, depth);
        return;
    }
    // Null stands for the back buffer, as it does in SetActive.
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle backColor(device.GetBackBufferColorSurface());
    RenderSurfaceHandle backDepth(device.GetBackBufferDepthSurface());
    if (color && backColor.IsValid())
        device.DiscardContents(backColor);
    if (depth && backDepth.IsValid())
        device.DiscardContents(backDepth);
}

// The device has no tile memory of its own here: nothing moves.
void RenderTexture::SwitchIntoFastMemory(uint32_t, bool, float)
{
}

void RenderTexture::SwitchOutOfFastMemory(bool)
{
}

void RenderTexture::FitGivenRect(int& x, int& y, int& width, int& height) const
{
    // Cutting off the part left of or below 0 shortens the rectangle: x -10 with width 100 becomes
    // x 0 with width 90. The size is then limited to the texture, which receives the pixels; the
    // position refers to the source and is not checked against it.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    if (width > m_Desc.width)
        width = m_Desc.width;
    if (height > m_Desc.height)
        height = m_Desc.height;
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    // Surfaces are made on demand, so a grab may be the first use of a texture.
    if (!Create())
        return;
    // Matches getGrabSurface in the pool's hooks: the pixels go where shaders will read them.
    RenderSurfaceHandle target = m_Desc.antiAliasing > 1 ? m_ResolvedColorHandle : m_ColorHandle;
    if (!target.IsValid())
        return;
    FitGivenRect(x, y, width, height);
    GrabPixels(target, m_DepthHandle, x, y, width, height);
}

void RenderTexture::GrabPixels(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(color, depth, x, y, width, height);
    ++device.GetFrameStats().m_Client.grabs;
}

int RenderTexture::GetScaledWidth() const
{
    // Rounds up, so a width of 1919 at a factor of 0.5 gives 960 and not 959. Without device
    // support the flag has no effect.
    if ((m_Desc.flags & kDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution)
        return int(std::ceil(float(m_Desc.width) * ScalableBufferManager::GetInstance().GetWidthScaleFactor()));
    return m_Desc.width;
}

int RenderTexture::GetScaledHeight() const
{
    if ((m_Desc.flags & kDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution)
        return int(std::ceil(float(m_Desc.height) * ScalableBufferManager::GetInstance().GetHeightScaleFactor()));
    return m_Desc.height;
}

bool RenderTexture::RefuseWhenCreated(const char* message)
{
    // True means that the caller must stop. The setters guard the description with this, since
    // existing surfaces would no longer agree with it; Release has to come first.
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    // The texel size and mip count depend on the size, so they follow at once.
    OnUpdateExtents((m_Desc.flags & kMipMap) != 0);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    OnUpdateExtents((m_Desc.flags & kMipMap) != 0);
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    // This placeholder is replaced for good here, unlike in Create, which resolves into a local.
    if (format == kRTFormatDefault)
        format = GetGfxDevice().GetDefaultRTFormat();
    if (int(format) < 0 || int(format) >= kRTFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    if (IsDepthRTFormat(format) || (m_Desc.flags & kNoAnisotropy) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(DepthBufferFormat format)
{
    if (int(format) < 0 || int(format) >= kDepthFormatCount)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    // Setting the value a texture already has is allowed even when it is created, and gives no
    // error. Several setters below test in the same order.
    if (format == m_Desc.depthFormat)
        return;
    if (RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetMipMap(bool mipmap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A wish the device cannot meet clears the flag without a message. The dimension is part of
    // the test, so it should be set before this.
    const bool allowed = caps.hasMipMappedRenderTextures &&
                         !(m_Desc.dimension == kTexDim3D && caps.refusesVolumeRenderTextureMips);
    SetCreationFlag(kMipMap, mipmap && allowed);
    OnUpdateExtents((m_Desc.flags & kMipMap) != 0);
}

void RenderTexture::SetAutoGenerateMips(bool automatic)
{
    if (((m_Desc.flags & kAutoGenerateMips) != 0) == automatic)
        return;
    if (RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetCreationFlag(kAutoGenerateMips, automatic);
}

void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    if (((m_Desc.flags & kSRGB) != 0) == srgb)
        return;
    if (RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetCreationFlag(kSRGB, srgb);
}

void RenderTexture::SetUseDynamicScale(bool dynamic)
{
    if (((m_Desc.flags & kDynamicScale) != 0) == dynamic)
        return;
    if (RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    SetCreationFlag(kDynamicScale, dynamic);
}

void RenderTexture::SetDimension(TextureDimension dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray "
                                 "are supported)",
                                 int(dimension)).c_str(),
                          GetInstanceID());
        return;
    }
    if (dimension == m_Desc.dimension)
        return;
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth)
        return;
    if (RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples < 1)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        return;
    }
    if (samples == m_Desc.antiAliasing)
        return;
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetBindTextureMS(bool bind)
{
    // Only switching it on is tied to 2D textures; switching it off is accepted for any dimension.
    if (bind && m_Desc.dimension != kTexDim2D)
    {
        ErrorStringObject("Invalid operation for this texture type", GetInstanceID());
        return;
    }
    if ((m_Desc.bindMS != 0) == bind)
        return;
    if (RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    m_Desc.bindMS = bind ? 1 : 0;
}

void RenderTexture::SetShadowSamplingMode(ShadowSamplingMode mode)
{
    // Allowed on a created texture, because it changes how the texture is sampled and not its
    // surfaces. Formats other than kRTFormatShadowMap ignore the call.
    if (mode == m_Desc.shadowSamplingMode || m_Desc.colorFormat != kRTFormatShadowMap)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // The whole description is copied first, so that fields without a setter call below, such as
    // volumeDepth and memoryless, arrive too, and SetMipMap sees the new dimension. The setters
    // then replace default formats, drop unsupported mipmaps and update the extents.
    m_Desc = desc;
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kSRGB) != 0);
    SetCreationFlag(kDepthKeepsIdentity, (desc.flags & kDepthKeepsIdentity) != 0);
    SetAntiAliasing(desc.antiAliasing);
    SetBindTextureMS(desc.bindMS != 0);
    SetShadowSamplingMode(desc.shadowSamplingMode);
    SetDimension(desc.dimension);
}

void RenderTexture::SetGlobalProperty(Lumaq::FastPropertyName name, ShaderPassContext& context)
{
    // The texture is bound with scale 1 and offset 0, so it is used unshifted.
    context.properties.SetTextureWithPlacement(FastTexturePropertyName(name), this, Vector2f(1, 1), Vector2f(0, 0));
}

RenderTexture* EnsureRenderTextureIsCreated(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

// Activation.

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    // A texture that cannot be created is treated like null, and the back buffer becomes active
    // instead.
    RenderTexture* created = EnsureRenderTextureIsCreated(texture);
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color, depth;
    if (created != nullptr)
    {
        color = created->m_ColorHandle;
        depth = created->m_DepthHandle;
        // A mip level is meaningful only for a texture that has them; without this a stale
        // argument would select a level that does not exist.
        if (!created->HasMipMap())
            mipLevel = 0;
    }
    else
    {
        color = RenderSurfaceHandle(device.GetBackBufferColorSurface());
        depth = RenderSurfaceHandle(device.GetBackBufferDepthSurface());
        mipLevel = 0;
    }
    return SetActive(1, &color, depth, created, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActive(int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* first, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    GfxRenderTargetSetup setup;
    if (colorCount > kMaxSupportedRenderTargets)
        colorCount = kMaxSupportedRenderTargets;
    setup.colorCount = uint32_t(colorCount < 1 ? 1 : colorCount);
    for (uint32_t i = 0; i < setup.colorCount; ++i)
    {
        // An empty slot falls back to the back buffer. With a colorCount of 0 there is still one
        // slot, filled this way.
        RenderSurfaceBase* surface = i < uint32_t(colorCount) ? colors[i].object : nullptr;
        if (surface == nullptr)
            surface = device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface != nullptr)
        {
            // The load and store actions are taken over and then set back to 0, so an action
            // requested on a surface holds for one activation. Memoryless surfaces keep theirs.
            // The don't-care flag overrides the load action for this activation.
            setup.colorLoadAction[i] = (flags & kSetActiveDontCareColor) != 0 ? 2 : surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            if ((surface->flags & kSurfaceCreateMemoryless) == 0)
                surface->loadAction = surface->storeAction = 0;
        }
    }
    RenderSurfaceBase* depthSurface = depth.object != nullptr ? depth.object : device.GetBackBufferDepthSurface();
    setup.depth = depthSurface;
    if (depthSurface != nullptr)
    {
        setup.depthLoadAction = (flags & kSetActiveDontCareDepth) != 0 ? 2 : depthSurface->loadAction;
        setup.depthStoreAction = depthSurface->storeAction;
        if ((depthSurface->flags & kSurfaceCreateMemoryless) == 0)
            depthSurface->loadAction = depthSurface->storeAction = 0;
    }
    const int mipCount = MipCountOfSurface(setup.color[0]);
    // With 9 levels, a request for 12 gives 8 and -1 gives 0.
    setup.mipLevel = mipLevel < 0 ? 0 : (mipLevel > mipCount - 1 ? mipCount - 1 : mipLevel);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    // The caller's flags and the setup's flags use different bits: bit 2 goes to 0, bit 3 to 1,
    // bit 1 to 3, and bits 4 and 5 keep their places. For example, 0x26 becomes 0x29.
    setup.flags = ((flags >> 2) & 1u) | (((flags >> 3) & 1u) << 1) | (((flags >> 1) & 1u) << 3) | (flags & 0x30u);
    return SetActive(setup, first, flags);
}

bool RenderTexture::SetActive(const GfxRenderTargetSetup& setup, RenderTexture* first, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // Multisampled textures about to be unbound are resolved now, so that their single-sample
    // image is up to date when it is read. Setup flag 0x20 skips this.
    if ((setup.flags & 0x20u) == 0)
    {
        const int activeCount = device.GetActiveRenderTargetCount();
        for (int i = 0; i < activeCount; ++i)
        {
            RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i).object;
            if (active == nullptr)
                continue;
            bool staying = false;
            for (uint32_t j = 0; j < setup.colorCount; ++j)
                staying |= setup.color[j] == active;
            // A surface that is also in the new setup is not finished yet and is resolved when it
            // leaves. Setup flag 0x8 forces the resolve all the same.
            if (staying && (setup.flags & 0x8u) == 0)
                continue;
            RenderTexture* leaving = RenderTextureMap::Query(active);
            // Textures without a resolved surface by choice, or read as multisampled ones, have
            // nothing to resolve into.
            if (leaving != nullptr && leaving->m_Desc.antiAliasing > 1 && (leaving->m_Desc.flags & kNoResolveSurface) == 0 &&
                leaving->m_Desc.bindMS == 0)
                leaving->ResolveAntiAliasedSurface();
        }
    }
    device.SetRenderTargets(setup);

    const RenderSurfaceBase* color0 = setup.color[0];
    const bool backBuffer = color0 == nullptr || color0->backBuffer;
    if ((flags & kSetActiveKeepViewport) == 0)
    {
        int width = 1, height = 1;
        if (color0 != nullptr)
        {
            // Each level halves the size: 1024 at level 3 gives 128. A narrow side would reach 0,
            // so 1 is the least.
            width = color0->width >> setup.mipLevel;
            height = color0->height >> setup.mipLevel;
            width = width < 1 ? 1 : width;
            height = height < 1 ? 1 : height;
            // Scaled after the mip level and rounded up, like GetScaledWidth.
            if ((color0->flags & kSurfaceCreateDynamicScale) != 0)
            {
                const ScalableBufferManager& scaler = ScalableBufferManager::GetInstance();
                width = int(std::ceil(float(width) * scaler.GetWidthScaleFactor()));
                height = int(std::ceil(float(height) * scaler.GetHeightScaleFactor()));
            }
        }
        if (backBuffer)
        {
            RectT<int> viewport;
            // For the back buffer the camera's rectangle comes first, then the screen size, and
            // the surface's own size serves when there is neither.
            if (Camera* camera = GetCurrentCameraPtr())
            {
                const CameraQueryHooks& cameras = GetCameraQueryHooks();
                viewport = cameras.getCameraRect != nullptr ? RectfToRectInt(cameras.getCameraRect(*camera, true, true))
                                                            : RectT<int>(0, 0, width, height);
            }
            else if (ScreenManager* screen = GetScreenManagerPtr())
                viewport = RectT<int>(0, 0, screen->GetWidth(), screen->GetHeight());
            else
                viewport = RectT<int>(0, 0, width, height);
            device.SetViewport(viewport);
        }
        else
            device.SetViewport(RectT<int>(0, 0, width, height));
    }
    // Depends on the first texture, so callers that pass surfaces without one get an uninverted
    // projection.
    device.SetInvertProjectionMatrix(!backBuffer && first != nullptr && first->CalculateNeedsInvertedProjection());
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(index).object;
    // A target without a color surface in this slot is still found through its depth surface. The
    // back buffer is not registered in the map by Create, so it yields null here.
    if (surface == nullptr)
        surface = device.GetActiveRenderDepthSurface().object;
    return RenderTextureMap::Query(surface);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Does nothing if Create made no resolved surface, as with automatic resolve.
    if (m_ResolvedColorHandle.IsValid())
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
}

bool RenderTexture::CalculateNeedsInvertedProjection() const
{
    return (m_Desc.flags & kAllowVerticalFlip) != 0 && GetGraphicsCaps().renderTargetsFlippedVertically;
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    // Only textures whose image may be upside down carry a sign in the vertical texel size; the
    // others are left alone. The size itself is kept, so repeated calls are harmless.
    if (!CalculateNeedsInvertedProjection())
        return;
    const float magnitude = std::fabs(m_TexelSizeY);
    m_TexelSizeY = positive ? magnitude : -magnitude;
}

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};

// One stored byte per creation flag; reading replaces only that bit.
template<class TransferFunction>
void TransferCreationFlag(TransferFunction& transfer, uint32_t& flags, uint32_t bit, const char* name)
{
    // Serves reading and writing alike: when writing, the value comes back unchanged and the flags
    // stay the same.
    bool on = (flags & bit) != 0;
    transfer.Transfer(on, name);
    flags = on ? (flags | bit) : (flags & ~bit);
}
} // namespace

// Only the description is stored: no surfaces, shadow sampling, VR usage,
// memoryless mode or the other creation flags.
template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Enums pass through an int and are assigned back, so the same code can read and write them.
    // Values read here are taken as they are; AwakeFromLoad brings sizes and sample count into
    // range.
    RenderTextureDesc& d = m_Desc;
    transfer.Transfer(d.width, "m_Width");
    transfer.Transfer(d.height, "m_Height");
    transfer.Transfer(d.antiAliasing, "m_AntiAliasing");
    int depthFormat = int(d.depthFormat);
    transfer.Transfer(depthFormat, "m_DepthFormat");
    d.depthFormat = DepthBufferFormat(depthFormat);
    int colorFormat = int(d.colorFormat);
    transfer.Transfer(colorFormat, "m_ColorFormat");
    d.colorFormat = RenderTextureFormat(colorFormat);
    TransferCreationFlag(transfer, d.flags, kMipMap, "m_MipMap");
    TransferCreationFlag(transfer, d.flags, kAutoGenerateMips, "m_GenerateMips");
    TransferCreationFlag(transfer, d.flags, kSRGB, "m_SRGB");
    TransferCreationFlag(transfer, d.flags, kDynamicScale, "m_UseDynamicScale");
    bool bindMS = d.bindMS != 0;
    transfer.Transfer(bindMS, "m_BindMS");
    d.bindMS = bindMS ? 1 : 0;
    // Closes the run of single-byte values before the larger ones that follow.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    int dimension = int(d.dimension);
    transfer.Transfer(dimension, "m_Dimension");
    d.dimension = TextureDimension(dimension);
    transfer.Transfer(d.volumeDepth, "m_VolumeDepth");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(RenderTexture, 84, "", kHasInitializeAndCleanupClass, s_Attributes)
