#pragma once
// The GL ES section of the capabilities: what the GL back end may use on the
// current context, and the device levels with their names. InitCaps writes
// it at device creation; the wrapper and the GL Parts read it.

#include "Runtime/Core/String.h"

#include <cstdint>

class ApiGLES;
struct GraphicsCaps;

enum GfxDeviceLevelGL
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelCore32 = 5,
    kGfxLevelCore33 = 6,
    kGfxLevelCore40 = 7,
    kGfxLevelCore41 = 8,
    kGfxLevelCore42 = 9,
    kGfxLevelCore43 = 10,
    kGfxLevelCore44 = 11,
    kGfxLevelCore45 = 12,
    kGfxLevelCount = 13,
};

inline bool IsGfxLevelES2(int level) { return level == kGfxLevelES2; }
// The ES levels of 3.0 and later.
inline bool IsGfxLevelES3Plus(int level) { return level >= kGfxLevelES3 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelES(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelCore(int level) { return level >= kGfxLevelCore32 && level <= kGfxLevelCore45; }

struct GraphicsCapsGLES
{
    int featureLevel = kGfxLevelUninitialized;
    // The driver's strings and the level's shader capability mask, held here
    // until the shared record carries them.
    core::string rendererString;
    core::string vendorString;
    core::string versionString;
    core::string apiVersionString;
    core::string driverVersionString;
    uint32_t shaderCaps = 0;
    int maxAttributes = 0;
    int maxSamples = 0;
    bool hasVertexTextureFetch = false;
    int maxUniformBufferBindings = 0;
    int maxTransformFeedbackBufferBindings = 0;
    int maxShaderStorageBufferBindings = 0;
    int maxAtomicCounterBufferBindings = 0;
    int maxUniformBlockSize = 0;
    int maxVertexUniforms = 0;
    int minBufferSize = 0;
    // From the version string; 0 when it does not start "OpenGL ES".
    int majorVersion = 0;
    int contextMajorVersion = 0;
    int contextMinorVersion = 0;
    // The gl::BufferTarget of buffer data calls.
    int bufferTarget = 0;

    bool isVideoCoreGpu = false;
    bool isPvrGpu = false;
    bool isMaliGpu = false;
    bool isAdrenoGpu = false;
    bool isTegraGpu = false;
    bool isIntelGpu = false;
    bool isNvidiaGpu = false;
    bool isAMDGpu = false;
    bool isVivanteGpu = false;
    bool isES2Gpu = false;

    bool hasSRGBDecode = false;
    // Always off: framebuffer sRGB writes are not toggled on this platform.
    bool hasSRGBWriteControl = false;
    bool hasTextureView = false;
    bool hasUniformBuffer = false;
    // Both always off: debug messages are not inserted on this platform.
    bool hasDebugKHR = false;
    bool hasDebugOutput = false;
    bool hasDebugLabel = false;
    bool hasBlitFramebuffer = false;
    // Separate read and draw framebuffer binding points.
    bool hasReadDrawFramebuffer = false;
    bool hasInvalidateFramebuffer = false;
    bool hasDrawBuffers = false;
    bool hasDepth24 = false;
    bool hasTextureSwizzle = false;
    bool hasTextureStorage = false;
    bool hasTextureBuffer = false;
    bool isES = false;
    bool hasSeamlessCubemapEnable = false;
    bool hasSamplerObject = false;
    bool hasMapbuffer = false;
    bool hasMapbufferRange = false;
    bool hasCopyBuffer = false;
    bool hasVertexArrayObject = false;
    bool hasIndirectDraw = false;
    bool hasDrawBaseVertex = false;
    bool hasPackedDepthStencil = false;
    bool hasFenceSync = false;
    bool hasProgramPointSize = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    bool hasPolygonMode = false;
    bool hasES2CompatibleDepthClear = false;
    bool hasDisjointTimerQuery = false;
    bool has32BitIndexBuffer = false;
    bool hasInstancing = false;
    bool hasMultisample = false;
    bool hasComputeShader = false;
    bool hasTransformFeedback = false;
    bool hasHighpFloatInFragment = false;
    bool hasRenderToMipLevels = false;
    // Buffers bind to their own targets (Mali), not the upload target.
    bool useMaliBufferTargets = false;
    int maxTextureUnits = 0;
    bool hasNonlinearDepth = false;
    bool hasCoverageSample = false;
    // The bound framebuffer has 5, 6 and 5 colour bits (ES levels).
    bool has16BitBackBuffer = false;
    bool useAdrenoCopy = false;
    bool isPvrOrMaliGpu = false;
    bool hasDesktopES3Compatibility = false;
    bool hasDesktopES31Compatibility = false;
    // GL_DRAW_FRAMEBUFFER on Vivante with separate read and draw bindings.
    uint32_t framebufferTarget = 0;
    bool isDesktopWithoutES2CompatibilityOrIntelOrAMD = false;
    bool isES2WithTextureStorage = false;
    bool hasMultiview = false;
    bool isES31OrDesktop = false;
    bool hasMultisampleTextureStorage = false;
    bool hasShaderTextureLod = false;
    bool noDepthStencilTextureOnES2Adreno = false;
    bool hasESCompatibleContext = false;
    bool hasInternalFormatQuery = false;
    bool useVivanteCopy = false;

    // Shared feature flags the format tables read, held here until the shared
    // record carries them.
    bool hasSRGB = false;
    bool hasMirrorOnce = false;
    bool hasDepthTexture = false;
    bool hasDepthStencilTexture = false;
    bool hasShadowSamplers = false;
    bool hasHalfTexture = false;
    bool hasFloatTexture = false;
    bool hasPackedFloatTexture = false;
    // Texture features the texture and framebuffer calls read, held here
    // until the shared record carries them.
    bool hasAnisoFilter = false;
    int maxAnisoLevel = 1;
    bool hasMipLevelBias = false;
    bool hasTextureMaxLevel = false;
    bool has3DTexture = false;
    // 31: every kind of texture copy; 0: none.
    int copyTextureKinds = 0;
    bool hasSparseTexture = false;
    bool hasMultisampleTexture = false;
    bool hasScaledMultisampleBlit = false;
    // Uploads wait for the GPU once a frame (glFinish before the first):
    // drivers whose uploads race the frame in flight need it; never set here.
    bool requiresTextureUploadFinish = false;
    // Blend operations 21 to 35; without coherence a barrier separates draws.
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
};

GraphicsCapsGLES& GetGraphicsCapsGLES();

namespace gl
{
struct LevelDesc
{
    int major;
    int minor;
    uint32_t shaderCaps;
};
// The descriptor of levels 1 to 12.
const LevelDesc* GetLevelDesc(int level);
} // namespace gl

// " <OpenGL ES 3.0>" and the like; "(no extensions)" forms under "force-clamped".
const char* GetGfxDeviceLevelString(int level);

namespace gles
{
// Once per device from ApiGLES::Init, with the entry points loaded: settles
// the level (lowered to what the context allows), reads the driver strings
// and limits and fills both records.
void InitCaps(ApiGLES& api, GraphicsCaps& caps, int& level);
// What InitCaps reads of the level alone (tests that inject a level).
int AllowedLevel(int requested, int contextMajor, int contextMinor);
} // namespace gles
