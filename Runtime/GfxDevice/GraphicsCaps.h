#pragma once
// The capability record of the active graphics API and GPU. The back end
// fills it at device creation; SharedCapsPostInitialize completes it once
// the device exists. Written on the main thread during device start-up,
// read from any thread afterwards without locking.

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"

#include <array>
#include <cstdint>

enum { kMaxSupportedGLProgramTypes = 10 };

constexpr std::array<bool, kRTFormatCount> FilledRTFormatTable(bool value)
{
    std::array<bool, kRTFormatCount> table {};
    for (bool& entry : table)
        entry = value;
    return table;
}

constexpr std::array<uint32_t, kRTFormatCount> FilledRTFormatMask(uint32_t value)
{
    std::array<uint32_t, kRTFormatCount> table {};
    for (uint32_t& entry : table)
        entry = value;
    return table;
}

// Bits of the per-format usage masks.
enum FormatUsage
{
    kUsageSample = 1,
    kUsageLoadStore = 2,
    kUsageBlend = 3,
    kUsageRender = 4,
    kUsageMSAA2 = 5,
    kUsageMSAA4 = 6,
    kUsageMSAA8 = 7,
};

// 0: the exact format only; 1: a fallback format with the usage counts too.
enum FormatSupportQuery
{
    kFormatSupportExact = 0,
    kFormatSupportWithFallback = 1,
};

// Shader capability bits the record's users test.
enum ShaderRequirements : uint32_t
{
    kShaderRequireBaseShaders = 1u << 0,
    kShaderRequireMRT4 = 1u << 4,
    kShaderRequireDeferredPaths = 1u << 7,
    kShaderRequire2DArray = 1u << 10,
    kShaderRequireCubeArray = 1u << 13,
    kShaderRequireCompute = 1u << 14,
    kShaderRequireRandomWrite = 1u << 15,
    kShaderRequireMRT8 = 1u << 21,
};

struct GraphicsCaps
{
    // GL_RENDERER (the device name on Metal), GL_VENDOR, GL_VERSION,
    // "OpenGL " + GL_VERSION, "n/a".
    core::string rendererString;
    core::string vendorString;
    core::string driverVersionString;
    core::string fixedVersionString;
    core::string driverLibraryString;
    int vendorID = 0;
    int deviceID = 0;
    uint32_t shaderCaps = kShaderRequireBaseShaders;
    GraphicsTier activeTier = kGraphicsTier3;
    // Channels the mesh code supplies from a default stream when a shader
    // reads them and the mesh lacks them.
    uint32_t defaultVertexChannelMask = 4;
    // Per vertex format (the 13 of VertexFormat), the component counts the
    // device reads: bit d - 1 for d components. The mesh upload turns
    // channels of other counts into floats. OpenGL ES reads 1 to 4 of each.
    std::array<uint8_t, 13> vertexFormatDimensions = { 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF };
    float videoMemoryMB = 16.0f;
    // The shell's device generation is above 17.
    bool isNewerDeviceGeneration = false;
    int maxAnisoLevel = 1;
    int maxTextureUnits = 8;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxTextureArraySlices = 1;
    int maxMRTs = 1;
    int maxRandomWrites = 0;
    bool hasBlendMinMax = true;
    // Blend states per render target, logical blend operations and the
    // advanced blend equations; none of them is in OpenGL ES 3.0.
    bool hasSeparateMRTBlend = false;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    bool has32BitIndexBuffer = true;
    // Per GraphicsFormat: bit u set when the format supports usage u
    // (FormatUsage: 1 sample, 2 random write, 3 blend, 4 render, 5 to 7
    // render with 2, 4 and 8 samples).
    uint32_t formatCaps[kGraphicsFormatCount] = {};
    // The legacy format tables derived from formatCaps by the back end.
    bool supportsTextureFormat[kTexFormatTotalCount] = {};
    bool supportsRenderTextureFormat[kRTFormatCount] = { false, false, false, false, false, false, false, true, false, true };
    std::array<bool, kRTFormatCount> supportsRandomWriteOnRenderTextureFormat = FilledRTFormatTable(true);
    std::array<bool, kRTFormatCount> supportsBlendingOnRenderTextureFormat = FilledRTFormatTable(true);
    // Non-power-of-two support: 0 none, 1 restricted, 2 full.
    int npotTextureSupport = 0;
    int npotRenderTextureSupport = 0;
    // Under restricted support, compressed textures still need power-of-two sizes.
    bool npotCompressedNeedsPOT = false;
    // Filtering of half-float and float textures and of float and depth targets.
    bool hasHalfTextureFilter = false;
    bool hasFloatTextureFilter = false;
    bool hasFloatRenderTextureFilter = false;
    bool hasDepthRenderTextureFilter = false;
    bool hasMirrorOnce = false;
    // The OpenGL device allocates textures with immutable storage.
    bool usesImmutableTextureStorage = false;
    // Textures written piecewise (font atlases) go through their CPU image and
    // a whole upload instead of device sub-uploads.
    bool updateTexturesThroughImage = false;
    // Sampling and writing sRGB, which linear rendering needs.
    bool hasSRGBReadWrite = false;
    // Depth textures carry stencil: the depth pass can draw into them.
    bool hasStencilInDepthTexture = false;
    bool hasLegacyDeferredLighting = false;
    bool hasDeferredShading = false;

    // The OpenGL ES part: the GL device level (1 ES 2.0, 2 ES 3.0, 3 and 4
    // ES 3.1 and later, 5 to 12 desktop) and the reported GL version.
    struct GLESPart
    {
        int featureLevel = 0;
        int majorVersion = 0;
        int minorVersion = 0;
    } gles;
    struct MetalPart
    {
        bool hasFeatureSet1 = false;
        // Multisampled depth resolves in the pass itself.
        bool hasDepthResolve = false;
        // Store actions are decided when the pass ends, not when it starts.
        bool hasDeferredStoreActions = false;
        bool hasGPUFamily2 = false;
        // Multisampled attachments store and resolve in one pass.
        bool hasStoreAndResolve = false;
        // Surfaces render into their resolved texture (older GPU families).
        bool useResolvedBufferWorkaround = false;
        bool hasIndirectDraws = false;
        // The projection's inversion swaps front and back stencil faces.
        bool swapStencilFacesWhenInverted = false;
        // A bound buffer's offset changes without binding it again.
        bool hasBufferOffsetOnly = false;
        bool hasTextureViews = false;
        bool hasWideColorGamut = false;
    } metal;

    // Device-side GPU fences; the fence pool exists only when set.
    bool hasGPUFence = false;
    // Clip-space depth runs from -1 to 1 (the device projection leaves it).
    bool usesOpenGLTextureCoords = false;
    // Read-back rows start at the top of the image (OpenGL ES's start at the bottom).
    bool usesTopLeftTextureOrigin = false;
    // Near plane at depth 1, far at 0.
    bool usesReverseZ = false;
    bool hasMemorylessRenderTextures = false;
    // Default vertex streams may be bound with stride 0 (one shared vertex).
    bool hasZeroStrideDefaultStreams = false;
    bool hasNativeQuad = false;
    // Render passes reach the back end; without them the base emulates them.
    bool hasNativeRenderPass = false;
    bool hasRandomWriteTarget = false;
    // Render textures: target kinds, depth and shadow-map textures, mips,
    // multisampling (bit k of a mask: 2^k samples) and orientation.
    bool hasRenderToCubemap = false;
    bool hasRenderToCubemapDepth = false;
    bool hasRenderToCubemapArray = false;
    bool hasRenderTo2DArray = false;
    bool hasRenderTo3D = false;
    bool hasNativeDepthTexture = false;
    bool hasNativeShadowMap = false;
    // Shadow maps can be rendered at all; without depth cubemaps a point
    // light may keep its depth in an 8-bit RGBA cubemap.
    bool hasShadows = false;
    bool useRGBAForPointShadows = false;
    bool hasSampleableDepthBuffer = false;
    bool hasMipMappedRenderTextures = false;
    bool refusesVolumeRenderTextureMips = false;
    bool hasMultiSample = false;
    bool hasMultiSample2DArray = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasMultiSample2DArrayAutoResolve = false;
    bool hasMultisampleMemoryless = false;
    bool hasDynamicResolution = false;
    // Render targets are stored flipped relative to textures (OpenGL ES).
    bool renderTargetsFlippedVertically = true;
    std::array<uint32_t, kRTFormatCount> rtSampleCountMask = FilledRTFormatMask(1u);
    std::array<uint32_t, kRTFormatCount> rtSampleCountMaskSRGB = FilledRTFormatMask(1u);
    uint32_t depthSampleCountMask[3] = {0xFFFFFFFFu, 1u, 1u};
    // Volume textures; without them their uploads are skipped.
    bool has3DTextures = false;
    // Skinning on the GPU through the device's pose buffers; no back end sets it.
    bool hasGPUSkinning = false;
    bool hasInstancing = false;
    // Default opaque cameras sort without the coarse distance bands.
    bool noDistanceSortForDefaultOpaque = false;
    // Forward objects drawn into a deferred path's depth target take a depth bias; no back end sets it.
    bool usesDepthBiasForForwardDepth = false;
    int maxConstantBufferSize = 16384;
    // The OpenGL program types the device compiles.
    int supportedGLProgramTypes[kMaxSupportedGLProgramTypes] = {};
    int supportedGLProgramTypeCount = 0;

    bool SupportsGLProgramType(int type) const;
    // Empty when the device can run the player, else the reason.
    core::string CheckGPUSupported() const;
    // Once the device exists: the deferred paths from the memory and the
    // targets, then the capabilities-changed callbacks.
    void SharedCapsPostInitialize();
    // Empties the five strings and frees their storage.
    void ClearMemory();
    // At device destruction, on the process-wide record.
    static void CleanupGraphicsCapsMemory();
};

// The process-wide record: created by the ordered start-up (or on first
// use before it), destroyed by the ordered clean-up.
GraphicsCaps& GetGraphicsCaps();

// What the record asks of the shell. Null: 0 MB, which counts as enough.
struct GraphicsCapsHooks
{
    int (*getPhysicalMemoryMB)();
};
void SetGraphicsCapsHooks(const GraphicsCapsHooks& hooks);

// The usage queries over the format masks and the descriptors' fallback chains.
GraphicsFormat GetFallbackFormat(GraphicsFormat format, FormatUsage usage);
GraphicsFormat GetFallbackSampledFormat(GraphicsFormat format);
bool SupportsFormatUsage(GraphicsFormat format, int formatSupport, FormatUsage usage);
bool HasSampledTexture(GraphicsFormat format, int formatSupport);
bool HasRenderTexture(GraphicsFormat format, MSAALevel level, int formatSupport);
bool HasLoadStoreTexture(GraphicsFormat format, int formatSupport);
bool HasBlendedRenderTexture(GraphicsFormat format, int formatSupport);
