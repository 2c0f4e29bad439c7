/*
 * Finds where a shader value lives and hands back its address, without copying the value. Floats,
 * vectors and matrices go through ResolveValue; buffers and textures have their own lookups,
 * because those also pass over an entry that is present but holds no valid ID. A result points
 * into a sheet's value block, the device's built-in store or a fallback, so a location taken from
 * a sheet holds only until that block is moved or freed. UpdateGlobalShaderProperties is the
 * writing side: it fills the time vectors that ResolveValue later reads through built-in names.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureQueries.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kDefaultFloat = 0.0f;
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferID kDefaultComputeBufferID;

// GetBuiltinTexEnv casts an entry of the device's table to TexEnv, which needs the two types to
// agree in size.
static_assert(sizeof(BuiltinTexEnvValue) == sizeof(Lumaq::TexEnv), "the device's texture bindings are TexEnvs");

// Callers keep the returned address, so the defaults have static storage. Types other than float
// and vector get the identity matrix; buffers take their default in GetComputeBuffer instead.
const void* DefaultValue(ShaderPropertySheet::PropertyType type)
{
    switch (type)
    {
        case ShaderPropertySheet::kFloat: return &kDefaultFloat;
        case ShaderPropertySheet::kVector: return &kZeroVector;
        default: return &Matrix4x4f::identity;
    }
}

// A miss is marked by kPropertySourceMissing with null data and array size 0. Callers test the
// source kind and put a real default in its place.
PropertyLocation FindIn(const ShaderPropertySheet* sheet, Lumaq::FastPropertyName name,
                        ShaderPropertySheet::PropertyType type, PropertySourceKind source)
{
    if (sheet == nullptr)
        return {nullptr, -1, 0, kPropertySourceMissing};
    const int index = sheet->FindPropertyIndex(name, type);
    if (index < 0)
        return {nullptr, -1, 0, kPropertySourceMissing};
    // FindPropertyIndex counts from the start of the type's range, while GetDescriptor wants an
    // index over all types, hence the sum.
    const uint32_t desc = sheet->GetDescriptor(sheet->GetRangeBegin(type) + index);
    const int offset = ShaderPropertySheet::DescOffset(desc);
    return {sheet->GetValueData(offset), offset, ShaderPropertySheet::DescArraySize(desc), source};
}

PropertyLocation ResolveValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                            Lumaq::FastPropertyName name, ShaderPropertySheet::PropertyType type)
{
    // An invalid name reports Unset rather than Missing, so the caller can tell "no name given"
    // from "name not found".
    if (!name.IsValid())
        return {DefaultValue(type), -1, 1, kPropertySourceUnset};
    if (name.IsBuiltin())
    {
        const GfxDevice* device = GetUncheckedGfxDevice();
        const int index = name.BuiltinIndex();
        if (device != nullptr)
        {
            const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
            if (name.IsBuiltinMatrix() && index < kBuiltinMatrixParamCount)
                return {&values.matrices[index], index, GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam(index)),
                        kPropertySourceBuiltin};
            if (name.IsBuiltinTexture() && index < kBuiltinTexEnvParamCount)
                return {&values.texEnvs[index], index, 1, kPropertySourceBuiltin};
            if (name.IsBuiltinVector() && index < kBuiltinVectorParamCount)
                return {&values.vectors[index], index, GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam(index)),
                        kPropertySourceBuiltin};
        }
        // A built-in name stops here even without a device or with an index past its table: the
        // sheets are not searched for it.
        return {DefaultValue(type), -1, 1, kPropertySourceMissing};
    }
    PropertyLocation found = FindIn(local, name, type, kPropertySourceLocal);
    if (found.sourceKind == kPropertySourceMissing)
        found = FindIn(global, name, type, kPropertySourceGlobal);
    if (found.sourceKind == kPropertySourceMissing)
        return {DefaultValue(type), -1, 1, kPropertySourceMissing};
    return found;
}

// An entry without a valid texture fails even when any dimension will do, which lets the search
// move on to the next source.
bool Qualifies(const Lumaq::TexEnv& binding, TextureDimension dim)
{
    return binding.textureID.IsValid() && (dim == kTexDimAny || binding.dimension == dim);
}

// The sheet's own binding (source), or its declared default texture's
// built-in binding (source 2), when either qualifies.
bool FindTexEnvIn(const ShaderPropertySheet* sheet, Lumaq::FastPropertyName name, TextureDimension dim,
                  PropertySourceKind source, PropertyLocation& out)
{
    if (sheet == nullptr)
        return false;
    const int offset = sheet->FindTextureOffset(name);
    if (offset < 0)
        return false;
    const Lumaq::TexEnv& binding = sheet->GetTextureProperty(offset)->texEnv;
    if (Qualifies(binding, dim))
    {
        out = {&binding, offset, 1, source};
        return true;
    }
    // The sheet knows the name but its texture is absent or of another dimension. The default
    // recorded with the binding is tried before the caller turns to the next sheet.
    if (binding.defaultTextureName.IsBuiltinTexture())
    {
        if (const Lumaq::TexEnv* builtin = Lumaq::GetBuiltinTexEnv(binding.defaultTextureName, dim))
        {
            out = {builtin, binding.defaultTextureName.BuiltinIndex(), 1, kPropertySourceBuiltin};
            return true;
        }
    }
    return false;
}

const Lumaq::TexEnv* DefaultTexEnv(TextureDimension dim, bool multisampled)
{
    const ShaderTextureHooks& hooks = GetShaderTextureHooks();
    if (hooks.getDefaultTexEnv != nullptr)
        return hooks.getDefaultTexEnv(dim, multisampled);
    // Until the built-in textures exist: no texture, of the wanted dimension.
    static Lumaq::TexEnv s_Defaults[7];
    // One slot per dimension, so pointers returned for two dimensions do not overwrite each other.
    // A value outside 0 to 6 shares slot 0: 7 gives index 0.
    const int index = dim >= 0 && dim < 7 ? int(dim) : 0;
    s_Defaults[index].dimension = index;
    return &s_Defaults[index];
}
} // namespace

namespace Lumaq
{
namespace shaderprops
{
PropertyLocation GetValueSlow(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                              int type)
{
    return ResolveValue(local, global, name, ShaderPropertySheet::PropertyType(type));
}

PropertyLocation GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                  FastPropertyName name)
{
    if (!name.IsValid())
        return {&kDefaultComputeBufferID, -1, 1, kPropertySourceUnset};
    // The validity test sits inside the loop so that a local entry with an invalid buffer does not
    // hide a valid global one.
    for (const auto& [sheet, source] : {std::pair{local, kPropertySourceLocal}, std::pair{global, kPropertySourceGlobal}})
    {
        const PropertyLocation found = FindIn(sheet, name, ShaderPropertySheet::kBuffer, source);
        if (found.sourceKind != kPropertySourceMissing && static_cast<const ComputeBufferID*>(found.data)->IsValid())
            return found;
    }
    return {&kDefaultComputeBufferID, -1, 1, kPropertySourceMissing};
}

PropertyLocation GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                           TextureDimension dim, bool multisampled)
{
    if (name.IsBuiltinTexture())
    {
        if (const TexEnv* builtin = GetBuiltinTexEnv(name, dim))
            return {builtin, name.BuiltinIndex(), 1, kPropertySourceBuiltin};
    }
    // A built-in binding that does not qualify still leaves the sheets to search.
    if (name.IsValid())
    {
        PropertyLocation found;
        if (FindTexEnvIn(local, name, dim, kPropertySourceLocal, found) ||
            FindTexEnvIn(global, name, dim, kPropertySourceGlobal, found))
            return found;
    }
    // The multisampled flag matters only here; bindings found earlier are matched by dimension
    // alone.
    return {DefaultTexEnv(dim, multisampled), -1, 1, kPropertySourceMissing};
}
} // namespace shaderprops

const TexEnv* GetBuiltinTexEnv(FastPropertyName name, TextureDimension dim)
{
    const GfxDevice* device = GetUncheckedGfxDevice();
    const int index = name.BuiltinIndex();
    // The index means a texture slot only for a built-in texture name, so both the kind and the
    // bound are checked before the table is read.
    if (device == nullptr || !name.IsBuiltinTexture() || index >= kBuiltinTexEnvParamCount)
        return nullptr;
    const TexEnv* binding = reinterpret_cast<const TexEnv*>(&device->GetBuiltinParamValues().texEnvs[index]);
    return Qualifies(*binding, dim) ? binding : nullptr;
}

void UpdateGlobalShaderProperties(float t)
{
    TimeManager* time = GetTimeManagerPtr();
    if (t < 0.0f)
        t = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    float ds = time != nullptr ? time->activeClock.smoothDeltaTime : 0.0f;
    // The clamp keeps the reciprocals written below finite. A delta of 0, as when there is no time
    // manager, becomes 0.005 and gives 1/dt = 200; the upper limit 0.2 gives 5.
    dt = std::clamp(dt, 0.005f, 0.2f);
    ds = std::clamp(ds, 0.005f, 0.2f);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    const float pi = 3.1415927f;
    // For t = 2 this stores (0.1, 2, 4, 6).
    values.vectors[74] = Vector4f(t * 0.05f, t, 2.0f * t, 3.0f * t);
    values.vectors[75] = Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    values.vectors[76] = Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple of the time is wrapped to stay below pi: t = 2 gives (2, 0.858, 2.858, 1.717).
    values.vectors[77] = Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi));
    values.vectors[78] = Vector4f(dt, 1.0f / dt, ds, 1.0f / ds);
    values.isDirty = true;
}
} // namespace Lumaq
