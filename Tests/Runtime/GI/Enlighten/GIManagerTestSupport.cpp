/*
 * Generates a small scene as text, has the precompute parse it and write its data files, and
 * carries the returned hashes into the objects a GI manager reads. WriteGIScene comes first,
 * because the scene mapping, the light probes asset and the file paths all derive from the hashes
 * and folder it returns. A static object also hooks extra class registration into the player test
 * setup.
 */
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Tests/Support/TempFolder.h"

#include <sstream>

namespace
{
void RegisterGITestClasses()
{
    RegisterClass_GraphicsSettings();
    RegisterClass_LightProbes();
    RegisterClass_Light();
}

struct InstallRegistration
{
    // Runs during static initialization, so the hook is in place before main. It holds a single
    // function pointer, so another assignment would replace this one.
    InstallRegistration() { g_RegisterMorePlayerTestClasses = &RegisterGITestClasses; }
} s_InstallRegistration;
} // namespace

namespace gitests
{
GIScene WriteGIScene(int systems, int size, int probeSets)
{
    std::ostringstream text;
    // Quads start at x = 0, 2, 4 and so on, which leaves a gap of one unit between neighbours.
    for (int i = 0; i < systems; ++i)
        text << "system " << char('A' + i) << " " << size << " " << size << " 0.25 0.5 0.75\n"
             << "quad " << i * 2 << " 0 0  1 0 0  0 1 0  0 0 1 1\n";
    for (int i = 0; i < probeSets; ++i)
        text << "probeset P" << i << " A\nprobe 0.5 0.5 1\nprobe 0.25 0.5 2\n";
    GIScene scene;
    scene.folder = MakeTestFolder("gi-scene");
    GIPrecompute::SceneDesc desc;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failure the caller still gets the scene as far as it was filled.
    EXPECT_TRUE(GIPrecompute::ParseScene(text.str(), desc, error)) << error;
    EXPECT_TRUE(GIPrecompute::WriteScene(desc, scene.folder, scene.written, error)) << error;
    return scene;
}

void MapGIScene(EnlightenSceneMapping& mapping, const GIScene& scene, int atlasSize, bool oneAtlas)
{
    int offset = 0;
    for (const GIPrecompute::WrittenSystem& system : scene.written.systems)
    {
        // With oneAtlas only the first pass adds an atlas, otherwise each pass does. The atlas
        // count goes into the hash to keep the hashes distinct.
        if (!oneAtlas || mapping.GetSystemAtlases().empty())
            AddAtlas(mapping, atlasSize, Hash128(0xA71A5, uint64_t(mapping.GetSystemAtlases().size())));
        const int atlas = int(mapping.GetSystemAtlases().size()) - 1;
        // Three systems of width 4 in one atlas land at x = 0, 4 and 8. The sum is not compared
        // with atlasSize, so the caller must pass an atlas wide enough.
        AddSystem(mapping, atlas, oneAtlas ? offset : 0, 0, system.inputSystemHash, system.radiositySystemHash);
        offset += system.width;
    }
    for (const GIPrecompute::WrittenProbeSet& probeSet : scene.written.probeSets)
        mapping.GetProbesets().push_back(probeSet.hash);
}

LightProbes* NewLightProbesFor(const GIScene& scene)
{
    LightProbes* probes = NewPlayerTestObject<LightProbes>();
    LightProbes::LightProbeData data(kMemTempAlloc);
    int32_t offset = 0;
    // Offsets are running sums: two sets of two probes start at 0 and 2, and the three arrays
    // below then hold four entries each, one for every probe.
    for (const GIPrecompute::WrittenProbeSet& set : scene.written.probeSets)
    {
        ProbeSetIndex index;
        index.m_Hash = set.hash;
        index.m_Offset = offset;
        index.m_Size = set.probeCount;
        data.m_ProbeSets.push_back(index);
        offset += set.probeCount;
    }
    data.m_Positions.resize_initialized(size_t(offset), Vector3f(0, 0, 0));
    dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    coefficients.resize_initialized(size_t(offset), zero);
    dynamic_array<LightProbeOcclusion> occlusion(kMemTempAlloc);
    occlusion.resize_initialized(size_t(offset), LightProbeOcclusion());
    probes->SetBakedData(data, coefficients, occlusion);
    return probes;
}

std::string GIDataFilePath(const GIScene& scene, const Hash128& hash, const char* extension)
{
    return scene.folder + "/" + GetRelativeHashFilePath(hash, core::string(extension)).c_str();
}
} // namespace gitests
