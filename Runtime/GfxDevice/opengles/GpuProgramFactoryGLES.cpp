/*
 * Turns a GL device level into the list of shader program types it can run, and builds every
 * program as a GLSL one, whatever type is asked for. Within the ES 3.x levels and the desktop
 * levels the list grows with the level.
 */
#include "Runtime/GfxDevice/opengles/GpuProgramFactoryGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace gles
{
void FillUsableProgramTypes(GraphicsCaps& caps, int level)
{
    int count = 0;
    // Types beyond the array's capacity are dropped without notice.
    auto add = [&](ShaderGpuProgramType type) {
        if (count < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[count++] = type;
    };
    if (level == 1)
        add(kShaderGpuProgramGLES);
    else if (level >= 2 && level <= 4)
    {
        add(kShaderGpuProgramGLES3);
        if (level >= 3)
            add(kShaderGpuProgramGLES31);
        if (level == 4)
            add(kShaderGpuProgramGLES31AEP);
    }
    else if (level >= 5)
    {
        add(kShaderGpuProgramGLCore32);
        // Level 9 passes this test but not the next, so it gets Core32 and Core41.
        if (level >= 8)
            add(kShaderGpuProgramGLCore41);
        if (level >= 10)
            add(kShaderGpuProgramGLCore43);
    }
    caps.supportedGLProgramTypeCount = count;
}

GpuProgram* CreateGpuProgramGLES(ShaderGpuProgramType, const dynamic_array<uint8_t>& source, CreateGpuProgramOutput& output)
{
    return VORLA_NEW(GlslGpuProgramGLES, kMemGfxDevice)(source, output);
}
} // namespace gles
