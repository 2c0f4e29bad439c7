#pragma once
// The project's graphics settings (global manager slot 6): the shaders of the
// built-in rendering features, the always-included and preloaded shader
// lists, the transparency sorting defaults, the three tier blocks, the
// built-in shader defines per compiler platform and the light-colour flags.
// Its class steps create and destroy the render manager. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class Material;
class MonoBehaviour;
class Shader;
class ShaderVariantCollection;

struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    int32_t m_ShaderID = 0;

    Shader* GetShader() const;
    // Makes the slot hold a material on the shader when the shader's active
    // sub-shader has at least passCount passes; otherwise logs and keeps the slot.
    void CreateMaterialIfNeeded(Material** slot, int passCount) const;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool prefer32BitShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PlatformShaderDefines
{
    int32_t shaderPlatform = 0;
    uint32_t defines[3] = {0, 0, 0};

    static const char* GetTypeString() { return "PlatformShaderDefines"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class GraphicsSettings : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(GraphicsSettings)
public:
    enum BuiltinShaderType
    {
        kDeferredShading = 0,
        kDeferredReflections = 1,
        kLegacyDeferredLighting = 2,
        kScreenSpaceShadows = 3,
        kDepthNormals = 4,
        kMotionVectors = 5,
        kLightHalo = 6,
        kLensFlare = 7,
        kBuiltinShaderTypeCount = 8,
    };
    enum
    {
        kTierCount = 3,
    };

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void SmartReset() override;

    // Values outside 0..7 select the deferred-shading setting.
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    TierGraphicsSettings& GetTierSettings(int tier);
    // The block of the device's active tier.
    const TierGraphicsSettings& GetActiveTierSettings() const;
    int32_t GetRenderPipeline() const { return m_CustomRenderPipeline; }
    void SetRenderPipeline(int32_t instanceID) { m_CustomRenderPipeline = instanceID; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    bool GetLightsUseColorTemperature() const { return m_LightsUseColorTemperature; }
    const dynamic_array<int32_t>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    const dynamic_array<int32_t>& GetPreloadedShaders() const { return m_PreloadedShaders; }
    void SetPreloadedShaders(const dynamic_array<int32_t>& collections) { m_PreloadedShaders = collections; }
    const dynamic_array<PlatformShaderDefines>& GetShaderDefinesPerShaderCompiler() const { return m_ShaderDefinesPerShaderCompiler; }
    const PlatformShaderDefines& GetCurrentPlatformShaderDefines() const { return m_CurrentPlatformDefines; }

    // Selects the first stored defines entry of the real device's compiler platform.
    void InitShaderDefines();
    void InitShaderDefines(int32_t shaderPlatform);
    // Warms up each preloaded variant collection that resolves.
    void WarmupPreloadedShaders();

    // The data builder's settings.
    void SetTierSettings(int tier, const TierGraphicsSettings& settings) { GetTierSettings(tier) = settings; }
    void SetShaderDefinesPerShaderCompiler(const dynamic_array<PlatformShaderDefines>& defines) { m_ShaderDefinesPerShaderCompiler = defines; }
    void SetTransparencySort(int mode, const Vector3f& axis)
    {
        m_TransparencySortMode = mode;
        m_TransparencySortAxis = axis;
    }
    void SetLightFlags(bool linearIntensity, bool colorTemperature)
    {
        m_LightsUseLinearIntensity = linearIntensity;
        m_LightsUseColorTemperature = colorTemperature;
    }

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<int32_t> m_AlwaysIncludedShaders;
    dynamic_array<int32_t> m_PreloadedShaders;
    int32_t m_SpritesDefaultMaterial = 0;
    int32_t m_CustomRenderPipeline = 0;
    TierGraphicsSettings m_TierSettings[kTierCount];
    dynamic_array<PlatformShaderDefines> m_ShaderDefinesPerShaderCompiler;
    PlatformShaderDefines m_CurrentPlatformDefines;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = Vector3f(0, 0, 1);
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};

// Every loaded light recomputes its colour with the flag, on its own copy of its shared data.
void UpdateAllLightColors(bool linearIntensity);

// Null before the global managers are loaded.
GraphicsSettings* GetGraphicsSettingsPtr();
GraphicsSettings& GetGraphicsSettings();

void RegisterClass_GraphicsSettings();
