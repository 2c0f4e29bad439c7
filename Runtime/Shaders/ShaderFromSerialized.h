#pragma once
// Builds a shader's runtime form from its parsed form, keeping only what the
// active device can run: variants of other tiers, with missing capabilities
// or of program types the device cannot create are dropped here. Program
// data comes from the owning shader's blob. The thread that loads the shader.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class PropertyNamesSet;
class Shader;

namespace Lumaq
{
class IntShader;
class Pass;
class Program;
class SubProgram;
class SubShader;
class ShaderState;
struct SerializedPass;
struct SerializedProgram;
struct SerializedShader;
struct SerializedShaderState;
struct SerializedSubProgram;
struct SerializedSubShader;

// Null, after its console line, when no sub-shader is left.
IntShader* ShaderFromSerializedShader(SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies, bool baked,
                                      Shader* shader);
SubShader* CreateFromSerializedSubShader(SerializedSubShader& serialized, dynamic_array<PPtr<Shader>>& dependencies,
                                         bool baked, Shader* shader);
Pass* CreateFromSerializedPass(SerializedPass& serialized, Shader* shader);
Pass* CreateFromSerializedGrabPass(const SerializedPass& serialized);
void FromSerializedShaderState(ShaderState& state, const SerializedShaderState& serialized, PropertyNamesSet& names);
Program* CreateFromSerializedProgram(SerializedProgram& program, ShaderType stage, int gpuProgramID,
                                     PropertyNamesSet& names, Shader* shader);
// Null when the variant does not run here (tier, requirements, type, limits).
SubProgram* CreateFromSerializedSubProgram(const SerializedSubProgram& record, PropertyNamesSet& names, Shader* shader);
bool IsGpuProgramUsable(ShaderGpuProgramType type, const Shader* shader);
} // namespace Lumaq
