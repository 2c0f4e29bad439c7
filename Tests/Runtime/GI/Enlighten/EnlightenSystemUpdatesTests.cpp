// Systems and probe sets reaching the kit from data files the precompute
// wrote: missing data, a failed solution space, duplicate GUIDs, the probe
// output buffer, and what re-preparing and clearing leave behind.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using gitests::GIManagerTest;
using gitests::GIScene;

namespace
{
std::string Hex(const Hash128& hash)
{
    // Returning std::string copies the characters before the temporary that c_str() points into is
    // gone.
    return Hash128ToString(hash).c_str();
}

// Looks the system up by its radiosity hash, the key these tests use for the kit; some log
// messages name a system by its input hash instead, so the two must not be mixed up.
bool InKit(EnlightenRuntimeManager& manager, const Hash128& radiosityHash)
{
    return manager.HasSystem(radiosityHash);
}

// Refuses the allocations of one kit tag and passes every other on.
class RefusingAllocator : public Geo::MemoryAllocator
{
public:
    // Keeps the pointer and copies nothing, so the tag must outlive the allocator; a string
    // literal does.
    explicit RefusingAllocator(const char* tag) : m_Tag(tag) {}
    // Compares the tag's text, not its address. A null tag matches nothing and goes to the plain
    // allocator; a match returns null, which the kit sees as a failed allocation.
    void* Allocate(size_t size, size_t alignment, const char* tag) override
    {
        return tag != nullptr && std::strcmp(tag, m_Tag) == 0 ? nullptr : m_Plain.Allocate(size, alignment, tag);
    }
    // Every block handed out came from m_Plain, since a refusal hands out none, so all frees can
    // go there without a look at the tag.
    void Free(void* block) override { m_Plain.Free(block); }

private:
    const char* m_Tag;
    Geo::AnsiAllocator m_Plain;
};
} // namespace

TEST_F(GIManagerTest, ASystemWithoutItsRadiosityCoreIsReportedAndTheOthersAreAdded)
{
    const GIScene scene = gitests::WriteGIScene(3, 4);
    gitests::MapGIScene(Mapping(), scene, 16);
    const Hash128 missing = scene.written.systems[1].radiositySystemHash;
    // The file has to go before the sync, which reads the folder. The mapping still names the
    // system, so it is asked for and not found.
    std::filesystem::remove(gitests::GIDataFilePath(scene, missing, "rsc.neo"));
    LogCapture log;
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    EXPECT_TRUE(log.Contains("Error adding Enlighten system data: " + Hex(missing) + ". RadiosityData is missing."))
        << log.Text();
    // Three systems mapped, one without its core: 3 - 1 = 2. The missing one is the middle one, so
    // the check also shows that loading goes on after a failure.
    EXPECT_EQ(2u, Manager().GetLoadedSystems().size());
    EXPECT_TRUE(InKit(Manager(), scene.written.systems[0].radiositySystemHash));
    EXPECT_FALSE(InKit(Manager(), missing));
    EXPECT_TRUE(InKit(Manager(), scene.written.systems[2].radiositySystemHash));
    EXPECT_EQ(2u, Manager().GetSystems().size());
}

TEST_F(GIManagerTest, TwoSystemsOfOneAtlasShareItsRecordUntilBothLeave)
{
    const GIScene scene = gitests::WriteGIScene(2, 4);
    gitests::MapGIScene(Mapping(), scene, 8);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetOutputTextures().size());
    DynamicOutputTextures* record = Manager().GetOutputTextures().begin()->second;
    // Two systems with two outputs each make four users: 1 from creation plus 3 raises.
    EXPECT_EQ(4, record->userCount.load()) << "made at 1, raised for each of the four outputs but the first";
    for (const auto& system : Manager().GetSystems())
        EXPECT_EQ(record, system.second->GetAtlas());
    Texture2D* irradiance = record->textures[kDynamicTextureIrradiance];
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(kTexFormatRGB9e5Float, irradiance->GetDataFormat());
    EXPECT_NE(nullptr, static_cast<Texture2D*>(record->textures[kDynamicTextureDirectionality]));
    EXPECT_NE(nullptr, static_cast<Texture2D*>(record->textures[kDynamicTextureRGBX]));
    // The raw pointer dangles once the texture is destroyed. The instance ID can still be looked
    // up afterwards, and a PPtr made from it then yields null.
    const int32_t irradianceID = irradiance->GetInstanceID();

    // The scene leaves: both systems go with the next kit update, the record with the frame's end.
    Mapping().GetSystems().clear();
    Mapping().GetSystemAtlases().clear();
    // Nothing is mapped any more, so this sync has only removals to do and needs no folder to read
    // from.
    Manager().SyncRuntimeData(1, false, core::string());
    Manager().Update();
    EXPECT_TRUE(Manager().GetSystems().empty());
    EXPECT_TRUE(Manager().GetOutputTextures().empty());
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(PPtr<Texture2D>(irradianceID)));
}

TEST_F(GIManagerTest, AFailedSolutionSpaceTakesTheSystemOutOfTheKitSoClearReleasesItsAtlas)
{
    // Declared outside the inner block so that it outlives the manager, whose blocks are freed
    // through it.
    RefusingAllocator refusing("SolutionSpace");
    // Installed before any data is loaded, so that blocks are allocated and freed by the same
    // allocator.
    Geo::SetMemoryAllocator(&refusing);
    {
        const GIScene scene = gitests::WriteGIScene(1, 4);
        gitests::MapGIScene(Mapping(), scene, 8);
        LogCapture log;
        Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
        // This message names the system by its input hash, unlike the missing radiosity core's,
        // which uses the radiosity hash.
        EXPECT_TRUE(log.Contains("Error adding Enlighten system " +
                                 Hex(scene.written.systems[0].inputSystemHash) +
                                 ": Failed to allocate system solution space."))
            << log.Text();
        EXPECT_TRUE(Manager().GetSystems().empty());
        // A record whose user count is still raised refuses to release its textures and logs it.
        // That the message stays away shows that the failed system gave up its hold on the atlas.
        Manager().Clear();
        EXPECT_FALSE(log.Contains("Attempting to release atlas texture that is in use.")) << log.Text();
        EXPECT_TRUE(Manager().GetOutputTextures().empty());
        // The manager is destroyed while the refusing allocator is still installed; left to the
        // fixture, it would free its blocks after the swap below.
        m_Manager.reset();
    }
    // Uninstalls the local allocator before it goes out of scope, so no later test calls into a
    // dead object.
    Geo::SetMemoryAllocator(nullptr);
}

// The kit writes a system's whole output at its atlas offset; a scene that
// places it (partly) outside its atlas must not have it written past the
// atlas's pixels.
TEST_F(GIManagerTest, ASystemWhoseOutputLeavesItsAtlasIsSolvedWithoutOutputs)
{
    const GIScene scene = gitests::WriteGIScene(1, 4);
    const GIPrecompute::WrittenSystem& system = scene.written.systems[0];
    struct Case
    {
        int atlasSize, offsetX, offsetY;
        bool fits;
    };
    // The output is 4 texels wide and high, so offset plus 4 may reach the atlas size but not pass
    // it: 4 + 4 = 8 fits in 8, 5 + 4 = 9 does not. Each axis is tried alone, then a negative
    // offset, an atlas smaller than the output and one of exactly its size.
    const Case cases[] = {{8, 4, 4, true}, {8, 5, 0, false}, {8, 0, 5, false},
                          {8, -1, 0, false}, {2, 0, 0, false}, {4, 0, 0, true}};
    for (const Case& c : cases)
    {
        // Each case starts from an empty mapping, so atlas index 0 in AddSystem means the atlas
        // added just before it.
        Mapping().GetSystems().clear();
        Mapping().GetSystemAtlases().clear();
        gitests::AddAtlas(Mapping(), c.atlasSize, Hash128(0xA, 0));
        gitests::AddSystem(Mapping(), 0, c.offsetX, c.offsetY, system.inputSystemHash, system.radiositySystemHash);
        // A new manager for each case keeps systems and records of the previous one from
        // satisfying the checks.
        m_Manager = std::make_unique<EnlightenRuntimeManager>();
        LogCapture log;
        Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
        const std::string where = std::to_string(c.offsetX) + "," + std::to_string(c.offsetY) + " in " +
                                  std::to_string(c.atlasSize);
        EXPECT_EQ(!c.fits, log.Contains("Error adding Enlighten system " + Hex(system.inputSystemHash) +
                                        ": its output does not fit its atlas."))
            << where << log.Text();
        // Holds for both outcomes: a system that does not fit is still added to the kit and only
        // loses its outputs.
        EXPECT_TRUE(InKit(Manager(), system.radiositySystemHash)) << where;
        // Without outputs nothing asks for the atlas, so no record is made for it.
        EXPECT_EQ(c.fits ? 1u : 0u, Manager().GetOutputTextures().size()) << where;
        // Runs the solver on the system without outputs as well, so that a write to a missing
        // target would show up here.
        for (int frame = 0; frame < 3; ++frame)
            Manager().Update();
        EXPECT_EQ(c.fits, Manager().GetSystemTexture(system.radiositySystemHash, kDynamicTextureIrradiance) != nullptr)
            << where;
        m_Manager.reset();
    }
}

TEST_F(GIManagerTest, ASecondSystemWithTheSameGuidIsRefusedAndTheFirstStays)
{
    GIScene scene = gitests::WriteGIScene(2, 4);
    const Hash128 original = scene.written.systems[0].radiositySystemHash;
    const Hash128 copy = scene.written.systems[1].radiositySystemHash;
    // Puts the first system's data under the second one's file names. The mapping still lists two
    // different hashes, but the data loaded for both carries the same GUID.
    for (const char* kind : {"iws.neo", "vis", "rsc.neo", "caw", "rgb", "ecm"})
        std::filesystem::copy_file(gitests::GIDataFilePath(scene, original, kind),
                                   gitests::GIDataFilePath(scene, copy, kind),
                                   std::filesystem::copy_options::overwrite_existing);
    gitests::MapGIScene(Mapping(), scene, 8, false);
    LogCapture log;
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    EXPECT_TRUE(log.Contains(": Failed to add system to manager.")) << log.Text();
    // On two bools != is an exclusive or: exactly one is in the kit. Which one depends on the
    // order they are added in, which the test leaves open.
    EXPECT_TRUE(InKit(Manager(), original) != InKit(Manager(), copy));
    ASSERT_EQ(1u, Manager().GetSystems().size());
    // Further frames must neither bring the refused system in nor push the accepted one out.
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update();
    EXPECT_EQ(1u, Manager().GetSystems().size());
    EXPECT_TRUE(InKit(Manager(), original) || InKit(Manager(), copy));
}

TEST_F(GIManagerTest, AThreadCountChangeRecreatesTheKitManagerAndIssuesEverythingAgain)
{
    const GIScene scene = gitests::WriteGIScene(2, 4, 1);
    gitests::MapGIScene(Mapping(), scene, 8);
    LightProbes* probes = gitests::NewLightProbesFor(scene);
    // The settings have to name the probes asset before the sync, which sizes the coefficient
    // buffer from it.
    Settings().SetLightProbesInstanceID(probes->GetInstanceID());
    Manager().SetProcessorCount(4);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    EXPECT_EQ(1, Manager().GetThreadCount());
    const Hash128 probeSet = scene.written.probeSets[0].hash;
    ASSERT_TRUE(Manager().HasProbeSet(probeSet));

    // Half of 4 processors gives 2 threads. The change is only noticed in the next Update.
    SetCPUUsage(50);
    // Starts after the first sync, so the single message counted below can only come from the
    // re-preparing.
    LogCapture log;
    Manager().Update();
    EXPECT_EQ(2, Manager().GetThreadCount());
    EXPECT_EQ(1u, log.Count("Setting up 2 worker threads for Enlighten.\n"));
    // The new kit manager starts out empty, so finding the systems and the probe set in it shows
    // they were issued again.
    for (const GIPrecompute::WrittenSystem& system : scene.written.systems)
        EXPECT_TRUE(InKit(Manager(), system.radiositySystemHash)) << system.name;
    EXPECT_TRUE(Manager().HasProbeSet(probeSet));
    EXPECT_EQ(2u, Manager().GetSystems().size());
    EXPECT_EQ(1u, Manager().GetProbeSets().size());
    DestroySingleObject(probes);
}

TEST_F(GIManagerTest, LightmapsMode0LeavesTheDirectionalityOutOfConvergence)
{
    Settings().SetLightmapsMode(LightmapSettings::kNonDirectional);
    const GIScene scene = gitests::WriteGIScene(1, 4);
    gitests::MapGIScene(Mapping(), scene, 8);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    // The limit of 60 frames turns a solve that never settles into a failed assertion instead of
    // an endless loop.
    for (int frame = 0; frame < 60 && !Manager().GetConvergedFlag(); ++frame)
        Manager().Update();
    ASSERT_TRUE(Manager().IsConverged());
    DynamicOutputTextures* record = Manager().GetOutputTextures().begin()->second;
    // Changes the record by hand without running a frame, so IsConverged judges exactly this
    // state. In non-directional mode a directionality that is not ready does not count.
    record->ready[kDynamicTextureDirectionality] = false;
    EXPECT_TRUE(Manager().IsConverged());
    // The counterpart: irradiance counts in this mode too, so one dirty flag is enough to end
    // convergence.
    record->dirty[kDynamicTextureIrradiance] = true;
    EXPECT_FALSE(Manager().IsConverged());
    record->dirty[kDynamicTextureIrradiance] = false;

    Settings().SetLightmapsMode(LightmapSettings::kDirectional);
    Manager().Update();
    // Fetched again after the frame that saw the mode change, since the earlier pointer is good
    // only as long as that record exists.
    record = Manager().GetOutputTextures().begin()->second;
    for (int frame = 0; frame < 60 && !Manager().GetConvergedFlag(); ++frame)
        Manager().Update();
    ASSERT_TRUE(Manager().IsConverged());
    // The same change as above, now with the opposite result, because directional mode includes
    // this texture.
    record->ready[kDynamicTextureDirectionality] = false;
    EXPECT_FALSE(Manager().IsConverged());
}

TEST_F(GIManagerTest, ProbeSetsArrivingForTheSameAssetKeepTheCoefficientBuffer)
{
    const GIScene scene = gitests::WriteGIScene(1, 4, 2);
    gitests::MapGIScene(Mapping(), scene, 8);
    LightProbes* probes = gitests::NewLightProbesFor(scene);
    Settings().SetLightProbesInstanceID(probes->GetInstanceID());
    // The mapping names the second probe set only once its scene is there.
    const Hash128 late = scene.written.probeSets[1].hash;
    // Drops the second hash from the mapping. Shrinking creates no new elements, so nothing
    // uninitialized can be read.
    Mapping().GetProbesets().resize_uninitialized(1);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetLoadedProbeSets().size());
    // Two sets of two probes each: the buffer covers the whole asset, 4 coefficients, although
    // only one set is loaded so far.
    ASSERT_EQ(4u, Manager().GetPendingCoefficients().size());
    // The address is kept to detect a reallocation, which an unchanged size would not reveal.
    const SphericalHarmonicsL2* buffer = Manager().GetPendingCoefficients().data();
    // The asset refers to the manager's own container, not to a copy, so it sees new coefficients
    // without a further hand-over.
    EXPECT_EQ(&Manager().GetPendingCoefficients(), probes->GetRealtimeCoefficients());

    Mapping().GetProbesets().push_back(late);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    EXPECT_EQ(2u, Manager().GetLoadedProbeSets().size());
    // The kit writes the first set's output into this memory, so the buffer must not move while
    // that set stays loaded.
    EXPECT_EQ(buffer, Manager().GetPendingCoefficients().data());
    EXPECT_TRUE(Manager().HasProbeSet(late));
    DestroySingleObject(probes);
}

// A scene merged additively brings a larger light probes asset; its probe
// sets must not be written past the end of the buffer sized for the old one.
TEST_F(GIManagerTest, ALargerProbesAssetGrowsTheCoefficientBufferBeforeItsSetsReachTheKit)
{
    const GIScene scene = gitests::WriteGIScene(1, 4, 2);
    gitests::MapGIScene(Mapping(), scene, 8);
    // A copy cut down to one set, used only to build a smaller asset of 2 probes. The mapping
    // still names both sets, but only one loads with it.
    GIScene first = scene;
    first.written.probeSets.resize(1);
    LightProbes* small = gitests::NewLightProbesFor(first);
    Settings().SetLightProbesInstanceID(small->GetInstanceID());
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetLoadedProbeSets().size());
    ASSERT_EQ(2u, Manager().GetPendingCoefficients().size());

    LightProbes* large = gitests::NewLightProbesFor(scene);
    Settings().SetLightProbesInstanceID(large->GetInstanceID());
    LogCapture log;
    // The buffer has to grow from 2 to 4 coefficients before the second set is added, as that
    // set's output lies behind the first one's.
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    EXPECT_EQ(4u, Manager().GetPendingCoefficients().size());
    EXPECT_EQ(2u, Manager().GetLoadedProbeSets().size());
    for (const GIPrecompute::WrittenProbeSet& set : scene.written.probeSets)
        EXPECT_TRUE(Manager().HasProbeSet(set.hash)) << set.name;
    EXPECT_FALSE(log.Contains("Error")) << log.Text();
    // Lets the kit run with both sets after the growth, when a set still aimed at the old buffer
    // would write to freed memory.
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update();
    DestroySingleObject(small);
    DestroySingleObject(large);
}

TEST_F(GIManagerTest, AnAdditiveLoadOnlyAddsAndAnUnloadTakesItsScenesSystemsAndData)
{
    const GIScene scene = gitests::WriteGIScene(2, 4);
    const GIPrecompute::WrittenSystem& a = scene.written.systems[0];
    const GIPrecompute::WrittenSystem& b = scene.written.systems[1];
    EnlightenSceneMapping second;
    gitests::AddAtlas(Mapping(), 8, Hash128(0xA, 0));
    gitests::AddSystem(Mapping(), 0, 0, 0, a.inputSystemHash, a.radiositySystemHash);
    // The handle is what FindSceneIndex(1) looks for when this scene is unloaded below.
    Mapping().SetSceneHandle(1);
    gitests::AddAtlas(second, 8, Hash128(0xB, 0));
    gitests::AddSystem(second, 0, 0, 0, b.inputSystemHash, b.radiositySystemHash);
    const core::string folder(scene.folder.c_str());
    Manager().SyncRuntimeData(1, false, folder);
    ASSERT_TRUE(InKit(Manager(), a.radiositySystemHash));

    Mapping().Append(2, second);
    Manager().SyncRuntimeData(2, true, folder);
    EXPECT_TRUE(InKit(Manager(), a.radiositySystemHash)) << "an additive load removes nothing";
    EXPECT_TRUE(InKit(Manager(), b.radiositySystemHash));
    // The scenes use different atlas hashes, so they get a record each instead of sharing one.
    EXPECT_EQ(2u, Manager().GetOutputTextures().size());

    // Erase takes an index, not a handle, so the scene is looked up first.
    Mapping().Erase(Mapping().FindSceneIndex(1));
    // Not additive: whatever the mapping no longer names is taken out. The second scene's system
    // is still named and stays, though no folder is given.
    Manager().SyncRuntimeData(1, false, core::string());
    // The removal is complete only after a kit update, so the checks have to wait for this frame.
    Manager().Update();
    EXPECT_FALSE(InKit(Manager(), a.radiositySystemHash));
    EXPECT_EQ(nullptr, Manager().GetDataManager().GetSystemData(a.radiositySystemHash));
    EXPECT_TRUE(InKit(Manager(), b.radiositySystemHash));
    EXPECT_NE(nullptr, Manager().GetDataManager().GetSystemData(b.radiositySystemHash));
    EXPECT_EQ(1u, Manager().GetOutputTextures().size());
}

namespace
{
// The callback takes no arguments, so its count lives at file scope and has to be set back to 0
// before use.
int s_ProbeListenerCalls = 0;
void CountProbeListenerCall()
{
    ++s_ProbeListenerCalls;
}
} // namespace

TEST_F(GIManagerTest, AFrameUploadsWhatTheKitWroteAndTellsProbeListenersOfNewProbeOutput)
{
    const GIScene scene = gitests::WriteGIScene(1, 4, 1);
    gitests::MapGIScene(Mapping(), scene, 8);
    LightProbes* probes = gitests::NewLightProbesFor(scene);
    Settings().SetLightProbesInstanceID(probes->GetInstanceID());
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetOutputTextures().size());
    // A flat grey sky queued straight through the kit, under the GUID the
    // manager gave its systems and probe sets.
    const std::vector<float> sky(8 * 8 * 6 * 4, 0.5f);
    // The buffer holds 6 faces of 8 x 8 texels with 4 floats each, 1536 values. Under another GUID
    // the systems and probe sets would not take their light from it.
    Manager().GetUpdateManager()->EnqueueUpdateEmissiveEnvironment(Manager().GetEnvironmentGuid(), 8, sky.data());
    s_ProbeListenerCalls = 0;
    // Registered around a single frame, so the count is that frame's alone and no later test
    // reaches the listener.
    GlobalCallbacks::Get().lightProbesChanged.Register(&CountProbeListenerCall);
    Manager().Update();
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&CountProbeListenerCall);
    EXPECT_EQ(1, Manager().GetOutputUpdateCount());
    EXPECT_EQ(1, s_ProbeListenerCalls);
    const DynamicOutputTextures& record = *Manager().GetOutputTextures().begin()->second;
    for (int i = 0; i < kDynamicTextureTypeCount; ++i)
        EXPECT_FALSE(record.dirty[i]) << i;
    // One probe with a positive first coefficient is enough; the exact brightness is left open.
    bool lit = false;
    for (const SphericalHarmonicsL2& probe : Manager().GetPendingCoefficients())
        lit = lit || probe.sh[0] > 0.0f;
    EXPECT_TRUE(lit) << "the sky reached the probes";
    DestroySingleObject(probes);
}

namespace
{
// The device's RGB9e5 support as the output formats see it, put back after the test.
struct RGB9e5Support
{
    explicit RGB9e5Support(bool supported) { Set(supported); }
    // Sets support to true rather than to a remembered value, so it suits only a test device that
    // supports the format to begin with.
    ~RGB9e5Support() { Set(true); }
    static void Set(bool supported)
    {
        // The caps entry must change first, because the output formats are then chosen from it.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = supported;
        SetDynamicOutputTextureFormats();
    }
};
} // namespace

// The kit manager made again for the other irradiance format writes RGBM:
// the atlas it writes into, and the one the lightmap settings name, must be
// RGBM too.
TEST_F(GIManagerTest, AnIrradianceFormatChangeRebuildsTheAtlasInTheNewFormat)
{
    const GIScene scene = gitests::WriteGIScene(1, 4);
    const Hash128 system = scene.written.systems[0].radiositySystemHash;
    gitests::MapGIScene(Mapping(), scene, 8);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    Texture2D* before = Manager().GetSystemTexture(system, kDynamicTextureIrradiance);
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(kTexFormatRGB9e5Float, before->GetDataFormat());
    const int beforeID = before->GetInstanceID();

    // Needs a name: an unnamed temporary would be destroyed at the end of the statement and switch
    // the support back on before the frames run.
    RGB9e5Support unsupported(false);
    ASSERT_TRUE(Manager().DidUpdateManagerInputsChange());
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update();
    Texture2D* after = Manager().GetSystemTexture(system, kDynamicTextureIrradiance);
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(kTexFormatRGBA32, after->GetDataFormat());
    // Checks the hand-over as well: a settings entry left from before would name the destroyed
    // texture.
    ASSERT_EQ(1u, Settings().GetSharedData().realtimeLightmapCount);
    EXPECT_EQ(after->GetTextureID(), Settings().GetSharedData().GetRealtimeLightmapIDs(0).lightmap);
    // Still one record, so the new atlas took the old one's place instead of joining it.
    EXPECT_EQ(1u, Manager().GetOutputTextures().size());
    EXPECT_FALSE(log.Contains("Attempting to release atlas texture")) << log.Text();
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(PPtr<Texture2D>(beforeID))) << "the old atlas is destroyed";
}
