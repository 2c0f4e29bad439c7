#pragma once
// One baked lightmap of a scene as stored: its colour lightmap, its
// directional lightmap and its baked shadow mask.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"

class Texture2D;

struct LightmapData
{
    DECLARE_SERIALIZE(LightmapData)

    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;
};

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_DirLightmap, "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
    // The first version called the directional lightmap indirect.
    if constexpr (TransferFunction::IsSafeBinaryRead())
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
}
