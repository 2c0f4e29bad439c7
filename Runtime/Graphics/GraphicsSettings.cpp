/*
 * Transfers the project's graphics settings, resets them to defaults and hands out their parts.
 * References are kept as plain instance IDs and become typed references just for a transfer, so a
 * shader is looked up when asked for and may be missing then. Reading has an effect beyond the
 * members: a changed light flag recomputes the colours of the loaded lights. The shader defines
 * need a second step, since InitShaderDefines searches the stored list and copies its match into
 * the current entry. Material creation and variant warm-up go through camera render hooks and do
 * nothing while the hook is unset.
 */
#include "Runtime/Graphics/GraphicsSettings.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Stored reference types whose classes live in the material layer.
struct MaterialTypeName
{
    static const char* GetClassNameStatic() { return "Material"; }
};
struct ShaderVariantCollectionTypeName
{
    static const char* GetClassNameStatic() { return "ShaderVariantCollection"; }
};

// T serves only to type the PPtr, so a type that supplies just a class name is enough. The ID goes
// into the reference before the transfer and is taken back out after it, which lets one body serve
// both reading and writing.
template<class T, class TransferFunction>
void TransferReferenceID(TransferFunction& transfer, int32_t& instanceID, const char* name)
{
    PPtr<T> reference(instanceID);
    transfer.Transfer(reference, name);
    instanceID = reference.GetInstanceID();
}

// Arrays are read to exactly the stored count.
template<class T, class TransferFunction>
void TransferReferenceIDs(TransferFunction& transfer, dynamic_array<int32_t>& instanceIDs, const char* name)
{
    dynamic_array<PPtr<T>> references(kMemTempAlloc);
    references.reserve(instanceIDs.size());
    for (int32_t id : instanceIDs)
        references.push_back(PPtr<T>(id));
    transfer.Transfer(references, name);
    if constexpr (!TransferFunction::IsWriting())
    {
        // Reading replaces the whole list with the transferred references. The new array takes the
        // member's own memory label because its buffer outlives this call, while the array of
        // references is temporary.
        dynamic_array<int32_t> read(instanceIDs.get_memory_label());
        read.reserve(references.size());
        for (const PPtr<T>& reference : references)
            read.push_back(reference.GetInstanceID());
        instanceIDs.swap(read);
    }
}

// Presents the words of a bit set to the transfer under the type name fixed_bitset.
// PlatformShaderDefines keeps one plain word per tier and fills this wrapper only while it is
// being transferred.
struct FixedBitsetWords
{
    dynamic_array<uint32_t> words{kMemTempAlloc};

    static const char* GetTypeString() { return "fixed_bitset"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(words);
        transfer.Align();
    }
};
} // namespace

Shader* BuiltinShaderSettings::GetShader() const
{
    // An ID may name an object of another class, so the type is tested before the cast. That case
    // gives null, just like an ID that finds nothing.
    Object* object = InstanceIDToObject(m_ShaderID);
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

void BuiltinShaderSettings::CreateMaterialIfNeeded(Material** slot, int passCount) const
{
    Shader* shader = GetShader();
    if (shader == nullptr)
        return;
    const Lumaq::IntShader* parsed = shader->GetIntShader();
    const int subShader = shader->GetActiveSubShaderIndex();
    // Each test guards the ones after it: the index is checked against the list before it picks a
    // sub-shader. With passCount 3, an active sub-shader of 2 passes logs the error and the hook
    // is not reached.
    if (parsed == nullptr || parsed->GetSubShaders().empty() || subShader < 0 ||
        subShader >= int(parsed->GetSubShaders().size()) || parsed->GetSubShaders()[subShader]->GetPassCount() < passCount)
    {
        ErrorStringObject(Format("This custom render path shader needs to have at least %i passes.", passCount).c_str(),
                          shader->GetInstanceID());
        return;
    }
    // With no hook set, the slot stays untouched and nothing is logged.
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.createMaterialIfNeeded != nullptr)
        hooks.createMaterialIfNeeded(slot, *shader);
}

template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    TransferReferenceID<Shader>(transfer, m_ShaderID, "m_Shader");
}

template<class TransferFunction>
void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderingPath, "renderingPath");
    transfer.Transfer(hdrMode, "hdrMode");
    transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(prefer32BitShadowMaps, "prefer32BitShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    transfer.Align();
}

template<class TransferFunction>
void PlatformShaderDefines::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(shaderPlatform, "shaderPlatform");
    static const char* const kNames[3] = {"defines_Tier1", "defines_Tier2", "defines_Tier3"};
    for (int tier = 0; tier < 3; ++tier)
    {
        // The current word goes in first, so writing hands over exactly one word per tier. When a
        // set is read with another word count, that tier keeps the defines it had.
        FixedBitsetWords set;
        set.words.push_back(defines[tier]);
        transfer.Transfer(set, kNames[tier]);
        // Only a one-word set holds the 27 flags.
        if (set.words.size() == 1)
            defines[tier] = set.words[0];
    }
    transfer.Align();
}

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_AlwaysIncludedShaders(label), m_PreloadedShaders(label), m_ShaderDefinesPerShaderCompiler(label)
{
}

GraphicsSettings::~GraphicsSettings()
{
}

void GraphicsSettings::InitializeClass()
{
    RenderManager::InitializeClass();
}

void GraphicsSettings::CleanupClass()
{
    RenderManager::CleanupClass();
}

// The order of these calls is the transfer order and differs from the member order in the class:
// m_DepthNormals goes before m_MotionVectors here but is declared after it.
// m_CurrentPlatformDefines is left out because it is a copy picked from the stored list; after a
// load it changes only when InitShaderDefines runs.
template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(12);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    TransferReferenceIDs<Shader>(transfer, m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    TransferReferenceIDs<ShaderVariantCollectionTypeName>(transfer, m_PreloadedShaders, "m_PreloadedShaders");
    TransferReferenceID<MaterialTypeName>(transfer, m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    TransferReferenceID<MonoBehaviour>(transfer, m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", 0x200000);
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    transfer.Transfer(m_ShaderDefinesPerShaderCompiler, "m_ShaderDefinesPerShaderCompiler");
    if constexpr (TransferFunction::IsReading())
    {
        // Loaded lights take a changed flag at once; an absent flag reads as unchanged.
        bool linearIntensity = m_LightsUseLinearIntensity;
        transfer.Transfer(linearIntensity, "m_LightsUseLinearIntensity");
        if (linearIntensity != m_LightsUseLinearIntensity)
        {
            m_LightsUseLinearIntensity = linearIntensity;
            UpdateAllLightColors(linearIntensity);
        }
        bool colorTemperature = m_LightsUseColorTemperature;
        transfer.Transfer(colorTemperature, "m_LightsUseColorTemperature");
        if (colorTemperature != m_LightsUseColorTemperature)
        {
            m_LightsUseColorTemperature = colorTemperature;
            // The argument is the intensity flag, already settled by the block above, and not the
            // temperature flag. If both flags change, the lights are recomputed twice, and the
            // second pass runs with both new values in place.
            UpdateAllLightColors(m_LightsUseLinearIntensity);
        }
        // This has to follow the reads above, because it overrides them: data of version 10 or
        // older ends with both flags false. Versions 11 and 12 keep what was read.
        if (transfer.IsVersionSmallerOrEqual(10))
        {
            m_LightsUseLinearIntensity = false;
            m_LightsUseColorTemperature = false;
        }
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
VORLA_IMPLEMENT_REGISTER_CLASS(GraphicsSettings, 30, "", kHasInitializeAndCleanupClass)

void GraphicsSettings::SmartReset()
{
    // Types 0 to 7 reach all eight settings through the getter, type 0 by way of its default case.
    // Only the mode is reset; the shader IDs stay, and so do the always-included list, the sprite
    // material, the render pipeline and the stored defines.
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        GetBuiltinShaderSettings(type).m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0, 0, 1);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    // A new type needs its own case here, or it silently shares the deferred-shading setting.
    // SmartReset reaches it only if kBuiltinShaderTypeCount grows as well.
    switch (type)
    {
        case kDeferredReflections: return m_DeferredReflections;
        case kLegacyDeferredLighting: return m_LegacyDeferred;
        case kScreenSpaceShadows: return m_ScreenSpaceShadows;
        case kDepthNormals: return m_DepthNormals;
        case kMotionVectors: return m_MotionVectors;
        case kLightHalo: return m_LightHalo;
        case kLensFlare: return m_LensFlare;
        default: return m_Deferred;
    }
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // Tiers out of range are clamped, not rejected: -1 gives the first block and 5 the third, so
    // the index stays inside the array for any argument.
    return m_TierSettings[std::clamp(tier, 0, int(kTierCount) - 1)];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier)
{
    return m_TierSettings[std::clamp(tier, 0, int(kTierCount) - 1)];
}

const TierGraphicsSettings& GraphicsSettings::GetActiveTierSettings() const
{
    return GetTierSettings(int(GetGraphicsCaps().activeTier));
}

void GraphicsSettings::InitShaderDefines()
{
    // Without a real device there is no platform to look up, and the current entry stays as it
    // was.
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (device == nullptr)
        return;
    InitShaderDefines(int32_t(ShaderCompilerPlatformFromGfxDeviceRenderer(device->GetRenderer())));
}

void GraphicsSettings::InitShaderDefines(int32_t shaderPlatform)
{
    // A platform with no stored entry leaves the current one unchanged, which before any match is
    // the default with all defines zero. A match is copied, so replacing the list later does not
    // touch the current entry until this runs again.
    for (const PlatformShaderDefines& entry : m_ShaderDefinesPerShaderCompiler)
    {
        if (entry.shaderPlatform == shaderPlatform)
        {
            m_CurrentPlatformDefines = entry;
            return;
        }
    }
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.warmupShaderVariantCollection == nullptr)
        return;
    // IDs are handed over as stored, without a lookup here, so the hook has to deal with those
    // that do not resolve.
    for (int32_t id : m_PreloadedShaders)
        hooks.warmupShaderVariantCollection(id);
}

void UpdateAllLightColors(bool linearIntensity)
{
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Light>(), lights);
    for (Object* object : lights)
    {
        // The search asked for Light objects, which is what makes this unchecked cast valid.
        Light& light = static_cast<Light&>(*object);
        // Jobs may still read the shared record; the light recomputes its own copy.
        light.UnshareLightData();
        // Fetched only after the unshare: a pointer taken earlier could still lead to the record
        // that other holders read.
        light.GetSharedLightData()->PrecalcLightColor(linearIntensity);
    }
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerPtrFromContext(kGraphicsSettings));
}

GraphicsSettings& GetGraphicsSettings()
{
    // There is no null test, so code that may run before the global managers are loaded has to use
    // GetGraphicsSettingsPtr and check the result.
    return *GetGraphicsSettingsPtr();
}
