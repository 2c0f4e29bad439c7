#pragma once
// The device-independent side of compiled GPU programs: the base every back
// end's program derives from, the record program creation fills, which
// program types the current renderer runs, and the factory. Programs are
// made and destroyed on the thread that owns the real device.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;
class GpuProgramParameters;
class PropertyNamesSet;

// 2 to 8 the OpenGL family, 23 and 24 Metal, 1, 9 to 22 and 25 other
// platforms'; other values are unrecognised.
enum ShaderGpuProgramType : int
{
    kShaderGpuProgramUnknown = 0,
    kShaderGpuProgramGLLegacy = 1,
    kShaderGpuProgramGLES31AEP = 2,
    kShaderGpuProgramGLES31 = 3,
    kShaderGpuProgramGLES3 = 4,
    kShaderGpuProgramGLES = 5,
    kShaderGpuProgramGLCore32 = 6,
    kShaderGpuProgramGLCore41 = 7,
    kShaderGpuProgramGLCore43 = 8,
    kShaderGpuProgramMetalVS = 23,
    kShaderGpuProgramMetalFS = 24,
    kShaderGpuProgramCount = 26,
};

// Back ends make programs with VORLA_NEW under kMemGfxDevice; the device destroys them.
// The implementation kind of an OpenGL ES GLSL program (m_BackendValue).
enum { kGpuProgramImplGLSLES = 6 };

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram() {}
    // True once the back end has built the program.
    virtual bool IsSupported() const { return !m_NotSupported; }

    // The u32 count, then the records; returns the position after them.
    static const uint8_t* ApplyTextureParameters(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType);
    static const uint8_t* ApplySamplerParameters(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType);

    int32_t m_BackendValue;
    bool m_NotSupported;
    bool m_SecondFlag;
    int32_t m_One;
    // The creating sub-program's 32-byte block.
    uint64_t m_PassThrough[4];
};

// Filled by program creation; owned by the caller for one creation.
struct CreateGpuProgramOutput
{
    GpuProgramParameters* parameters = nullptr;
    int32_t backendResult = -1;
    PropertyNamesSet* names = nullptr;
    const core::string* programName = nullptr;
    uint64_t passThrough[4] = {};
    uint64_t keywords[4] = {};
    bool pluginCompiles = false;
};

// 0 usable, 1 not usable on the real device's renderer.
int CheckGpuProgramUsable(ShaderGpuProgramType type);
// Null when the type cannot run here; unrecognised types also log why.
GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                             CreateGpuProgramOutput& output);
