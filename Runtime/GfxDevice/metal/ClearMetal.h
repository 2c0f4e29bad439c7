#pragma once
// The clear drawn inside a render pass that has already begun (before that,
// a clear is the pass's load action): a far-side quad of the clear colour
// through the device's own draw path, with programs compiled at run time
// from a source of its own. Thread that owns the real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

#include <cstddef>
#include <cstdint>

class GfxDeviceMetal;
class GpuProgramMetal;
class GpuProgramParameters;

namespace metal
{
// One per device; emptied when the device goes.
struct ClearFramebufferDrawQuad
{
    // Null until made, or when making failed.
    GpuProgramMetal* vertexProgram = nullptr;
    GpuProgramMetal* fragmentProgram = nullptr;
    GpuProgramParameters* vertexParameters = nullptr;
    GpuProgramParameters* fragmentParameters = nullptr;
    // Position and colour.
    ShaderChannelMask channels = 5;
};

// Makes the programs and their parameters while the record has no vertex
// program; true when it has one.
bool InitializeClearFramebuffer(ClearFramebufferDrawQuad& quad, GfxDeviceMetal& device);
// Draws the clear on the open pass (flags: 1 colour, 2 depth, 4 stencil) and
// restores the device's states, programs, constants and matrices. Depth is
// written with the quad's depth and stencil with 0: the given values are not
// used. Nothing is drawn without programs.
void ClearFramebuffer(ClearFramebufferDrawQuad& quad, GfxDeviceMetal& device, uint32_t flags,
                      const ColorRGBAf& color, float depth, uint32_t stencil);
// Deletes both programs and both parameter records.
void UninitializeClearFramebuffer(ClearFramebufferDrawQuad& quad);

// The clear's program source (exposed for checks of the text).
extern const char kClearShaderSource[];
extern const size_t kClearShaderSourceLength;
} // namespace metal
