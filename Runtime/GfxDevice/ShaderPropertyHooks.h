#pragma once
// What parameter preparation asks of the shader side (property names, the
// material and global property sheets, texture environments), which lives
// above the device. The shader side installs its record at start-up; a null
// member takes the default noted beside it. Members may be called from any
// thread that prepares parameters.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class ShaderPropertySheet;
class PropertyNamesSet;

// Where a value was found: 0 the local sheet, 1 the global sheet, 2 a
// built-in value of the device, 3 an unset name id, 4 nowhere (a default).
enum PropertySourceKind : int32_t
{
    kPropertySourceLocal = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceUnset = 3,
    kPropertySourceMissing = 4,
};

// Value kinds in the order of the patch lists.
enum ShaderPropertyKind : int32_t
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyBuffer = 4,
};

// data points at arraySize elements (a TexEnv for textures, a ComputeBufferID
// for buffers); sourceOffset is the byte offset in the sheet's values, the
// built-in index for built-ins, -1 when missing.
struct PropertyLocation
{
    const void* data;
    int32_t sourceOffset;
    int32_t arraySize;
    PropertySourceKind sourceKind;
};

struct GfxShaderPropertyHooks
{
    // Null: built-in names get their built-in ids, every other name -1.
    int32_t (*nameToID)(const char* name);
    // The name of an id, for messages. Null: "<noninit>".
    const char* (*idToName)(int32_t nameID);
    // Null: the set is left alone.
    void (*addNameToSet)(PropertyNamesSet* set, int32_t nameID);
    // Float, vector or matrix of a name. Null: built-ins from the device's
    // values, anything else one default element.
    PropertyLocation (*getValue)(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t nameID,
                                 ShaderPropertyKind kind);
    // Null: no texture environment (kind 4).
    PropertyLocation (*getTexEnv)(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t nameID,
                                  TextureDimension dim, bool multisampled);
    // Null: the default buffer id 0.
    PropertyLocation (*getComputeBuffer)(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t nameID);
    // Fills the binding record of a texture environment. Null: no texture, the units only.
    void (*prepareTexEnv)(const void* texEnv, int textureUnit, int samplerUnit, bool multisampled,
                          GfxTextureParam* out);
    // The texture a texture environment holds and its dimension. Null: none.
    TextureID (*texEnvTexture)(const void* texEnv, TextureDimension* dim);

    // Lookups in one sheet for overriding; null members find nothing.
    // The value of a name and kind, with the sheet's array size.
    const void* (*findValue)(const ShaderPropertySheet* sheet, int32_t nameID, ShaderPropertyKind kind,
                             int32_t* arraySize);
    const void* (*findTexEnv)(const ShaderPropertySheet* sheet, int32_t nameID);
    const ComputeBufferID* (*findComputeBuffer)(const ShaderPropertySheet* sheet, int32_t nameID);
};
void SetGfxShaderPropertyHooks(const GfxShaderPropertyHooks& hooks);
const GfxShaderPropertyHooks& GetGfxShaderPropertyHooks();
