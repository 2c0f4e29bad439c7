#pragma once
// Text helpers of the OpenGL ES program builder: array uniforms, guarded
// source blocks and array-of-structure uniform names.

#include "Runtime/Core/String.h"

#include <cstddef>

namespace glsl
{
// Whether a uniform is an array: its name ends in "[0]" (stored through
// hasArraySuffix when given) or its size is above 1.
bool IsShaderParameterArray(const char* name, size_t nameLength, int arraySize, bool* hasArraySuffix);

// The text of every block guarded by "#ifdef name", nested "#if" blocks
// included; the rest of the source goes to rest when given.
core::string ExtractDefineBlock(const core::string& name, const core::string& source, core::string* rest);

// Splits "s[i].m" into the structure name s and the member m. True for
// every name with "].", an error text set when it cannot be split.
bool IsStructArrayUniform(const char* name, core::string& structName, core::string& memberName, int& index,
                          core::string& error);
} // namespace glsl
