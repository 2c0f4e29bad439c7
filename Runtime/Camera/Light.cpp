/*
 * Implements the light component around a reference-counted SharedLightData record that others may
 * hold while the light changes. The setters call UnshareLightData, write their field and then run
 * SettingsChanged, which recomputes the derived values with Precalc. While the light is in the
 * LightManager, that also brings its entries in the halo and flare managers up to date. The light
 * finds those entries by handle, with 0 for no halo and -1 for no flare.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BitField.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_LightData(VORLA_NEW(SharedLightData, label)(label))
{
    m_LightData->instanceID = GetInstanceID();
}

Light::~Light()
{
    m_LightData->Release();
}

// Destruction may finish on the batch-delete thread; the halo and flare
// managers are main-thread state.
void Light::MainThreadCleanup()
{
    // A light destroyed while still drawing a halo must not leave its transform behind.
    if (m_HaloHandle != 0)
        if (HaloManager* halos = GetHaloManagerPtr())
            halos->DeleteHalo(int(m_HaloHandle), this);
    // With the handle cleared, a later SetupHalo or cleanup cannot delete a record that has since
    // been given the same number.
    m_HaloHandle = 0;
    if (m_FlareHandle != -1)
        if (FlareManager* flares = GetFlareManagerPtr())
            flares->GetEntry(m_FlareHandle).used = 0;
    m_FlareHandle = -1;
    Super::MainThreadCleanup();
}

void Light::InitializeClass()
{
    LightManager::InitializeClass();
}

void Light::CleanupClass()
{
    LightManager::CleanupClass();
}

void Light::Reset()
{
    Super::Reset();
    UnshareLightData();
    SharedLightData& data = *m_LightData;
    data.instanceID = GetInstanceID();
    data.type = kLightPoint;
    data.color = ColorRGBAf(1, 1, 1, 1);
    data.intensity = 1.0f;
    data.range = 10.0f;
    data.spotAngle = 30.0f;
    data.cookieSize = 10.0f;
    data.areaSize = Vector2f(1, 1);
    data.renderMode = kLightRenderModeAuto;
    data.cullingMask = 0xFFFFFFFFu;
    data.shadowType = kShadowNone;
    data.shadowResolution = -1;
    data.shadowCustomResolution = -1;
    data.shadowStrength = 1.0f;
    data.shadowBias = 0.05f;
    data.shadowNormalBias = 0.4f;
    data.shadowNearPlane = 0.2f;
    data.drawHalo = false;
    data.cookie = PPtr<Texture>();
    data.hasCookie = false;
    data.colorTemperature = 6570.0f;
    data.useColorTemperature = false;
    data.bounceIntensity = 1.0f;
    data.lightmapBakeType = kLightmapBakeRealtime;
    data.mixedLightingMode = kMixedLightingShadowmask;
    data.isBaked = false;
    data.probeOcclusionLightIndex = -1;
    data.occlusionMaskChannel = -1;
    data.Precalc();
}

// One body serves reading and writing: each local starts with the current value, goes through the
// transfer and is stored back. The order of the calls and the Align steps form the stored layout,
// so moving one changes the format.
template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    SharedLightData& data = *m_LightData;
    int32_t type = data.type;
    transfer.Transfer(type, "m_Type");
    data.type = LightType(type);
    transfer.Transfer(data.color, "m_Color");
    transfer.Transfer(data.intensity, "m_Intensity");
    transfer.Transfer(data.range, "m_Range");
    transfer.Transfer(data.spotAngle, "m_SpotAngle");
    transfer.Transfer(data.cookieSize, "m_CookieSize");
    transfer.Transfer(data.areaSize, "m_AreaSize");
    int32_t shadowType = data.shadowType;
    transfer.Transfer(shadowType, "m_ShadowType");
    data.shadowType = ShadowType(shadowType);
    transfer.Transfer(data.shadowResolution, "m_ShadowResolution");
    transfer.Transfer(data.shadowCustomResolution, "m_ShadowCustomResolution");
    transfer.Transfer(data.shadowStrength, "m_ShadowStrength");
    transfer.Transfer(data.shadowBias, "m_ShadowBias");
    transfer.Transfer(data.shadowNormalBias, "m_ShadowNormalBias");
    transfer.Transfer(data.shadowNearPlane, "m_ShadowNearPlane");
    transfer.Transfer(data.cookie, "m_Cookie");
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(data.drawHalo, "m_DrawHalo");
    transfer.Align();
    int32_t renderMode = data.renderMode;
    transfer.Transfer(renderMode, "m_RenderMode");
    data.renderMode = LightRenderMode(renderMode);
    BitField cullingMask;
    cullingMask.m_Bits = data.cullingMask;
    transfer.Transfer(cullingMask, "m_CullingMask");
    data.cullingMask = cullingMask.m_Bits;
    transfer.Transfer(data.bounceIntensity, "m_BounceIntensity");
    transfer.Transfer(data.colorTemperature, "m_ColorTemperature");
    transfer.Transfer(data.useColorTemperature, "m_UseColorTemperature");
    transfer.Align();
    transfer.Transfer(data.probeOcclusionLightIndex, "m_ProbeOcclusionLightIndex");
    transfer.Transfer(data.occlusionMaskChannel, "m_OcclusionMaskChannel");
    transfer.Transfer(data.lightmapBakeType, "m_LightmapBakeType");
    transfer.Transfer(data.mixedLightingMode, "m_MixedLightingMode");
    transfer.Transfer(data.isBaked, "m_IsBaked");
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Light)
// Ours: an ID no stored class of the data uses.
VORLA_IMPLEMENT_REGISTER_CLASS(Light, 1500000001, "", kHasInitializeAndCleanupClass)

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Readers may write into a record that jobs still hold.
    UnshareLightData();
    m_LightData->instanceID = GetInstanceID();
    Super::AwakeFromLoad(mode);
    // Loading writes the fields directly, without the setters, so the derived values, halo and
    // flare are brought up to date here.
    SettingsChanged();
}

void Light::AddToManager()
{
    GetLightManager().AddLight(*this);
    // The halo and flare take their colour from the record, so it is refreshed before they are set
    // up.
    UpdateLightDataTransforms();
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(*this);
    // These calls drop an entry only if the light is disabled, its object is missing or inactive,
    // or the effect itself is off. A light that is still active keeps its entries until a later
    // setup or MainThreadCleanup.
    SetupHalo();
    SetupFlare();
}

// Can run any number of times: it adds a record when one is first needed, rewrites it on later
// calls and deletes it once the halo should not show.
void Light::SetupHalo()
{
    HaloManager* halos = GetHaloManagerPtr();
    if (halos == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (!m_LightData->drawHalo || go == nullptr || !go->IsActive() || !GetEnabled())
    {
        if (m_HaloHandle != 0)
            halos->DeleteHalo(int(m_HaloHandle), this);
        m_HaloHandle = 0;
        return;
    }
    // Without a scene's settings, their default strength.
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
    if (m_HaloHandle == 0)
    {
        m_HaloHandle = uint32_t(halos->AddHalo());
        if (m_HaloHandle == 0)
            return;
    }
    ColorRGBAf c = GammaVertexLightColor();
    const float k = LinearToGammaSpace(strength);
    c = ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a * k);
    const SharedLightData& data = *m_LightData;
    HaloManager::Halo* halo = halos->FindHalo(int(m_HaloHandle));
    if (halo == nullptr)
        return;
    halo->transform = go->QueryComponent<Transform>();
    // A bright light can exceed 1 in a channel, so values are clamped before the cast: 2.0 becomes
    // 255 and 0.5 becomes 128.
    halo->color = ColorRGBA32(uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f),
                              uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f),
                              uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f),
                              uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255.0f + 0.5f));
    // Strength 0.5 and range 10 give size 5; an area light of 1 by 4 gives 0.5 * 4 = 2.
    halo->size = strength * (data.type == kLightArea ? std::max(data.areaSize.x, data.areaSize.y) : data.range);
    // One bit for the object's layer, layer 3 giving 8, which PrepareGeometryJobs tests against
    // the camera's culling mask.
    halo->layers = 1u << go->GetLayer();
}

// Returns gamma values in either colour space: in linear mode the record's colour is converted
// back, alpha excepted. The halo job relies on this when it converts to linear for drawing.
ColorRGBAf Light::GammaVertexLightColor() const
{
    const ColorRGBAf& c = m_LightData->vertexLight.color;
    if (GetActiveColorSpace() != 1)
        return c;
    return ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
}

void Light::SetupFlare()
{
    GameObject* go = GetGameObjectPtr();
    const Flare* flare = GetFlare();
    if (flare == nullptr || go == nullptr || !go->IsActive() || !GetEnabled())
    {
        // The entry is marked unused rather than erased, and the handle is forgotten so that the
        // next setup asks for a new entry.
        if (m_FlareHandle != -1)
            if (FlareManager* flares = GetFlareManagerPtr())
                flares->GetEntry(m_FlareHandle).used = 0;
        m_FlareHandle = -1;
        return;
    }
    // SetFlare comes here directly, without refreshing the record, so that is done before the
    // colour is read.
    UpdateLightDataTransforms();
    FlareManager& flares = GetFlareManager();
    if (m_FlareHandle == -1)
        m_FlareHandle = flares.AddFlare();
    const ColorRGBAf c = GammaVertexLightColor();
    // Without a scene's settings, their defaults.
    const RenderSettings* settings = GetRenderSettingsPtr();
    FlareManager::FlareEntry& entry = flares.GetEntry(m_FlareHandle);
    entry.transform = go->QueryComponent<Transform>();
    entry.flare = PPtr<Flare>(flare->GetInstanceID());
    entry.color = c;
    entry.directional = m_LightData->type == kLightDirectional ? 1 : 0;
    entry.brightness = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
    entry.fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
    entry.layers = 1u << go->GetLayer();
    // Layers 1 and 2 never hide a light's flare.
    entry.ignoreLayers = 6;
    entry.used = 1;
}

void Light::SetFlare(Flare* flare)
{
    // The flare reference lives in the light, not in the shared record, so nothing is unshared
    // here; null is stored as ID 0.
    m_Flare = PPtr<Flare>(flare != nullptr ? flare->GetInstanceID() : 0);
    if (IsAddedToManager())
        SetupFlare();
}

Flare* Light::GetFlare() const
{
    return dynamic_instanceID_cast<Flare>(m_Flare.GetInstanceID());
}

void Light::UnshareLightData()
{
    // A count of 1 means this light is the only holder and may write in place. The acquire load
    // orders the coming writes after the work of a thread that has just dropped its reference.
    if (m_LightData->refCount.load(std::memory_order_acquire) == 1)
        return;
    // With three holders the light gets its own copy, and the old record stays unchanged with the
    // other two. The copy is made before Release, which could free the source if the others let go
    // meanwhile. References into the old record must not be used afterwards.
    SharedLightData* copy = VORLA_NEW(SharedLightData, GetMemoryLabel())(*m_LightData);
    m_LightData->Release();
    m_LightData = copy;
}

void Light::UpdateLightDataTransforms()
{
    UnshareLightData();
    GameObject* go = GetGameObjectPtr();
    // Without an object or transform the last pose stays, but the derived values are still
    // recomputed.
    if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
        m_LightData->UpdateTransform(*transform);
    m_LightData->Precalc();
}

void Light::EnsureLightDataTransformsUpToDate() const
{
    LightManager* manager = GetLightManagerPtr();
    if (manager != nullptr && !manager->IsLightTransformDataUpToDate(*this))
        manager->UpdateAllLightTransformData();
}

// Does not unshare by itself: Precalc updates the record, so the caller must have called
// UnshareLightData. Outside the manager only the derived values change, and AddToManager sets up
// halo and flare later.
void Light::SettingsChanged()
{
    m_LightData->Precalc();
    if (IsAddedToManager())
    {
        SetupHalo();
        SetupFlare();
    }
}

// Each setter unshares before it writes, so a job holding the record keeps seeing the old value.
// Setting an equal value is not filtered out and repeats the whole refresh.
#define VORLA_LIGHT_SETTER(Name, Type, field)                                                                          \
    void Light::Set##Name(Type value)                                                                                  \
    {                                                                                                                  \
        UnshareLightData();                                                                                            \
        m_LightData->field = value;                                                                                    \
        SettingsChanged();                                                                                             \
    }
VORLA_LIGHT_SETTER(Type, LightType, type)
VORLA_LIGHT_SETTER(Color, const ColorRGBAf&, color)
VORLA_LIGHT_SETTER(Intensity, float, intensity)
VORLA_LIGHT_SETTER(Range, float, range)
VORLA_LIGHT_SETTER(SpotAngle, float, spotAngle)
VORLA_LIGHT_SETTER(AreaSize, const Vector2f&, areaSize)
VORLA_LIGHT_SETTER(RenderMode, LightRenderMode, renderMode)
VORLA_LIGHT_SETTER(CullingMask, uint32_t, cullingMask)
VORLA_LIGHT_SETTER(ShadowType, ShadowType, shadowType)
VORLA_LIGHT_SETTER(ShadowStrength, float, shadowStrength)
VORLA_LIGHT_SETTER(DrawHalo, bool, drawHalo)
#undef VORLA_LIGHT_SETTER

void Light::SetColorTemperature(float kelvin, bool use)
{
    // Both values change before the one refresh, so Precalc never sees a new temperature with the
    // old switch.
    UnshareLightData();
    m_LightData->colorTemperature = kelvin;
    m_LightData->useColorTemperature = use;
    SettingsChanged();
}

void Light::SetBakingOutput(int32_t probeOcclusionLightIndex, int32_t occlusionMaskChannel, int32_t bakeType,
                            int32_t mixedMode, bool isBaked)
{
    UnshareLightData();
    m_LightData->probeOcclusionLightIndex = probeOcclusionLightIndex;
    m_LightData->occlusionMaskChannel = occlusionMaskChannel;
    m_LightData->lightmapBakeType = bakeType;
    m_LightData->mixedLightingMode = mixedMode;
    m_LightData->isBaked = isBaked;
    SettingsChanged();
}
