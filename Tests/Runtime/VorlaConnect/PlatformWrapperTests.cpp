/*
 * Checks the static getters that gather device, build, time and preference facts for the connect
 * service. Where a result can be worked out elsewhere, the expected value comes from outside the
 * C++ code: a Python script for random identifiers and GUID text, the date command for time zones.
 * The other tests feed known input through process-wide state, namely the graphics capability
 * record, the player preferences, the shell's answers and the build settings, and then read the
 * getter. Because that state outlives a test, the fixtures or the tests themselves put back what
 * they change. Flag words are mostly checked by switching one input at a time and looking at which
 * bits move.
 */
#include "Runtime/VorlaConnect/PlatformWrapper.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestProvider.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexBufferData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace VorlaEngine;

namespace
{
    // Runs the Python script with the given arguments and returns what it prints, line ends
    // included, so callers split or trim the text themselves.
    std::string Reference(const std::string& arguments)
    {
        return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                          "/Tests/Runtime/VorlaConnect/platform_reference.py " + arguments);
    }

    // Each test gets a new fixture object and with it an empty in-memory store. TearDown clears
    // the global pointer before m_Prefs is destroyed, so it is not left dangling.
    class PrefsTest : public ::testing::Test
    {
    protected:
        void SetUp() override { SetPlayerPrefsInterface(&m_Prefs); }
        void TearDown() override { SetPlayerPrefsInterface(nullptr); }
        MemoryPlayerPrefs m_Prefs;
    };

    // Changes the process's capability record for one test and puts it back.
    class CapsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The whole record is copied first, so TearDown can undo any field a test changes, not
            // just the ones cleared here.
            m_Saved = GetGraphicsCaps();
            GraphicsCaps& caps = GetGraphicsCaps();
            // Only the two format tables, the shader bits and the texture npot level are cleared.
            // Other fields keep the process's values, so a test that depends on one has to set it
            // itself.
            for (bool& supported : caps.supportsTextureFormat)
                supported = false;
            for (bool& supported : caps.supportsRenderTextureFormat)
                supported = false;
            caps.shaderCaps = 0;
            caps.npotTextureSupport = 0;
        }
        void TearDown() override { GetGraphicsCaps() = m_Saved; }
        GraphicsCaps m_Saved;
    };

    // Build settings in the manager context on top of the cleared record.
    class BuildSettingsGetterTest : public WithBuildSettings<CapsTest>
    {
    };

    // The offset `date` gives for the zone, now or at a moment (seconds since
    // the epoch), in milliseconds west of UTC.
    int64_t OffsetFromDate(const std::string& zone, const std::string& moment = "")
    {
        const std::string at = moment.empty() ? "" : " -d @" + moment;
        const std::string text = RunCommand("TZ='" + zone + "' date" + at + " +%z");
        // A %z offset has five characters, such as +0530. Anything shorter means the command gave
        // no answer, and INT64_MIN then matches no real offset, so the comparison fails.
        if (text.size() < 5)
            return INT64_MIN;
        const int sign = text[0] == '-' ? -1 : 1;
        const int hours = std::stoi(text.substr(1, 2));
        const int minutes = std::stoi(text.substr(3, 2));
        // The minus turns date's east-positive offset into a west-positive one: +0530 gives -(5 *
        // 3600 + 30 * 60) * 1000 = -19800000, and -0500 gives 18000000.
        return -int64_t(sign) * (hours * 3600 + minutes * 60) * 1000;
    }
}

TEST(PlatformWrapper, RandomIdMatchesTheGeneratorReplayedInPython)
{
    // Small seeds plus the values on both sides of the sign bit and the largest one, where signed
    // and unsigned arithmetic would part ways.
    const std::vector<uint32_t> seeds = { 0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 123456789u };
    std::string arguments = "randomid";
    for (uint32_t seed : seeds)
        arguments += " " + std::to_string(seed);
    std::istringstream lines(Reference(arguments));
    for (uint32_t seed : seeds)
    {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << seed;
        EXPECT_EQ(std::stoull(line, nullptr, 16), PlatformWrapper::RandomIdForSeed(seed)) << seed;
    }
    // Fixed results hold the generator in place even if the script and the code were changed
    // together. For seed 1 the low half is dbfff5aa, and dropping its bit 31 gives the high half
    // 5bfff5aa.
    EXPECT_EQ(0x714ac516714ac516ull, PlatformWrapper::RandomIdForSeed(0));
    EXPECT_EQ(0x5bfff5aadbfff5aaull, PlatformWrapper::RandomIdForSeed(1));
}

TEST(PlatformWrapper, RandomIdIsNeverNegativeAndItsHighHalfIsTheLowOneWithoutBit31)
{
    for (int i = 0; i < 64; ++i)
    {
        const uint64_t id = PlatformWrapper::GenerateRandomId();
        // Bit 63 of the identifier is bit 31 of its high half, which is cleared, so the value also
        // fits a signed 64-bit integer.
        EXPECT_GE(int64_t(id), 0);
        EXPECT_EQ(id >> 32, (id & 0xFFFFFFFFull) & 0x7FFFFFFFull);
    }
}

TEST(PlatformWrapper, LocalOffsetIsUtcMinusLocalTimeAsDateReportsIt)
{
    const char* previous = std::getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    // Fixed zones both sides of UTC, a half-hour zone, and two with summer
    // time: the southern one is in summer in December, the northern one in
    // June, so one of them runs with its daylight hour whenever this runs.
    const char* zones[] = {
        "UTC0", "XST-9", "YST+5", "ZST-5:30", "AAA-10BBB,M10.1.0,M4.1.0/3", "CET-1CEST,M3.5.0,M10.5.0/3",
    };
    for (const char* zone : zones)
    {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ before the offset is asked for.
        tzset();
        const int64_t expected = OffsetFromDate(zone);
        EXPECT_EQ(expected, PlatformWrapper::GetLocalTimeOffsetInMilliseconds()) << zone;
    }
    setenv("TZ", "XST-9", 1);
    tzset();
    // In a TZ string the sign counts west of UTC, so XST-9 lies nine hours east and UTC minus
    // local time is -32400000.
    EXPECT_EQ(-9 * 3600 * 1000, PlatformWrapper::GetLocalTimeOffsetInMilliseconds());
    // An unset TZ and an empty one are different settings, so a variable that was not there is
    // removed again instead of being set to an empty text.
    if (previous != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(PlatformWrapper, LocalOffsetAroundSummerTimeChangesIsTheOneInForceThen)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    // Moments within an hour or two of a change, where the local clock and
    // the UTC clock fall on different sides of it, and two plain ones.
    struct Case
    {
        const char* zone;
        int64_t moment;
    };
    // The rules are spelled out in the string, so the change dates do not depend on the zone files
    // installed on the machine.
    const char* central = "CET-1CEST,M3.5.0,M10.5.0/3";
    const char* southern = "AAA-10BBB,M10.1.0,M4.1.0/3";
    const char* western = "EST5EDT,M3.2.0,M11.1.0";
    const Case cases[] = {
        { central, 1774744200 },  // 2026-03-29 00:30 UTC, winter time
        { central, 1774747800 },  // 01:30 UTC, summer time since 01:00
        { central, 1792888200 },  // 2026-10-25 00:30 UTC, still summer time
        { central, 1792891800 },  // 01:30 UTC, winter time since 01:00
        { southern, 1791046800 }, // 2026-10-03 17:00 UTC, summer time since 16:00
        { southern, 1775322000 }, // 2026-04-04 17:00 UTC, winter time since 16:00
        { western, 1772951400 },  // 2026-03-08 06:30 UTC, winter time until 07:00
        { western, 1793514600 },  // 2026-11-01 06:30 UTC, winter time since 06:00
        { western, 1782907200 },  // 2026-07-01 12:00 UTC
        { southern, 1768478400 }, // 2026-01-15 12:00 UTC
    };
    for (const Case& c : cases)
    {
        setenv("TZ", c.zone, 1);
        tzset();
        // Both sides get the same fixed moment, so the result does not depend on when the test
        // runs. For the first two moments date reports +0100 and then +0200, which gives -3600000
        // and -7200000.
        const int64_t expected = OffsetFromDate(c.zone, std::to_string(c.moment));
        EXPECT_EQ(expected, PlatformWrapper::LocalTimeOffsetInMillisecondsAt(c.moment)) << c.zone << " at " << c.moment;
    }
    if (previous != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(PlatformWrapper, UtcMillisecondsFollowTheTimeOfDay)
{
    // time() counts whole seconds, so the bounds are the start of this second and the start of the
    // one after the call. A call at 10.4 s must satisfy 10000 <= 10400 < 11000.
    const uint64_t before = uint64_t(time(nullptr)) * 1000ull;
    const uint64_t now = PlatformWrapper::GetCurrentMillisecondsInUTC();
    const uint64_t after = uint64_t(time(nullptr) + 1) * 1000ull;
    EXPECT_LE(before, now);
    EXPECT_LT(now, after);
}

TEST(PlatformWrapper, CleanFixedVersionDropsTheDriverTextAndTheCharacterBeforeIt)
{
    struct Case
    {
        const char* fixed;
        const char* driver;
        const char* expected;
    };
    // Only the first match counts, and only from index 2 on. In "xxLib" it is at 2, so the cut
    // starts at 1 and leaves "x"; at index 0 or 1 the text stays whole, which is also why "Lib
    // Lib" is unchanged. What follows the match is kept.
    const Case cases[] = {
        { "Version 3.0 Lib", "Lib", "Version 3.0" },
        { "Version Lib 3.0", "Lib", "Version 3.0" },
        { "Lib Version 3.0", "Lib", "Lib Version 3.0" },
        { " Lib Version 3.0", "Lib", " Lib Version 3.0" },
        { "xxLib", "Lib", "x" },
        { "Version 3.0", "Other", "Version 3.0" },
        { "Version 3.0", "", "Version 3.0" },
        { "Lib Lib", "Lib", "Lib Lib" },
        { "OpenGL ES 3.2 Mesa 22.3.6", "Mesa", "OpenGL ES 3.2 22.3.6" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlatformWrapper::CleanFixedVersion(c.fixed, c.driver)) << c.fixed << " / " << c.driver;
}

TEST_F(CapsTest, CleanFixedVersionReadsTheCapabilityRecord)
{
    GetGraphicsCaps().fixedVersionString = "Version 3.0 Lib";
    GetGraphicsCaps().driverLibraryString = "Lib";
    // Also fixes the order of the two strings: with them swapped, the longer text would not be
    // found in "Lib" and the result would be "Lib".
    EXPECT_EQ("Version 3.0", PlatformWrapper::GetCleanGraphicsFixedVersion());
    EXPECT_EQ("Lib", PlatformWrapper::GetGraphicsDriverLibraryString());
}

TEST_F(ConnectProviderTest, InstallModeTexts)
{
    struct Case
    {
        int mode;
        const char* text;
    };
    // Modes 1 to 5 have a text. The values just outside, 0, 6 and -1, give an empty one, so the
    // lookup has to hold at both ends.
    const Case cases[] = {
        { 0, "" }, { 1, "store" }, { 2, "dev_release" }, { 3, "adhoc" }, { 4, "enterprise" }, { 5, "editor" }, { 6, "" }, { -1, "" },
    };
    for (const Case& c : cases)
    {
        m_Shell.installMode = c.mode;
        EXPECT_EQ(c.text, PlatformWrapper::GetApplicationInstallMode()) << c.mode;
    }
}

TEST_F(ConnectProviderTest, OnlySandboxTypeThreeCountsAsRooted)
{
    for (int type : { 1, 2 })
    {
        m_Shell.sandboxType = type;
        EXPECT_FALSE(PlatformWrapper::IsRootedOrJailbroken()) << type;
    }
    m_Shell.sandboxType = 3;
    EXPECT_TRUE(PlatformWrapper::IsRootedOrJailbroken());
}

TEST_F(PrefsTest, UInt64PreferencesReadTheirDecimalText)
{
    struct Case
    {
        const char* stored;
        uint64_t expected;
    };
    // A key that is present but does not start with a number reads as 0, not as the default 99.
    // Leading digits count, so "7x" reads as 7, and the largest value needs an unsigned 64-bit
    // parse.
    const Case cases[] = {
        { "42", 42 }, { "word", 0 }, { "", 0 }, { "18446744073709551615", 18446744073709551615ull }, { "7x", 7 },
    };
    for (const Case& c : cases)
    {
        m_Prefs.values["vorla.test"] = c.stored;
        EXPECT_EQ(c.expected, PlatformWrapper::GetPlayerPrefsUInt64("vorla.test", 99)) << c.stored;
    }
    // The default is used only when the key is missing, and it comes back at full 64-bit width.
    EXPECT_EQ(99u, PlatformWrapper::GetPlayerPrefsUInt64("vorla.missing", 99));
    EXPECT_EQ(18446744073709551615ull, PlatformWrapper::GetPlayerPrefsUInt64("vorla.missing", 18446744073709551615ull));

    PlatformWrapper::SetPlayerPrefsUInt64("vorla.stored", 18446744073709551615ull);
    // Reads the store directly to show that the number is kept as decimal text.
    EXPECT_EQ("18446744073709551615", m_Prefs.values["vorla.stored"]);
    PlatformWrapper::SetPlayerPrefsString("vorla.text", "abc");
    EXPECT_EQ("abc", PlatformWrapper::GetPlayerPrefsString("vorla.text", "d"));
    EXPECT_EQ("d", PlatformWrapper::GetPlayerPrefsString("vorla.none", "d"));
}

TEST_F(PrefsTest, WithoutConnectSettingsThereIsNoCloudUserAndNoneIsMade)
{
    EXPECT_EQ("", PlatformWrapper::GetCloudUserId());
    EXPECT_TRUE(m_Prefs.values.empty());
}

TEST(PlatformWrapper, WithoutAVRDeviceTheGettersGiveTheirFallbacks)
{
    EXPECT_EQ("", PlatformWrapper::GetVRDeviceName());
    EXPECT_EQ("", PlatformWrapper::GetVRDeviceModel());
    EXPECT_EQ(0.0f, PlatformWrapper::GetVRFieldOfView());
    EXPECT_EQ(0.0f, PlatformWrapper::GetVRDeviceRefreshRate());
    // Aspect ratio and mirror mode fall back to -1, while the other numbers here fall back to 0.
    EXPECT_EQ(-1.0f, PlatformWrapper::GetVRAspectRatio());
    EXPECT_EQ(0.0f, PlatformWrapper::GetVRUserDeviceIPD());
    EXPECT_EQ(-1, PlatformWrapper::GetVRDeviceMirrorMode());
    EXPECT_EQ(0.0f, PlatformWrapper::GetVRRenderScale());
    for (const Vector3f& v : { PlatformWrapper::GetVRPlayAreaBoundaryDimension(), PlatformWrapper::GetVRTrackedAreaBoundaryDimension() })
    {
        EXPECT_EQ(0.0f, v.x);
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
    }
    dynamic_array<Vector3f> geometry;
    // One entry is put in beforehand to show that, without a device, the geometry getters neither
    // clear the caller's array nor add to it.
    geometry.push_back(Vector3f(1.0f, 2.0f, 3.0f));
    PlatformWrapper::GetVRPlayAreaGeometry(geometry);
    PlatformWrapper::GetVRTrackedAreaGeometry(geometry);
    ASSERT_EQ(1u, geometry.size());
    EXPECT_EQ(2.0f, geometry[0].y);
}

TEST(PlatformWrapper, WithoutBuildSettingsTheBuildGettersAreEmpty)
{
    // Checks the precondition first, as settings left in the context by another test would make
    // the fallbacks below meaningless.
    ASSERT_EQ(nullptr, GetBuildSettingsPtr());
    EXPECT_FALSE(PlatformWrapper::IsDebugDevice());
    EXPECT_EQ("", PlatformWrapper::GetBuildVersion());
    EXPECT_EQ("", PlatformWrapper::GetApplicationBuildGUID());
    // These two return a null pointer, not an empty list, so callers have to test the pointer.
    EXPECT_EQ(nullptr, PlatformWrapper::GetBuildTags());
    EXPECT_EQ(nullptr, PlatformWrapper::GetEnabledVRDevices());
}

TEST(PlatformWrapper, WithoutAScreenManagerTheScreenGettersAreEmpty)
{
    EXPECT_EQ(0u, PlatformWrapper::GetScreenDPI());
    EXPECT_EQ("", PlatformWrapper::GetScreenResolution());
}

TEST_F(ConnectProviderTest, SensorFlagsTakeOneBitPerShellAnswer)
{
    // Bits 2 and 4 are expected whatever the shell answers. The two touch bits follow the platform
    // the test runs on, so they are asked for here instead of being written down.
    const uint32_t fixedBits = 2u | 4u | (IsMultiTouchEnabled() ? 16u : 0u) | (IsTouchPressureSupported() ? 64u : 0u);
    EXPECT_EQ(fixedBits, PlatformWrapper::GetSensorFlags());
    struct Case
    {
        // A pointer to member lets each row name the shell's field that drives its bit.
        bool ConnectTestProvider::*answer;
        uint32_t bit;
    };
    const Case cases[] = {
        { &ConnectTestProvider::gyro, 1u },
        { &ConnectTestProvider::heading, 8u },
        { &ConnectTestProvider::vibration, 32u },
        { &ConnectTestProvider::audio, 128u },
    };
    for (const Case& c : cases)
    {
        m_Shell.*c.answer = true;
        EXPECT_EQ(fixedBits | c.bit, PlatformWrapper::GetSensorFlags()) << c.bit;
        // Switched off again so that the next row sees only its own bit added.
        m_Shell.*c.answer = false;
    }
}

TEST_F(ConnectProviderTest, CultureComesFromTheShellsLanguageNumber)
{
    m_Shell.language = 10;
    EXPECT_EQ("en", PlatformWrapper::GetSystemLanguageCulture());
    m_Shell.language = 40;
    EXPECT_EQ("zh-hans", PlatformWrapper::GetSystemLanguageCulture());
    m_Shell.language = 42;
    EXPECT_EQ("", PlatformWrapper::GetSystemLanguageCulture());
    m_Shell.arKit = true;
    EXPECT_TRUE(PlatformWrapper::IsArApp());
}

TEST_F(CapsTest, TextureFormatFlagsHaveBitZeroAndOneBitPerSupportedFormat)
{
    EXPECT_EQ(1u, PlatformWrapper::GetTextureFormatSupportFlags());
    // The position in this list decides the bit, not the format number: format 12 sets bit 1 and
    // format 18, at index 8, sets bit 9, for a word of 513. Reordering the list would change the
    // expected flags.
    const int formats[] = { 12, 33, 34, 36, 47, 57, 20, 17, 18 };
    for (int i = 0; i < 9; ++i)
    {
        GetGraphicsCaps().supportsTextureFormat[formats[i]] = true;
        EXPECT_EQ(1u | (1u << (i + 1)), PlatformWrapper::GetTextureFormatSupportFlags()) << formats[i];
        GetGraphicsCaps().supportsTextureFormat[formats[i]] = false;
    }
}

TEST_F(CapsTest, RenderTextureFormatFlagsHaveBitZeroAndOneBitPerRenderTarget)
{
    // The fixture does not clear this field, and it would add bit 8 to the word.
    GetGraphicsCaps().hasMipMappedRenderTextures = false;
    EXPECT_EQ(1u, PlatformWrapper::GetRenderTextureFormatSupportFlags());
    // Again the index plus one is the bit, so format 1 sets bit 1 and format 13 sets bit 7.
    const int formats[] = { 1, 3, 2, 11, 8, 14, 13 };
    for (int i = 0; i < 7; ++i)
    {
        GetGraphicsCaps().supportsRenderTextureFormat[formats[i]] = true;
        EXPECT_EQ(1u | (1u << (i + 1)), PlatformWrapper::GetRenderTextureFormatSupportFlags()) << formats[i];
        GetGraphicsCaps().supportsRenderTextureFormat[formats[i]] = false;
    }
}

TEST_F(CapsTest, CapsFlagsAlwaysHaveBitsZeroElevenAndFourteen)
{
    const uint32_t always = 1u | (1u << 11) | (1u << 14);
    // Masked because other bits depend on capabilities that the fixture leaves as the process has
    // them.
    EXPECT_EQ(always, PlatformWrapper::GetGraphicsCapsSupportFlags() & always);
    struct Case
    {
        uint32_t shaderBit;
        int flagBit;
    };
    const Case cases[] = { { 14, 2 }, { 11, 3 }, { 10, 16 }, { 13, 17 } };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().shaderCaps = 0;
        const uint32_t without = PlatformWrapper::GetGraphicsCapsSupportFlags();
        GetGraphicsCaps().shaderCaps = 1u << c.shaderBit;
        const uint32_t with = PlatformWrapper::GetGraphicsCapsSupportFlags();
        EXPECT_EQ(0u, without & (1u << c.flagBit)) << c.shaderBit;
        // The exclusive or leaves just the bits that changed, so this proves that one shader bit
        // moves one flag and nothing else, without knowing the rest of the word.
        EXPECT_EQ(1u << c.flagBit, with ^ without) << c.shaderBit;
    }
    GetGraphicsCaps().shaderCaps = 0;
    // Level 1 is not enough for this flag; it takes level 2.
    GetGraphicsCaps().npotTextureSupport = 1;
    EXPECT_EQ(0u, PlatformWrapper::GetGraphicsCapsSupportFlags() & 2u);
    GetGraphicsCaps().npotTextureSupport = 2;
    EXPECT_EQ(2u, PlatformWrapper::GetGraphicsCapsSupportFlags() & 2u);
}

TEST_F(CapsTest, EachCapabilityTurnsOnItsOwnBitOnly)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The threading mode lives outside the capability record, so the fixture does not restore it
    // and the test has to.
    const GfxThreadingMode savedMode = GetGfxThreadingMode();
    struct Case
    {
        int bit;
        // Each row brings its own switch, because the inputs differ in kind: plain flags, a
        // dimension mask, a count, the threading mode and, for bit 21, a field whose meaning is
        // reversed.
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        { 4, [&](bool on) { caps.hasRenderToCubemap = on; } },
        { 5, [&](bool on) { caps.hasNativeShadowMap = on; } },
        { 7, [&](bool on) { caps.vertexFormatDimensions[kVertexFormatFloat16] = on ? 0xF : 0; } },
        { 8, [&](bool on) { caps.vertexFormatDimensions[kVertexFormatSNorm16] = on ? 0xF : 0; } },
        { 9, [&](bool on) { caps.hasSRGBReadWrite = on; } },
        { 10, [&](bool on) { caps.hasMipMappedRenderTextures = on; } },
        { 13, [&](bool on) { caps.has3DTextures = on; } },
        { 15, [&](bool on) { SetGfxThreadingMode(on ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreadedClient); } },
        { 18, [&](bool on) { caps.npotRenderTextureSupport = on ? 1 : 0; } },
        { 20, [&](bool on) { caps.hasNativeRenderPass = on; } },
        { 21, [&](bool on) { caps.usesOpenGLTextureCoords = !on; } },
    };
    // Everything listed is switched off first, so the machine's own capabilities cannot already
    // hold a bit that a row expects to turn on.
    for (const Case& c : cases)
        c.set(false);
    for (const Case& c : cases)
    {
        const uint32_t without = PlatformWrapper::GetGraphicsCapsSupportFlags();
        c.set(true);
        const uint32_t with = PlatformWrapper::GetGraphicsCapsSupportFlags();
        c.set(false);
        EXPECT_EQ(1u << c.bit, with ^ without) << c.bit;
        EXPECT_EQ(0u, without & (1u << c.bit)) << c.bit;
    }
    SetGfxThreadingMode(savedMode);

    // The render-texture word's last bit reads the mipmapped targets too.
    caps.hasMipMappedRenderTextures = true;
    EXPECT_EQ(1u | (1u << 8), PlatformWrapper::GetRenderTextureFormatSupportFlags());
}

TEST_F(CapsTest, InfoFlagsWithoutBuildSettings)
{
    // Both fields drive bits of this word and are not cleared by the fixture, so they are set by
    // hand before the first comparison.
    GetGraphicsCaps().hasNativeDepthTexture = false;
    GetGraphicsCaps().hasNativeShadowMap = false;
    const uint32_t always = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    // Compares the whole word, so any bit beyond 6, 11, 30 and 31 would fail the test.
    EXPECT_EQ(always, PlatformWrapper::GetInfoFlags());
    GetGraphicsCaps().hasNativeDepthTexture = true;
    EXPECT_EQ(always | (1u << 24), PlatformWrapper::GetInfoFlags());
    GetGraphicsCaps().hasNativeShadowMap = true;
    EXPECT_EQ(always | (1u << 24) | (1u << 25), PlatformWrapper::GetInfoFlags());
}

TEST(PlatformWrapper, TheEngineVersionIsTheBuildConstant)
{
    EXPECT_STREQ(VORLA_VERSION_TEXT, PlatformWrapper::GameEngineVersion());
}

TEST_F(BuildSettingsGetterTest, BuildGettersReadTheBuildSettings)
{
    Build().m_Version = "2026.3.1f1";
    Build().buildGUID.data[0] = 0x01234567u;
    Build().buildGUID.data[1] = 0x89ABCDEFu;
    Build().buildGUID.data[2] = 0xF00000E1u;
    Build().buildGUID.data[3] = 0x0000000Au;
    Build().isDebugBuild = true;

    EXPECT_EQ("2026.3.1f1", PlatformWrapper::GetBuildVersion());
    const std::string guid = Reference("guid 0x01234567 0x89ABCDEF 0xF00000E1 0x0000000A");
    // The script's line end is cut off before comparing. If it printed nothing, npos + 1 wraps to
    // 0 and the expected text is empty, so the test fails instead of throwing.
    EXPECT_EQ(guid.substr(0, guid.find_last_not_of("\r\n") + 1), PlatformWrapper::GetApplicationBuildGUID().c_str());
    // Four 32-bit words of eight hex digits each, with leading zeros kept, as in the last word
    // 0000000A.
    EXPECT_EQ(32u, PlatformWrapper::GetApplicationBuildGUID().size());
    EXPECT_TRUE(PlatformWrapper::IsDebugDevice());
    Build().isDebugBuild = false;
    EXPECT_FALSE(PlatformWrapper::IsDebugDevice());
    // The getters hand out the address of the settings' own lists, so what a caller sees lives
    // only as long as the settings do.
    EXPECT_EQ(&Build().buildTags, PlatformWrapper::GetBuildTags());
    EXPECT_EQ(&Build().enabledVRDevices, PlatformWrapper::GetEnabledVRDevices());

    GetGraphicsCaps().hasNativeDepthTexture = false;
    GetGraphicsCaps().hasNativeShadowMap = false;
    // Compared with the run without build settings, bit 0 is added, although the debug flag is
    // already off again here.
    EXPECT_EQ(1u | (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31), PlatformWrapper::GetInfoFlags());
}

TEST_F(BuildSettingsGetterTest, ShadowFlagNeedsTheRecordTheBuildAndThePlatform)
{
    const uint32_t shadowBit = 1u << 22;
    struct Case
    {
        const char* name;
        bool recordShadows, buildShadows, cubemaps;
        int npotTargets;
        bool expected;
    };
    // The platform's shadow support asks for the record's flag, cube map
    // targets and some non-power-of-two targets.
    const Case cases[] = {
        { "all", true, true, true, 1, true },
        { "no record shadows", false, true, true, 1, false },
        { "build without shadows", true, false, true, 1, false },
        { "no cube map targets", true, true, false, 1, false },
        { "no npot targets", true, true, true, 0, false },
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasShadows = c.recordShadows;
        caps.hasRenderToCubemap = c.cubemaps;
        caps.npotRenderTextureSupport = c.npotTargets;
        Build().hasShadows = c.buildShadows;
        // Only the shadow bit is compared, as the cube map and npot inputs also switch flags of
        // their own, bits 4 and 18.
        EXPECT_EQ(c.expected ? shadowBit : 0u, PlatformWrapper::GetGraphicsCapsSupportFlags() & shadowBit) << c.name;
    }
}
