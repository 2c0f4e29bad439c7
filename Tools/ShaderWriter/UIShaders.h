#pragma once
// The UI, legacy-text and rich-text shaders as the data builder stores them:
// their properties, their one pass with its state bound to properties, and
// the variants of their GLSL ES source, one blob entry per keyword set.

#include "Runtime/Shaders/SerializedShader.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace shaderwriter
{
enum class UIShaderKind
{
    kUI,
    kFont,
    kDistanceField,
};

struct UIShaderDefinition
{
    int64_t localIdentifier;
    const char* resourceName;
    const char* shaderName;
    const char* source;
    // Defined in every variant when set (not a keyword).
    const char* define;
    UIShaderKind kind;
};

std::span<const UIShaderDefinition> UIShaderDefinitions();

// Keyword sets in blob order; the first is the empty set.
std::vector<std::vector<std::string>> UIShaderVariants(const UIShaderDefinition& shader);
// The source with the definition's define and the keywords defined after its version line.
std::string UIShaderVariantText(const UIShaderDefinition& shader, const std::string& code,
                                const std::vector<std::string>& keywords);
// Every variant with its text, in UIShaderVariants order.
std::vector<ProgramVariant> UIShaderProgramVariants(const UIShaderDefinition& shader, const std::string& code);
// Properties with their defaults and the pass reading every variant of both
// OpenGL ES program types.
void MakeUIShader(const UIShaderDefinition& shader, Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub);
} // namespace shaderwriter
