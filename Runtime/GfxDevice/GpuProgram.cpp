/*
 * Chooses whether and how a compiled program type can run on the real device's renderer, and feeds
 * prepared texture and sampler records to a device. Both CheckGpuProgramUsable and
 * CreateGpuProgram sort the type into a family and compare it with the renderer; creation then
 * hands over to a back-end hook, which may be absent. The Apply functions walk a prepared byte
 * stream: each consumes one counted section and returns the position where the next begins.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>

namespace
{
GfxDeviceRenderer RealRenderer()
{
    const GfxDevice* real = GetUncheckedRealGfxDevice();
    return real != nullptr ? real->GetRenderer() : kGfxRendererNull;
}

bool IsGLRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

bool IsGLType(int type) { return type >= 2 && type <= 8; }
bool IsMetalType(int type) { return type == 23 || type == 24; }
bool IsOtherPlatformType(int type) { return type == 1 || (type >= 9 && type <= 22) || type == 25; }
} // namespace

GpuProgram::GpuProgram() : m_BackendValue(-1), m_NotSupported(false), m_SecondFlag(false), m_One(1)
{
    // Sets all four words to all ones, so a program that gets no block from its creator holds a
    // fixed pattern instead of indeterminate memory.
    memset(m_PassThrough, 0xFF, sizeof(m_PassThrough));
}

const uint8_t* GpuProgram::ApplyTextureParameters(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType)
{
    uint32_t count;
    // The count is copied out bytewise, so it needs no alignment. The records after it are passed
    // in place, so they must already have the layout of GfxTextureParam.
    memcpy(&count, buffer, sizeof(count));
    buffer += sizeof(count);
    if (count == 0)
        return buffer;
    device.SetTextures(shaderType, static_cast<int>(count), reinterpret_cast<const GfxTextureParam*>(buffer));
    return buffer + count * sizeof(GfxTextureParam);
}

const uint8_t* GpuProgram::ApplySamplerParameters(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType)
{
    uint32_t count;
    memcpy(&count, buffer, sizeof(count));
    buffer += sizeof(count);
    // An empty section is just its four count bytes: the device is not called and its samplers
    // stay as they were.
    if (count == 0)
        return buffer;
    device.SetSamplers(shaderType, static_cast<int>(count), reinterpret_cast<const GfxSamplerParam*>(buffer));
    return buffer + count * sizeof(GfxSamplerParam);
}

int CheckGpuProgramUsable(ShaderGpuProgramType type)
{
    const GfxDeviceRenderer renderer = RealRenderer();
    // With no real device, or a null one, every type counts as usable, before its family is looked
    // at.
    if (renderer == kGfxRendererNull)
        return 0;
    if (IsGLType(type))
        return IsGLRenderer(renderer) && GetGraphicsCaps().SupportsGLProgramType(type) ? 0 : 1;
    if (IsMetalType(type))
        return renderer == kGfxRendererMetal ? 0 : 1;
    if (IsOtherPlatformType(type))
        return 1;
    return 0;
}

GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                             CreateGpuProgramOutput& output)
{
    const GfxDeviceRenderer renderer = RealRenderer();
    const GfxDeviceBackendHooks& backends = GetGfxDeviceBackendHooks();
    if (IsGLType(type))
    {
        if (!IsGLRenderer(renderer) || !GetGraphicsCaps().SupportsGLProgramType(type) || backends.createGLESProgram == nullptr)
            return nullptr;
        return backends.createGLESProgram(type, source, output);
    }
    if (IsMetalType(type))
    {
        if (renderer != kGfxRendererMetal || backends.createMetalProgram == nullptr)
            return nullptr;
        GpuProgram* program = backends.createMetalProgram(type, source, output);
        // The block is read from the output record only after the back end returns, so a value the
        // hook stored there is the one kept.
        if (program != nullptr)
            memcpy(program->m_PassThrough, output.passThrough, sizeof(program->m_PassThrough));
        return program;
    }
    if (IsOtherPlatformType(type))
        return nullptr;
    WarningString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                  "shader asset from an old Vorla version.");
    return nullptr;
}
