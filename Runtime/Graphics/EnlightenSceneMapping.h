#pragma once
// Which renderers belong to which precomputed GI system, where each system
// lies in which realtime lightmap (system atlas), the probe sets the scenes
// bring and how terrains are cut into chunk systems. The five tables are
// stored with the scene; the scene ranges and the renderer lookup table are
// built at run time. Owned by the lightmap settings; main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

class Object;
class Renderer;

// Which scene brought which block of a table: for the scene mapping the first
// range is the scene's systems and the second its probe sets; for lightmaps
// the first is its block of lightmaps and the second stays (0, 0).
struct SceneRange
{
    Hash128 reserved; // always zero
    int32_t sceneHandle = 0;
    uint32_t startIndex = 0;
    uint32_t numIndices = 0;
    uint32_t secondStartIndex = 0;
    uint32_t secondNumIndices = 0;
};

// Index of the first range of this scene, -1 when none.
int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle);

// The shift of renderers' dynamic lightmap indices after a scene left:
// indices at or above the threshold (and below 0xFFFE) gain the delta. As
// one 64-bit value: the threshold in the low word, the delta in the high word.
struct LightmapIndexShift
{
    uint32_t threshold = 0xFFFFFFFFu;
    int32_t delta = 0;

    uint64_t Pack() const { return uint64_t(threshold) | (uint64_t(uint32_t(delta)) << 32); }
    static LightmapIndexShift Unpack(uint64_t packed)
    {
        return LightmapIndexShift{uint32_t(packed), int32_t(uint32_t(packed >> 32))};
    }
};

struct EnlightenRendererInformation
{
    DECLARE_SERIALIZE(EnlightenRendererInformation)
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t systemId = 0;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    DECLARE_SERIALIZE(EnlightenSystemInformation)
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    DECLARE_SERIALIZE(EnlightenSystemAtlasInformation)
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

// A terrain's chunk systems: numChunksInX x numChunksInY consecutive systems
// from firstSystemId, row by row.
struct EnlightenTerrainChunksInformation
{
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(EnlightenTerrainChunksInformation)
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

class EnlightenSceneMapping
{
public:
    DECLARE_SERIALIZE(EnlightenSceneMapping)

    EnlightenSceneMapping();

    // The system's first renderer record; null for an index out of range.
    const EnlightenRendererInformation* GetRenderersBegin(int systemIndex) const;
    int GetRenderersSize(int systemIndex) const;
    // Through the lookup table; null when the renderer has no record.
    const EnlightenRendererInformation* GetRendererInformation(int rendererInstanceID) const;
    // The zero hash when the renderer has no record.
    Hash128 GetInputSystemHash(int rendererInstanceID) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    void GetProbesetHashes(dynamic_array<Hash128>& hashes) const;
    // Linear searches; -1 or null when no system has the hash.
    int GetSystemIdFromInputSystemHash(const Hash128& hash) const;
    const EnlightenSystemInformation* GetEnlightenSystemForInputSystemHash(const Hash128& hash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasForInputSystemHash(const Hash128& hash) const;
    int FindSceneIndex(int sceneHandle) const;

    // The out pointers for the chunk counts may be null.
    bool GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX, int* numChunksInY) const;
    bool GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const;
    // st = (1/nx, 1/ny, (j mod nx)/nx, (j div nx)/ny) for the chunk j of the hash.
    bool GetTerrainChunkUVST(Vector4f& st, int terrainInstanceID, const Hash128& inputSystemHash) const;
    // A statically batched renderer has its own dynamic scale and offset divided out.
    static Vector4f GetDynamicLightmapSTInSystem(const Renderer* renderer, const EnlightenRendererInformation& record);

    // Runs after every read and after Append and Erase.
    void BuildRemapTables();
    // With neither systems nor probe sets the mapping gets no scene range.
    void SetSceneHandle(int sceneHandle);
    // Adds a loaded scene's mapping after the current content, renumbered.
    void Append(int sceneHandle, const EnlightenSceneMapping& other);
    // Removes the scene's block and renumbers what followed; the shift the
    // renderers' dynamic lightmap indices then need, packed.
    uint64_t Erase(int sceneIndex);

    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    const dynamic_array<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    bool HasSystemsOrProbesets() const { return !m_Systems.empty() || !m_Probesets.empty(); }

    // For code that builds scenes; call BuildRemapTables afterwards.
    dynamic_array<EnlightenRendererInformation>& GetRenderers() { return m_Renderers; }
    dynamic_array<EnlightenSystemInformation>& GetSystems() { return m_Systems; }
    dynamic_array<Hash128>& GetProbesets() { return m_Probesets; }
    dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }

private:
    const EnlightenTerrainChunksInformation* FindTerrainChunks(int terrainInstanceID, size_t from) const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    vector_map<int32_t, uint32_t> m_RendererLookup;
};
