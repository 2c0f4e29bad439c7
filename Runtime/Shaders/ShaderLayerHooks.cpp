// Installs the shader layer's side of the seams below it at start-up: the
// device core asks for names, sets of names, property values and texture
// bindings here, and the player's graphics start-up and clean-up reach the
// pass context and the time built-ins.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ComputeSkinning.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyNamesSet.h"
#include "Runtime/Shaders/ShaderLayerStartup.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
using Lumaq::FastPropertyName;

// The hooks pass names as plain integers. This wraps one again without a string lookup, so the id
// must already be the index of a FastPropertyName.
FastPropertyName Name(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

int32_t NameToID(const char* name)
{
    return FastPropertyName(name).index;
}

const char* IDToName(int32_t id)
{
    return Name(id).GetName();
}

void AddNameToSet(PropertyNamesSet* set, int32_t id)
{
    set->insert_one(id);
}

// Looks a value up in the local and global sheets by kind. Every kind other than float and vector
// is read as a matrix, so a new kind needs its own case here.
PropertyLocation GetValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id,
                          ShaderPropertyKind kind)
{
    switch (kind)
    {
        case kShaderPropertyFloat: return Lumaq::shaderprops::GetFloat(local, global, Name(id));
        case kShaderPropertyVector: return Lumaq::shaderprops::GetVector(local, global, Name(id));
        default: return Lumaq::shaderprops::GetMatrix(local, global, Name(id));
    }
}

PropertyLocation GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id,
                           TextureDimension dim, bool multisampled)
{
    return Lumaq::shaderprops::GetTexEnv(local, global, Name(id), dim, multisampled);
}

PropertyLocation GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id)
{
    return Lumaq::shaderprops::GetComputeBuffer(local, global, Name(id));
}

// The binding travels as an untyped pointer, so it must really be a Lumaq::TexEnv, such as the
// address FindTexEnv returns. A cast from anything else would go unnoticed.
void PrepareTexEnv(const void* texEnv, int textureUnit, int samplerUnit, bool multisampled, GfxTextureParam* out)
{
    static_cast<const Lumaq::TexEnv*>(texEnv)->PrepareData(textureUnit, samplerUnit, multisampled, out);
}

TextureID TexEnvTexture(const void* texEnv, TextureDimension* dim)
{
    const Lumaq::TexEnv* binding = static_cast<const Lumaq::TexEnv*>(texEnv);
    // The dimension is optional: a caller that needs only the texture passes null.
    if (dim != nullptr)
        *dim = TextureDimension(binding->dimension);
    return binding->textureID;
}

const void* FindValue(const ShaderPropertySheet* sheet, int32_t id, ShaderPropertyKind kind, int32_t* arraySize)
{
    // The cast works only while ShaderPropertyKind and the sheet's PropertyType number their kinds
    // alike.
    const ShaderPropertySheet::PropertyType type = ShaderPropertySheet::PropertyType(kind);
    const int index = sheet->FindPropertyIndex(Name(id), type);
    // A missing property returns null and leaves arraySize untouched, so the caller must test the
    // pointer before it reads the size.
    if (index < 0)
        return nullptr;
    // The index found counts within the type's range, while descriptors are numbered across the
    // whole sheet. With a range that begins at 5, index 2 reads descriptor 7. The descriptor then
    // gives both the array size and the offset of the value.
    const uint32_t desc = sheet->GetDescriptor(sheet->GetRangeBegin(type) + index);
    if (arraySize != nullptr)
        *arraySize = ShaderPropertySheet::DescArraySize(desc);
    return sheet->GetValueData(ShaderPropertySheet::DescOffset(desc));
}

const void* FindTexEnv(const ShaderPropertySheet* sheet, int32_t id)
{
    // The result points into the sheet's texture record, so it is only good while that record
    // stays in place.
    const ShaderPropertySheet::TextureProperty* record = sheet->FindTextureProperty(Name(id));
    return record != nullptr ? &record->texEnv : nullptr;
}

const ComputeBufferID* FindComputeBuffer(const ShaderPropertySheet* sheet, int32_t id)
{
    // This search already yields an offset into the value data, not an index, so no descriptor is
    // read. A negative offset means the sheet has no such buffer.
    const int offset = sheet->FindComputeBufferOffset(Name(id));
    return offset < 0 ? nullptr : reinterpret_cast<const ComputeBufferID*>(sheet->GetValueData(offset));
}

void SetSharedPassTexture(const char* name, TextureID texture, TextureDimension dim)
{
    // Before the shared pass context exists there is nowhere to keep the texture, and the call
    // does nothing.
    if (g_SharedPassContext != nullptr)
        g_SharedPassContext->properties.SetTextureWithNoAuxiliaryProperties(FastPropertyName(name), texture, dim, 0);
}

// A temporary sheet with the draw's base instance and the source's batch-wide values.
void ApplyInstancingProperties(GfxDevice& device, const InstancingBatcher& batcher, const ShaderPropertySheet* source,
                               float baseInstanceID)
{
    // The sheet lives only for this call, so the device has to take the values before
    // SetShaderPropertiesCopied returns.
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(FastPropertyName("vorla_BaseInstanceID"), baseInstanceID);
    if (source != nullptr)
    {
        for (const auto& entry : batcher.GetPropertyTypes())
        {
            // Properties of another instancing type are left out of this sheet; only the
            // batch-wide ones are the same for the whole draw.
            if (entry.second != InstancingBatcher::kBatchWide)
                continue;
            const FastPropertyName name = Name(entry.first);
            // The kinds are tried in the order vector, float, matrix, and the first one found
            // wins. A name the source lacks adds nothing to the sheet.
            const int vector = source->FindVectorPropertyIndex(name);
            if (vector >= 0)
            {
                sheet.CopyVectorPropertyFrom(*source, vector);
                continue;
            }
            // The source stands in as the local sheet with no global one. The index test comes
            // first, so the value that is dereferenced is known to exist in the source.
            if (source->FindFloatPropertyIndex(name) >= 0)
                sheet.SetFloat(name, *static_cast<const float*>(Lumaq::shaderprops::GetFloat(source, nullptr, name).data));
            else if (source->FindPropertyIndex(name, ShaderPropertySheet::kMatrix) >= 0)
                sheet.SetMatrix(name, *static_cast<const Matrix4x4f*>(Lumaq::shaderprops::GetMatrix(source, nullptr, name).data));
        }
    }
    device.SetShaderPropertiesCopied(sheet);
}

// Runs when the player's start-up calls registerGraphicsClasses, not when the hooks are installed.
void RegisterShaderClasses()
{
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_Material();
    RegisterClass_ShaderVariantCollection();
    RegisterClass_ComputeShader();
}

// Registered at order 0, against -1 for the keyword and tag registries. There is no clean-up
// function, so the hooks stay installed.
RegisterRuntimeInitializeAndCleanup s_HooksRegistration(&Lumaq::InstallShaderLayerHooks, nullptr, 0);
} // namespace

namespace Lumaq
{
int SheetPropertyCount(const ShaderPropertySheet* sheet)
{
    return sheet->GetPropertyCount();
}

size_t SheetSerializeSize(const ShaderPropertySheet* sheet)
{
    return sheet->GetSerializeSize();
}

void SheetSerializeTo(const ShaderPropertySheet* sheet, uint8_t* destination)
{
    sheet->SerializeTo(destination);
}

// Rebuilds a sheet from bytes in the form SheetSerializeTo writes and lends it to the callback.
// The sheet is destroyed on return, so the callback must not keep the reference.
void UseSerializedSheet(uint8_t* bytes, size_t size, void (*use)(GfxDevice& device, const ShaderPropertySheet& sheet),
                        GfxDevice& device)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SerializeFromExternal(bytes, size);
    use(device, sheet);
}

// The device side holds sheets as const, yet the reference count has to change, hence the cast.
// Each retain needs one ReleaseSheet.
void RetainSheet(const ShaderPropertySheet* sheet)
{
    const_cast<ShaderPropertySheet*>(sheet)->Retain();
}

void ReleaseSheet(const ShaderPropertySheet* sheet)
{
    const_cast<ShaderPropertySheet*>(sheet)->Release();
}

void InstallShaderLayerHooks(void*)
{
    // Every table below is handled the same way: a copy is fetched, this layer's entries are
    // filled in and the copy is stored back. Entries set by others survive because the table is
    // not built from scratch, and nothing takes effect before the Set call.
    GfxShaderPropertyHooks properties = GetGfxShaderPropertyHooks();
    properties.nameToID = &NameToID;
    properties.idToName = &IDToName;
    properties.addNameToSet = &AddNameToSet;
    properties.getValue = &GetValue;
    properties.getTexEnv = &GetTexEnv;
    properties.getComputeBuffer = &GetComputeBuffer;
    properties.prepareTexEnv = &PrepareTexEnv;
    properties.texEnvTexture = &TexEnvTexture;
    properties.findValue = &FindValue;
    properties.findTexEnv = &FindTexEnv;
    properties.findComputeBuffer = &FindComputeBuffer;
    SetGfxShaderPropertyHooks(properties);

    GfxInstancingHooks instancing = GetGfxInstancingHooks();
    instancing.applyInstancingProperties = &ApplyInstancingProperties;
    instancing.sheetProperty = [](const ShaderPropertySheet* sheet, int index, int32_t* nameID, int32_t* kind,
                                  int32_t* arraySize) {
        // An index outside the sheet returns false and leaves the three outputs unset, so a caller
        // can count up from 0 until it gets false.
        if (index < 0 || index >= sheet->GetPropertyCount())
            return false;
        *nameID = sheet->GetName(index).index;
        // Here the index runs across the whole sheet, and the types occupy consecutive ranges. The
        // kind is the first range whose end lies beyond the index: with ends at 3, 5 and 9, index
        // 4 passes the first and stops at type 1. The bounds test above is what lets the loop end.
        int type = 0;
        while (index >= sheet->GetRangeEnd(ShaderPropertySheet::PropertyType(type)))
            ++type;
        *kind = type;
        *arraySize = ShaderPropertySheet::DescArraySize(sheet->GetDescriptor(index));
        return true;
    };
    SetGfxInstancingHooks(instancing);

    GfxDeviceShaderHooks device = GetGfxDeviceShaderHooks();
    device.setSharedPassTexture = &SetSharedPassTexture;
    device.sheetPropertyCount = &SheetPropertyCount;
    device.sheetSerializeSize = &SheetSerializeSize;
    device.sheetSerializeTo = &SheetSerializeTo;
    device.useSerializedSheet = &UseSerializedSheet;
    device.retainSheet = &RetainSheet;
    device.releaseSheet = &ReleaseSheet;
    // ResolveSubPrograms lets the device turn chosen variants into GPU programs and layouts
    // without knowing the SubProgram type.
    device.resolveSubPrograms = &ResolveSubPrograms;
    // The last step of a sub-program's life: Program hands it to the device, and the device calls
    // back here when it may go. The label must match the one sub-programs are freed with
    // elsewhere, and the destructor still needs a device to destroy the GPU program.
    device.destroySubProgram = [](SubProgram* sub) { VORLA_DELETE(sub, kMemShader); };
    device.dispatchComputeSkinning = [](int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                                        ComputeBufferID skin, ComputeBufferID output) {
        DispatchBuiltinComputeSkinning(kernel, vertexCount, bones, source, skin, output);
    };
    SetGfxDeviceShaderHooks(device);

    // These entries let the player reach the pass context, the global properties, the default
    // shaders and the grab passes. They are only stored here; the player decides when each one
    // runs.
    PlayerGraphicsHooks player = GetPlayerGraphicsHooks();
    player.initializeShaders = &ShaderPassContextInitialize;
    player.cleanupShaderPassContext = &ShaderPassContextCleanup;
    player.updateGlobalShaderProperties = &UpdateGlobalShaderProperties;
    player.loadDefaultShaders = &Shader::LoadDefaultShaders;
    player.cleanupShaders = &CleanupShaders;
    player.clearMaterialProperties = &ClearAllMaterialProperties;
    player.grabPassesDidClearAllTempRenderTextures = &GrabPasses::DidClearAllTempRenderTextures;
    SetPlayerGraphicsHooks(player);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.shaderHandleErrors = &Shader::HandleShadersWithErrors;
    SetPlayerEngineHooks(engine);

    PlayerStartupHooks startup = GetPlayerStartupHooks();
    startup.registerGraphicsClasses = &RegisterShaderClasses;
    SetPlayerStartupHooks(startup);
}
} // namespace Lumaq
