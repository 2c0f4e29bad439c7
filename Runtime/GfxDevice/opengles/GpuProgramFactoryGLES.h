#pragma once
// Which GPU-program types a GL device level runs, and the factory that makes
// GLSL programs of them for the device core. Main thread, at device creation.

#include "Runtime/GfxDevice/GpuProgram.h"

struct GraphicsCaps;

namespace gles
{
// Levels 1 ES 2.0, 2 to 4 ES 3.x, 5 to 12 desktop.
void FillUsableProgramTypes(GraphicsCaps& caps, int level);
GpuProgram* CreateGpuProgramGLES(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                 CreateGpuProgramOutput& output);
} // namespace gles
