#pragma once
// Resolving a property by name for a draw: the local sheet, then the global
// sheet, and for built-in names the device's built-in value store, with
// fixed defaults; the result says where the value came from. Any thread that
// prepares parameters, while the caller keeps both sheets unchanged.

#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace Lumaq
{
struct TexEnv;

namespace shaderprops
{
// Built-in, unset and missing names; the inline lookups below find the rest.
PropertyLocation GetValueSlow(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                              int type);

// A registered name found in the sheet's range of the kind.
inline bool FindRegistered(const ShaderPropertySheet* sheet, FastPropertyName name, ShaderPropertySheet::PropertyType type,
                           PropertySourceKind source, PropertyLocation& out)
{
    if (sheet == nullptr)
        return false;
    const int i = sheet->FindInRange(name, type);
    if (i < 0)
        return false;
    const uint32_t desc = sheet->GetDescriptor(i);
    const int offset = ShaderPropertySheet::DescOffset(desc);
    out = {sheet->GetValueData(offset), offset, ShaderPropertySheet::DescArraySize(desc), source};
    return true;
}

inline PropertyLocation GetValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                 FastPropertyName name, ShaderPropertySheet::PropertyType type)
{
    PropertyLocation found;
    // Registered names have neither built-in bit (nor are -1).
    if ((uint32_t(name.index) & 0xC0000000u) == 0 &&
        (FindRegistered(local, name, type, kPropertySourceLocal, found) ||
         FindRegistered(global, name, type, kPropertySourceGlobal, found)))
        return found;
    return GetValueSlow(local, global, name, type);
}

inline PropertyLocation GetFloat(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name)
{
    return GetValue(local, global, name, ShaderPropertySheet::kFloat);
}
inline PropertyLocation GetVector(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name)
{
    return GetValue(local, global, name, ShaderPropertySheet::kVector);
}
inline PropertyLocation GetMatrix(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name)
{
    return GetValue(local, global, name, ShaderPropertySheet::kMatrix);
}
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
