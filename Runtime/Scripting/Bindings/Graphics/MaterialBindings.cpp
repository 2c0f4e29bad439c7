/*
 * Exposes shader lookup and material properties, keywords and creation to scripts. Scripts turn a
 * property name into an integer ID once and then pass that ID, which is rebuilt into a native
 * property name for each access. Most calls resolve the script object to its native material and
 * forward to it. The two creation calls work the other way round: they make the native material
 * first and then connect it to the waiting script object. Keyword lists are converted between
 * script string arrays and native vectors on the way in and out.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Used where a material is required. GetReference resolves the wrapper and the result is
// dereferenced at once; arguments that may be null use GetPtr instead and are tested or passed on
// as null.
Material& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Material>(self).GetReference();
}

// Rebuilds a property name from an ID by writing the index directly, so no text is looked up. The
// ID must be one that PropertyToID handed out, since nothing here checks it.
Lumaq::FastPropertyName Property(int32_t id)
{
    Lumaq::FastPropertyName name;
    name.index = id;
    return name;
}

// Script-created materials are owned by script code and keep no hide flags.
constexpr int kScriptMaterialHideFlags = 0;

// The lookup covers what FindBuiltinShader can find, and the result goes back as a script wrapper.
ScriptingObjectPtr Shader_CUSTOM_Find(ScriptingStringPtr name)
{
    return Scripting::ScriptingWrapperFor(FindBuiltinShader(scripting_cpp_string_for(name)));
}

int32_t Shader_CUSTOM_PropertyToID(ScriptingStringPtr name)
{
    // The text is kept in a local so that the pointer from c_str stays valid while the property
    // name is built from it.
    const core::string text = scripting_cpp_string_for(name);
    // The index is the whole ID: Property puts the same number back into a name later.
    return Lumaq::FastPropertyName(text.c_str()).index;
}

void Material_CUSTOM_SetFloatImpl(ScriptingObjectPtr self, int32_t id, float value) { Self(self).SetFloat(Property(id), value); }
// Integers set through SetIntImpl are converted to float first, so they are exact only up to
// 16777216 in size; 16777217 is already passed on as 16777216.
float Material_CUSTOM_GetFloatImpl(ScriptingObjectPtr self, int32_t id) { return Self(self).GetFloat(Property(id)); }
// Materials keep integers as floats.
void Material_CUSTOM_SetIntImpl(ScriptingObjectPtr self, int32_t id, int32_t value) { Self(self).SetFloat(Property(id), float(value)); }

// Colours, vectors and matrices cross the script boundary by address, so value must point to a
// complete struct for the length of the call. The getters write their result through the same kind
// of pointer.
void Material_CUSTOM_INTERNAL_CALL_SetColorImpl(ScriptingObjectPtr self, int32_t id, const ColorRGBAf* value)
{
    Self(self).SetColor(Property(id), *value);
}

void Material_CUSTOM_INTERNAL_CALL_GetColorImpl(ScriptingObjectPtr self, int32_t id, ColorRGBAf* value)
{
    *value = Self(self).GetColor(Property(id));
}

// A vector's x, y, z, w are a colour's r, g, b, a.
void Material_CUSTOM_INTERNAL_CALL_SetVectorImpl(ScriptingObjectPtr self, int32_t id, const ColorRGBAf* value)
{
    // This is the same native call as in SetColorImpl, so a vector and a colour set under one ID
    // write the same property, and the later one wins.
    Self(self).SetColor(Property(id), *value);
}

void Material_CUSTOM_INTERNAL_CALL_GetVectorImpl(ScriptingObjectPtr self, int32_t id, ColorRGBAf* value)
{
    *value = Self(self).GetColor(Property(id));
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrixImpl(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* value)
{
    Self(self).SetMatrix(Property(id), *value);
}

void Material_CUSTOM_SetTextureImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    // GetPtr lets a null script texture through as a null pointer, so a script can pass null to
    // SetTexture without an error being raised here.
    Self(self).SetTexture(Property(id), ScriptingObjectOfType<Texture>(texture).GetPtr());
}

ScriptingObjectPtr Material_CUSTOM_GetTextureImpl(ScriptingObjectPtr self, int32_t id)
{
    // The material hands out a const texture while the wrapper lookup takes a mutable one. The
    // cast only bridges that difference; nothing is modified here.
    return Scripting::ScriptingWrapperFor(const_cast<Texture*>(Self(self).GetTexture(Property(id))));
}

bool Material_CUSTOM_HasProperty(ScriptingObjectPtr self, int32_t id) { return Self(self).HasProperty(Property(id)); }
int32_t Material_Get_Custom_PropPassCount(ScriptingObjectPtr self) { return Self(self).GetPassCount(); }
void Material_Set_Custom_PropRenderQueue(ScriptingObjectPtr self, int32_t queue) { Self(self).SetCustomRenderQueue(queue); }

// Self has no native material yet, so it must not be resolved before the connect step. The order
// is create, connect, then apply the property drawers, which therefore run on a material that is
// already linked to its script object.
void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader& source = *ScriptingObjectOfType<Shader>(shader).GetReference();
    Material* material = Material::CreateMaterial(source, kScriptMaterialHideFlags, true);
    Scripting::ConnectScriptingWrapperToObject(self, material);
    material->ApplyMaterialPropertyDrawers();
}

// Same steps as creation from a shader, but the CreateMaterial overload that takes an existing
// material is chosen, so the new one starts from the original.
void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material& original = *ScriptingObjectOfType<Material>(source).GetReference();
    Material* material = Material::CreateMaterial(original, kScriptMaterialHideFlags, true);
    Scripting::ConnectScriptingWrapperToObject(self, material);
    material->ApplyMaterialPropertyDrawers();
}

void Material_CUSTOM_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* other = ScriptingObjectOfType<Material>(source).GetPtr();
    // A null source is logged and leaves the target untouched; no script exception is raised. The
    // test comes before self is resolved.
    if (other == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    Self(self).CopyPropertiesFromMaterial(*other);
}

void Material_CUSTOM_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    // The script string is converted to a native temporary that lives until the call returns.
    Self(self).EnableKeyword(scripting_cpp_string_for(keyword));
}

void Material_CUSTOM_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Self(self).DisableKeyword(scripting_cpp_string_for(keyword));
}

// Builds a new script array with one string per entry, in the same order. An empty vector gives an
// array of length zero, not null.
ScriptingArrayPtr StringVectorToScripting(const dynamic_array<core::string>& strings)
{
    ScriptingArrayPtr array = scripting_array_new(GetCommonScriptingClasses().string, sizeof(ScriptingStringPtr), uint32_t(strings.size()));
    // The size is passed along with the characters, so the length does not depend on finding a
    // terminator. Elements are stored through the scripting helper and not by writing into the
    // array's memory.
    for (uint32_t i = 0; i < strings.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, i, scripting_string_new(strings[i].c_str(), strings[i].size()));
    return array;
}

// Replaces the contents of strings: the vector is resized to the array's length and then every
// entry is overwritten, so nothing from an earlier use remains.
void StringScriptingToVector(ScriptingArrayPtr array, dynamic_array<core::string>& strings)
{
    const uint32_t length = GetScriptingArraySize(array);
    strings.resize_initialized(length);
    for (uint32_t i = 0; i < length; ++i)
        strings[i] = scripting_cpp_string_for(Scripting::GetScriptingArrayStringElementNoRefImpl(array, i));
}

ScriptingArrayPtr Material_Get_Custom_PropShaderKeywords(ScriptingObjectPtr self)
{
    // Temporary memory is enough because the names are copied into script strings before this
    // function returns.
    dynamic_array<core::string> names(kMemTempAlloc);
    Self(self).GetShaderKeywordNames(names);
    return StringVectorToScripting(names);
}

void Material_Set_Custom_PropShaderKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords)
{
    // The material is resolved before the keywords are converted, so a bad self is met before any
    // strings are built.
    Material& material = Self(self);
    dynamic_array<core::string> names(kMemTempAlloc);
    StringScriptingToVector(keywords, names);
    material.SetShaderKeywordNames(names);
}

// Pairs each script method with its native function. The get_ and set_ names are the accessors of
// script properties. A name must match the script declaration, and the function's parameters must
// match in order and type, since the pairing is made by name.
const InternalCallEntry kMaterialCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Shader::Find", Shader_CUSTOM_Find),
    VORLA_ICALL_ENTRY("VorlaEngine.Shader::PropertyToID", Shader_CUSTOM_PropertyToID),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::SetFloatImpl", Material_CUSTOM_SetFloatImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::GetFloatImpl", Material_CUSTOM_GetFloatImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::SetIntImpl", Material_CUSTOM_SetIntImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::INTERNAL_CALL_SetColorImpl", Material_CUSTOM_INTERNAL_CALL_SetColorImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::INTERNAL_CALL_GetColorImpl", Material_CUSTOM_INTERNAL_CALL_GetColorImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::INTERNAL_CALL_SetVectorImpl", Material_CUSTOM_INTERNAL_CALL_SetVectorImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::INTERNAL_CALL_GetVectorImpl", Material_CUSTOM_INTERNAL_CALL_GetVectorImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::INTERNAL_CALL_SetMatrixImpl", Material_CUSTOM_INTERNAL_CALL_SetMatrixImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::SetTextureImpl", Material_CUSTOM_SetTextureImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::GetTextureImpl", Material_CUSTOM_GetTextureImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::HasProperty", Material_CUSTOM_HasProperty),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::get_passCount", Material_Get_Custom_PropPassCount),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::set_renderQueue", Material_Set_Custom_PropRenderQueue),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::Internal_CreateWithShader", Material_CUSTOM_Internal_CreateWithShader),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::Internal_CreateWithMaterial", Material_CUSTOM_Internal_CreateWithMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::CopyPropertiesFromMaterial", Material_CUSTOM_CopyPropertiesFromMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::EnableKeyword", Material_CUSTOM_EnableKeyword),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::DisableKeyword", Material_CUSTOM_DisableKeyword),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::get_shaderKeywords", Material_Get_Custom_PropShaderKeywords),
    VORLA_ICALL_ENTRY("VorlaEngine.Material::set_shaderKeywords", Material_Set_Custom_PropShaderKeywords),
};
} // namespace

// Must run before scripts make their first call to one of these methods.
void RegisterMaterialBindings()
{
    RegisterInternalCallTable(kMaterialCalls);
}
