/*
 * Keeps the lighting systems, renderers, atlases, terrain chunks and probesets of the loaded
 * scenes in flat tables that refer to each other by index. Append puts another scene's blocks at
 * the end of the tables and shifts their indices; Erase cuts a scene's blocks out and shifts what
 * follows. The scene ranges record which systems and probesets belong to which scene. Lookups by
 * renderer go through a sorted table of positions, which has to be rebuilt after each change to
 * the renderers. Pointers handed out by the queries point into the tables and do not outlive such
 * a change.
 */
#include "Runtime/Graphics/EnlightenSceneMapping.h"

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>

// Returns the position of the first range with this handle, so a handle added twice finds the
// earlier one.
int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return int(i);
    return -1;
}

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    // An index into the systems table of the same mapping, which is why Append and Erase have to
    // shift it.
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    // Start and length of the system's block in the renderers table; atlasIndex likewise points
    // into the atlases.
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
    // The system of the chunk in the first row and column. The other chunks follow as consecutive
    // systems, row by row.
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    // The scene ranges are not part of the stored data: after a load they are set by
    // SetSceneHandle or by appending to another mapping.
    transfer.Transfer(m_Renderers, "m_Renderers", kAlignAfterField);
    transfer.Transfer(m_Systems, "m_Systems", kAlignAfterField);
    transfer.Transfer(m_Probesets, "m_Probesets", kAlignAfterField);
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases", kAlignAfterField);
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks", kAlignAfterField);
    // The lookup is derived from m_Renderers, so it is rebuilt once that table has been read;
    // writing leaves it alone.
    if constexpr (TransferFunction::IsReading())
        BuildRemapTables();
}

// The Transfer bodies are templates defined in this source file, so each type needs its
// instantiation here for other sources to link.
VORLA_INSTANTIATE_TRANSFER(EnlightenRendererInformation)
VORLA_INSTANTIATE_TRANSFER(EnlightenSystemInformation)
VORLA_INSTANTIATE_TRANSFER(EnlightenSystemAtlasInformation)
VORLA_INSTANTIATE_TRANSFER(EnlightenTerrainChunksInformation)
VORLA_INSTANTIATE_TRANSFER(EnlightenSceneMapping)

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemGI), m_Systems(kMemGI), m_Probesets(kMemGI), m_SceneRanges(kMemGI), m_SystemAtlases(kMemGI),
      m_TerrainChunks(kMemGI)
{
}

// Start of the system's renderer block, to be used with GetRenderersSize.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersBegin(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[size_t(systemIndex)].rendererIndex;
    // A damaged file may name a block past the table: no record then.
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

// The count as stored with the system. It can be above zero while GetRenderersBegin returns null,
// so test the pointer first.
int EnlightenSceneMapping::GetRenderersSize(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return int(m_Systems[size_t(systemIndex)].rendererSize);
}

// Searches the sorted lookup and turns the position found into a record; null for a renderer with
// no record.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int rendererInstanceID) const
{
    auto it = m_RendererLookup.find(rendererInstanceID);
    return it != m_RendererLookup.end() ? &m_Renderers[it->second] : nullptr;
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(int rendererInstanceID) const
{
    const EnlightenRendererInformation* record = GetRendererInformation(rendererInstanceID);
    // An unknown renderer and a system index outside the table both give a default hash, so
    // callers cannot tell the two apart.
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(record->systemId)].inputSystemHash;
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    // The output is replaced, and position i holds the hash of system i.
    hashes.clear();
    for (const EnlightenSystemInformation& system : m_Systems)
        hashes.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.assign(m_Probesets.begin(), m_Probesets.end());
}

// A linear search. If two scenes bring the same hash, the system with the lower index is returned.
int EnlightenSceneMapping::GetSystemIdFromInputSystemHash(const Hash128& hash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == hash)
            return int(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetEnlightenSystemForInputSystemHash(const Hash128& hash) const
{
    const int index = GetSystemIdFromInputSystemHash(hash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    // Accepts null, so that the result of a failed system lookup can be passed straight in.
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasForInputSystemHash(const Hash128& hash) const
{
    return GetSystemAtlas(GetEnlightenSystemForInputSystemHash(hash));
}

int EnlightenSceneMapping::FindSceneIndex(int sceneHandle) const
{
    // The leading :: is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return ::FindSceneIndex(m_SceneRanges, sceneHandle);
}

// The first terrain record from index `from` on whose first system's first
// renderer is the terrain.
const EnlightenTerrainChunksInformation* EnlightenSceneMapping::FindTerrainChunks(int terrainInstanceID, size_t from) const
{
    for (size_t i = from; i < m_TerrainChunks.size(); ++i)
    {
        // Null for a system index outside the table or a block that starts past the renderers;
        // such a terrain record is passed over.
        const EnlightenRendererInformation* first = GetRenderersBegin(m_TerrainChunks[i].firstSystemId);
        if (first != nullptr && first->renderer.GetInstanceID() == terrainInstanceID)
            return &m_TerrainChunks[i];
    }
    return nullptr;
}

bool EnlightenSceneMapping::GetTerrainMainChunkSystemId(int& systemId, int terrainInstanceID, int* numChunksInX,
                                                        int* numChunksInY) const
{
    const EnlightenTerrainChunksInformation* chunks = FindTerrainChunks(terrainInstanceID, 0);
    if (chunks == nullptr)
        return false;
    // The outputs are written on success alone; the two chunk counts are optional and may be null.
    systemId = chunks->firstSystemId;
    if (numChunksInX != nullptr)
        *numChunksInX = chunks->numChunksInX;
    if (numChunksInY != nullptr)
        *numChunksInY = chunks->numChunksInY;
    return true;
}

bool EnlightenSceneMapping::GetTerrainNumChunks(int& numChunksInX, int& numChunksInY, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const int first = chunks.firstSystemId;
        // Compares the terrain's first system alone, so the hash of another chunk does not find
        // the terrain.
        if (first >= 0 && size_t(first) < m_Systems.size() && m_Systems[size_t(first)].inputSystemHash == inputSystemHash)
        {
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// Finds the chunk whose system has this hash and returns its part of the terrain as scale (x, y)
// and offset (z, w). A terrain may have several records, so the search goes on past one that lacks
// the hash.
bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& st, int terrainInstanceID, const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        const EnlightenTerrainChunksInformation* chunks = FindTerrainChunks(terrainInstanceID, i);
        if (chunks == nullptr)
            return false;
        // Jumps to the record just found, so that the loop's increment resumes behind it and does
        // not find it again.
        i = size_t(chunks - m_TerrainChunks.begin());
        const int nx = chunks->numChunksInX, ny = chunks->numChunksInY;
        if (nx <= 0 || ny <= 0)
            continue;
        // Multiplied in 64 bits, since two large counts from a file could overflow an int.
        const int64_t count = int64_t(nx) * ny;
        for (int64_t j = 0; j < count; ++j)
        {
            const int64_t system = int64_t(chunks->firstSystemId) + j;
            if (system < 0 || size_t(system) >= m_Systems.size())
                break;
            if (m_Systems[size_t(system)].inputSystemHash != inputSystemHash)
                continue;
            // With 4 x 2 chunks, j = 6 is column 2 of row 1, giving scale (0.25, 0.5) and offset
            // (0.5, 0.5).
            st = Vector4f(1.0f / float(nx), 1.0f / float(ny), float(j % nx) / float(nx), float(j / nx) / float(ny));
            return true;
        }
    }
    return false;
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapSTInSystem(const Renderer* renderer,
                                                             const EnlightenRendererInformation& record)
{
    const Vector4f& st = record.dynamicLightmapSTInSystem;
    // Without a renderer, or with one that is not in a static batch, the stored transform is used
    // unchanged.
    if (renderer == nullptr || renderer->GetStaticBatchIndex() == 0)
        return st;
    const Vector4f& own = renderer->GetRendererData().realtimeLightmapST;
    // Takes the renderer's own transform back out, so that applying own and then the result equals
    // applying st. For x with st scale 0.5, offset 0.25 and own scale 0.25, offset 0.5, the result
    // is scale 2, offset 0.25 - 1 = -0.75; u = 1 then maps to 0.75 either way. The scales in own
    // must not be 0.
    return Vector4f(st.x / own.x, st.y / own.y, st.z - st.x * own.z / own.x, st.w - st.y * own.w / own.y);
}

// Collects the entries unsorted and sorts once at the end, which find depends on. The values are
// positions in m_Renderers, so moving a record makes them stale.
void EnlightenSceneMapping::BuildRemapTables()
{
    m_RendererLookup.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_unsorted(m_Renderers[i].renderer.GetInstanceID(), uint32_t(i));
    m_RendererLookup.sort_clear_duplicates();
}

// Treats the whole content as one scene and drops earlier ranges, so it belongs before the first
// Append. With neither systems nor probesets, no range is left.
void EnlightenSceneMapping::SetSceneHandle(int sceneHandle)
{
    m_SceneRanges.clear();
    if (!HasSystemsOrProbesets())
        return;
    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.numIndices = uint32_t(m_Systems.size());
    range.secondNumIndices = uint32_t(m_Probesets.size());
    m_SceneRanges.push_back(range);
}

namespace
{
// Growth that at least doubles, so that repeated additive loads stay linear.
template<class T>
void AppendAll(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    const size_t wanted = to.size() + from.size();
    // Growing a full table of 100 by 10 reserves 200, not 110, so the next small appends need no
    // new allocation.
    if (wanted > to.capacity())
        to.reserve(std::max(wanted, to.capacity() * 2));
    to.insert(to.end(), from.begin(), from.end());
}
} // namespace

void EnlightenSceneMapping::Append(int sceneHandle, const EnlightenSceneMapping& other)
{
    // The sizes before the append are the offsets for the new records, so they must be taken
    // before the tables grow.
    const uint32_t R = uint32_t(m_Renderers.size()), S = uint32_t(m_Systems.size());
    const int32_t A = int32_t(m_SystemAtlases.size());
    const size_t T = m_TerrainChunks.size();

    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.startIndex = S;
    range.numIndices = uint32_t(other.m_Systems.size());
    range.secondStartIndex = uint32_t(m_Probesets.size());
    range.secondNumIndices = uint32_t(other.m_Probesets.size());
    // Added even if the other mapping is empty, with both counts 0, so that the scene can still be
    // found and erased.
    m_SceneRanges.push_back(range);

    AppendAll(m_Renderers, other.m_Renderers);
    AppendAll(m_Systems, other.m_Systems);
    AppendAll(m_SystemAtlases, other.m_SystemAtlases);
    AppendAll(m_TerrainChunks, other.m_TerrainChunks);
    AppendAll(m_Probesets, other.m_Probesets);

    // Moves the copied records from the other mapping's numbering to this one's. With 10
    // renderers, 3 systems and 2 atlases already present, system 2 becomes 5, renderer index 0
    // becomes 10 and atlas 1 becomes 3. Records that were here before keep their indices.
    for (size_t i = R; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += int32_t(S);
    for (size_t i = S; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += R;
        m_Systems[i].atlasIndex += A;
    }
    for (size_t i = size_t(A); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += int32_t(S);
    for (size_t i = T; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += int32_t(S);

    BuildRemapTables();
}

// Removes one scene and returns, packed, how atlas indices of later scenes have moved, so that the
// caller can correct copies it holds. An index outside the ranges changes nothing and returns the
// default shift.
uint64_t EnlightenSceneMapping::Erase(int sceneIndex)
{
    LightmapIndexShift shift;
    if (sceneIndex < 0 || size_t(sceneIndex) >= m_SceneRanges.size())
        return shift.Pack();

    // A copy, because the range is removed from the table two lines further on.
    const SceneRange erased = m_SceneRanges[size_t(sceneIndex)];
    const bool wasLast = size_t(sceneIndex) + 1 == m_SceneRanges.size();
    m_SceneRanges.erase(m_SceneRanges.begin() + sceneIndex);

    // A range read from a damaged file or left by an earlier erase may reach
    // past the tables: clamp it, never index outside them.
    const size_t b = std::min<size_t>(erased.startIndex, m_Systems.size());
    const size_t c = std::min<size_t>(erased.numIndices, m_Systems.size() - b);
    if (c > 0)
    {
        // The scene's renderers run from the first system's block to the end of the last one's,
        // which relies on the systems listing their blocks in ascending order. Blocks (10, 4) and
        // (14, 2) give 10 to 16, N = 6. This is worked out before the erases, as last refers into
        // m_Systems.
        const size_t i = std::min<size_t>(m_Systems[b].rendererIndex, m_Renderers.size());
        const EnlightenSystemInformation& last = m_Systems[b + c - 1];
        const size_t end = std::clamp<size_t>(size_t(last.rendererIndex) + last.rendererSize, i, m_Renderers.size());
        const size_t N = end - i;

        // The atlases to remove span the lowest to the highest index used by the scene's systems:
        // indices 2 and 3 give j = 2, u = 3 and M = 2.
        int32_t lowest = int32_t(m_SystemAtlases.size()), highest = 0;
        for (size_t s = b; s < b + c; ++s)
        {
            lowest = std::min(lowest, m_Systems[s].atlasIndex);
            highest = std::max(highest, m_Systems[s].atlasIndex);
        }
        const size_t j = size_t(std::max(lowest, 0));
        const size_t u = size_t(highest);
        const size_t atlasEnd = std::min(u + 1, m_SystemAtlases.size());
        const size_t M = u + 1 - j;

        m_Renderers.erase(m_Renderers.begin() + i, m_Renderers.begin() + end);
        m_Systems.erase(m_Systems.begin() + b, m_Systems.begin() + b + c);
        if (j < atlasEnd)
            m_SystemAtlases.erase(m_SystemAtlases.begin() + j, m_SystemAtlases.begin() + atlasEnd);

        // Records from here on belonged to later scenes and have moved down; each index they hold
        // drops by the number of records removed from the table it points into.
        for (size_t r = i; r < m_Renderers.size(); ++r)
            m_Renderers[r].systemId -= int32_t(c);
        for (size_t s = b; s < m_Systems.size(); ++s)
        {
            m_Systems[s].rendererIndex -= uint32_t(N);
            m_Systems[s].atlasIndex -= int32_t(M);
        }
        for (size_t a = j; a < m_SystemAtlases.size(); ++a)
            m_SystemAtlases[a].firstSystemId -= int32_t(c);

        // Compacts the terrain records in place, keeping their order. With b = 3 and c = 2, a
        // first system of 4 is dropped, 7 becomes 5 and 1 stays.
        size_t kept = 0;
        for (size_t t = 0; t < m_TerrainChunks.size(); ++t)
        {
            EnlightenTerrainChunksInformation chunks = m_TerrainChunks[t];
            const int64_t first = chunks.firstSystemId;
            if (first >= int64_t(b) && first < int64_t(b + c))
                continue;
            if (first >= int64_t(b + c))
                chunks.firstSystemId -= int32_t(c);
            m_TerrainChunks[kept++] = chunks;
        }
        m_TerrainChunks.resize_uninitialized(kept);

        // Indices from the threshold on move by delta: after removing atlases 2 and 3, the
        // threshold is 4 and delta -2, so 5 becomes 3. Erasing the last scene leaves none behind
        // it to move.
        if (!wasLast)
        {
            shift.threshold = uint32_t(u + 1);
            shift.delta = -int32_t(M);
        }
    }

    // Handled apart from the systems, since a scene may have probesets without systems.
    const size_t d = std::min<size_t>(erased.secondStartIndex, m_Probesets.size());
    const size_t f = std::min<size_t>(erased.secondNumIndices, m_Probesets.size() - d);
    if (f > 0)
        m_Probesets.erase(m_Probesets.begin() + d, m_Probesets.begin() + d + f);

    // The erased range is already gone, so sceneIndex now names the scene after it. A block with
    // count 0 owns no records, and its start is left as it is.
    for (size_t r = size_t(sceneIndex); r < m_SceneRanges.size(); ++r)
    {
        SceneRange& range = m_SceneRanges[r];
        if (range.numIndices > 0)
            range.startIndex -= uint32_t(c);
        if (range.secondNumIndices > 0)
            range.secondStartIndex -= uint32_t(f);
    }

    // Renderer positions may have moved, so the old lookup would lead to wrong records.
    BuildRemapTables();
    return shift.Pack();
}
