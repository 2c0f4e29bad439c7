/*
 * Answers questions about what the active GPU and driver can do from one process-wide record, and
 * finishes that record once a device exists. The format queries all end in HasUsage, which tests
 * one bit of the per-format mask, with GetFallbackFormat walking the descriptors' substitute chain
 * until that test passes. SharedCapsPostInitialize derives the deferred paths from values filled
 * in earlier and then notifies the listeners, so the format tables, target count and Metal flags
 * must be set before it runs. CheckGPUSupported turns the record into a message for the user.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeStatic<GraphicsCaps, false> gGraphicsCaps("GraphicsCaps", "gGraphicsCaps", kMemGfxDevice, 16,
                                                 kRuntimeStaticCreateOnInitialize, 0);
GraphicsCapsHooks s_Hooks = {};

bool HasUsage(GraphicsFormat format, FormatUsage usage)
{
    // The range test comes first because the format indexes formatCaps; kFormatNone and values
    // past the table count as unsupported.
    return format > kFormatNone && format < kGraphicsFormatCount &&
           (GetGraphicsCaps().formatCaps[format] & (1u << usage)) != 0;
}
} // namespace

GraphicsCaps& GetGraphicsCaps()
{
    return *gGraphicsCaps;
}

void SetGraphicsCapsHooks(const GraphicsCapsHooks& hooks)
{
    s_Hooks = hooks;
}

bool GraphicsCaps::SupportsGLProgramType(int type) const
{
    for (int i = 0; i < supportedGLProgramTypeCount && i < kMaxSupportedGLProgramTypes; ++i)
    {
        if (supportedGLProgramTypes[i] == type)
            return true;
    }
    return false;
}

core::string GraphicsCaps::CheckGPUSupported() const
{
    const GfxDevice* device = GetUncheckedGfxDevice();
    // With no device the null renderer stands in, which skips the linear check and then leaves
    // through the non-OpenGL return, so the result is empty.
    const GfxDeviceRenderer renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    const char* name = rendererString.c_str();
    if (!hasSRGBReadWrite && renderer != kGfxRendererNull && GetActiveColorSpace() == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", name);
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return core::string();
    const int major = gles.majorVersion;
    const int minor = gles.minorVersion;
    // Major and minor fold into one number for the comparisons: OpenGL 3.2 gives 32, and ES 3.1
    // gives 31, which passes the test for more than 30.
    const int version = 10 * major + minor;
    if (renderer == kGfxRendererOpenGLCore)
    {
        if (version >= 32)
            return core::string();
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, major,
                      minor);
    }
    switch (gles.featureLevel)
    {
        case 3:
        case 4:
            if (version > 30)
                return core::string();
            return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          name, major, minor);
        case 1:
            if (version > 19)
                return core::string();
            return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          name, major, minor);
        case 2:
            // A version of 0.0 gets its own message, since there is no number worth quoting.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            if (version > 29)
                return core::string();
            return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                          name, major, minor);
        default:
            return core::string();
    }
}

void GraphicsCaps::SharedCapsPostInitialize()
{
    const int memoryMB = s_Hooks.getPhysicalMemoryMB != nullptr ? s_Hooks.getPhysicalMemoryMB() : 0;
    if ((shaderCaps & kShaderRequireDeferredPaths) != 0 && supportsRenderTextureFormat[kRTFormatDepth])
    {
        // With 449 MB reported both paths are off; with 450 MB the legacy one is on, and deferred
        // shading still needs four colour targets.
        hasLegacyDeferredLighting = memoryMB == 0 || memoryMB >= 450;
        hasDeferredShading = hasLegacyDeferredLighting && maxMRTs >= 4;
    }
    else
    {
        hasLegacyDeferredLighting = false;
        hasDeferredShading = false;
    }
    const GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && device->GetRenderer() == kGfxRendererMetal)
        hasDeferredShading = hasDeferredShading && metal.hasFeatureSet1;
    // Comes after the deferred flags are settled, so listeners such as
    // Instancing::OnGraphicsCapsChanged read a finished record.
    GlobalCallbacks::Get().graphicsCapsFinalized.Invoke();
}

void GraphicsCaps::ClearMemory()
{
    for (core::string* text : {&rendererString, &vendorString, &driverVersionString, &fixedVersionString,
                               &driverLibraryString})
        *text = core::string();
}

void GraphicsCaps::CleanupGraphicsCapsMemory()
{
    if (GraphicsCaps* caps = gGraphicsCaps.GetPtr())
        caps->ClearMemory();
}

GraphicsFormat GetFallbackFormat(GraphicsFormat format, FormatUsage usage)
{
    // Stops at the first format with the usage or at kFormatNone, so each descriptor chain must
    // reach one of the two. A format that already qualifies comes back unchanged.
    while (format != kFormatNone && !HasUsage(format, usage))
        format = GetDesc(format).fallbackFormat;
    return format;
}

GraphicsFormat GetFallbackSampledFormat(GraphicsFormat format)
{
    return GetFallbackFormat(format, kUsageSample);
}

bool SupportsFormatUsage(GraphicsFormat format, int formatSupport, FormatUsage usage)
{
    if (HasUsage(format, usage))
        return true;
    if (formatSupport == kFormatSupportWithFallback)
        return GetFallbackFormat(format, usage) != kFormatNone;
    return false;
}

bool HasSampledTexture(GraphicsFormat format, int formatSupport)
{
    return SupportsFormatUsage(format, formatSupport, kUsageSample);
}

bool HasRenderTexture(GraphicsFormat format, MSAALevel level, int formatSupport)
{
    // The sample count picks the usage bit, so each multisampling level is tested separately.
    return SupportsFormatUsage(format, formatSupport, FormatUsage(GetMSAALevelDesc(level).formatUsage));
}

bool HasLoadStoreTexture(GraphicsFormat format, int formatSupport)
{
    return SupportsFormatUsage(format, formatSupport, kUsageLoadStore);
}

bool HasBlendedRenderTexture(GraphicsFormat format, int formatSupport)
{
    return SupportsFormatUsage(format, formatSupport, kUsageBlend);
}
