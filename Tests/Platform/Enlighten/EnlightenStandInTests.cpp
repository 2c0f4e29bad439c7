/*
 * Checks the kit's lighting solver against a separate numpy calculation and tests its update
 * manager's life cycle. The fixture writes a small scene to disk, reads the files back into kit
 * objects and queues lights, sky and scales; nothing is solved until a test calls Update. Results
 * land in plain memory through fake textures, and a fake thread group counts the runs. Reference
 * then writes inputs and results to a text file and hands it to a Python script, which answers
 * "ok" on a match. The last test stands apart and checks the RGB9E5 packing alone.
 */
#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/EnlightenInternal.h"
#include "Tests/Support/GeoMemoryStream.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace geotests;

namespace
{
// An L of two patches: a floor facing up and a wall facing it.
const char* const kTwoPatches = R"(
system corner 8 4 0.8 0.6 0.4
quad 0 0 0  0 0 1  1 0 0  0 0 0.5 1
quad 0 0 0  1 0 0  0 1 0  0.5 0 1 1
probeset probes corner
probe 0.5 0.5 0.5
probe 0.25 0.2 0.75
)";

// Files lie in a subfolder named after the first two characters of the hash text. A file that
// can't be opened gives an empty vector, not an error, so it is the caller's checks that notice
// it.
std::vector<uint8_t> ReadFile(const std::string& folder, const Hash128& hash, const char* extension)
{
    const std::string name = Hash128ToString(hash).c_str();
    std::ifstream in(folder + "/" + name.substr(0, 2) + "/" + name + "." + extension, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stands in for a GPU texture with one block of CPU memory. Only the plain Update() is counted, so
// m_Updates tells how often the kit finished a write through that call; the other update calls do
// nothing.
class TestUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // The pitch alone sizes the buffer, since it may be larger than a row of texels. The 0xEE fill
    // makes texels that were never written differ from black ones.
    TestUpdater(Enlighten::TextureFormat format, int width, int height, int pitch)
        : m_Format(format), m_Pitch(pitch), m_Pixels(size_t(pitch) * size_t(height), 0xEE)
    {
        (void)width;
    }
    // Only records the call. The fixture deletes the object itself, so freeing it here would free
    // it twice, and tests could no longer read the flag.
    void Release() override { m_Released = true; }
    void* GetCpuAccessiblePointer(int) override { return m_Pixels.data(); }
    int GetRowPitch() const override { return m_Pitch; }
    int GetSlicePitch() const override { return 0; }
    int GetNumMipLevels() const override { return 1; }
    void Update() override { ++m_Updates; }
    void Update(const Enlighten::TextureSubSection&) override {}
    void UpdateOnWorkerThread() override {}
    void UpdateOnWorkerThread(const Enlighten::TextureSubSection&) override {}
    bool IsFormat(Enlighten::TextureFormat format) const override { return format == m_Format; }

    // Steps by the pitch, not the width: with 8 texels and a pitch of 44 bytes, texel (2, 1)
    // starts at 44 + 8 = 52. The memcpy avoids reading a byte buffer through a uint32_t pointer.
    uint32_t Word(int x, int y) const
    {
        uint32_t word;
        std::memcpy(&word, m_Pixels.data() + size_t(y) * size_t(m_Pitch) + size_t(x) * 4, 4);
        return word;
    }

    Enlighten::TextureFormat m_Format;
    int m_Pitch;
    std::vector<uint8_t> m_Pixels;
    int m_Updates = 0;
    bool m_Released = false;
};

// Holds its updater without owning it; the fixture deletes both.
class TestTexture : public Enlighten::IGpuTexture
{
public:
    explicit TestTexture(TestUpdater* updater) : m_Updater(updater) {}
    void Release() override { m_Released = true; }
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }
    TestUpdater* m_Updater;
    bool m_Released = false;
};

// Runs each task on a thread of its own and waits for all.
class TestThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit TestThreadGroup(int count) : m_Count(count) {}
    void Release() override { released = true; }
    void Init() override { ++inits; }
    void Shutdown() override { ++shutdowns; }
    int GetNumThreads() const override { return m_Count; }
    // The array must hold at least m_Count tasks, as one is started for each index.
    void Run(Enlighten::TaskProcessor* tasks, const char*) override
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < m_Count; ++i)
            threads.emplace_back([tasks, i] { tasks[i](); });
        // The joins come before the return because the threads use the caller's array. They also
        // leave runs to be changed by the calling thread alone, so it needs no atomic.
        for (std::thread& t : threads)
            t.join();
        ++runs;
    }
    int m_Count;
    int inits = 0, shutdowns = 0, runs = 0;
    bool released = false;
};

// The two-patch system and its probe set in a kit manager, with a directional
// light and a flat sky environment queued straight through the kit.
class StandInTest : public ::testing::Test
{
protected:
    // An ASSERT that fails here leaves the function early, yet TearDown still runs. That is why
    // the pointers start as null and are set one by one.
    void SetUp() override
    {
        m_Folder = MakeTestFolder("standin");
        GIPrecompute::SceneDesc scene;
        std::string error;
        ASSERT_TRUE(GIPrecompute::ParseScene(kTwoPatches, scene, error)) << error;
        ASSERT_TRUE(GIPrecompute::WriteScene(scene, m_Folder, m_Written, error)) << error;
        const Hash128 system = m_Written.systems[0].radiositySystemHash;
        const Hash128 probes = m_Written.probeSets[0].hash;

        MemoryStream iws(ReadFile(m_Folder, system, "iws.neo"));
        m_Workspace = Enlighten::ReadInputWorkspace(iws, Enlighten::kAllSections);
        MemoryStream rsc(ReadFile(m_Folder, system, "rsc.neo"));
        m_Core = Enlighten::ReadRadSystemCore(rsc, Enlighten::kSectionDirectionality);
        MemoryStream rpc(ReadFile(m_Folder, probes, "rpc.neo"));
        m_ProbeCore = Enlighten::ReadRadProbeSetCore(rpc, Enlighten::kAllSections);
        const std::vector<uint8_t> vis = ReadFile(m_Folder, system, "vis");
        // Guards the subtractions below: the size is unsigned, so with fewer than 4 bytes size() -
        // 4 would wrap to a huge number.
        ASSERT_GE(vis.size(), 4u);
        // The data proper starts after the first 4 bytes of the file. It gets a 16-byte aligned
        // block of its own, which must live as long as the systems built on it.
        m_Visibility = Geo::AlignedMalloc(vis.size() - 4, 16);
        std::memcpy(m_Visibility, vis.data() + 4, vis.size() - 4);
        // Works in place on the copied block, so it has to come before AllocateSystem is given the
        // pointer.
        ASSERT_TRUE(Enlighten::ConvertEndianPrecomputedVisibilityData(Visibility(), uint32_t(vis.size() - 4)));
        ASSERT_NE(nullptr, m_Workspace);
        ASSERT_NE(nullptr, m_Core);
        ASSERT_NE(nullptr, m_ProbeCore);
        ASSERT_NE(nullptr, m_Core->m_FormFactorDirections);

        Enlighten::UpdateManagerProperties properties;
        // Passed by address; the group is a fixture member and so outlives the manager that uses
        // it.
        properties.m_ThreadGroup = &m_Threads;
        m_Manager = Enlighten::MultithreadCpuUpdateManager::Create(properties);
        ASSERT_NE(nullptr, m_Manager);

        m_System = m_Manager->AllocateSystem(m_Workspace, Visibility(), 1);
        ASSERT_NE(nullptr, m_System);
        const int width = m_Core->m_OutputWidth, height = m_Core->m_OutputHeight;
        // Twelve spare bytes per row make the pitch differ from the width, so a writer that
        // ignored GetRowPitch would misplace every row after the first. The directional texture is
        // packed tightly, and the directionality test counts on that.
        m_Irradiance = new TestUpdater(Enlighten::TextureFormat_RGB9E5, width, height, width * 4 + 12);
        m_Directional = new TestUpdater(Enlighten::TextureFormat_RGBM, width, height, width * 4);
        m_IrradianceTexture = new TestTexture(m_Irradiance);
        m_DirectionalTexture = new TestTexture(m_Directional);
        Enlighten::BaseSystemSolutionSpace* space = m_Manager->AllocateSystemSolutionSpace(
            m_Core, m_IrradianceTexture, m_DirectionalTexture, Enlighten::IrradianceOutputFormatRgb9e5);
        ASSERT_NE(nullptr, space);
        // The solution space is attached before the system is queued, so the first update already
        // has somewhere to write.
        Enlighten::BaseSystem::SetSystemSolutionSpace(m_System, space);
        ASSERT_TRUE(m_Manager->EnqueueAddSystem(m_System));
        m_Manager->EnqueueSetObjectParameter(m_System->GetId(), &Enlighten::BaseSystem::SetEmissiveEnvironment,
                                             m_Environment);

        // Each probe takes 27 floats: the 9 coefficients asked for below, times three colour
        // channels. Two probes make 54 floats. The -1 fill shows up in the comparison if an entry
        // is never written.
        m_ProbeOutput.assign(size_t(m_ProbeCore->m_ProbeCount) * 27, -1.0f);
        m_ProbeSet = m_Manager->AllocateProbeSet(m_ProbeCore, false, nullptr, 9, m_ProbeOutput.data(),
                                                 m_ProbeOutput.size() * sizeof(float));
        ASSERT_NE(nullptr, m_ProbeSet);
        ASSERT_TRUE(m_Manager->EnqueueAddProbeSet(m_ProbeSet));
        m_Manager->EnqueueSetObjectParameter(m_ProbeSet->GetId(), &Enlighten::BaseProbeSet::SetEmissiveEnvironment,
                                             m_Environment);

        Enlighten::DirectionalLight light;
        light.m_Type = Enlighten::LIGHT_TYPE_DIRECTIONAL;
        light.m_Guid = Geo::GeoGuid{7, 7};
        std::memcpy(light.m_Intensity, kLightColour, sizeof(kLightColour));
        std::memcpy(light.m_Direction, kLightDirection, sizeof(kLightDirection));
        m_Manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(light));

        // Six square faces of four floats per texel: 4 * 4 * 6 * 4 = 384 floats. The loop steps by
        // 4 and gives each texel the same radiance, so the sky is flat.
        m_Sky.assign(size_t(kSkyResolution) * kSkyResolution * 6 * 4, 0.0f);
        for (size_t i = 0; i < m_Sky.size(); i += 4)
            std::memcpy(&m_Sky[i], kSkyRadiance, sizeof(kSkyRadiance));
        // The same GUID was set on the system and on the probe set above; it is what ties them to
        // this sky. The pixels are in a member, so the pointer stays valid while the command
        // waits.
        m_Manager->EnqueueUpdateEmissiveEnvironment(m_Environment, kSkyResolution, m_Sky.data());

        Enlighten::UpdateManagerWorkerProperties worker;
        worker.m_IndirectOutputScale = kOutputScale;
        worker.m_BounceScale = kBounceScale;
        m_Manager->EnqueueSetWorkerProperties(worker);
    }

    // The manager goes first because its systems and probe sets still point at the data and
    // textures freed after it. It is null when SetUp stopped early or a test has already released
    // it.
    void TearDown() override
    {
        if (m_Manager)
            m_Manager->Release();
        Enlighten::DeleteInputWorkspace(m_Workspace);
        Enlighten::DeleteRadSystemCore(m_Core);
        Enlighten::DeleteRadProbeSetCore(m_ProbeCore);
        Geo::AlignedFree(m_Visibility);
        delete m_IrradianceTexture;
        delete m_DirectionalTexture;
        delete m_Irradiance;
        delete m_Directional;
    }

    Enlighten::PrecomputedVisibilityData* Visibility()
    {
        return static_cast<Enlighten::PrecomputedVisibilityData*>(m_Visibility);
    }

    // Runs the numpy reference on what the kit wrote after the given updates.
    std::string Reference(int updates)
    {
        // Written anew on each call, so one test can compare after every update.
        const std::string outputs = m_Folder + "/outputs.txt";
        std::ofstream out(outputs);
        // Nine significant digits are enough to read a 32-bit float back exactly, so the text adds
        // no error of its own.
        out.precision(9);
        out << "light directional " << kLightDirection[0] << ' ' << kLightDirection[1] << ' ' << kLightDirection[2]
            << ' ' << kLightColour[0] << ' ' << kLightColour[1] << ' ' << kLightColour[2] << '\n';
        for (const std::string& light : m_ExtraLights)
            out << "light " << light << '\n';
        out << "falloff";
        // The tests queue no falloff table of their own, so a default-built one is what the script
        // is given.
        for (float f : Enlighten::InputLightFalloffTable().m_Table)
            out << ' ' << f;
        out << '\n';
        out << "environment_resolution " << kSkyResolution << '\n';
        out << "environment_radiance " << kSkyRadiance[0] << ' ' << kSkyRadiance[1] << ' ' << kSkyRadiance[2] << '\n';
        out << "bounce_scale " << kBounceScale << "\noutput_scale " << kOutputScale << "\nupdates " << updates << '\n';
        // Texels go out as raw packed words, row by row and without the row padding; decoding them
        // is left to the script.
        out << "irradiance";
        for (int y = 0; y < m_Core->m_OutputHeight; ++y)
            for (int x = 0; x < m_Core->m_OutputWidth; ++x)
                out << ' ' << m_Irradiance->Word(x, y);
        // The input lighting as the inspection copy gives it: what each point receives.
        std::vector<float> lighting(size_t(m_Workspace->m_PointCount) * 3, -1.0f);
        m_Manager->EnqueueCommand(Enlighten::CopyInputLightingBufferInfo{m_Workspace->m_Header.m_Guid, lighting.data(),
                                                                         m_Workspace->m_PointCount});
        // The copy is only queued above, so the flush has to run before lighting is read. Update
        // would also run the queue, but it would solve once more and spoil the update count.
        m_Manager->FlushCommands();
        out << "\ninput_lighting";
        for (float f : lighting)
            out << ' ' << f;
        // Empty unless a test has supplied images; otherwise it holds whole lines, each with its
        // own line end, so that "probes" starts a new one.
        out << '\n' << m_MaterialLines << "probes";
        for (float f : m_ProbeOutput)
            out << ' ' << f;
        out << '\n';
        out.close();
        // Starts as a failure, so only a status of 0 set by RunCommand can lead to a match.
        int status = -1;
        const std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR
                                               "/Tests/Platform/Enlighten/standin_reference.py " + m_Folder + " " +
                                               Hash128ToString(m_Written.systems[0].radiositySystemHash).c_str() + " " +
                                               Hash128ToString(m_Written.probeSets[0].hash).c_str() + " " + outputs + " 2>&1",
                                               &status);
        // On failure the status goes in front of the output, so the result can't equal "ok\n" and
        // the test's message shows what the script printed, its error stream included.
        return status == 0 ? printed : "status " + std::to_string(status) + ": " + printed;
    }

    // Not of unit length (about 1.2). The kit and the script both get it as it stands.
    static constexpr float kLightDirection[3] = {0.3f, -1.0f, 0.6f};
    static constexpr float kLightColour[3] = {1.0f, 0.9f, 0.7f};
    // Four floats because a sky texel has four; the script is given the first three.
    static constexpr float kSkyRadiance[4] = {0.2f, 0.3f, 0.45f, 1.0f};
    static constexpr int kSkyResolution = 4;
    // Neither this scale nor the next is 1, so leaving one out would change the compared numbers.
    static constexpr float kBounceScale = 0.95f;
    static constexpr float kOutputScale = 1.5f;

    std::string m_Folder;
    GIPrecompute::WrittenScene m_Written;
    Enlighten::InputWorkspace* m_Workspace = nullptr;
    Enlighten::RadSystemCore* m_Core = nullptr;
    Enlighten::RadProbeSetCore* m_ProbeCore = nullptr;
    void* m_Visibility = nullptr;
    TestThreadGroup m_Threads{3};
    Enlighten::MultithreadCpuUpdateManager* m_Manager = nullptr;
    // Added to the manager and not released in TearDown. The pointer must not be used once a
    // queued removal has been run.
    Enlighten::BaseSystem* m_System = nullptr;
    Enlighten::BaseProbeSet* m_ProbeSet = nullptr;
    TestUpdater* m_Irradiance = nullptr;
    TestUpdater* m_Directional = nullptr;
    TestTexture* m_IrradianceTexture = nullptr;
    TestTexture* m_DirectionalTexture = nullptr;
    std::vector<float> m_ProbeOutput;
    std::vector<float> m_Sky;
    // Lights queued besides the directional one, as the reference reads them.
    std::vector<std::string> m_ExtraLights;
    // The albedo and emission images handed to the kit, as the reference reads them.
    std::string m_MaterialLines;
    const Geo::GeoGuid m_Environment{0, 8};
};
} // namespace

// The light bounces build up from one update to the next, so each count from 1 to 6 has its own
// expected result. Two runs per update give 6 * 2 = 12, which also shows that the flush inside
// Reference starts no run.
TEST_F(StandInTest, TexelsAndProbesMatchTheNumpyIterationAfterEachUpdateCount)
{
    for (int updates = 1; updates <= 6; ++updates)
    {
        m_Manager->Update();
        EXPECT_EQ("ok\n", Reference(updates)) << updates << " updates";
    }
    // Each update runs the systems, then the probe sets, on the group.
    EXPECT_EQ(12, m_Threads.runs);
}

TEST_F(StandInTest, PointAndSpotLightsWithTheFalloffTableAndConesMatchNumpy)
{
    Enlighten::PointLight point;
    point.m_Type = Enlighten::LIGHT_TYPE_POINT;
    point.m_Guid = Geo::GeoGuid{9, 1};
    const float pointIntensity[4] = {0.6f, 0.8f, 1.2f, 1};
    const float pointPosition[4] = {0.7f, 0.4f, 0.6f, 1};
    std::memcpy(point.m_Intensity, pointIntensity, sizeof(pointIntensity));
    std::memcpy(point.m_Position, pointPosition, sizeof(pointPosition));
    point.m_Radius = 1.1f; // the far corner lies beyond it
    m_Manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(point));
    // Must repeat the values set above, in the order position, radius, intensity. A change to one
    // side alone makes the comparison fail.
    m_ExtraLights.push_back("point 0.7 0.4 0.6 1.1 0.6 0.8 1.2");

    Enlighten::Spotlight spot;
    spot.m_Type = Enlighten::LIGHT_TYPE_SPOT;
    spot.m_Guid = Geo::GeoGuid{9, 2};
    const float spotIntensity[4] = {1.5f, 1.0f, 0.5f, 1};
    const float spotPosition[4] = {0.5f, 0.9f, 0.9f, 1};
    const float spotDirection[4] = {-0.1f, -0.6f, -1.0f, 0};
    std::memcpy(spot.m_Intensity, spotIntensity, sizeof(spotIntensity));
    std::memcpy(spot.m_Position, spotPosition, sizeof(spotPosition));
    std::memcpy(spot.m_Direction, spotDirection, sizeof(spotDirection));
    spot.m_Radius = 2.0f;
    spot.m_OuterAngle = 1.2f;
    spot.m_InnerAngle = 0.5f;
    m_Manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(spot));
    // The order is position, direction, radius, outer angle, inner angle, intensity, and the
    // numbers must stay equal to those in the struct.
    m_ExtraLights.push_back("spot 0.5 0.9 0.9 -0.1 -0.6 -1.0 2.0 1.2 0.5 1.5 1.0 0.5");

    for (int updates = 1; updates <= 3; ++updates)
    {
        m_Manager->Update();
        EXPECT_EQ("ok\n", Reference(updates)) << updates << " updates";
    }
}

// Takes the material path from images to texel buffers to the system, and gives the script the
// same pixels as text.
TEST_F(StandInTest, AlbedoAndEmissionFromImagesMatchNumpy)
{
    const Hash128 system = m_Written.systems[0].radiositySystemHash;
    MemoryStream caw(ReadFile(m_Folder, system, "caw"));
    Enlighten::ClusterAlbedoWorkspaceMaterialData* material = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(caw, 0);
    ASSERT_NE(nullptr, material);
    int width = 0, height = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(m_Core, Enlighten::ENLIGHTEN_ALBEDO_TEXTURE, 1, width, height));
    std::vector<void*> blocks;
    // Hands out aligned memory and remembers each block, since the kit's Create calls build their
    // objects inside memory the caller provides.
    const auto allocate = [&](size_t size) {
        blocks.push_back(Geo::AlignedMalloc(size, 16));
        return blocks.back();
    };
    Enlighten::DynamicMaterialWorkspace* workspace = Enlighten::CreateDynamicMaterialWorkspace(
        material, allocate(Enlighten::CalcDynamicMaterialWorkspaceSize(material)));
    Enlighten::AlbedoBuffer* albedo =
        Enlighten::CreateAlbedoBuffer(m_Workspace, allocate(Enlighten::CalcAlbedoBufferSize(m_Workspace)));
    Enlighten::EmissiveBuffer* emissive =
        Enlighten::CreateEmissiveBuffer(m_Workspace, allocate(Enlighten::CalcEmissiveBufferSize(m_Workspace)));

    // A gradient albedo, and emission on the wall's first column.
    std::vector<Enlighten::Rgba8Pixel> albedoImage(size_t(width) * size_t(height));
    // Four half floats make 8 bytes per pixel, hence the row pitch of width * 8 further down,
    // against width * 4 for the albedo.
    std::vector<Geo::GeoFp16Texture::Pixel> emissionImage(albedoImage.size());
    std::ostringstream lines;
    lines << "albedo " << width << ' ' << height;
    std::ostringstream emissionLine;
    emissionLine << "emission " << width << ' ' << height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            Enlighten::Rgba8Pixel& a = albedoImage[size_t(y * width + x)];
            // The gradient fits in a byte only for x up to 9 (60 + 180 = 240) and y up to 6 (200 -
            // 180 = 20); larger images would wrap.
            a = {uint8_t(60 + 20 * x), uint8_t(200 - 30 * y), uint8_t(128), 255};
            // The casts to int matter: a uint8_t would be printed as a character.
            lines << ' ' << int(a.r) << ' ' << int(a.g) << ' ' << int(a.b) << ' ' << int(a.a);
            // The wall's half of the texture starts at width / 2. The values 0.75, 0.375 and 0 are
            // exact as half floats, so the image and the text hold the same numbers.
            const float e = x == width / 2 ? 0.75f : 0.0f;
            emissionImage[size_t(y * width + x)] = {Geo::ConvertFloatToHalf(e), Geo::ConvertFloatToHalf(e * 0.5f),
                                                    Geo::ConvertFloatToHalf(0.0f), Geo::ConvertFloatToHalf(1.0f)};
            emissionLine << ' ' << e << ' ' << e * 0.5f << ' ' << 0.0f;
        }
    m_MaterialLines = lines.str() + "\n" + emissionLine.str() + "\n";
    ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(
        workspace, material, {albedoImage.data(), width, height, width * 4}, 1, albedo));
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTextureFp16(
        workspace, material, {emissionImage.data(), width, height, width * 8}, 1, emissive));
    // The buffers are filled from the images first, then updated, and only after that given to the
    // system.
    ASSERT_TRUE(Enlighten::UpdateAlbedoBuffer(workspace, material, albedo));
    ASSERT_TRUE(Enlighten::UpdateEmissiveBuffer(workspace, material, emissive));
    m_Manager->EnqueueSetObjectParameter(m_System->GetId(), &Enlighten::BaseSystem::SetAlbedoData,
                                         Enlighten::SystemAlbedoData{albedo, emissive, nullptr, true});
    for (int updates = 1; updates <= 3; ++updates)
    {
        m_Manager->Update();
        EXPECT_EQ("ok\n", Reference(updates)) << updates << " updates";
    }
    // No Update may follow the frees below, because the system was given the albedo and emissive
    // buffers that live in these blocks.
    m_Manager->FlushCommands();
    for (void* block : blocks)
        Geo::AlignedFree(block);
    // The two arrays are separate allocations reached through material, so they go before it.
    Geo::AlignedFree(material->m_PointMaterials);
    Geo::AlignedFree(material->m_MaterialGuids);
    Geo::AlignedFree(material);
}

// Follows the lighting from first solve to rest and back, using the updater's write count and the
// probe set's marker as evidence of work done.
TEST_F(StandInTest, ConvergesToStaticAndStopsWriting)
{
    const Enlighten::InputLightingBuffer* lighting = m_System->GetInputLightingBuffer();
    ASSERT_NE(nullptr, lighting);
    m_Manager->Update();
    EXPECT_FALSE(lighting->IsStatic());
    EXPECT_EQ(1, m_Irradiance->m_Updates);
    EXPECT_TRUE(m_System->GetSolutionSpace(m_System->GetSolutionSpaceIndex())
                    ->IsReadyForRendering(Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE));
    int updates = 1;
    // The limit of 200 keeps a solver that never settles from hanging the test; the check after
    // the loop then fails and prints the count.
    while (!lighting->IsStatic() && updates < 200)
    {
        m_Manager->Update();
        ++updates;
    }
    EXPECT_TRUE(lighting->IsStatic()) << updates;
    EXPECT_GT(updates, 3);
    // Once static, the outputs are no longer written nor the probes marked.
    m_Manager->Update();
    // Taken one update after the lighting came to rest, so writes still due from the last change
    // are not held against it.
    const int written = m_Irradiance->m_Updates;
    const int32_t marker = m_ProbeSet->GetUpdateMarker();
    m_Manager->Update();
    m_Manager->Update();
    EXPECT_EQ(written, m_Irradiance->m_Updates);
    EXPECT_EQ(marker, m_ProbeSet->GetUpdateMarker());
    // A new light makes it solve again.
    Enlighten::PointLight point;
    point.m_Type = Enlighten::LIGHT_TYPE_POINT;
    point.m_Guid = Geo::GeoGuid{9, 9};
    const float intensity[4] = {2, 2, 2, 1};
    const float position[4] = {0.5f, 0.5f, 0.5f, 1};
    std::memcpy(point.m_Intensity, intensity, sizeof(intensity));
    std::memcpy(point.m_Position, position, sizeof(position));
    point.m_Radius = 3.0f;
    m_Manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(point));
    // One update both runs the queued light command and solves with it, so the effect shows at
    // once.
    m_Manager->Update();
    EXPECT_FALSE(lighting->IsStatic());
    EXPECT_GT(m_Irradiance->m_Updates, written);
}

TEST_F(StandInTest, DirectionalityPointsTowardsTheLightItGets)
{
    for (int i = 0; i < 4; ++i)
        m_Manager->Update();
    // Every covered texel of the floor half gets light from above (the sky)
    // and from the wall (+z side is open, the wall lies at z = 0): its mean
    // direction has a positive y.
    const int width = m_Core->m_OutputWidth;
    int checked = 0;
    for (int y = 0; y < m_Core->m_OutputHeight; ++y)
        for (int x = 0; x < width / 2; ++x)
        {
            // Uses width * 4 as the row size, which equals this texture's pitch. Byte 1 carries y,
            // with values above 128 standing for positive.
            const uint8_t* texel = m_Directional->m_Pixels.data() + size_t(y) * size_t(width) * 4 + size_t(x) * 4;
            EXPECT_GT(texel[1], 128) << x << "," << y;
            EXPECT_GT(texel[3], 0) << x << "," << y;
            ++checked;
        }
    // 4 rows of 4 floor texels out of 8 columns. Without this count the test would also pass if
    // the loops never ran.
    EXPECT_EQ(16, checked);
}

TEST_F(StandInTest, RemovalDestroysTheSystemAndReleasesItsTextures)
{
    m_Manager->Update();
    const Geo::GeoGuid guid = m_System->GetId();
    EXPECT_TRUE(m_Manager->HasSystem(guid));
    // A second system with the same GUID is refused while the first is there.
    Enlighten::BaseSystem* twin = m_Manager->AllocateSystem(m_Workspace, Visibility(), 1);
    ASSERT_NE(nullptr, twin);
    EXPECT_FALSE(m_Manager->EnqueueAddSystem(twin));
    // A refused system stays with the caller, so it is released here and not through the queue.
    twin->Release();

    // Removal has two stages: the GUID is forgotten at once, while the system lives on until the
    // queue runs. That is why the texture is still unreleased before the flush and released after
    // it.
    m_Manager->EnqueueRemoveSystem(guid, 0);
    EXPECT_FALSE(m_Manager->HasSystem(guid));
    EXPECT_FALSE(m_IrradianceTexture->m_Released);
    m_Manager->FlushCommands();
    EXPECT_TRUE(m_IrradianceTexture->m_Released);
    EXPECT_TRUE(m_DirectionalTexture->m_Released);

    const Geo::GeoGuid probes = m_ProbeSet->GetId();
    EXPECT_TRUE(m_Manager->HasProbeSet(probes));
    m_Manager->EnqueueRemoveProbeSet(probes, 0);
    // The probe set is removed by way of Update this time, which runs the queue too.
    m_Manager->Update();
    EXPECT_FALSE(m_Manager->HasProbeSet(probes));
}

// Init has already happened by the time the test body starts, as the fixture creates the manager,
// and an update adds runs but no further Init.
TEST_F(StandInTest, ThreadGroupIsInitialisedOnceAndReleasedWithTheManager)
{
    EXPECT_EQ(1, m_Threads.inits);
    m_Manager->Update();
    EXPECT_EQ(2, m_Threads.runs);
    m_Manager->Release();
    // Keeps TearDown from releasing the manager a second time.
    m_Manager = nullptr;
    EXPECT_EQ(1, m_Threads.shutdowns);
    EXPECT_TRUE(m_Threads.released);
}

TEST(EnlightenRgb9e5, MatchesTheSharedExponentRule)
{
    // Decoded per the GL rule: mantissa × 2^(exponent − 24).
    const auto decode = [](uint32_t w, int channel) {
        // Each channel has nine bits, from bit 0, 9 and 18, and the shared exponent has the top
        // five. For 1.0 as the largest channel the mantissa is 256 and the exponent 16: 256 *
        // 2^(16 - 24) = 1.
        return std::ldexp(double((w >> (9 * channel)) & 0x1FF), int(w >> 27) - 24);
    };
    // 65408 is the largest value that fits: 511 * 2^(31 - 24). 0.999999 rounds up to 512 steps of
    // 2^-9, one more than nine bits hold, so the exponent must rise by one and the mantissa become
    // 256.
    const float cases[][3] = {{1.0f, 0.5f, 0.25f}, {0.0f, 0.0f, 0.0f}, {65408.0f, 1.0f, 0.0f}, {1e-6f, 2e-6f, 0},
                              {0.999999f, 0.3f, 0.7f}, {3.0f, 100.0f, 7.5f}};
    for (const auto& c : cases)
    {
        const uint32_t w = Enlighten::EncodeRgb9e5(c[0], c[1], c[2]);
        const double largest = std::max({double(c[0]), double(c[1]), double(c[2])});
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(c[channel], decode(w, channel), std::max(largest / 256.0, std::ldexp(1.0, -25))) << c[0] << " " << channel;
    }
    // Values above the range are clamped and give the same word as the maximum; negative ones
    // become zero.
    EXPECT_EQ(Enlighten::EncodeRgb9e5(1e9f, 0, 0), Enlighten::EncodeRgb9e5(65408.0f, 0, 0));
    EXPECT_EQ(0u, Enlighten::EncodeRgb9e5(-1.0f, 0, 0) & 0x1FF);
}
