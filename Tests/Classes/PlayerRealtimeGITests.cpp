// Realtime GI in the whole player: the app's first scene sync prepares the GI
// kit once, which starts its worker threads by the tier's CPU-usage rule; a
// scene with a GI data folder gets its realtime lightmap record, whose third
// texture holds each system's precomputed RGBX image at its atlas offset.
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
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
    const std::string output = RunCommand("HOME='" + folder + "' '" + product.substr(0, product.rfind('/')) +
                                              "/vorla-player' --headless --frames 120 --persistent '" + folder +
                                              "' 2>&1",
                                          &status);
    ASSERT_EQ(status, 0) << output.substr(0, 2000);
    // The app's data keeps the tiers' default usage.
    const int threads =
        ThreadCountForCPUUsage(TierGraphicsSettings().realtimeGICPUUsage, int(sysconf(_SC_NPROCESSORS_ONLN)));
    const std::string line = "Setting up " + std::to_string(threads) + " worker threads for Enlighten.\n";
    EXPECT_EQ(1u, Occurrences(output, line)) << output.substr(0, 4000);
    EXPECT_EQ(1u, Occurrences(output, "worker threads for Enlighten."));
}

namespace
{
using namespace playerscene;

// The corner scene's one 8 x 4 system, at (4, 6) of a 16 x 16 atlas.
constexpr int kAtlasSize = 16;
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
GIFolderScene& Current()
{
    static GIFolderScene scene;
    return scene;
}

// 32 hexadecimal digits, the bytes in memory order as Hash128ToString writes them.
bool HexToHash128(const std::string& text, Hash128& hash)
{
    if (text.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return Hash128ToString(hash).c_str() == text;
}

bool ReadManifest(const std::string& folder, GIFolderScene& scene)
{
    std::ifstream in(folder + "/gi_manifest.txt");
    std::string kind, name, input, radiosity;
    while (in >> kind >> name >> input >> radiosity)
    {
        if (kind == "system" && name == kSystem)
            return HexToHash128(input, scene.inputSystemHash) && HexToHash128(radiosity, scene.radiositySystemHash);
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
    atlas.firstSystemId = 0;
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation system;
    system.atlasIndex = 0;
    system.atlasOffsetX = kOffsetX;
    system.atlasOffsetY = kOffsetY;
    system.inputSystemHash = Current().inputSystemHash;
    system.radiositySystemHash = Current().radiositySystemHash;
    mapping.GetSystems().push_back(system);
    mapping.BuildRemapTables();
    scene.objects.push_back(settings);
    return 0;
}

class RealtimeLightmapController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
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
        auto* third = dynamic_cast<Texture2D*>(Texture::FindTextureByID(ids.reserved));
        std::fprintf(stderr, "irradiance atlas '%s'\n", irradiance != nullptr ? irradiance->GetName() : "(none)");
        ImageReference image;
        if (third == nullptr || !third->GetWriteImageReference(&image, 0, 0) || image.GetWidth() != kAtlasSize)
        {
            std::fprintf(stderr, "no third texture of the atlas's size\n");
            std::exit(1);
        }
        std::ofstream out(Current().dump, std::ios::binary);
        for (int y = 0; y < image.GetHeight(); ++y)
            out.write(reinterpret_cast<const char*>(image.GetRowPtr(y)), image.GetWidth() * 4);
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
    std::filesystem::create_directories(bundle + "/Data/GI");
    std::filesystem::copy(VORLA_GI_TEST_DATA "/corner", folder, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(ReadManifest(folder, Current()));
    Current().dump = bundle + "/atlas-rgbx.raw";
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeGIScene), ::testing::ExitedWithCode(0), "");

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
