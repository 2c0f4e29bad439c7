/*
 * Derives the values that rendering reads from a light's raw settings and manages the lifetime of
 * the shared record that holds them. UpdateTransform stores the matrices, then Precalc computes
 * final colour, spot terms, area range and the vertex-light form, in that order because later
 * results read earlier ones. Records and falloff tables carry separate atomic counts: a copied
 * record starts its own count at 1 but shares the falloff table with its source. Derived fields
 * are plain stored values, so changing intensity, colour, angle or size has no effect on them
 * until Precalc runs again.
 */
#include "Runtime/Camera/SharedLightData.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Seam.h"

#include <algorithm>
#include <cmath>

VORLA_DEFINE_SEAM(GIRuntimeHooks)

namespace
{
// A light's command-buffer events are 0 to 5.
constexpr int kLightEventCount = 6;
} // namespace

// Clearing the pointer makes a second call harmless. The destructor is defaulted and does not free
// the storage, so Release has to call this before deleting the object.
void SharedLightData::VorlaInputLightFalloffTable::Deallocate()
{
    if (table != nullptr)
        VORLA_FREE(kMemGI, table);
    table = nullptr;
}

void SharedLightData::VorlaInputLightFalloffTable::Release()
{
    // fetch_sub returns the count before the decrement, so the extra - 1 gives the new count: from
    // 2 it leaves 1 and returns, from 1 it leaves 0 and goes on to destroy the table.
    if (refCount.fetch_sub(1, std::memory_order_release) - 1 >= 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    Deallocate();
    VorlaInputLightFalloffTable* self = this;
    VORLA_DELETE(self, kMemGI);
}

SharedLightData::FalloffTable::~FalloffTable()
{
    // With a GI runtime hook, Reset has already swapped the held table for the default one;
    // without it the old table is still held. The release below drops whichever reference remains.
    Reset();
    if (m_Table != nullptr)
        m_Table->Release();
    m_Table = nullptr;
}

void SharedLightData::FalloffTable::Assign(VorlaInputLightFalloffTable* table)
{
    // Retaining before releasing matters when the same table is assigned again: at count 1,
    // releasing first would destroy the table about to be stored.
    if (table != nullptr)
        table->Retain();
    if (m_Table != nullptr)
        m_Table->Release();
    m_Table = table;
}

void SharedLightData::FalloffTable::Reset()
{
    if (GetGIRuntimeHooks().getDefaultFalloffTable != nullptr)
        Assign(GetGIRuntimeHooks().getDefaultFalloffTable());
}

SharedLightData::SharedLightData(MemLabelId label)
    : memLabel(label), refCount(1), renderEvents(kLightEventCount)
{
    falloffTable.Reset();
}

// The falloff handle cannot be copied, so it starts empty and takes its own reference in the body.
// The count is set to 1 rather than copied, since holders of the source do not hold this record.
SharedLightData::SharedLightData(SharedLightData& other)
    : memLabel(other.memLabel), refCount(1), instanceID(other.instanceID), color(other.color),
      cullingMask(other.cullingMask), type(other.type), intensity(other.intensity), range(other.range),
      areaSize(other.areaSize), spotAngle(other.spotAngle), cookieSize(other.cookieSize),
      cotanHalfSpotAngle(other.cotanHalfSpotAngle), invCosHalfSpotAngle(other.invCosHalfSpotAngle),
      renderMode(other.renderMode), probeOcclusionLightIndex(other.probeOcclusionLightIndex),
      occlusionMaskChannel(other.occlusionMaskChannel), lightmapBakeType(other.lightmapBakeType),
      mixedLightingMode(other.mixedLightingMode), isBaked(other.isBaked), hasCookie(other.hasCookie),
      drawHalo(other.drawHalo), cookie(other.cookie), cookieTexture(other.cookieTexture),
      colorTemperature(other.colorTemperature), useColorTemperature(other.useColorTemperature),
      shadowType(other.shadowType), shadowResolution(other.shadowResolution),
      shadowCustomResolution(other.shadowCustomResolution), shadowStrength(other.shadowStrength),
      shadowBias(other.shadowBias), shadowNormalBias(other.shadowNormalBias), shadowNearPlane(other.shadowNearPlane),
      vertexLight(other.vertexLight), finalColor(other.finalColor), areaRange(other.areaRange),
      renderEvents(other.renderEvents), localToWorld(other.localToWorld), worldToLocal(other.worldToLocal),
      bounceIntensity(other.bounceIntensity)
{
    falloffTable.Assign(other.falloffTable.Get());
}

void SharedLightData::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    // Pairs with the release decrements of the other holders, so their last accesses to the record
    // happen before it is destroyed.
    std::atomic_thread_fence(std::memory_order_acquire);
    // The label is stored inside the record, so it is copied out before the deletion ends the
    // record's lifetime.
    const MemLabelId label = memLabel;
    SharedLightData* self = this;
    VORLA_DELETE(self, label);
}

void SharedLightData::UpdateTransform(const Transform& transform)
{
    localToWorld = transform.GetLocalToWorldMatrixNoScale();
    worldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

// When the light has moved, UpdateTransform must run first: the vertex-light form takes position
// and direction from localToWorld.
void SharedLightData::Precalc()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    PrecalcLightColor(settings != nullptr && settings->GetLightsUseLinearIntensity());
    // Degrees to radians, then halved: a spotAngle of 30 gives about 0.262 (15 degrees), a
    // cotangent of about 3.73 and an inverse cosine of about 1.035.
    const float half = spotAngle * 2.0f * 3.1415927f / 360.0f * 0.5f;
    cotanHalfSpotAngle = std::cos(half) / std::sin(half);
    invCosHalfSpotAngle = 1.0f / std::cos(half);
    // Distance at which the light is treated as having faded out, scaled by half the longer side.
    // Intensity 1 with a 1 by 1 area gives sqrt(200 - 1) * 0.5, about 7.05.
    areaRange = std::sqrt(intensity / 0.005f - 1.0f) * std::max(areaSize.x, areaSize.y) * 0.5f;
    // Comes last because it reads finalColor and, for area lights, areaRange through
    // GetEffectiveRange.
    CalculateVertexLightData(*this, vertexLight);
}

// The branches differ in where intensity enters. For a channel of 0.5 and intensity 2, the linear
// branch converts first and gives about 0.21 * 2 = 0.43, while the other converts 0.5 * 2 and
// gives 1. Colour temperature affects the linear branch alone, and alpha is scaled but never
// converted.
void SharedLightData::PrecalcLightColor(bool linearIntensity)
{
    const float i = intensity;
    if (linearIntensity)
    {
        const ColorRGBAf tint = useColorTemperature ? CorrelatedColorTemperatureToRGB(colorTemperature)
                                                    : ColorRGBAf(1, 1, 1, 1);
        finalColor = ColorRGBAf(tint.r * GammaToLinearSpace(color.r) * i, tint.g * GammaToLinearSpace(color.g) * i,
                                tint.b * GammaToLinearSpace(color.b) * i, tint.a * color.a * i);
    }
    else
    {
        finalColor = ColorRGBAf(GammaToLinearSpace(i * color.r), GammaToLinearSpace(i * color.g),
                                GammaToLinearSpace(i * color.b), i * color.a);
    }
}

int SharedLightData::GetFinalShadowResolution() const
{
    // -1 means the light has no setting of its own and follows the current quality level, or 0
    // when no quality settings exist.
    if (shadowResolution != -1)
        return shadowResolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

uint64_t SharedLightData::GetLightmappingMaskForRuntime() const
{
    // Area lights report 2 (baked) whatever their settings, and other lights report 4 (realtime)
    // until isBaked is set. Mixed mode 2 on an unbaked point light gives 0x0000000200000004; the
    // widening to 64 bits must precede the shift.
    const uint32_t low = type == kLightArea ? 2u : (isBaked ? uint32_t(lightmapBakeType) : 4u);
    return uint64_t(uint32_t(mixedLightingMode)) << 32 | low;
}

void CalculateVertexLightData(const SharedLightData& light, GfxVertexLight& out)
{
    const bool gamma = GetActiveColorSpace() != 1;
    const ColorRGBAf& c = light.finalColor;
    out.color = gamma ? ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a) : c;
    out.type = light.type;
    out.range = light.GetEffectiveRange();
    // Area lights get only colour, type and range; the remaining fields of out keep what they held
    // before the call.
    if (light.type == kLightArea)
        return;
    const Vector3f position = light.GetPosition();
    const Vector3f forward = light.GetForward();
    switch (light.type)
    {
    case kLightDirectional:
        out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        out.spotDirection = Vector4f(1, 0, 0, 0);
        out.quadAtten = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kLightSpot:
        out.position = Vector4f(position.x, position.y, position.z, 1.0f);
        out.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        // Attenuation factor for squared distance, so it falls with the square of the range: range
        // 10 gives 0.25, range 5 gives 1.
        out.quadAtten = 25.0f / (light.range * light.range);
        out.spotAngle = light.spotAngle;
        break;
    case kLightPoint:
        out.position = Vector4f(position.x, position.y, position.z, 1.0f);
        out.spotDirection = Vector4f(1, 0, 0, 0);
        out.quadAtten = 25.0f / (light.range * light.range);
        out.spotAngle = -1.0f;
        break;
    default:
        ErrorStringObject("Unsupported light type", light.instanceID);
        break;
    }
}
