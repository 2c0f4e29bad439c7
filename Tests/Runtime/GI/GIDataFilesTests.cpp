/*
 * Checks how GI data is located, opened and read, and how the system textures for GI are built.
 * The path tests go from a hash or a scene path to a relative and then an absolute path, and the
 * opening tests carry such a path on to a file on disk or inside a mounted archive. The loading
 * tests feed hand-made byte streams whose sizes disagree with their content, and expect a refusal.
 * The texture tests set the device capabilities themselves, since these decide which format is
 * chosen.
 */
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/EnlightenDataPath.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Support/GeoMemoryStream.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace geotests;

namespace
{
// Two different leading bytes let the path test tell the folder, made from the first byte alone,
// from the file name, made from the whole hash.
Hash128 AbZeroHash()
{
    Hash128 hash;
    hash.hashData.bytes[0] = 0xAB;
    hash.hashData.bytes[1] = 0x01;
    return hash;
}
} // namespace

TEST(GIDataFiles, HashPathHasTwoDigitFolderAndFullHashName)
{
    const core::string extension = AppendPathNameExtension("iws", GetCurrentPlatformExtension(Enlighten::eSolverDefault));
    // The folder repeats the first two digits of the name, and the platform extension follows the
    // data extension.
    EXPECT_EQ("ab/ab010000000000000000000000000000.iws.neo", GetRelativeHashFilePath(AbZeroHash(), extension));
    EXPECT_EQ("/data/GI/Main/ab/x.vis", GetAbsoluteHashFilePath("/data/GI/Main", "ab/x.vis"));
}

TEST(GIDataFiles, PlatformExtensionsBySolverType)
{
    // Solver -1 gives the same extension as 5. Numbers with no extension of their own, such as 6
    // and 99, give "nil" and not an empty or null string.
    const struct
    {
        int solver;
        const char* extension;
    } cases[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "nil"}, {4, "nil"}, {5, "neo"}, {-1, "neo"}, {6, "nil"}, {99, "nil"}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.extension, GetCurrentPlatformExtension(Enlighten::eSolverType(c.solver))) << c.solver;

    // The casts pick the overload, as a bare nullptr would be ambiguous. A null object counts as
    // "ref", the same as a recorded solver type of 0.
    EXPECT_STREQ("ref", GetPlatformSpecificExtension(static_cast<const Enlighten::InputWorkspace*>(nullptr)));
    EXPECT_STREQ("ref", GetPlatformSpecificExtension(static_cast<const Enlighten::RadSystemCore*>(nullptr)));
    EXPECT_STREQ("ref", GetPlatformSpecificExtension(static_cast<const Enlighten::RadProbeSetCore*>(nullptr)));
    // Value-initialised, so the header starts as zeros and each case changes nothing but the
    // solver type.
    Enlighten::RadSystemCore core{};
    const struct
    {
        int recorded;
        const char* extension;
    } recorded[] = {{1, "sse"}, {5, "neo"}, {9, "nil"}, {0, "ref"}};
    for (const auto& c : recorded)
    {
        core.m_Header.m_SolverType = c.recorded;
        EXPECT_STREQ(c.extension, GetPlatformSpecificExtension(&core)) << c.recorded;
    }
}

TEST(GIDataFiles, OpenReportsTheLastPathTriedUnlessQuiet)
{
    const std::string folder = MakeTestFolder("gifiles");
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before it is opened below.
    std::ofstream(folder + "/present.bin") << "x";
    FileAccessor present;
    EXPECT_TRUE(OpenFileForReading(present, folder.c_str(), "present.bin", false));
    present.Close();

    {
        LogCapture log;
        FileAccessor missing;
        EXPECT_FALSE(OpenFileForReading(missing, folder.c_str(), "ab/missing.vis", false));
        EXPECT_EQ(1u, log.Count("Failed opening GI file at relative path: 'ab/missing.vis'. Absolute path: '" + folder +
                                "/ab/missing.vis'.\n"));
    }
    {
        LogCapture log;
        FileAccessor missing;
        // The last argument is the quiet flag: the result is still false, but nothing may be
        // logged.
        EXPECT_FALSE(OpenFileForReading(missing, folder.c_str(), "ab/missing.vis", true));
        EXPECT_EQ("", log.Text());
    }
}

TEST(GIDataFiles, ChartMaskSizesAreCheckedAgainstTheBytesLeft)
{
    // 0 × 5: loads, keeps no indices.
    {
        // The stream ends right after the two sizes, so success also shows that an empty mask
        // needs no texel data.
        MemoryStream stream(Bytes().U32(0).U32(5).Data());
        ChartMask* mask = ChartMask::Create(0, 0);
        EXPECT_TRUE(mask->Load(stream));
        EXPECT_EQ(nullptr, mask->data);
        mask->Release();
    }
    // 65536 × 65536 wraps to zero in 32 bits; here it is 2^34 bytes the file does not hold.
    {
        MemoryStream stream(Bytes().U32(65536).U32(65536).U32(7).Data());
        ChartMask* mask = ChartMask::Create(0, 0);
        EXPECT_FALSE(mask->Load(stream));
        EXPECT_EQ(nullptr, mask->data);
        // A failed load leaves the mask object alive, and the caller still has to release it.
        mask->Release();
    }
    // Two negative sizes give a positive count but no mask.
    {
        // -2 times -3 is 6 and six texels do follow, so a check of the product against the bytes
        // left would pass. The signs have to be checked on their own.
        MemoryStream stream(Bytes().U32(uint32_t(-2)).U32(uint32_t(-3)).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Data());
        ChartMask* mask = ChartMask::Create(0, 0);
        EXPECT_FALSE(mask->Load(stream));
        EXPECT_EQ(nullptr, mask->data);
        mask->Release();
    }
    // A whole 2 × 2 mask, and one that is a texel short.
    {
        // Four texels of 4 bytes need 16 bytes after the sizes. The first stream holds exactly
        // that, the second only 12.
        MemoryStream stream(Bytes().U32(2).U32(2).U32(1).U32(1).U32(2).U32(3).Data());
        ChartMask* mask = ChartMask::Create(0, 0);
        ASSERT_TRUE(mask->Load(stream));
        EXPECT_EQ(2, mask->width);
        EXPECT_EQ(3u, mask->data[3]);
        mask->Release();
        MemoryStream shortStream(Bytes().U32(2).U32(2).U32(1).U32(1).U32(2).Data());
        ChartMask* shortMask = ChartMask::Create(0, 0);
        EXPECT_FALSE(shortMask->Load(shortStream));
        shortMask->Release();
    }
}

TEST(GIDataFiles, VisibilityLengthBeyondTheFileFailsBeforeAllocating)
{
    // Each stream starts with the byte length of the block that follows. This one announces 2^31
    // bytes while only 8 are left.
    MemoryStream claims2GiB(Bytes().U32(0x80000000u).U32(0x31534956u).U32(0).Data());
    EXPECT_EQ(nullptr, LoadStream<Enlighten::PrecomputedVisibilityData>(claims2GiB));
    // A block whose own count exceeds its length is refused by the kit.
    MemoryStream lying(Bytes().U32(12).U32(0x31534956u).U32(100).F32(1).Data());
    EXPECT_EQ(nullptr, LoadStream<Enlighten::PrecomputedVisibilityData>(lying));
    MemoryStream whole(Bytes().U32(12).U32(0x31534956u).U32(1).F32(0.5f).Data());
    Enlighten::PrecomputedVisibilityData* data = LoadStream<Enlighten::PrecomputedVisibilityData>(whole);
    EXPECT_NE(nullptr, data);
    // A loaded block belongs to the caller, who hands it back to the Geo allocator.
    Geo::AlignedFree(data);
}

namespace
{
// Adds nothing to its base; it only gives these tests a suite name of their own.
class GISystemTextureTest : public texturetests::TextureDeviceTest
{
};
} // namespace

TEST_F(GISystemTextureTest, IrradianceWithoutRGB9e5IsRGBMWithUsage9AndBilinear)
{
    // The capability is set by hand in both directions. Without it the texture falls back to
    // RGBA32 and carries usage mode 9 to mark the encoding; with it the same call gives the float
    // format and usage mode 0.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = false;
    Texture2D* texture = BuildSystemTexture(16, 8, kGITextureTypeIrradiance);
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Vorla GI (16x8) Irradiance RGBM", texture->GetName());
    EXPECT_EQ(kTexFormatRGBA32, texture->GetDataFormat());
    EXPECT_EQ(9, int(texture->GetUsageMode()));
    EXPECT_NE(0, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(8, texture->GetDataHeight());
    EXPECT_EQ(61, int(texture->GetHideFlags()));
    EXPECT_EQ(int(kTexWrapClamp), texture->GetSettings().m_WrapU);
    texturetests::DestroyTexture(texture);

    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = true;
    texture = BuildSystemTexture(16, 8, kGITextureTypeIrradiance);
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Vorla GI (16x8) Irradiance RGB9e5", texture->GetName());
    EXPECT_EQ(kTexFormatRGB9e5Float, texture->GetDataFormat());
    EXPECT_EQ(0, int(texture->GetUsageMode()));
    texturetests::DestroyTexture(texture);
}

TEST_F(GISystemTextureTest, TypesGiveTheirSuffixFormatColourSpaceAndFilter)
{
    // Needed for the emissive row, which expects the half-float format.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = true;
    const struct
    {
        GITextureType type;
        const char* name;
        TextureFormat format;
        int usage;
        TextureColorSpace colorSpace;
        bool point;
    } cases[] = {
        {kGITextureTypeCharting, "Vorla GI (4x2) Charting", kTexFormatRGBA32, 0, kTexColorSpaceSRGB, true},
        {kGITextureTypeEmissive, "Vorla GI (4x2) Emissive fp16", kTexFormatRGBAHalf, 0, kTexColorSpaceLinear, true},
        {kGITextureTypeDirectionality, "Vorla GI (4x2) Realtime Directionality", kTexFormatRGBA32, 0,
         kTexColorSpaceLinear, false},
        {kGITextureTypeBaked, "Vorla GI (4x2) Baked", kTexFormatRGBA32, 2, kTexColorSpaceSRGB, false},
        {kGITextureTypeBakedAlbedo, "Vorla GI (4x2) Baked Albedo", kTexFormatARGB32, 0, kTexColorSpaceSRGB, true},
        {kGITextureTypeBakedTexelValidity, "Vorla GI (4x2) Baked Texel Validity", kTexFormatRGBA32, 0,
         kTexColorSpaceSRGB, true},
    };
    for (const auto& c : cases)
    {
        Texture2D* texture = BuildSystemTexture(4, 2, c.type);
        ASSERT_NE(nullptr, texture) << c.name;
        EXPECT_STREQ(c.name, texture->GetName());
        EXPECT_EQ(c.format, texture->GetDataFormat()) << c.name;
        EXPECT_EQ(c.usage, int(texture->GetUsageMode())) << c.name;
        EXPECT_EQ(c.colorSpace, texture->GetStoredColorSpace()) << c.name;
        // Filter mode 0 is what the table calls point; the other rows only have to differ from it.
        EXPECT_EQ(c.point, texture->GetSettings().m_FilterMode == 0) << c.name;
        const SharedTextureData* data = texture->GetTextureData();
        bool zero = true;
        // A 4 x 2 texture has 8 texels, so this covers 32 bytes for the 4-byte formats and 64 for
        // half floats. New textures must start out black, not with leftover memory.
        for (size_t i = 0; i < size_t(GetBytesFromTextureFormat(c.format)) * 8; ++i)
            zero = zero && data->GetData()[i] == 0;
        EXPECT_TRUE(zero) << c.name;
        texturetests::DestroyTexture(texture);
    }
}

TEST_F(GISystemTextureTest, UnknownTypesLogAndGiveRGBA)
{
    // An unhandled type is not fatal: it logs once and still gives a usable RGBA32 texture, whose
    // name ends after the size because there is no suffix for it.
    for (int type : {8, 13, 40})
    {
        LogCapture log;
        Texture2D* texture = BuildSystemTexture(16, 8, GITextureType(type));
        EXPECT_EQ(1u, log.Count("Explicitly handle all the GI texture types in BuildSystemTexture.")) << type;
        ASSERT_NE(nullptr, texture);
        EXPECT_STREQ("Vorla GI (16x8)", texture->GetName());
        EXPECT_EQ(kTexFormatRGBA32, texture->GetDataFormat());
        EXPECT_EQ(kTexColorSpaceSRGB, texture->GetStoredColorSpace());
        texturetests::DestroyTexture(texture);
    }
}

TEST(GIDataFiles, SceneDataFolderIsGIAndTheSceneNameBesideTheScene)
{
    // The last path component loses its extension, if it has one, and "GI" is put in front of it.
    // A scene without a folder gives a relative path, and an archive prefix is kept like any other
    // folder.
    const struct
    {
        const char* scene;
        const char* folder;
    } cases[] = {{"Levels/Main.vorla", "Levels/GI/Main"},
                 {"Levels/Main", "Levels/GI/Main"},
                 {"Main.scene", "GI/Main"},
                 {"archive:/CAB-12/BuildPlayer-Main", "archive:/CAB-12/GI/BuildPlayer-Main"}};
    for (const auto& c : cases)
    {
        core::string folder;
        GetEnlightenDataPathFromScenePath(c.scene, folder);
        EXPECT_EQ(c.folder, folder) << c.scene;
    }
    // Starts out filled to show that a failed lookup clears the output and does not leave the old
    // path in place.
    core::string path = "stale";
    GetEnlightenLoadingPathForSceneHandle(12345, path);
    EXPECT_EQ("", path) << "no scene has the handle";
}

// Scenes inside archives keep their data two levels up, in "Lightmaps".
TEST(GIDataFiles, AnArchiveScenesDataIsFoundInItsLightmapsFolder)
{
    const std::string folder = MakeTestFolder("giarchive");
    archivetest::Options options;
    const std::string archivePath = folder + "/scene.vorla3d";
    {
        std::ofstream out(archivePath, std::ios::binary);
        // The entry is stored under "Lightmaps" only, so the open below, which asks for "GI/Main",
        // can succeed only through the second place.
        out << archivetest::WriteArchive({{"Lightmaps/ab/present.vis", "data"}}, options);
    }
    ArchiveFileSystem archive(kMemFile, "archive:/CAB-77");
    ASSERT_TRUE(archive.MountArchive(archivePath.c_str(), nullptr));
    // The archive first reads its own file, then is registered with the global file system so that
    // paths under its prefix reach it.
    ASSERT_TRUE(GetFileSystem().MountHandler(&archive));
    {
        LogCapture log;
        FileAccessor file;
        // Two levels up from "archive:/CAB-77/GI/Main" is "archive:/CAB-77", where
        // "Lightmaps/ab/present.vis" exists. The miss at the first place must not be logged, as
        // the open as a whole succeeds.
        EXPECT_TRUE(OpenFileForReading(file, "archive:/CAB-77/GI/Main", "ab/present.vis", false));
        EXPECT_EQ("", log.Text());
        char bytes[4] = {};
        uint64_t read = 0;
        EXPECT_TRUE(file.Read(4, bytes, &read));
        EXPECT_EQ(std::string("data"), std::string(bytes, 4));
        file.Close();
    }
    {
        LogCapture log;
        FileAccessor file;
        EXPECT_FALSE(OpenFileForReading(file, "archive:/CAB-77/GI/Main", "ab/missing.vis", false));
        // When both places fail there is one message, and it names the second path, since that was
        // the last one tried.
        EXPECT_EQ(1u, log.Count("Failed opening GI file at relative path: 'ab/missing.vis'. Absolute path: "
                                "'archive:/CAB-77/Lightmaps/ab/missing.vis'.\n"))
            << log.Text();
    }
    // The archive is a local object, so it must leave the global file system before it goes out of
    // scope.
    GetFileSystem().UnmountHandler(&archive);
}
