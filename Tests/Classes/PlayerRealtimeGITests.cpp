// Realtime GI in the whole player: the app's first scene sync prepares the GI
// kit once, which starts its worker threads by the tier's CPU-usage rule; a
// scene with a GI data folder gets its realtime lightmap record, whose third
// texture holds each system's precomputed RGBX image at its atlas offset; a
// white floor beside a red wall under a directional light and a flat sky
// gets the bounced light numpy solves from the meta pass's albedo, and is
// drawn with it.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/PlayerSceneBuilder.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// Counts matches that don't overlap: "aa" is found twice in "aaaa". The part must not be empty,
// since an empty match would never move the search forward.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST(PlayerRealtimeGI, AppStartsTheKitsWorkerThreadsOnceByTheCPUUsageRule)
{
    const std::string folder = MakeTestFolder("gi-threads");
    ASSERT_FALSE(folder.empty());
    const std::string product = VORLA_PRODUCT_PLAYER_DATA;
    int status = -1;
    // The player is taken from beside its data folder: a data path "build/Data" gives
    // "build/vorla-player". HOME and the persistent folder both point to the test's own folder,
    // which keeps the run away from the user's saved state. Error output is joined in, so the log
    // line is found whichever stream it goes to.
    const std::string output = RunCommand("HOME='" + folder + "' '" + product.substr(0, product.rfind('/')) +
                                              "/vorla-player' --headless --frames 120 --persistent '" + folder +
                                              "' 2>&1",
                                          &status);
    ASSERT_EQ(status, 0) << output.substr(0, 2000);
    // The app's data keeps the tiers' default usage.
    const int threads =
        ThreadCountForCPUUsage(TierGraphicsSettings().realtimeGICPUUsage, int(sysconf(_SC_NPROCESSORS_ONLN)));
    const std::string line = "Setting up " + std::to_string(threads) + " worker threads for Enlighten.\n";
    // The first count wants the exact line once. The second leaves out the number, so a further
    // start with a different thread count would be caught as well.
    EXPECT_EQ(1u, Occurrences(output, line)) << output.substr(0, 4000);
    EXPECT_EQ(1u, Occurrences(output, "worker threads for Enlighten."));
}

namespace
{
using namespace playerscene;

// The corner scene's one 8 x 4 system, at (4, 6) of a 16 x 16 atlas.
constexpr int kAtlasSize = 16;
// At (4, 6) the system covers columns 4 to 11 and rows 6 to 9. The two offsets differ, so x and y
// swapped would put the image in the wrong place.
constexpr int kOffsetX = 4;
constexpr int kOffsetY = 6;
const char* const kSystem = "corner";

// The scene's hashes from the folder's manifest and where the child dumps the
// atlas; the death test forks, so the child sees them.
struct GIFolderScene
{
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
    std::string dump;
};
// Filled in the parent before each EXPECT_EXIT. What a child changes here is lost when it ends, so
// the atlas comes back through the dump file.
GIFolderScene& Current()
{
    static GIFolderScene scene;
    return scene;
}

// 32 hexadecimal digits, the bytes in memory order as Hash128ToString writes them.
bool HexToHash128(const std::string& text, Hash128& hash)
{
    // Checked first so that each of the 16 steps below has two digits to read.
    if (text.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    // Writing the hash back catches what stoul lets through. It reads "1g" as 1, for instance,
    // which comes back as "01" and so differs from the text.
    return Hash128ToString(hash).c_str() == text;
}

// Looks for the named system's line and takes its two hashes. A missing file, a missing system or
// a malformed hash all give false.
bool ReadManifest(const std::string& folder, GIFolderScene& scene, const char* system = kSystem)
{
    std::ifstream in(folder + "/gi_manifest.txt");
    std::string kind, name, input, radiosity;
    while (in >> kind >> name >> input >> radiosity)
    {
        if (kind == "system" && name == system)
            return HexToHash128(input, scene.inputSystemHash) && HexToHash128(radiosity, scene.radiositySystemHash);
        // Drops whatever follows the fourth word, so the next round starts on a new line.
        in.ignore(1 << 20, '\n');
    }
    return false;
}

int MakeGIScene(Scene& scene)
{
    scene.AddCamera();
    auto* settings = New<LightmapSettings>();
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kAtlasSize;
    atlas.atlasHash = Hash128(0xA71A5, 0x5);
    // The atlas and the system point at each other by position in their lists: the atlas's first
    // system is 0, and the system's atlas index is 0.
    atlas.firstSystemId = 0;
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation system;
    system.atlasIndex = 0;
    system.atlasOffsetX = kOffsetX;
    system.atlasOffsetY = kOffsetY;
    system.inputSystemHash = Current().inputSystemHash;
    system.radiositySystemHash = Current().radiositySystemHash;
    mapping.GetSystems().push_back(system);
    // Comes after the lists are filled, because the tables are built from the entries present at
    // this moment.
    mapping.BuildRemapTables();
    scene.objects.push_back(settings);
    return 0;
}

class RealtimeLightmapController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        // The data have to be ready by the fifth frame, as there is no second try. If that frame
        // never came, the line the test looks for would be missing and the test would fail.
        if (frame != 5)
            return;
        const LightmapSettings* settings = GetLightmapSettingsPtr();
        if (settings == nullptr || settings->GetSharedData().realtimeLightmapCount != 1)
        {
            std::fprintf(stderr, "no realtime lightmap record\n");
            std::exit(1);
        }
        const RealtimeLightmapIDData& ids = settings->GetSharedData().GetRealtimeLightmapIDs(0);
        Texture* irradiance = Texture::FindTextureByID(ids.lightmap);
        // The record's third texture goes by the name "reserved"; it is the one holding the
        // precomputed image that gets dumped.
        auto* third = dynamic_cast<Texture2D*>(Texture::FindTextureByID(ids.reserved));
        std::fprintf(stderr, "irradiance atlas '%s'\n", irradiance != nullptr ? irradiance->GetName() : "(none)");
        ImageReference image;
        // The order matters: the texture is checked before it is asked for its image, and the
        // width is read once the image has been filled in.
        if (third == nullptr || !third->GetWriteImageReference(&image, 0, 0) || image.GetWidth() != kAtlasSize)
        {
            std::fprintf(stderr, "no third texture of the atlas's size\n");
            std::exit(1);
        }
        std::ofstream out(Current().dump, std::ios::binary);
        // Written row by row, four bytes a texel, so the dump is tightly packed even if rows are
        // padded in memory. A row of 16 texels takes 64 bytes.
        for (int y = 0; y < image.GetHeight(); ++y)
            out.write(reinterpret_cast<const char*>(image.GetRowPtr(y)), image.GetWidth() * 4);
        // Closed by hand because std::exit does not destroy local objects, so buffered bytes could
        // be lost. It also lets the check of the stream below take in a failed last write.
        out.close();
        std::exit(out ? 0 : 1);
    }
};
} // namespace

TEST(PlayerRealtimeGIDeathTest, AScenesGIFolderFillsItsRealtimeLightmapWithinFiveFrames)
{
    const std::string bundle = CopyOfBuiltBundle("gi-folder");
    ASSERT_FALSE(bundle.empty());
    // The first scene is the data folder's "level0": its GI data lie beside it.
    const std::string folder = bundle + "/Data/GI/level0";
    // The copy below makes the "level0" folder itself but not its parents, so those have to exist
    // first.
    std::filesystem::create_directories(bundle + "/Data/GI");
    std::filesystem::copy(VORLA_GI_TEST_DATA "/corner", folder, std::filesystem::copy_options::recursive);
    // Must come before the scene is written, since MakeGIScene takes its hashes from Current().
    ASSERT_TRUE(ReadManifest(folder, Current()));
    Current().dump = bundle + "/atlas-rgbx.raw";
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeGIScene), ::testing::ExitedWithCode(0), "");

    // The pattern is a regular expression, hence the escaped brackets around the size.
    EXPECT_EXIT(std::exit(RunPlayerHere("gi-folder", bundle, *new RealtimeLightmapController(), 10)),
                ::testing::ExitedWithCode(0), "irradiance atlas 'Vorla GI \\(16x16\\) Irradiance RGB9e5'");
    int status = -1;
    const std::string compare =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/gi_atlas_reference.py' '" +
                       folder + "' " + kSystem + " " + std::to_string(kAtlasSize) + " " + std::to_string(kOffsetX) +
                       " " + std::to_string(kOffsetY) + " '" + Current().dump + "' 2>&1",
                   &status);
    EXPECT_EQ(0, status) << compare;
}

namespace
{
// The floor-and-wall scene: one 16 x 8 system at (0, 0) of a 16 x 16 atlas,
// the floor on its left half, the wall on its right (Tests/Data/GI/floorwall.gi).
constexpr int kFloorWallAtlas = 16;
const char* const kFloorWall = "floorwall";
// The light travels along kSunDirection; the camera looks from kEye along kLook.
const Vector3f kSunDirection(0.2f, -1.0f, -0.7f);
constexpr float kSunIntensity = 0.3f;
const ColorRGBAf kSky(0.15f, 0.18f, 0.22f, 1.0f);
const Vector3f kEye(1.0f, 2.0f, 4.0f);
const Vector3f kLook(0.0f, -1.4f, -3.2f);

// A 2 x 2 patch: corner + s · edgeS + t · edgeT, its dynamic lightmap UVs
// (s, t), facing edgeS × edgeT.
Mesh* MakePatch(const char* name, const Vector3f& edgeS, const Vector3f& edgeT)
{
    Mesh* mesh = New<Mesh>();
    mesh->SetName(name);
    // The corners go round the patch, and the UVs below follow the same order. The order of the
    // edges decides which way the patch faces: the floor's (0, 0, 2) × (2, 0, 0) is (0, 4, 0),
    // which points up, and swapping the two would turn it face down.
    const Vector3f positions[4] = {Vector3f(0, 0, 0), edgeS, edgeS + edgeT, edgeT};
    const Vector3f n = Normalize(Cross(edgeS, edgeT));
    const Vector3f normals[4] = {n, n, n, n};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    // The same (s, t) goes into all three channels, so drawing, the meta pass and the realtime
    // lightmap find the same point whichever channel they read.
    mesh->SetUv(0, uv, 2, 4);
    mesh->SetUv(1, uv, 2, 4);
    mesh->SetUv(2, uv, 2, 4);
    // Each triangle (a, b, c) faces (b − a) × (c − a), as the engine's front faces.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Both triangles keep the patch's facing: edgeS × (edgeS + edgeT) and (edgeS + edgeT) × edgeT
    // each come to edgeS × edgeT.
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return mesh;
}

// Gives each patch its own mesh and material, and returns the renderer so that the caller can
// enter its instance ID in the scene mapping.
MeshRenderer* AddPatch(Scene& scene, Shader& shader, const char* name, const Vector3f& edgeS, const Vector3f& edgeT,
                       const ColorRGBAf& colour, const Vector4f& stInSystem)
{
    Mesh* mesh = MakePatch(name, edgeS, edgeT);
    Material* material = New<Material>();
    material->SetShader(&shader);
    material->SetColor(Lumaq::FastPropertyName("_Color"), colour);
    GameObject* go = scene.AddPlain(name);
    auto* filter = New<MeshFilter>();
    go->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    // The system fills the atlas's lower half.
    renderer->GetRendererData().realtimeLightmapIndex = 0;
    // Scale is in x and y, offset in z and w. The system is 8 high in an atlas of 16, so both
    // vertical values are halved. The wall's (0.5, 1, 0.5, 0) becomes (0.5, 0.5, 0.5, 0), which is
    // columns 8 to 15 and rows 0 to 7.
    renderer->GetRendererData().realtimeLightmapST = Vector4f(stInSystem.x, stInSystem.y * 0.5f, stInSystem.z,
                                                              stInSystem.w * 0.5f);
    scene.objects.insert(scene.objects.end(), {mesh, material, filter, renderer});
    return renderer;
}

int MakeFloorWallScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    Transform* eye = camera->GetGameObject().QueryComponent<Transform>();
    eye->SetPosition(kEye);
    Quaternionf rotation;
    // From (1, 2, 4) the look vector ends at (1, 0.6, 0.8), in front of the corner and midway
    // along it, so floor and wall are both in view.
    LookRotationToQuaternion(Normalize(kLook), Vector3f(0, 1, 0), rotation);
    eye->SetRotation(rotation);
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    if (shader == nullptr || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in shader is missing\n");
        return 1;
    }
    auto* settings = New<LightmapSettings>();
    // Irradiance alone: no directionality texture modulates the lightmap.
    settings->SetLightmapsMode(LightmapSettings::kNonDirectional);
    GISettings& gi = settings->GetWritableGISettings();
    // With baked lightmaps off, the bounced light in the picture has to come from the realtime
    // solve.
    gi.m_EnableRealtimeLightmaps = true;
    gi.m_EnableBakedLightmaps = false;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kFloorWallAtlas;
    atlas.atlasHash = Hash128(0xF100, 0x3);
    atlas.firstSystemId = 0;
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation system;
    system.rendererIndex = 0;
    // The system owns entries 0 and 1 of the mapping's renderer list, which the loop below fills
    // with the floor and then the wall. Another patch needs a larger size here as well as its own
    // entry there.
    system.rendererSize = 2;
    system.inputSystemHash = Current().inputSystemHash;
    system.radiositySystemHash = Current().radiositySystemHash;
    mapping.GetSystems().push_back(system);

    // The floor spans x and z in [0, 2] (s along z, t along x), the wall x
    // and y in [0, 2] at z = 0, as the precompute's quads have them.
    const MeshRenderer* floor = AddPatch(scene, *shader, "Floor", Vector3f(0, 0, 2), Vector3f(2, 0, 0),
                                         ColorRGBAf(1, 1, 1, 1), Vector4f(0.5f, 1, 0, 0));
    const MeshRenderer* wall = AddPatch(scene, *shader, "Wall", Vector3f(2, 0, 0), Vector3f(0, 2, 0),
                                        ColorRGBAf(1, 0, 0, 1), Vector4f(0.5f, 1, 0.5f, 0));
    for (const MeshRenderer* renderer : {floor, wall})
    {
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(renderer->GetInstanceID());
        // The same values that AddPatch was given, but left unhalved, since this record is
        // relative to the system and not to the atlas. The two must be changed together.
        record.dynamicLightmapSTInSystem = renderer == floor ? Vector4f(0.5f, 1, 0, 0) : Vector4f(0.5f, 1, 0.5f, 0);
        record.systemId = 0;
        mapping.GetRenderers().push_back(record);
    }
    mapping.BuildRemapTables();
    scene.objects.push_back(settings);

    GameObject* sun = scene.AddPlain("Sun");
    // The light goes down and towards -z, so it reaches both the floor, which faces +y, and the
    // wall, which faces +z. The cosines are about 0.81 and 0.57, so the red wall has direct light
    // to pass on to the floor.
    LookRotationToQuaternion(Normalize(kSunDirection), Vector3f(0, 1, 0), rotation);
    sun->QueryComponent<Transform>()->SetRotation(rotation);
    auto* light = New<Light>();
    sun->AddComponentInternal(light);
    light->SetType(kLightDirectional);
    light->SetIntensity(kSunIntensity);
    scene.objects.push_back(light);

    auto* render = New<RenderSettings>();
    // The flat mode takes its light from the sky colour; the other two colours are black.
    render->SetAmbient(RenderSettings::kAmbientFlat, kSky, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
    scene.objects.push_back(render);
    return 0;
}

// At frame 120: the irradiance atlas's words and the system's albedo as the
// meta pass rendered it, for floorwall_reference.py.
class FloorWallController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 120)
            return;
        const LightmapSettings* settings = GetLightmapSettingsPtr();
        EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
        // The system is looked up by its radiosity hash, the one MakeFloorWallScene stored in the
        // mapping.
        SystemCoreData* data =
            manager != nullptr ? manager->GetDataManager().GetSystemData(Current().radiositySystemHash) : nullptr;
        int width = 0, height = 0;
        // Each test guards the next, and the last one fills in the width and height used for the
        // dump.
        if (settings == nullptr || settings->GetSharedData().realtimeLightmapCount != 1 || data == nullptr ||
            data->albedoTextureData == nullptr || !data->GetAlbedoSize(width, height))
        {
            // Tells how far loading got; a loading value of -1 means there was no manager to ask.
            std::fprintf(stderr, "no realtime lightmap or no albedo: %u records, data %s, albedo %s, loading %d\n",
                         settings != nullptr ? settings->GetSharedData().realtimeLightmapCount : 0u,
                         data != nullptr ? "loaded" : "missing",
                         data != nullptr && data->albedoTextureData != nullptr ? "made" : "missing",
                         manager != nullptr ? int(manager->IsLoading()) : -1);
            std::exit(1);
        }
        auto* irradiance = dynamic_cast<Texture2D*>(
            Texture::FindTextureByID(settings->GetSharedData().GetRealtimeLightmapIDs(0).lightmap));
        ImageReference image;
        if (irradiance == nullptr || !irradiance->GetWriteImageReference(&image, 0, 0) ||
            image.GetWidth() != kFloorWallAtlas)
        {
            std::fprintf(stderr, "no irradiance atlas of the atlas's size\n");
            std::exit(1);
        }
        std::ofstream out(Current().dump, std::ios::binary);
        for (int y = 0; y < image.GetHeight(); ++y)
            out.write(reinterpret_cast<const char*>(image.GetRowPtr(y)), image.GetWidth() * 4);
        // The albedo follows straight after the atlas rows with no header between them, so the
        // reader has to know the sizes. Widening the width first keeps the whole product in the
        // stream's larger type.
        out.write(reinterpret_cast<const char*>(data->albedoTextureData), std::streamsize(width) * height * 4);
        out.close();
        // Printed after the dump is written. The test waits for this line, so a run that never
        // reaches frame 120 does not pass.
        std::fprintf(stderr, "irradiance atlas '%s'\n", irradiance->GetName());
        std::exit(out ? 0 : 1);
    }
};
} // namespace

TEST(PlayerRealtimeGIDeathTest, AWhiteFloorBesideARedWallGetsTheBounceNumpySolvesAndIsDrawnWithIt)
{
    const std::string bundle = CopyOfBuiltBundle("gi-floorwall");
    ASSERT_FALSE(bundle.empty());
    const std::string folder = bundle + "/Data/GI/level0";
    std::filesystem::create_directories(bundle + "/Data/GI");
    std::filesystem::copy(VORLA_GI_TEST_DATA "/floorwall", folder, std::filesystem::copy_options::recursive);
    // Naming the system replaces the default "corner", and both hashes in Current() are
    // overwritten for this scene.
    ASSERT_TRUE(ReadManifest(folder, Current(), kFloorWall));
    Current().dump = bundle + "/floorwall.raw";
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeFloorWallScene), ::testing::ExitedWithCode(0), "");

    const std::string frames = MakeTestFolder("gi-floorwall-frames");
    // The bundle is played twice. This run makes the picture, captured every 60 frames, and the
    // run in the child below reads the textures from memory. Both are taken at frame 120, so the
    // reference compares like with like.
    const PlayerRun run = RunPlayer("gi-floorwall", bundle, frames, 120, 60);
    ASSERT_EQ(run.status, 0) << run.output;
    // The limit of 130 leaves room past frame 120, where the controller ends the process itself.
    EXPECT_EXIT(std::exit(RunPlayerHere("gi-floorwall", bundle, *new FloorWallController(), 130)),
                ::testing::ExitedWithCode(0), "irradiance atlas");
    int status = -1;
    // One call checks both results: the dumped light against the solved bounce, and the captured
    // picture against that light.
    const std::string compare =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/floorwall_reference.py' '" +
                       folder + "' '" + Current().dump + "' '" + Capture(frames, 120) + "' 2>&1",
                   &status);
    EXPECT_EQ(0, status) << compare << run.output.substr(0, 4000);
    std::printf("%s", compare.c_str());
}
