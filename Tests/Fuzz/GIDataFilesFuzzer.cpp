// The realtime-GI data files: the first byte picks the kind ("iws", "vis",
// "rsc", "caw", "rgb", "ecm", "rpc", "pos"), the rest is the file, read as
// the data store reads it, through VorlaGeoStream from a scratch folder. What
// loads is walked end to end, as the solver would walk it.
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
// Indexed by kind. The switch in LLVMFuzzerTestOneInput reads each kind as the type matching its
// place here, and WriteFuzzSeeds takes kinds 0 to 5 from the system and 6 and 7 from the probe
// set, so reordering or adding an entry means changing those and kKinds too.
const char* const kExtensions[] = {"iws.neo", "vis", "rsc.neo", "caw", "rgb", "ecm", "rpc.neo", "pos"};
const int kKinds = 8;

// One fixed hash serves both the path the input is written to and the lookup in Read, so the
// reader finds the file just written.
Hash128 FuzzHash()
{
    Hash128 hash;
    hash.hashData.bytes[0] = 0x5A;
    return hash;
}

// The read's own result is not used: the pointer starts null, and callers take a non-null one as
// loaded. The caller then owns the object and releases it in the way its type needs.
template<class T>
T* Read(const std::string& folder)
{
    T* object = nullptr;
    ReadHashedData(&object, folder.c_str(), FuzzHash(), Enlighten::eSolverDefault, false);
    return object;
}

// Being volatile, it forces the compiler to keep the stores and so the reads that feed them;
// without it the walks could be optimised away.
volatile uint64_t g_Sink;

// The start tables hold one element more than there are items, as item i owns the entries from
// start[i] up to but not including start[i + 1]. With starts 0, 2, 5, point 0 has entries 0 and 1,
// and point 1 has entries 2 to 4. No index is checked here, so the walk depends on the loader
// accepting only consistent tables.
void Walk(const Enlighten::RadSystemCore* core)
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < core->m_PointCount; ++i)
        for (uint32_t e = core->m_FormFactorStart[i]; e < core->m_FormFactorStart[i + 1]; ++e)
            sum += core->m_FormFactors[e].m_Point;
    // Both factors are widened first, so the product cannot wrap at 32 bits.
    const uint64_t texels = uint64_t(core->m_OutputWidth) * uint64_t(core->m_OutputHeight);
    for (uint64_t t = 0; t < texels; ++t)
        for (uint32_t e = core->m_TexelStart[t]; e < core->m_TexelStart[t + 1]; ++e)
            sum += core->m_TexelEntries[e].m_Point;
    g_Sink = sum;
}

// Uses the same start-table layout, with one range of entries for each probe.
void Walk(const Enlighten::RadProbeSetCore* core)
{
    uint64_t sum = 0;
    for (uint32_t p = 0; p < core->m_ProbeCount; ++p)
        for (uint32_t e = core->m_EntryStart[p]; e < core->m_EntryStart[p + 1]; ++e)
            sum += core->m_Entries[e].m_Point;
    g_Sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        FileSystem::Start();
        QuietFuzzLog();
        return true;
    }();
    (void)s_Started;
    if (size == 0)
        return 0;
    // The remainder lets every first byte select a kind: 10 gives kind 2, and the seeds' bytes 0
    // to 7 select themselves.
    const int kind = data[0] % kKinds;
    const std::string folder = FuzzScratchFolder() + "/gi";
    const std::string relative = GetRelativeHashFilePath(FuzzHash(), kExtensions[kind]).c_str();
    std::filesystem::create_directories(std::filesystem::path(folder + "/" + relative).parent_path());
    {
        // The inner scope closes the stream, which flushes the file before it is read. Truncating
        // matters because inputs of one kind share a path, and a shorter one would otherwise keep
        // the tail of its predecessor.
        std::ofstream out(folder + "/" + relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    switch (kind)
    {
        case 0:
            Enlighten::DeleteInputWorkspace(Read<Enlighten::InputWorkspace>(folder));
            break;
        case 1:
            Geo::AlignedFree(Read<Enlighten::PrecomputedVisibilityData>(folder));
            break;
        case 2:
            if (Enlighten::RadSystemCore* core = Read<Enlighten::RadSystemCore>(folder))
            {
                Walk(core);
                Enlighten::DeleteRadSystemCore(core);
            }
            break;
        case 3:
            if (auto* material = Read<Enlighten::ClusterAlbedoWorkspaceMaterialData>(folder))
            {
                // The arrays are allocations of their own, so they go before the struct that holds
                // their pointers.
                Geo::AlignedFree(material->m_PointMaterials);
                Geo::AlignedFree(material->m_MaterialGuids);
                Geo::AlignedFree(material);
            }
            break;
        case 4:
            if (Geo::GeoRGBXTexture* texture = Read<Geo::GeoRGBXTexture>(folder))
            {
                // Reading the last byte tests that the pixel block is as large as the dimensions
                // say: a 4 by 2 texture reads index 31.
                if (texture->GetPixels())
                    g_Sink = texture->GetPixels()[size_t(texture->GetWidth()) * size_t(texture->GetHeight()) * 4 - 1];
                texture->Release();
            }
            break;
        case 5:
            if (ChartMask* mask = Read<ChartMask>(folder))
            {
                if (mask->data)
                    g_Sink = mask->data[size_t(mask->width) * size_t(mask->height) - 1];
                mask->Release();
            }
            break;
        case 6:
            if (Enlighten::RadProbeSetCore* core = Read<Enlighten::RadProbeSetCore>(folder))
            {
                Walk(core);
                Enlighten::DeleteRadProbeSetCore(core);
            }
            break;
        default:
            if (ProbeSetPositions* positions = Read<ProbeSetPositions>(folder))
            {
                g_Sink = positions->positions.size();
                // The memory is released through AlignedFree, which runs no destructor, so the
                // destructor is called by hand first.
                positions->~ProbeSetPositions();
                Geo::AlignedFree(positions);
            }
            break;
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Every kind of the corner scene as the precompute writes it.
    const char* const scene = "system corner 8 4 0.8 0.6 0.4\n"
                              "quad 0 0 0  0 0 1  1 0 0  0 0 0.5 1\n"
                              "quad 0 0 0  1 0 0  0 1 0  0.5 0 1 1\n"
                              "probeset probes corner\nprobe 0.5 0.5 0.5\nprobe 0.25 0.2 0.75\n";
    GIPrecompute::SceneDesc desc;
    GIPrecompute::WrittenScene written;
    std::string error;
    const std::string data = FuzzScratchFolder() + "/seeds";
    // The order matters: parsing fills desc, and writing from it fills the hashes in written that
    // the loop below uses to find the files.
    if (!GIPrecompute::ParseScene(scene, desc, error) || !GIPrecompute::WriteScene(desc, data, written, error))
        return false;
    std::vector<std::string> seeds;
    for (int kind = 0; kind < kKinds; ++kind)
    {
        const Hash128& hash = kind < 6 ? written.systems[0].radiositySystemHash : written.probeSets[0].hash;
        std::string bytes;
        if (!ReadFuzzFile(data + "/" + GetRelativeHashFilePath(hash, kExtensions[kind]).c_str(), bytes))
            return false;
        // The leading byte is the one the harness takes off again to choose the kind.
        seeds.push_back(std::string(1, char(kind)) + bytes);
        // The kinds that end in optional sections also with one the readers skip.
        if (kind == 0 || kind == 2 || kind == 3 || kind == 6)
        {
            std::string sectioned = bytes;
            const uint32_t count = 0;
            // Only a file whose last four bytes are zero gets the extra seed. That word is cut and
            // five are appended, so the file grows by 16 bytes and a 1 stands where the zero count
            // was.
            if (sectioned.size() >= 4 && std::memcmp(sectioned.data() + sectioned.size() - 4, &count, 4) == 0)
            {
                sectioned.resize(sectioned.size() - 4);
                const uint32_t section[] = {1, 1, 8, 0x11111111u, 0x22222222u};
                sectioned.append(reinterpret_cast<const char*>(section), sizeof(section));
                seeds.push_back(std::string(1, char(kind)) + sectioned);
            }
        }
    }
    return SaveFuzzSeeds(folder, seeds);
}
