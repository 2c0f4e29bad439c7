#pragma once
// The GL ES section of the capabilities: what the GL back end may use on the
// current context. Written at device creation, read by the wrapper.

#include <cstdint>

enum GfxDeviceLevelGL
{
    kGfxLevelUninitialized = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelCore32 = 5,
    kGfxLevelCore45 = 12,
};

inline bool IsGfxLevelES2(int level) { return level == kGfxLevelES2; }
inline bool IsGfxLevelES(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP; }
inline bool IsGfxLevelCore(int level) { return level >= kGfxLevelCore32 && level <= kGfxLevelCore45; }

struct GraphicsCapsGLES
{
    int featureLevel = kGfxLevelUninitialized;
    bool isMaliGpu = false;
    // Where buffer uploads bind when the GPU does not want its own target.
    uint32_t bufferTarget = 0;
    bool hasVertexArrayObject = false;
    bool hasSamplerObject = false;
    bool hasUniformBuffer = false;
    bool hasCopyBuffer = false;
    bool hasIndirectDraw = false;
    bool hasComputeShader = false;
    bool hasInstancing = false;
    bool has32BitIndexBuffer = false;
    bool hasDrawBaseVertex = false;
    bool hasSRGBWriteControl = false;
    bool hasSeamlessCubemapEnable = false;
    bool hasMultisample = false;
    bool hasPolygonMode = false;
    bool hasClipDistance = false;
    bool hasTransformFeedback = false;
    // Separate read and draw framebuffer binding points.
    bool hasFramebufferBlit = false;
    bool hasDebugLabel = false;
    bool hasDebugKHR = false;
    // Always left off: debug messages are not inserted on this platform.
    bool hasDebugOutput = false;
    int maxTextureUnits = 8;
    int maxAttributes = 8;
    int maxUniformBufferBindings = 0;
    int maxTransformFeedbackBufferBindings = 0;
    int maxShaderStorageBufferBindings = 0;
    int maxAtomicCounterBufferBindings = 0;
};

GraphicsCapsGLES& GetGraphicsCapsGLES();
