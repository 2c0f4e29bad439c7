#pragma once
// Resolving a property by name for a draw: the local sheet, then the global
// sheet, and for built-in names the device's built-in value store, with
// fixed defaults; the result says where the value came from. Any thread that
// prepares parameters, while the caller keeps both sheets unchanged.

#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/Shaders/FastPropertyName.h"

class ShaderPropertySheet;

namespace Lumaq
{
struct TexEnv;

namespace shaderprops
{
PropertyLocation GetFloat(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name);
PropertyLocation GetVector(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name);
PropertyLocation GetMatrix(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name);
PropertyLocation GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                  FastPropertyName name);
// data points at a Lumaq::TexEnv.
PropertyLocation GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                           TextureDimension dim, bool multisampled);
} // namespace shaderprops

// The device's binding of a built-in texture name when it holds a texture
// of the wanted dimension (1: any); else null.
const TexEnv* GetBuiltinTexEnv(FastPropertyName name, TextureDimension dim);

// Writes the time built-ins; a negative time takes the time manager's. Main thread.
void UpdateGlobalShaderProperties(float time);
} // namespace Lumaq
