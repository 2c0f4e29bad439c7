/*
 * Checks how texture sampling settings are stored, limited and passed to the device, and how
 * textures are named, found, reloaded and streamed. Textures act on a recording device, and the
 * tests read back its lists of sampling calls, names, uploads and deletions. Many tests clear
 * those lists once the texture exists, so that creation does not count. The anisotropy limits and
 * mode, the master texture limit and the graphics caps are global, so their values outlive a
 * single call and the order of changes matters. Streamed textures take a longer path: a side file
 * is written, a read is queued by the threaded awake, and the main-thread awake completes it.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace texturetests;

namespace
{
// Finds device records by texture handle. Sampling can thus be checked either on a real texture or
// on a bare handle number that no texture owns.
class TextureBaseTest : public TextureDeviceTest
{
protected:
    // The last sampling parameters the device got for the handle.
    const GfxTextureSamplingParams* LastSampling(TextureID id)
    {
        // Records are appended, so the search runs from the newest back and the first match is the
        // latest state. The result points into the device's own list; read it before further calls
        // add to or clear that list.
        for (auto it = Device().sampling.rbegin(); it != Device().sampling.rend(); ++it)
            if (it->id == id.m_ID)
                return &it->params;
        // Null means the device got no sampling call for this handle, which is why callers test
        // the pointer before a row's checks.
        return nullptr;
    }
    // Tells a repeated call with equal values from no call at all, which the last parameters alone
    // cannot show.
    size_t SamplingCount(TextureID id)
    {
        size_t count = 0;
        for (const RecordedSampling& s : Device().sampling)
            count += s.id == id.m_ID ? 1 : 0;
        return count;
    }
    void ApplyOn(const TextureSettings& settings, TextureDimension dim, bool mips, bool npot)
    {
        // Handle 77 is only a key for LastSampling. Colour space and shadow sampling stay fixed,
        // so that a case varies just the dimension, mips and power-of-two state.
        settings.Apply(Device(), TextureID(77), dim, mips, kTexColorSpaceLinear, kShadowSamplingRawDepth, npot);
    }
};

// Stores the values exactly as given, with no clamping; tests pass out-of-range numbers such as
// filter 7 or wrap 9 through it. Reset comes first so that the fields not set here, such as the
// mip bias, hold defaults.
TextureSettings Settings(int filter, int aniso, int wrap = kTexWrapRepeat)
{
    TextureSettings settings;
    settings.Reset();
    settings.m_FilterMode = filter;
    settings.m_Aniso = aniso;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = wrap;
    return settings;
}
} // namespace

TEST_F(TextureBaseTest, EffectiveFilterAndAnisotropyFollowMipsAndUserLimits)
{
    struct Case
    {
        // The stored request comes first, then the mip state and user limits it meets, then what
        // the device must receive.
        int filter, aniso;
        bool mips;
        int minimum, maximum;
        int appliedFilter, appliedAniso;
    };
    // Trilinear needs mips and otherwise drops to bilinear. A level of 3 rises to the minimum 9,
    // and 20 falls to the maximum 16. Nearest filtering forces level 1, and a stored 0 also gives
    // 1 even though the minimum is 9, so the minimum does not lift a texture that has anisotropy
    // turned off.
    const Case cases[] = {
        {kTexFilterTrilinear, 1, false, 1, 16, kTexFilterBilinear, 1},
        {kTexFilterTrilinear, 1, true, 1, 16, kTexFilterTrilinear, 1},
        {kTexFilterBilinear, 3, true, 9, 16, kTexFilterBilinear, 9},
        {kTexFilterBilinear, 20, true, 1, 16, kTexFilterBilinear, 16},
        {kTexFilterNearest, 8, true, 1, 16, kTexFilterNearest, 1},
        {kTexFilterBilinear, 0, true, 9, 16, kTexFilterBilinear, 1},
        {kTexFilterBilinear, 4, true, 1, 1, kTexFilterBilinear, 1},
    };
    for (const Case& c : cases)
    {
        // The limits are static and are read when settings are applied, so they must be set before
        // ApplyOn.
        TextureSettings::SetAnisoLimits(c.minimum, c.maximum);
        TextureSettings settings = Settings(c.filter, c.aniso);
        ApplyOn(settings, kTexDim2D, c.mips, false);
        const GfxTextureSamplingParams* applied = LastSampling(TextureID(77));
        ASSERT_NE(applied, nullptr);
        EXPECT_EQ(applied->filter, c.appliedFilter) << c.filter << " " << c.aniso;
        EXPECT_EQ(applied->anisoLevel, c.appliedAniso) << c.filter << " " << c.aniso;
        EXPECT_EQ(applied->hasMipMaps, c.mips);
        // The fallback is worked out for the device call alone. The stored filter must survive, so
        // that trilinear can return once the texture has mips.
        EXPECT_EQ(settings.m_FilterMode, c.filter);
    }
    // Puts back the range 1 to 16, because the last row leaves a maximum of 1 that would flatten
    // anisotropy in later tests.
    TextureSettings::SetAnisoLimits(1, 16);
}

TEST_F(TextureBaseTest, WrapsClampForLimitedNPOTAndMirrorOnceFallsBackWithAWarning)
{
    struct Case
    {
        // With 0 or 1, non-power-of-two 2D textures are forced to clamp; with 2 they keep their
        // wrap mode.
        int npotSupport;
        bool mirrorOnce;
        TextureDimension dim;
        bool npot;
        int stored, applied;
        bool warns;
    };
    // The forced clamp needs three things together: limited support, a 2D texture and a
    // non-power-of-two size. Changing any one of them, as rows three to six do, keeps the stored
    // mode. The last two rows show out-of-range values being clamped on the way to the device: 9
    // becomes mirror once and -4 becomes repeat.
    const Case cases[] = {
        {1, true, kTexDim2D, true, kTexWrapRepeat, kTexWrapClamp, false},
        {0, true, kTexDim2D, true, kTexWrapMirror, kTexWrapClamp, false},
        {2, true, kTexDim2D, true, kTexWrapRepeat, kTexWrapRepeat, false},
        {1, true, kTexDim3D, true, kTexWrapRepeat, kTexWrapRepeat, false},
        {1, true, kTexDimCUBE, true, kTexWrapMirror, kTexWrapMirror, false},
        {1, true, kTexDim2D, false, kTexWrapRepeat, kTexWrapRepeat, false},
        {2, false, kTexDim2D, false, kTexWrapMirrorOnce, kTexWrapMirror, true},
        {2, true, kTexDim2D, false, kTexWrapMirrorOnce, kTexWrapMirrorOnce, false},
        {2, true, kTexDim2D, false, 9, kTexWrapMirrorOnce, false},
        {2, true, kTexDim2D, false, -4, kTexWrapRepeat, false},
    };
    for (const Case& c : cases)
    {
        // Both caps are written for every row, so no row depends on what the one before it left
        // behind.
        GetGraphicsCaps().npotTextureSupport = c.npotSupport;
        GetGraphicsCaps().hasMirrorOnce = c.mirrorOnce;
        // A fresh capture per row keeps an earlier row's warning out of this count.
        LogCapture log;
        ApplyOn(Settings(kTexFilterBilinear, 1, c.stored), c.dim, false, c.npot);
        const GfxTextureSamplingParams* applied = LastSampling(TextureID(77));
        ASSERT_NE(applied, nullptr);
        EXPECT_EQ(applied->wrapU, c.applied) << c.stored;
        EXPECT_EQ(applied->wrapV, c.applied) << c.stored;
        EXPECT_EQ(applied->wrapW, c.applied) << c.stored;
        // All three axes ask for mirror once in the warning row, yet exactly one message is
        // expected, not one per axis.
        EXPECT_EQ(log.Count("Using mirror once texture wrap mode which is not supported by the platform."),
                  c.warns ? 1u : 0u);
    }
}

// Filter 7 becomes 2, wrap 5 becomes 3 and wrap -2 becomes 0. Anisotropy 33 and bias -9.5 pass
// through unchanged; anisotropy is limited later, when the settings are applied.
TEST(TextureSettings, ConsistencyClampsFilterAndWrapsOnly)
{
    TextureSettings settings = Settings(7, 33, 5);
    settings.m_WrapV = -2;
    settings.m_MipBias = -9.5f;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_WrapU, 3);
    EXPECT_EQ(settings.m_WrapV, 0);
    EXPECT_EQ(settings.m_WrapW, 3);
    EXPECT_EQ(settings.m_Aniso, 33);
    EXPECT_EQ(settings.m_MipBias, -9.5f);
}

TEST(TextureSettings, OutOfRangeAnisoLimitsAreLoggedAndKept)
{
    LogCapture log;
    // Each bound is checked on its own, so one call gives two messages. The values are stored all
    // the same: the check reports and does not clamp.
    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    EXPECT_EQ(TextureSettings::GetUserMinAniso(), 0);
    EXPECT_EQ(TextureSettings::GetUserMaxAniso(), 17);
    // Since the bad limits were really stored, they have to be replaced before another test
    // applies settings.
    TextureSettings::SetAnisoLimits(1, 16);
}

namespace
{
// The stored form of the first version: one wrap for all axes.
struct GLTextureSettingsVersion1
{
    int m_FilterMode = 2;
    int m_Aniso = 5;
    float m_MipBias = 0.5f;
    int m_WrapMode = 2;
    // When false, the wrap is missing from both the type tree and the bytes, because the same
    // Transfer produces the two.
    bool withWrap = true;
    static const char* GetTypeString() { return "GLTextureSettings"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Marks the data as version 1, so that the reader takes its path for a single wrap value.
        transfer.SetVersion(1);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        if (withWrap)
            transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// Writes the old form and reads it into current settings. The tree must be generated from the same
// object as the bytes, since it tells the safe reader which fields exist and where.
TextureSettings ReadVersion1(GLTextureSettingsVersion1 old, int currentU)
{
    TypeTree tree;
    GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = WriteValue(old);
    // V and W start at 1 while U gets the caller's value. A result with three equal wraps
    // therefore proves that the reader spread one value over the axes.
    TextureSettings settings = Settings(0, 1, 1);
    settings.m_WrapU = currentU;
    SafeReadValue(settings, tree, bytes);
    return settings;
}
} // namespace

TEST(TextureSettings, StoredFormsOfBothVersionsRead)
{
    // The stored wrap 2 must replace both the starting U of 0 and the V and W of 1.
    const TextureSettings one = ReadVersion1(GLTextureSettingsVersion1(), 0);
    EXPECT_EQ(one.m_FilterMode, 2);
    EXPECT_EQ(one.m_Aniso, 5);
    EXPECT_EQ(one.m_MipBias, 0.5f);
    EXPECT_EQ(one.m_WrapU, 2);
    EXPECT_EQ(one.m_WrapV, 2);
    EXPECT_EQ(one.m_WrapW, 2);

    GLTextureSettingsVersion1 withoutWrap;
    withoutWrap.withWrap = false;
    // With no stored wrap, U keeps its current 3, and that value is still copied to V and W, which
    // started at 1.
    const TextureSettings missing = ReadVersion1(withoutWrap, 3);
    EXPECT_EQ(missing.m_WrapU, 3);
    EXPECT_EQ(missing.m_WrapV, 3);
    EXPECT_EQ(missing.m_WrapW, 3);

    // Version 2: six plain values, read back through both readers.
    TextureSettings stored = Settings(1, 4);
    stored.m_MipBias = -1.25f;
    stored.m_WrapV = 1;
    stored.m_WrapW = 3;
    const std::vector<uint8_t> bytes = WriteValue(stored);
    // Six values of four bytes each, with no padding: filter, anisotropy, bias, then the wraps U,
    // V and W.
    ASSERT_EQ(bytes.size(), 24u);
    int32_t raw[6];
    // Copying into integers checks the layout itself. Index 2 holds the float bias, so its bits
    // are not compared as an integer here.
    std::memcpy(raw, bytes.data(), 24);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 4);
    EXPECT_EQ(raw[4], 1);
    EXPECT_EQ(raw[5], 3);
    TextureSettings fast = Settings(0, 0);
    // The direct reader returns how many bytes it consumed; 24 shows that nothing is left over.
    EXPECT_EQ(ReadValue(fast, bytes), 24u);
    TypeTree tree;
    GenerateTree(stored, tree);
    TextureSettings safe = Settings(0, 0);
    SafeReadValue(safe, tree, bytes);
    for (const TextureSettings* read : {&fast, &safe})
    {
        EXPECT_EQ(read->m_MipBias, -1.25f);
        EXPECT_EQ(read->m_WrapU, 0);
        EXPECT_EQ(read->m_WrapV, 1);
        EXPECT_EQ(read->m_WrapW, 3);
    }
}

TEST_F(TextureBaseTest, AnisotropicModesReapplyEveryTextureWithTheirLimits)
{
    Texture2D* texture = NewGradientTexture(8, 8);
    // Written straight into the settings, past the setter, so the device hears of level 3 only
    // when a mode change applies the settings again.
    texture->GetSettings().m_Aniso = 3;
    struct Case
    {
        Texture::AnisotropicFiltering mode;
        int applied;
    };
    // Each row moves to a mode different from the one before, which is what triggers the reapply.
    // Level 3 gives 9 when forced, 1 when disabled and 3 when enabled. Ending on the enabled mode
    // also sets up the repeated call below.
    for (const Case& c : {Case{Texture::kAnisotropicForceEnable, 9}, Case{Texture::kAnisotropicDisable, 1},
                          Case{Texture::kAnisotropicEnable, 3}})
    {
        Texture::SetAnisoLimit(c.mode);
        const GfxTextureSamplingParams* applied = LastSampling(texture->GetTextureID());
        ASSERT_NE(applied, nullptr);
        EXPECT_EQ(applied->anisoLevel, c.applied) << int(c.mode);
    }
    const size_t before = SamplingCount(texture->GetTextureID());
    Texture::SetAnisoLimit(Texture::kAnisotropicEnable);
    // Setting the mode already in force must not touch the device, hence the unchanged count.
    EXPECT_EQ(SamplingCount(texture->GetTextureID()), before);
    DestroyTexture(texture);
}

TEST_F(TextureBaseTest, SettersApplyOnlyOnChange)
{
    Texture2D* texture = NewGradientTexture(8, 8);
    const TextureID id = texture->GetTextureID();
    // Creating the texture may already have applied its sampling; only the setters' own calls
    // should count.
    Device().ClearTextureRecords();
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetAnisoLevel(1);
    texture->SetWrapMode(kTexWrapRepeat);
    texture->SetStoredColorSpace(kTexColorSpaceLinear);
    EXPECT_EQ(SamplingCount(id), 0u);
    // Changes one axis behind the setter's back. U still equals repeat, so the next SetWrapMode
    // sees a difference only if it compares all three axes.
    texture->GetSettings().m_WrapW = kTexWrapClamp;
    texture->SetWrapMode(kTexWrapRepeat);
    EXPECT_EQ(SamplingCount(id), 1u);
    EXPECT_EQ(LastSampling(id)->wrapW, kTexWrapRepeat);
    texture->SetFilterMode(kTexFilterNearest);
    EXPECT_EQ(LastSampling(id)->filter, kTexFilterNearest);
    EXPECT_EQ(SamplingCount(id), 2u);
    DestroyTexture(texture);
}

TEST_F(TextureBaseTest, RenamingReachesTheDeviceOnlyForANewNameOfAHandle)
{
    Texture2D* texture = NewTexture2D("first");
    Device().ClearTextureRecords();
    texture->SetName("first");
    EXPECT_TRUE(Device().names.empty());
    texture->SetName("second");
    ASSERT_EQ(Device().names.size(), 1u);
    // The device records a name as the handle number, a space and the new name.
    EXPECT_EQ(Device().names[0], std::to_string(texture->GetTextureID().m_ID) + " second");
    // Drops the handle but keeps the object. A later rename then changes only the object's own
    // name, as there is nothing on the device to label.
    texture->MainThreadCleanup();
    EXPECT_FALSE(texture->GetTextureID().IsValid());
    texture->SetName("third");
    EXPECT_EQ(Device().names.size(), 1u);
    EXPECT_STREQ(texture->GetName(), "third");
    DestroyTexture(texture);
}

TEST_F(TextureBaseTest, UploadedTexturesAreFoundByHandleUntilCleanedUp)
{
    Texture2D* texture = NewGradientTexture(8, 8);
    const TextureID id = texture->GetTextureID();
    // Having a handle is not enough to be found; the texture is registered when AwakeFromLoad
    // uploads it.
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Texture::FindTextureByID(id), texture);
    EXPECT_EQ(Texture::FindTextureByID(TextureID(999999)), nullptr);

    // The global sheet forgets the handle with the texture.
    ASSERT_NE(g_SharedPassContext, nullptr);
    const FastTexturePropertyName name("_TexBaseTest");
    g_SharedPassContext->properties.SetTexture(name, texture);
    EXPECT_EQ(g_SharedPassContext->properties.FindTextureProperty(name.name)->texEnv.textureID, id);
    DestroyTexture(texture);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    // The property entry outlives the texture, so it can still be looked up; only the handle
    // inside it becomes invalid.
    EXPECT_FALSE(g_SharedPassContext->properties.FindTextureProperty(name.name)->texEnv.textureID.IsValid());
}

TEST_F(TextureBaseTest, SheetsReadTheTextureThroughTheInstalledQueries)
{
    Texture2D* texture = NewGradientTexture(32, 16);
    texture->SetUsageMode(TextureUsageMode(2));
    ShaderPropertySheet sheet(kMemShader);
    const FastTexturePropertyName name("_MainTex");
    sheet.SetTexture(name, texture);
    const ShaderPropertySheet::TextureProperty* record = sheet.FindTextureProperty(name.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texEnv.textureID, texture->GetTextureID());
    EXPECT_EQ(record->texEnv.dimension, kTexDim2D);
    Vector4f texel(0, 0, 0, 0);
    // Setting the texture also fills the companion size vector. For 32 by 16 it holds 1/32, 1/16,
    // 32 and 16, four floats or 16 bytes.
    std::memcpy(&texel, sheet.GetValueData(sheet.FindVectorOffset(Lumaq::FastPropertyName("_MainTex_TexelSize"))), 16);
    EXPECT_EQ(texel, Vector4f(1.0f / 32, 1.0f / 16, 32, 16));
    DestroyTexture(texture);
}

TEST_F(TextureBaseTest, QualityLevelsDriveAnisotropyAndTheMasterLimitThroughTheInstalledHooks)
{
    Texture2D* texture = NewGradientTexture(64, 64, Texture2D::kMipmapMask, -1);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->GetSettings().m_Aniso = 2;
    Device().ClearTextureRecords();
    const QualitySettingsHooks& hooks = GetQualitySettingsHooks();
    ASSERT_NE(hooks.setAnisoLimit, nullptr);
    ASSERT_NE(hooks.setMasterTextureLimit, nullptr);
    // Goes through the installed function pointer rather than calling Texture directly, so a hook
    // wired to the wrong function would show. Stored level 2 is raised to 9.
    hooks.setAnisoLimit(Texture::kAnisotropicForceEnable);
    EXPECT_EQ(Texture::GetAnisoLimit(), Texture::kAnisotropicForceEnable);
    ASSERT_FALSE(Device().sampling.empty());
    EXPECT_EQ(LastSampling(texture->GetTextureID())->anisoLevel, 9);
    hooks.setMasterTextureLimit(1, true);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    // Exactly one upload since the records were cleared: changing anisotropy resends sampling but
    // no pixels, and limit 1 drops one level, taking 64 to 32.
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_EQ(Device().uploads[0].width, 32);
    DestroyTexture(texture);
}

TEST_F(TextureBaseTest, MasterLimitReloadsOnlyOnAChangeWithReloading)
{
    Texture2D* texture = NewGradientTexture(64, 64, Texture2D::kMipmapMask, -1);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Device().ClearTextureRecords();
    // The limit is already 0, so asking for a reload does nothing.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(Device().uploads.empty());
    // The new limit is stored, but existing textures stay as they are until something uploads
    // them.
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_TRUE(Device().uploads.empty());
    EXPECT_TRUE(Device().deleted.empty());
    texture->UploadToGfxDevice();
    ASSERT_EQ(Device().uploads.size(), 1u);
    // The explicit upload picks up the stored limit: 64 halved twice is 16.
    EXPECT_EQ(Device().uploads[0].width, 16);
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(Device().uploads.size(), 2u);
    // A reload replaces the device texture, so one deletion goes with the new upload, now 32 wide.
    EXPECT_EQ(Device().deleted.size(), 1u);
    EXPECT_EQ(Device().uploads[1].width, 32);
    DestroyTexture(texture);
}

TEST_F(TextureBaseTest, DeviceResourceReloadReuploadsEveryTexture)
{
    Texture2D* first = NewGradientTexture(8, 8);
    Texture2D* second = NewGradientTexture(4, 4);
    first->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    second->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Device().ClearTextureRecords();
    Device().CommonReloadResources(4);
    ASSERT_EQ(Device().uploads.size(), 2u);
    // In the order of their instance IDs.
    const bool firstIsLower = first->GetInstanceID() < second->GetInstanceID();
    // The expected order is derived from the IDs instead of being assumed from creation order.
    // Handles are read after the reload, so the comparison uses the ones now in force.
    EXPECT_EQ(Device().uploads[0].id, (firstIsLower ? first : second)->GetTextureID().m_ID);
    EXPECT_EQ(Device().uploads[1].id, (firstIsLower ? second : first)->GetTextureID().m_ID);
    EXPECT_EQ(Device().deleted.size(), 2u);
    DestroyTexture(first);
    DestroyTexture(second);
}

TEST_F(TextureBaseTest, AStreamPathWithoutAPendingUploadReportsTheMissingData)
{
    Texture2D* texture = NewGradientTexture(8, 8);
    StreamingInfo stream;
    stream.path = "archive:/missing.resS";
    texture->SetStreamData(stream);
    Device().ClearTextureRecords();
    LogCapture log;
    // The threaded awake was not called, so no read is queued for the stream path and the
    // main-thread awake finds no pixels. It logs, skips the upload, and still registers the
    // texture.
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(log.Contains("No texture data available. Please mark the texture readable or don't instantiate it."));
    EXPECT_TRUE(Device().uploads.empty());
    EXPECT_FALSE(texture->HasStorage());
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    DestroyTexture(texture);
}

namespace
{
// A side file: `lead` filler bytes, then the texture's bytes (pseudo-random).
std::vector<uint8_t> WriteSideFile(const std::string& path, size_t lead, size_t size)
{
    std::vector<uint8_t> bytes(lead + size);
    // A fixed seed gives the same bytes on every run.
    uint32_t state = 99;
    for (uint8_t& b : bytes)
    {
        // Unsigned arithmetic wraps at 32 bits by definition. The byte is taken from bit 16
        // upwards because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Leaves out the filler, so the result can be compared directly with what the device receives;
    // a read that ignored the offset would differ.
    return std::vector<uint8_t>(bytes.begin() + long(lead), bytes.end());
}

// The file reader the upload manager reads through, for one test.
struct ReaderScope
{
    // Declared before the texture is awakened, so the reader exists for the whole read. The
    // destructor also runs when a failed assertion returns early.
    ReaderScope() { InitializeAsyncReadManager(); }
    ~ReaderScope() { CleanupAsyncReadManager(); }
};

Texture2D* NewStreamedTexture(int width, int height, Texture2D::EInitFlags flags, const std::string& path, uint32_t offset)
{
    Texture2D* texture = NewTexture2D("streamed");
    texture->InitTexture(width, height, kTexFormatRGBA32, flags, 1, -1, 0, kTexDim2D);
    texture->SetIsReadable(false);
    StreamingInfo stream;
    stream.offset = offset;
    // Needs InitTexture to have run, because the size comes from the dimensions, format and mip
    // count. A 16 by 8 RGBA32 image without mips takes 512 bytes.
    stream.size = uint32_t(texture->GetCompleteImageSize());
    stream.path = path.c_str();
    texture->SetStreamData(stream);
    return texture;
}
} // namespace

// The loading thread's hook queues the side file's range with the texture's
// settings; the main thread's hook completes it synchronously, the device
// gets the file's bytes and the texture keeps no CPU copy.
TEST_F(TextureBaseTest, AStreamedTextureQueuesItsRangeAndCompletesOnAwake)
{
    ASSERT_NE(GetAsyncUploadManagerPtr(), nullptr);
    ReaderScope reader;
    const std::string folder = MakeTestFolder("streamed");
    const std::string path = folder + "/side.resS";
    const std::vector<uint8_t> expected = WriteSideFile(path, 12, 16 * 8 * 4);
    Texture2D* texture = NewStreamedTexture(16, 8, Texture2D::kNoMipmap, path, 12);
    // Values chosen to be recognisable in the queued instruction, and set before it is created
    // because it carries its own copy of them.
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_Aniso = 3;
    texture->GetSettings().m_WrapU = kTexWrapClamp;

    texture->AwakeFromLoadThreaded();
    const AsyncFence fence = texture->GetAsyncFence();
    ASSERT_NE(fence.instruction, nullptr);
    // The instruction is inspected while the upload is still pending; completion happens only in
    // AwakeFromLoad below.
    ASSERT_FALSE(AsyncUploadManager::HasCompleted(fence));
    const FileAssetUploadInstruction& instruction = *static_cast<const FileAssetUploadInstruction*>(fence.instruction);
    EXPECT_EQ(instruction.path, core::string(path.c_str()));
    EXPECT_EQ(instruction.fileOffset, 12u);
    EXPECT_EQ(instruction.dataSize, expected.size());
    EXPECT_EQ(instruction.width, 16);
    EXPECT_EQ(instruction.height, 8);
    EXPECT_EQ(instruction.imageCount, 1);
    EXPECT_EQ(instruction.GetMipCount(), 1);
    EXPECT_EQ(instruction.GetDimension(), kTexDim2D);
    EXPECT_EQ(instruction.GetFilterMode(), 0);
    EXPECT_EQ(instruction.GetAnisoLevel(), 3);
    EXPECT_EQ(instruction.GetWrapU(), int(kTexWrapClamp));
    EXPECT_EQ(instruction.uploadFlags, 1u);
    EXPECT_EQ(instruction.texture, texture);
    EXPECT_EQ(instruction.name, core::string("streamed"));
    // Both 16 and 8 are powers of two, so neither a scaled nor a padded copy is needed.
    EXPECT_FALSE(instruction.NeedsScaledPadded());
    EXPECT_FALSE(instruction.UploadsUnscaled());

    Device().ClearTextureRecords();
    texture->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(fence));
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_EQ(Device().uploads[0].id, texture->GetTextureID().m_ID);
    // Equality covers offset and length together: the 12 filler bytes are skipped and exactly the
    // 512 that follow arrive.
    EXPECT_EQ(Device().uploads[0].bytes, expected);
    EXPECT_FALSE(texture->HasStorage());
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    DestroyTexture(texture);
}

// Without full non-power-of-two support a mip-mapped 100 x 60 streamed
// texture is read once and goes up as its scaled copy plus a padded twin.
TEST_F(TextureBaseTest, AStreamedNPOTTextureUploadsScaledAndPaddedCopies)
{
    // Must be set before the texture is created and awakened, so that it gets the limited-support
    // path.
    GetGraphicsCaps().npotTextureSupport = 1;
    ReaderScope reader;
    const std::string folder = MakeTestFolder("streamed");
    const std::string path = folder + "/side.resS";
    const uint64_t size = CalculateImageSizeWithMipCount(100, 60, kTexFormatRGBA32, 8);
    const std::vector<uint8_t> expected = WriteSideFile(path, 0, size_t(size));
    Texture2D* texture = NewStreamedTexture(100, 60, Texture2D::kMipmapMask, path, 0);
    // Eight levels match the chain of the scaled width, 128 down to 1; halving 100 would reach 1
    // after seven.
    ASSERT_EQ(texture->GetMipmapCount(), 8);
    texture->AwakeFromLoadThreaded();
    const FileAssetUploadInstruction& instruction =
        *static_cast<const FileAssetUploadInstruction*>(texture->GetAsyncFence().instruction);
    EXPECT_TRUE(instruction.NeedsScaledPadded());
    EXPECT_TRUE(instruction.UploadsUnscaled());
    EXPECT_EQ(instruction.unscaledTextureID, texture->GetUnscaledTextureID());
    // 100 rounds up to 128 and 60 to 64.
    EXPECT_EQ(instruction.scaledImage.width, 128);
    EXPECT_EQ(instruction.paddedImage.height, 64);

    Device().ClearTextureRecords();
    texture->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(Device().uploads.size(), 2u);
    EXPECT_EQ(Device().uploads[0].width, 128);
    EXPECT_EQ(Device().uploads[1].id, texture->GetUnscaledTextureID().m_ID);
    // The padded level 0: the file's rows, each edge-extended to 128.
    const std::vector<uint8_t>& padded = Device().uploads[1].bytes;
    // Picks the first, the last real and the last padded row and column. At x 127, y 63 the source
    // is clamped to column 99 of row 59, so padded pixel 63 * 128 + 127 = 8191 must equal file
    // pixel 59 * 100 + 99 = 5999.
    for (int y : {0, 59, 63})
        for (int x : {0, 99, 127})
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(padded[size_t((y * 128 + x) * 4 + c)],
                          expected[size_t((std::min(y, 59) * 100 + std::min(x, 99)) * 4 + c)]) << x << "," << y;
    // The padded copy has a handle of its own, and looking it up leads back to the same texture
    // object.
    EXPECT_EQ(Texture::FindTextureByID(texture->GetUnscaledTextureID()), texture);
    DestroyTexture(texture);
}
