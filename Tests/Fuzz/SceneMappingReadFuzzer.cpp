// The GI scene mapping's stored tables read by the streamed reader, then
// every query over them, the mapping given to a scene, appended to itself as
// a second scene and both scenes erased again: lying indices and counts in
// the tables must never reach outside them.
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// The work sits in the initialiser of a function-local static, so it runs once per process. The
// fuzz target can call this for every input and the seed writer can call it too.
void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel();
        QuietFuzzLog();
        return true;
    }();
    (void)ready;
}

// Fills the mapping from raw bytes with no check on the result. Whatever the tables then claim
// about indices and counts is what the queries have to cope with.
void Read(EnlightenSceneMapping& mapping, const uint8_t* data, size_t size)
{
    MemoryCacheReader reader(data, size, 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, size);
    transfer.Transfer(mapping, "Base");
    cache.End();
}

// Runs the writer through the same "Base" transfer that Read uses, so a seed made here has the
// layout the fuzz target reads back.
std::string Store(EnlightenSceneMapping& mapping)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    transfer.Transfer(mapping, "Base");
    // Completing the write comes before the copy below, because the cached writer may still hold
    // bytes that have not reached the array.
    cache.CompleteWriting();
    return std::string(data.begin(), data.end());
}

// Adds something from every answer into one number, so that each call's result is used. The number
// itself means nothing.
float Query(const EnlightenSceneMapping& mapping)
{
    float sink = 0;
    const int systems = int(mapping.GetSystems().size());
    // Runs from one below the table to one past it: with two systems it asks for -1, 0, 1 and 2,
    // so both out-of-range sides are covered on every input.
    for (int s = -1; s <= systems; ++s)
    {
        sink += float(mapping.GetRenderersSize(s));
        if (const EnlightenRendererInformation* first = mapping.GetRenderersBegin(s))
            sink += float(first->systemId);
    }
    for (const EnlightenRendererInformation& record : mapping.GetRenderers())
    {
        // The id comes from the stored record itself, so the lookups below search for ids that are
        // present in the tables.
        const int id = record.renderer.GetInstanceID();
        sink += float(mapping.GetInputSystemHash(id).hashData.bytes[0]);
        int first = 0, nx = 0, ny = 0;
        if (mapping.GetTerrainMainChunkSystemId(first, id, &nx, &ny))
            sink += float(first + nx + ny);
        // Pairs every renderer with every system's hash, whether or not they belong together: four
        // renderers and two systems give eight lookups.
        for (const EnlightenSystemInformation& system : mapping.GetSystems())
        {
            // Left without a value here, so it may be read only after the call has returned true.
            Vector4f st;
            if (mapping.GetTerrainChunkUVST(st, id, system.inputSystemHash))
                sink += st.x + st.w;
        }
    }
    for (const EnlightenSystemInformation& system : mapping.GetSystems())
    {
        sink += float(mapping.GetSystemIdFromInputSystemHash(system.inputSystemHash));
        if (const EnlightenSystemAtlasInformation* atlas = mapping.GetSystemAtlasForInputSystemHash(system.inputSystemHash))
            sink += float(atlas->atlasSize);
        int nx = 0, ny = 0;
        if (mapping.GetTerrainNumChunks(nx, ny, system.inputSystemHash))
            sink += float(nx + ny);
    }
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    mapping.GetProbesetHashes(hashes);
    return sink + float(hashes.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    EnlightenSceneMapping mapping;
    Read(mapping, data, size);
    // The volatile store makes the compiler compute the sum, so the queries behind it are not
    // dropped as unused.
    volatile float sink = Query(mapping);
    (void)Store(mapping);
    mapping.SetSceneHandle(1);
    // Append gets a separate copy, so the mapping is never the source and the destination of the
    // same call.
    const EnlightenSceneMapping copy = mapping;
    mapping.Append(2, copy);
    sink = sink + Query(mapping);
    // The low bit of the first byte picks the erase order. A byte of 3 gives 1, so the appended
    // scene goes first; a byte of 4, or empty input, gives 0, so the original goes first. Erase(0)
    // then takes the scene that is left.
    const int first = size > 0 && (data[0] & 1) != 0 ? 1 : 0;
    sink = sink + float(LightmapIndexShift::Unpack(mapping.Erase(first)).delta);
    sink = sink + Query(mapping);
    sink = sink + float(LightmapIndexShift::Unpack(mapping.Erase(0)).delta);
    sink = sink + Query(mapping);
    (void)sink;
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    EnlightenSceneMapping mapping;
    // Two systems of two renderers in two atlases, a probe set and a 2 x 1 terrain.
    for (int s = 0; s < 2; ++s)
    {
        EnlightenSystemInformation system;
        // Each system covers a run of two records: system 0 starts at 0 and system 1 at 2. This
        // must match the order in which the inner loop pushes the renderers.
        system.rendererIndex = uint32_t(2 * s);
        system.rendererSize = 2;
        system.atlasIndex = s;
        system.inputSystemHash = Hash128(uint64_t(10 + s), 0);
        mapping.GetSystems().push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.firstSystemId = s;
        mapping.GetSystemAtlases().push_back(atlas);
        for (int r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation record;
            // Gives the four records distinct ids, 100 to 103; for s = 1 and r = 1 it is 103.
            record.renderer.SetInstanceID(100 + 2 * s + r);
            record.systemId = s;
            record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.5f * float(r), 0);
            mapping.GetRenderers().push_back(record);
        }
    }
    mapping.GetProbesets().push_back(Hash128(7, 7));
    EnlightenTerrainChunksInformation chunks;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(chunks);
    EnlightenSceneMapping empty;
    // The second seed is a mapping with nothing added to its tables. A failed save stops the chain
    // and makes the result false.
    return SaveFuzzSeed(folder, "mapping", Store(mapping)) && SaveFuzzSeed(folder, "empty", Store(empty));
}
