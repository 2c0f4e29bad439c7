#pragma once
// The capability record of the active graphics API and GPU. The back end
// fills it at device creation; SharedCapsPostInitialize completes it once
// the device exists. The device core reads the fields below; the back ends
// add theirs. Main thread (or the thread that creates the device).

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

struct GraphicsCaps
{
    // Device-side GPU fences; the fence pool exists only when set.
    bool hasGPUFence = false;
    // Clip-space depth runs from -1 to 1 (the device projection leaves it).
    bool usesOpenGLTextureCoords = false;
    // Near plane at depth 1, far at 0.
    bool usesReverseZ = false;
    int maxRenderTextureSize = 4096;
    int maxTextureSize = 4096;
    bool hasMemorylessRenderTextures = false;
    // Default vertex streams may be bound with stride 0 (one shared vertex).
    bool hasZeroStrideDefaultStreams = false;
    bool hasNativeQuad = false;
    // Render passes reach the back end; without them the base emulates them.
    bool hasNativeRenderPass = false;
    bool hasRandomWriteTarget = false;
    bool hasInstancing = false;
    int maxConstantBufferSize = 16384;
    // The OpenGL program types the device compiles.
    int supportedGLProgramTypes[kMaxSupportedGLProgramTypes] = {};
    int supportedGLProgramTypeCount = 0;
    GraphicsTier activeTier = kGraphicsTier1;

    // Per GraphicsFormat: bit u set when the format supports usage u
    // (1 sample, 2 random write, 3 blend, 4 render).
    uint32_t formatCaps[kGraphicsFormatCount] = {};
    // The legacy format tables derived from formatCaps by the back end.
    bool supportsTextureFormat[kTexFormatTotalCount] = {};
    bool supportsRenderTextureFormat[kRTFormatCount] = { false, false, false, false, false, false, false, true, false, true };
    std::array<bool, kRTFormatCount> supportsRandomWriteOnRenderTextureFormat = FilledRTFormatTable(true);
    std::array<bool, kRTFormatCount> supportsBlendingOnRenderTextureFormat = FilledRTFormatTable(true);

    bool SupportsGLProgramType(int type) const;
    // Once the device exists: completes the shared fields and runs the
    // capabilities-finalised callbacks.
    void SharedCapsPostInitialize();
    // At device destruction: the record goes back to its defaults.
    static void CleanupGraphicsCapsMemory();
};

GraphicsCaps& GetGraphicsCaps();
