#pragma once
// A scene's global-illumination settings, as stored and as the render paths
// and the realtime-GI runtime read them from the shared lightmap record.

#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

struct GISettings
{
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(GISettings)

    enum EnvironmentLightingMode : uint32_t
    {
        kEnvironmentRealtime = 0,
        kEnvironmentBaked = 1,
    };

    void Reset() { *this = GISettings(); }
    // Realtime lightmaps on, and the environment realtime or nothing baked.
    bool IsRealtimeEnvironmentLighting() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == kEnvironmentRealtime || !m_EnableBakedLightmaps);
    }

    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = kEnvironmentRealtime;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    // The first version only knew whether the environment was lit dynamically.
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? kEnvironmentRealtime : kEnvironmentBaked;
        }
    }
}
