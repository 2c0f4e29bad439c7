#pragma once
// Stand-in for engineer w56s's realtime-GI scene mapping, until their header
// lands: the stored tables and the scene ranges the lightmap settings
// manager asks about; Append and Erase leave the tables as they are.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

// Which scene brought which block of a table (not stored).
struct SceneRange
{
    uint8_t reserved[16] = {};
    int sceneHandle = 0;
    int firstStart = 0;
    int firstCount = 0;
    int secondStart = 0;
    int secondCount = 0;
};

// The index of the first range of the scene, -1 when none.
int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle);

struct EnlightenRendererInformation
{
    DECLARE_SERIALIZE(EnlightenRendererInformation)
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int systemId = -1;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    DECLARE_SERIALIZE(EnlightenSystemInformation)
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int atlasIndex = 0;
    int atlasOffsetX = 0;
    int atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    DECLARE_SERIALIZE(EnlightenSystemAtlasInformation)
    int atlasSize = 0;
    Hash128 atlasHash;
    int firstSystemId = 0;
};

struct EnlightenTerrainChunksInformation
{
    DECLARE_SERIALIZE(EnlightenTerrainChunksInformation)
    int firstSystemId = 0;
    int numChunksInX = 0;
    int numChunksInY = 0;
};

class EnlightenSceneMapping
{
public:
    DECLARE_SERIALIZE(EnlightenSceneMapping)

    int GetSystemCount() const { return int(m_Systems.size()); }
    int GetProbesetCount() const { return int(m_Probesets.size()); }
    int GetSystemAtlasCount() const { return int(m_SystemAtlases.size()); }
    int FindSceneIndex(int sceneHandle) const { return ::FindSceneIndex(m_SceneRanges, sceneHandle); }
    void SetSceneHandle(int sceneHandle);
    void Append(int sceneHandle, const EnlightenSceneMapping& other);
    // (threshold in the low 32 bits, delta in the high 32 bits) for dynamic lightmap indices.
    uint64_t Erase(int sceneIndex);
    void BuildRemapTables() {}

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<SceneRange> m_SceneRanges;
};

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Align();
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Align();
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Align();
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Align();
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        BuildRemapTables();
}
