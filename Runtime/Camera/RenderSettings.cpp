/*
 * Holds a scene's ambient, fog, halo, flare, skybox and reflection settings and pushes them into
 * the shared shader state. UpdateGlobalState does the pushing, when the active settings are loaded
 * and when the active scene changes. It derives the final ambient probe and the indirect specular
 * colour from the stored fields, and sets fog constants, keywords and default textures. SetFog,
 * SetAmbient and SetReflection only store their values, so a caller must apply them afterwards.
 * The ambient colours go to the device separately, through SetupAmbient.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kSpotCookieResource = "Soft.psd";
// Both limits are powers of two, so clamping a rounded resolution to them keeps it a power of two.
constexpr int kMinBakedCubemapResolution = 16;
constexpr int kMaxBakedCubemapResolution = 2048;

// The live object of the reference when it is of the class; a stored
// reference may name an object of another class.
template<class T>
T* Resolve(const PPtr<T>& reference)
{
    return dynamic_instanceID_cast<T>(reference.GetInstanceID());
}

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

// Alpha is not a light quantity and passes through unconverted.
ColorRGBAf GammaToLinearRGB(const ColorRGBAf& color)
{
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

// In linear colour space the colour's red, green and blue through the curve.
ColorRGBAf ToActiveSpace(const ColorRGBAf& color)
{
    return IsLinear() ? GammaToLinearRGB(color) : color;
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

// Components may be negative, which UpdateFinalAmbientProbe relies on when the sky or ground is
// darker than the equator.
Vector4f Difference(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return Vector4f(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}

// The nearest power of two; a value exactly between two goes up.
int NearestPowerOfTwo(int value)
{
    int lower = 1;
    // Comparing with value / 2 avoids doubling past the int range. For 100 the loop ends at 64;
    // the distances are 36 down and 28 up, so the result is 128, while 90 gives 64. Zero and
    // negative values give 1.
    while (lower <= value / 2 && lower < (1 << 30))
        lower *= 2;
    if (lower >= (1 << 30) || value <= lower)
        return lower;
    return value - lower < 2 * lower - value ? lower : 2 * lower;
}

void DidChangeActiveScene(VorlaScene*, VorlaScene*)
{
    // Ignores the scenes passed in and looks up the current settings, which may be absent.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->UpdateGlobalState();
}

// Scales alpha as well as the colour channels.
ColorRGBAf Scaled(const ColorRGBAf& color, float factor)
{
    return ColorRGBAf(color.r * factor, color.g * factor, color.b * factor, color.a * factor);
}
} // namespace

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Sun = PPtr<Light>();
    // SetDefaults does not touch the probes, so they are zeroed here.
    m_AmbientProbe.SetZero();
    m_FinalAmbientProbe.SetZero();
    SetDefaults();
}

RenderSettings::~RenderSettings()
{
}

void RenderSettings::Reset()
{
    Super::Reset();
    SetDefaults();
    // Needs the built-in resource manager, unlike the rest of the defaults. The skybox material,
    // the sun, the ambient probe and the generated reflection are not assigned here or in
    // SetDefaults.
    m_SpotCookie = PPtr<Texture2D>(GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Texture2D>(), kSpotCookieResource));
}

// Everything Reset sets but the spot cookie, which the constructor leaves empty.
void RenderSettings::SetDefaults()
{
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SubtractiveShadowColor = ColorRGBAf(0.42f, 0.478f, 0.627f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_HaloTexture = PPtr<Texture2D>();
    m_ReflectionIntensity = 1.0f;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
}

void RenderSettings::InitializeClass()
{
    // Lets data stored under an older field name answer a request for the newer one;
    // TransferDeprecated asks for m_AmbientLight.
    SafeBinaryRead::RegisterAllowNameConversion(RenderSettings::GetClassNameStatic(), "m_Ambient", "m_AmbientLight");
    SafeBinaryRead::RegisterAllowNameConversion(RenderSettings::GetClassNameStatic(), "m_AmbientSkyboxAmount",
                                                "m_AmbientIntensity");
    ReflectionProbes::InitializeClass();
    LightProbeProxyVolumeManager::InitializeClass();
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Register(&DidChangeActiveScene);
    // The device exists only once engine graphics are up.
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&builtintex::GenerateBuiltinTextures);
}

void RenderSettings::CleanupClass()
{
    // The callbacks are unregistered before what they work on goes away: the texture generator is
    // removed from its list before the built-in textures are cleaned up.
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Unregister(&DidChangeActiveScene, nullptr, nullptr);
    LightProbeProxyVolumeManager::CleanupClass();
    ReflectionProbes::CleanupClass();
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&builtintex::GenerateBuiltinTextures);
    builtintex::CleanupBuiltinTextures();
}

// The order and names of these calls define the stored layout. A changed meaning needs a higher
// version and a matching step in TransferDeprecated. The final ambient probe is not stored, since
// UpdateFinalAmbientProbe derives it again.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    transfer.Transfer(m_Fog, "m_Fog");
    // The bool before this takes a single byte; aligning puts the colour that follows back on its
    // boundary.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    // Runs after all current fields are read, because the upgrades rework those values in place.
    // Other transfer functions do not even compile the call.
    if constexpr (TransferFunction::IsSafeBinaryRead())
        TransferDeprecated(transfer);
}

// Upgrades what older versions stored, in version order.
template<class TransferFunction>
void RenderSettings::TransferDeprecated(TransferFunction& transfer)
{
    // The oldest data has one ambient colour, which is copied to all three fields. Such data also
    // passes through every later step below, so the order of the blocks matters.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    // Flat mode takes its colour from the sky field, while data up to this version kept it in the
    // equator field.
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    // Moves the intensities to gamma values, matching UpdateFinalAmbientProbe, which converts the
    // ambient intensity back to linear. The ambient part depends on the colour space active during
    // loading.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        if (m_AmbientMode != kAmbientTrilight && IsLinear())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    // Colours are no longer multiplied by the intensity at run time, so it is folded in here: a
    // channel of 0.2 with intensity 1.5 becomes 0.3. It must follow the step above, which may have
    // changed the intensity.
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        m_AmbientSkyColor = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
        m_AmbientEquatorColor = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
        m_AmbientGroundColor = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
    }
    // The same colour under its earlier field name.
    if (transfer.IsVersionSmallerOrEqual(7))
        transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)
VORLA_IMPLEMENT_REGISTER_CLASS(RenderSettings, 104, "", kHasInitializeAndCleanupClass)

RenderSettings* GetRenderSettingsPtr()
{
    Object* object = GetManagerPtrFromContext(kRenderSettings);
    // Checks the class before the cast, so callers get null both for a missing manager and for an
    // object of another class.
    return object != nullptr && object->Is<RenderSettings>() ? static_cast<RenderSettings*>(object) : nullptr;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN fails every comparison: the clamps below would keep it.
    auto clamp01 = [](float value) { return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; };
    m_FogDensity = clamp01(m_FogDensity);
    m_HaloStrength = clamp01(m_HaloStrength);
    // Rounds first and clamps second: 100 becomes 128, 5000 becomes 4096 and then 2048, and 0
    // becomes 1 and then 16.
    m_DefaultReflectionResolution = std::clamp(NearestPowerOfTwo(m_DefaultReflectionResolution),
                                               kMinBakedCubemapResolution, kMaxBakedCubemapResolution);
    // Keeps the fog range above zero, since ApplyFogParams divides by it; start 50 with end 20
    // gives end 50.01. Written as a negated comparison so that a NaN end is replaced too.
    if (!(m_LinearFogEnd >= m_LinearFogStart + 0.01f))
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, int32_t(1), int32_t(5));
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Several settings objects can be loaded, but only the current one may write the global state.
    // The others take effect through DidChangeActiveScene.
    if (mode == kDefaultAwakeFromLoad && GetRenderSettingsPtr() == this)
        UpdateGlobalState();
}

void RenderSettings::UpdateGlobalState()
{
    // The shared pass context may not exist yet; the remaining steps do not depend on this block.
    // The values are defaults for per-light properties: a white texture or the attenuation
    // texture, and black light colours.
    if (g_SharedPassContext != nullptr)
    {
        ShaderPropertySheet& properties = g_SharedPassContext->properties;
        properties.SetTexture(FastTexturePropertyName("_LightTextureB0"), builtintex::GetAttenuationTexture());
        properties.SetTexture(FastTexturePropertyName("_LightTexture0"), builtintex::GetWhiteTexture());
        properties.SetTexture(FastTexturePropertyName("_ShadowMapTexture"), builtintex::GetWhiteTexture());
        properties.SetFloat(Lumaq::FastPropertyName("_LightAsQuad"), 0.0f);
        properties.SetVector(Lumaq::FastPropertyName("_LightPos"), Vector4f(0, 0, 0, 1));
        properties.SetVector(Lumaq::FastPropertyName("_LightDir"), Vector4f(0, 0, 1, 0));
        for (const char* name : {"_LightColor", "vorla_Lightmap_HDR", "vorla_DynamicLightmap_HDR"})
            properties.SetVector(Lumaq::FastPropertyName(name), Vector4f(0, 0, 0, 0));
    }
    // An empty or wrongly typed reference is replaced in the member itself, so the built-in cookie
    // is also what gets stored from then on.
    if (Resolve(m_SpotCookie) == nullptr)
        m_SpotCookie = PPtr<Texture2D>(GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Texture2D>(), kSpotCookieResource));
    UpdateFinalAmbientProbe();
    ApplyFogParams();
    ApplyHaloTexture();
    ApplyLightChanges();
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
    {
        // Mode 0 uses the generated skybox reflection and any other value the custom cubemap. The
        // reference is handed on by instance ID even when it is empty.
        const PPtr<Cubemap>& reflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
        probes->SetDefaultTexture(PPtr<Texture>(reflection.GetInstanceID()), m_ReflectionIntensity);
    }
    UpdateIndirectSpecularColor();
}

// Picks one of three sources. Skybox mode with a material scales the stored probe by the
// intensity, custom mode takes the probe unscaled, and the rest builds a probe from colours.
// Skybox mode without a material falls through to the colours.
void RenderSettings::UpdateFinalAmbientProbe()
{
    const bool skybox = GetSkyboxMaterial() != nullptr;
    if (m_AmbientMode == kAmbientSkybox && skybox)
    {
        m_FinalAmbientProbe = m_AmbientProbe;
        const float intensity = GammaToLinearSpace(m_AmbientIntensity);
        for (float& value : m_FinalAmbientProbe.sh)
            value *= intensity;
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        m_FinalAmbientProbe = m_AmbientProbe;
        return;
    }
    // These are converted to linear in either colour space, unlike the shader colours in
    // SetupAmbient, which follow the active one.
    const ColorRGBAf sky = GammaToLinearRGB(m_AmbientSkyColor);
    ColorRGBAf equator = GammaToLinearRGB(m_AmbientEquatorColor);
    ColorRGBAf ground = GammaToLinearRGB(m_AmbientGroundColor);
    // With all three equal, both differences below are zero and only the uniform ambient term
    // remains.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    // The Add calls accumulate, so the previous result has to be cleared first. The equator colour
    // lights every direction, then light from above and below adds how far the sky and ground
    // differ from it.
    m_FinalAmbientProbe.SetZero();
    m_FinalAmbientProbe.AddAmbientLight(equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector4f(0, 1, 0, 0), Difference(sky, equator));
    m_FinalAmbientProbe.AddDirectionalLight(Vector4f(0, -1, 0, 0), Difference(ground, equator));
}

// Writes fog to two places that may each be missing: the device's built-in constants and the
// shared keywords. Both use the same mode, so constants and shader variant agree.
void RenderSettings::ApplyFogParams() const
{
    const int mode = m_Fog ? m_FogMode : kFogDisabled;
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        if (mode != kFogDisabled)
        {
            const float start = m_LinearFogStart, end = m_LinearFogEnd, density = m_FogDensity;
            const float range = mode == kFogLinear ? end - start : 0.0f;
            // A range near zero yields 0 instead of a huge or infinite factor. The setters do not
            // clamp, so this can happen even though CheckConsistency widens the range.
            const float scale = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
            values.GetWritableVectorParam(kShaderVecFogStart) = Vector4f(start, start, start, start);
            values.GetWritableVectorParam(kShaderVecFogEnd) = Vector4f(end, end, end, end);
            // The last two components make linear fog a multiply and add on the distance. For
            // start 0 and end 300 they are -1/300 and 1, so a distance of 150 gives 0.5, and 300
            // gives 0. In the exponential modes both are zero.
            values.GetWritableVectorParam(kShaderVecFogDensity) = Vector4f(density, density, density, density);
            // density / sqrt(ln 2) and density / ln 2 for the exponential curves.
            values.GetWritableVectorParam(kShaderVecFogParams) =
                Vector4f(density * 1.2011224f, density * 1.442695f, -scale, end * scale);
        }
        else
        {
            // With fog off, the density and the combined parameters are zero, and start and end
            // lie far out.
            values.GetWritableVectorParam(kShaderVecFogStart) = Vector4f(10000, 10000, 10000, 10000);
            values.GetWritableVectorParam(kShaderVecFogEnd) = Vector4f(20000, 20000, 20000, 20000);
            values.GetWritableVectorParam(kShaderVecFogDensity) = Vector4f(0, 0, 0, 0);
            values.GetWritableVectorParam(kShaderVecFogParams) = Vector4f(0, 0, 0, 0);
        }
        values.GetWritableVectorParam(kShaderVecFogColor) = ToVector(ToActiveSpace(m_FogColor));
    }
    if (g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& set = g_SharedPassContext->keywords;
        const int linear = keywords::Create("FOG_LINEAR"), exp = keywords::Create("FOG_EXP"),
                  exp2 = keywords::Create("FOG_EXP2");
        // All three are switched off before at most one is switched on, so a mode change never
        // leaves two fog keywords enabled. An unknown mode leaves none.
        set.Disable(linear);
        set.Disable(exp);
        set.Disable(exp2);
        if (mode == kFogLinear)
            set.Enable(linear);
        else if (mode == kFogExp)
            set.Enable(exp);
        else if (mode == kFogExp2)
            set.Enable(exp2);
    }
}

// Halos and flares take the settings' strengths.
void RenderSettings::ApplyLightChanges() const
{
    // The light manager may be absent, in which case there are no halos or flares to rebuild.
    LightManager* lights = GetLightManagerPtr();
    if (lights == nullptr)
        return;
    for (ListNode<Light>& node : lights->GetAllLights())
    {
        node.GetData()->SetupHalo();
        node.GetData()->SetupFlare();
    }
}

void RenderSettings::ApplyHaloTexture() const
{
    if (g_SharedPassContext == nullptr)
        return;
    // A missing texture, or one of another class, falls back to the built-in halo without changing
    // the stored reference.
    const Texture2D* halo = Resolve(m_HaloTexture);
    g_SharedPassContext->properties.SetTexture(FastTexturePropertyName("_HaloFalloff"),
                                               halo != nullptr ? halo : builtintex::GetHaloTexture());
}

// Derives the colour from the constant term of the ambient probe, so the stored value is replaced
// whenever the global state is updated. It reads the unscaled probe, which keeps the ambient
// intensity out of the result.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (GetSkyboxMaterial() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
        return;
    }
    const float k = m_ReflectionIntensity;
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // Coefficient 0 is the direction-independent part. A value of 0.4 with reflection
        // intensity 0.5 gives 0.2, which is kept in linear space and converted to gamma otherwise.
        rgb[channel] = m_AmbientProbe.GetCoefficient(channel, 0) * k;
        if (!IsLinear())
            rgb[channel] = LinearToGammaSpace(rgb[channel]);
    }
    // Alpha carries the reflection intensity, not an opacity.
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], k);
}

ColorRGBAf RenderSettings::GetFFAmbientDeviceColor() const
{
    // The colour space conversion comes before the halving; swapping them would give another
    // result, as the curve is not linear. Alpha is halved too.
    return Scaled(ToActiveSpace(m_AmbientSkyColor), 0.5f);
}

// UpdateGlobalState does not call this, so changed ambient colours need a call of their own to
// reach the device.
void RenderSettings::SetupAmbient() const
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    values.GetWritableVectorParam(kShaderVecLightModelAmbient) = ToVector(GetFFAmbientDeviceColor());
    values.GetWritableVectorParam(kShaderVecAmbientSky) = ToVector(ToActiveSpace(m_AmbientSkyColor));
    values.GetWritableVectorParam(kShaderVecAmbientEquator) = ToVector(ToActiveSpace(m_AmbientEquatorColor));
    values.GetWritableVectorParam(kShaderVecAmbientGround) = ToVector(ToActiveSpace(m_AmbientGroundColor));
    // Passed on unconverted, because UpdateIndirectSpecularColor already left it in the active
    // colour space.
    values.GetWritableVectorParam(kShaderVecIndirectSpecColor) = ToVector(m_IndirectSpecularColor);
    values.GetWritableVectorParam(kShaderVecShadowColor) = ToVector(ToActiveSpace(m_SubtractiveShadowColor));
}

void RenderSettings::SetUseFogNoDirty(bool enabled)
{
    m_Fog = enabled;
    // Unlike SetFog, this switch takes effect at once, with the other fog values as they stand.
    ApplyFogParams();
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    // Can be null after construction; Reset and UpdateGlobalState fill in the built-in cookie.
    return Resolve(m_SpotCookie);
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return Resolve(m_SkyboxMaterial);
}

Light* RenderSettings::GetSun() const
{
    // An explicitly set sun wins. If it is unset or no longer resolves, the brightest directional
    // light stands in.
    if (Light* sun = Resolve(m_Sun))
        return sun;
    SharedLightData* brightest = FindBrightestDirectionalLight(false);
    LightManager* manager = GetLightManagerPtr();
    if (brightest == nullptr || manager == nullptr)
        return nullptr;
    // The search returns shared light data, not a component, so the owning light is found by
    // comparing pointers. The result is null when no light owns it.
    for (ListNode<Light>& node : manager->GetAllLights())
        if (node->GetSharedLightData() == brightest)
            return node.GetData();
    return nullptr;
}

void RenderSettings::SetSun(Light* light)
{
    // Null stores instance ID 0, which makes GetSun fall back to the brightest directional light.
    m_Sun = PPtr<Light>(light != nullptr ? light->GetInstanceID() : 0);
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    // Only the reference changes. The final ambient probe and the indirect specular colour depend
    // on whether a skybox exists, so they stay as they were until UpdateGlobalState runs.
    m_SkyboxMaterial = PPtr<Material>(material);
}

void RenderSettings::SetFog(bool fog, int mode, float start, float end, float density)
{
    // Values are stored as given, without the limits of CheckConsistency, and reach the shaders
    // when ApplyFogParams next runs.
    m_Fog = fog;
    m_FogMode = mode;
    m_LinearFogStart = start;
    m_LinearFogEnd = end;
    m_FogDensity = density;
}

void RenderSettings::SetAmbient(int mode, const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
{
    // The final ambient probe keeps its old content until UpdateFinalAmbientProbe runs.
    m_AmbientMode = mode;
    m_AmbientSkyColor = sky;
    m_AmbientEquatorColor = equator;
    m_AmbientGroundColor = ground;
}

void RenderSettings::SetReflection(int mode, int resolution, int bounces, float intensity)
{
    // The resolution is not rounded and the bounces are not limited here; CheckConsistency does
    // both.
    m_DefaultReflectionMode = mode;
    m_DefaultReflectionResolution = resolution;
    m_ReflectionBounces = bounces;
    m_ReflectionIntensity = intensity;
}

// Squared exponential fog, whatever mode is set: 0 means no fog and values near 1 full fog.
// Density 0.01 at distance 100 gives x = 1 and a factor of about 0.632.
float RenderSettings::CalcFogFactor(float density, float distance)
{
    const float x = density * distance;
    return 1.0f - std::exp(-(x * x));
}
