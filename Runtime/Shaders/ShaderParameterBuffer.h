#pragma once
// The values of the programs a pass application chose, prepared into one
// buffer for devices that take prepared programs. Part of the graphics
// helpers; it lives with the shader layer, which binds programs through it.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
namespace Lumaq { struct SubPrograms; }

namespace GraphicsHelper
{
// Per stage with a sub-program: its GPU program (null if not made), its
// parameter layout and where its values start in the buffer (read from the
// local sheet, else the global one); all three null for the other stages.
// The values are appended; the pointers stay valid while the buffer is not
// changed.
void PrepareShaderParameterBuffer(dynamic_array<uint8_t>& buffer, GpuProgram* programs[kShaderTypeCount],
                                  const GpuProgramParameters* parameters[kShaderTypeCount],
                                  const uint8_t* values[kShaderTypeCount], const Lumaq::SubPrograms& subPrograms,
                                  const ShaderPropertySheet* local, const ShaderPropertySheet* global);
} // namespace GraphicsHelper
