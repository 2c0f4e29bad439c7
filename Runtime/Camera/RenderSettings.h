#pragma once
// The per-scene lighting settings: ambient light, fog, halo and flare
// strengths, the default spot cookie, the skybox material, the default
// reflection and the sun. The active scene's object pushes its state into
// the global shader state when it loads and when the active scene changes;
// the render loops read its ambient values per camera. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"

class Cubemap;
class Light;
class Material;
class Texture2D;
struct ShaderPassContext;

class RenderSettings : public LevelGameManager
{
    VORLA_DECLARE_OBJECT(RenderSettings, LevelGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(RenderSettings)
public:
    enum AmbientMode
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4,
    };
    enum FogMode
    {
        kFogDisabled = 0,
        kFogLinear = 1,
        kFogExp = 2,
        kFogExp2 = 3,
    };

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Pushes fog, ambient probe, halo texture, default reflection and the
    // indirect specular colour into the global state.
    void UpdateGlobalState();
    // The ambient values of one camera, on the device's built-in values.
    void SetupAmbient() const;
    void SetUseFogNoDirty(bool enabled);
    bool GetUseFog() const { return m_Fog; }
    void ApplyFogParams() const;

    ColorRGBAf GetFlatAmbientColor() const { return m_AmbientSkyColor; }
    ColorRGBAf GetFFAmbientDeviceColor() const;
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    // May be null.
    Texture2D* GetDefaultSpotCookie() const;
    Material* GetSkyboxMaterial() const;
    // The stored sun when it resolves to a light, else the brightest
    // registered directional light, else null.
    Light* GetSun() const;
    void SetSun(Light* light);
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    float GetFogDensity() const { return m_FogDensity; }
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    int GetAmbientMode() const { return m_AmbientMode; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    const ColorRGBAf& GetSubtractiveShadowColor() const { return m_SubtractiveShadowColor; }

    // Setters for code that builds scenes; they do not reapply the global state.
    void SetFog(bool fog, int mode, float start, float end, float density);
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    void SetAmbient(int mode, const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground);
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe) { m_AmbientProbe = probe; }
    void SetSkyboxMaterial(Material* material);
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    void SetFlareStrength(float strength) { m_FlareStrength = strength; }
    void SetFlareFadeSpeed(float speed) { m_FlareFadeSpeed = speed; }
    void SetReflection(int mode, int resolution, int bounces, float intensity);

    // 1 - exp(-(density x distance)^2).
    static float CalcFogFactor(float density, float distance);

private:
    template<class TransferFunction>
    void TransferDeprecated(TransferFunction& transfer);
    void SetDefaults();
    void UpdateFinalAmbientProbe();
    void ApplyHaloTexture() const;
    void ApplyLightChanges() const;
    void UpdateIndirectSpecularColor();

    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    ColorRGBAf m_SubtractiveShadowColor;
    SphericalHarmonicsL2 m_FinalAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

void RegisterClass_RenderSettings();

// The active scene's settings (manager slot 25); null when none is loaded.
RenderSettings* GetRenderSettingsPtr();
