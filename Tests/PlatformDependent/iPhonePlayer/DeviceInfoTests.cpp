/*
 * Tests the device answers of the player shell: a fixed phone model combined with processor and
 * memory figures taken from the host. Pure lookups, such as model to generation, generation to
 * DPI, language code to id and version text to number, are checked directly against tables written
 * out here. Answers that are kept after the first query, such as the system language and the start
 * time, are asked for in child processes. A child inherits whatever its parent has already kept,
 * so the parent must not have made those queries before. The last test checks that a recorded
 * location and heading can be read back.
 */
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
TEST(DeviceInfoTest, FixedDeviceAnswersAsItsModel)
{
    EXPECT_STREQ(VorlaDeviceModel(), "iPhone10,3");
    EXPECT_EQ(VorlaDeviceGeneration(), 39);
    EXPECT_FLOAT_EQ(VorlaDeviceDPI(), 458.0f);
    EXPECT_STREQ(VorlaSystemName(), "iOS");
    EXPECT_STREQ(VorlaSystemVersion(), "12.4");
    EXPECT_EQ(systeminfo::GetOperatingSystem(), core::string("iOS 12.4"));
    // The number is major * 10000 + minor * 100 + patch, so 12.4 gives 120000 + 400 = 120400.
    EXPECT_EQ(systeminfo::GetOperatingSystemNumeric(), 120400);
    EXPECT_FALSE(VorlaDeviceIsStylusTouchSupported());
    EXPECT_TRUE(iphone::SupportsVibration());
    EXPECT_EQ(VorlaVendorIdentifier(), nullptr);
    EXPECT_EQ(VorlaAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(VorlaAdvertisingTrackingEnabled());
    const ShellDeviceIdentity& identity = GetShellDeviceIdentity();
    EXPECT_EQ(identity.pixelWidth, 1125);
    EXPECT_EQ(identity.pixelHeight, 2436);
    EXPECT_FLOAT_EQ(identity.scale, 3.0f);
    EXPECT_EQ(identity.platformCode, 8);
    // Cached answers are the same storage each time.
    EXPECT_EQ(VorlaDeviceModel(), VorlaDeviceModel());
    // The name comes from the host and its text is unknown here, so it only has to exist and have
    // a first character. The assertion keeps the index below from reading through null.
    ASSERT_NE(VorlaDeviceName(), nullptr);
    EXPECT_NE(VorlaDeviceName()[0], '\0');
}

TEST(DeviceInfoTest, HostAnswersProcessorsAndMemory)
{
    EXPECT_EQ(VorlaDeviceCPUCount(), int(sysconf(_SC_NPROCESSORS_ONLN)));
    // The product is formed in unsigned 64-bit arithmetic before the division, since the byte
    // count may not fit a 32-bit long. For example, 1048576 pages of 4096 bytes give 4096 MB.
    long mb = long((unsigned long long)sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE) / 1048576ull);
    EXPECT_EQ(systeminfo::GetPhysicalMemoryMB(), int(mb));
    EXPECT_GT(systeminfo::GetVideoMemoryMBApple("ignored"), 0);
    EXPECT_NE(systeminfo::GetProcessorType(), core::string(""));
    EXPECT_EQ(systeminfo::GetProcessorFrequencyMHz(), 0);
    EXPECT_TRUE(systeminfo::SupportsAudio());
    EXPECT_FALSE(systeminfo::IsARKitLoaded());
}

TEST(DeviceInfoTest, GenerationAndDPIFollowTheModelTable)
{
    // Known models have their own generation. Others fall back by family: iPhone to 10001, iPad to
    // 10002 and iPod to 10003, each with a DPI of its own, while a name outside the families gives
    // 0 for both. Models match by prefix, so "iPhone7,10" is read as "iPhone7,1" and gives 22.
    const struct
    {
        const char* model;
        int generation;
        float dpi;
    } cases[] = {
        {"iPhone2,1", 3, 163}, {"iPhone5,3", 17, 326}, {"iPhone5,2", 13, 326}, {"iPhone7,1", 22, 401},
        {"iPhone7,2", 21, 326}, {"iPhone9,4", 32, 401}, {"iPhone10,6", 39, 458}, {"iPhone10,1", 37, 326},
        {"iPad4,7", 23, 326}, {"iPad4,5", 20, 326}, {"iPad4,2", 19, 264}, {"iPad6,5", 10002, 264},
        {"iPad6,8", 27, 264}, {"iPad5,1", 28, 326}, {"iPad5,3", 24, 264}, {"iPad2,5", 15, 163},
        {"iPad2,4", 10, 132}, {"iPad3,4", 16, 264}, {"iPad7,3", 36, 264}, {"iPod4,1", 9, 326},
        {"iPod7,1", 33, 326}, {"iPhone1,2", 10001, 326}, {"iPad1,1", 10002, 264}, {"iPod1,1", 10003, 326},
        {"Pixel3", 0, 0}, {"", 0, 0},
        {"iPhone3,1", 8, 326}, {"iPhone4,1", 11, 326}, {"iPhone6,2", 18, 326}, {"iPhone8,1", 25, 326},
        {"iPhone8,2", 26, 401}, {"iPhone8,4", 29, 326}, {"iPhone9,3", 31, 326}, {"iPhone9,2", 32, 401},
        {"iPhone10,5", 38, 401}, {"iPhone10,3", 39, 458}, {"iPhone2,2", 10001, 326}, {"iPhone7,10", 22, 401},
        {"iPod5,1", 14, 326}, {"iPod4,2", 10003, 326}, {"iPad3,3", 12, 264}, {"iPad6,3", 30, 264},
        {"iPad6,11", 34, 264}, {"iPad7,1", 35, 264}, {"iPad7,5", 10002, 264}, {"iPad5,0", 10002, 264},
    };
    for (const auto& c : cases)
    {
        int generation = VorlaDeviceGenerationForModel(c.model);
        EXPECT_EQ(generation, c.generation) << c.model;
        // The DPI is looked up from the generation just returned and not from the table's, so a
        // row checks the two steps as they are used together.
        EXPECT_FLOAT_EQ(VorlaDeviceDPIForGeneration(generation), c.dpi) << c.model;
    }
    // Every generation against the DPI groups as listed for the devices.
    const struct
    {
        float dpi;
        std::vector<int> generations;
    } groups[] = {
        {163, {3, 15}},
        {132, {10}},
        {326, {8, 9, 11, 13, 14, 17, 18, 20, 21, 23, 25, 28, 29, 31, 33, 37, 10001, 10003}},
        {264, {12, 16, 19, 24, 27, 30, 34, 35, 36, 10002}},
        {401, {22, 26, 32, 38}},
        {458, {39}},
    };
    // Runs from -1 to 45, then jumps to 9995 and goes on to 10005. That covers both ranges in use
    // and the values just outside them without walking the thousands in between.
    for (int generation = -1; generation <= 10005; generation = generation == 45 ? 9995 : generation + 1)
    {
        // A generation found in no group keeps 0, the answer expected for unknown ones.
        float expected = 0.0f;
        for (const auto& group : groups)
            if (std::find(group.generations.begin(), group.generations.end(), generation) != group.generations.end())
                expected = group.dpi;
        EXPECT_FLOAT_EQ(VorlaDeviceDPIForGeneration(generation), expected) << generation;
    }
    // These three lie in no group: a gap between 3 and 8, the value after 39, and the one after
    // the last family fallback.
    EXPECT_FLOAT_EQ(VorlaDeviceDPIForGeneration(4), 0.0f);
    EXPECT_FLOAT_EQ(VorlaDeviceDPIForGeneration(40), 0.0f);
    EXPECT_FLOAT_EQ(VorlaDeviceDPIForGeneration(10004), 0.0f);
    // 27 is the generation of iPad6,8 and 28 that of iPad5,1, so stylus support does not simply
    // start at some generation and hold from there on.
    EXPECT_TRUE(VorlaStylusSupportedForGeneration(27));
    EXPECT_FALSE(VorlaStylusSupportedForGeneration(28));
}

TEST(DeviceInfoTest, LanguageIdsFollowTheTable)
{
    // Chinese is decided by script or region before the bare code: "zh-Hans-CN" gives 40, "zh-HK"
    // and "zh-Hant" give 41, and plain "zh" gives 6. Unknown and empty names give 42, as does null
    // below.
    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        {"zh-Hans-CN", 40}, {"zh-HK", 41}, {"zh-Hant", 41}, {"zh", 6}, {"hr-HR", 31}, {"pt-BR", 28},
        {"en", 10}, {"iw", 17}, {"nb-NO", 26}, {"xx", 42}, {"", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iphone::GetLanguageIdByName(c.name), c.id) << c.name;
    EXPECT_EQ(iphone::GetLanguageIdByName(nullptr), 42);

    // Every two-letter code, bare and with a region.
    const char* const kCodes = "af 0, ar 1, eu 2, be 3, bg 4, ca 5, zh 6, hr 31, cs 7, da 8, nl 9, en 10, et 11, fo 12, "
                               "fi 13, fr 14, de 15, el 16, he 17, iw 17, hu 18, is 19, id 20, in 20, it 21, ja 22, "
                               "ko 23, lv 24, lt 25, no 26, nb 26, pl 27, pt 28, ro 29, ru 30, sr 31, sk 32, sl 33, "
                               "es 34, sv 35, th 36, tr 37, uk 38, vi 39";
    // Counting the parsed entries makes sure that the loop reached the end of the list and did not
    // pass by stopping early.
    int listed = 0;
    for (const char* p = kCodes; *p != '\0';)
    {
        char code[3] = {};
        int id = 0, used = 0;
        // %n stores the characters consumed and is not counted in the result, so a full match
        // returns 2. For "af 0" used is 4, and the loop below then skips the comma and blank. The
        // assertion also ends the loop on a malformed entry, where p would not move on.
        ASSERT_EQ(std::sscanf(p, "%2s %d%n", code, &id, &used), 2);
        EXPECT_EQ(iphone::GetLanguageIdByName(code), id) << code;
        EXPECT_EQ(iphone::GetLanguageIdByName((std::string(code) + "-XY").c_str()), id) << code;
        ++listed;
        p += used;
        while (*p == ',' || *p == ' ')
            ++p;
    }
    EXPECT_EQ(listed, 44);
}

TEST(DeviceInfoTest, LanguageComesFromLang)
{
    // The encoding after the dot and the modifier after the at sign are dropped, and the
    // underscore becomes a hyphen. Chinese also gains its script from the region: CN gives Hans
    // and TW gives Hant. Null, empty, C and POSIX locales fall back to "en".
    EXPECT_EQ(VorlaLanguageFromLocale("en_US.UTF-8"), core::string("en-US"));
    EXPECT_EQ(VorlaLanguageFromLocale("de_DE@euro"), core::string("de-DE"));
    EXPECT_EQ(VorlaLanguageFromLocale("zh_CN.UTF-8"), core::string("zh-Hans-CN"));
    EXPECT_EQ(VorlaLanguageFromLocale("zh_TW"), core::string("zh-Hant-TW"));
    EXPECT_EQ(VorlaLanguageFromLocale("ko_KR"), core::string("ko-KR"));
    EXPECT_EQ(VorlaLanguageFromLocale(nullptr), core::string("en"));
    EXPECT_EQ(VorlaLanguageFromLocale(""), core::string("en"));
    EXPECT_EQ(VorlaLanguageFromLocale("C.UTF-8"), core::string("en"));
    EXPECT_EQ(VorlaLanguageFromLocale("POSIX"), core::string("en"));

    // The first query reads LANG and keeps it; a child makes that first query.
    EXPECT_EXIT(
        {
            setenv("LANG", "ja_JP.UTF-8", 1);
            bool ok = std::strcmp(VorlaSystemLanguage(), "ja-JP") == 0 && iphone::GetSystemLanguage() == 22 &&
                std::strcmp(VorlaFontFallbacks()[0], "Hiragino Kaku Gothic ProN") == 0;
            setenv("LANG", "fr_FR", 1);
            ok = ok && std::strcmp(VorlaSystemLanguage(), "ja-JP") == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // This needs a child of its own, because the language is kept after the first query and the
    // missing LANG has to be seen by that query.
    EXPECT_EXIT(
        {
            unsetenv("LANG");
            std::exit(std::strcmp(VorlaSystemLanguage(), "en") == 0 && systeminfo::GetSystemLanguage() == 10 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DeviceInfoTest, OperatingSystemNumberReadsMissingPartsAsZero)
{
    // Two digits are reserved for each part after the first: "11.2.6" is 110000 + 200 + 6 =
    // 110206, and a missing part counts as 0.
    EXPECT_EQ(systeminfo::ParseOperatingSystemNumeric("11.2"), 110200);
    EXPECT_EQ(systeminfo::ParseOperatingSystemNumeric("11.2.0"), 110200);
    EXPECT_EQ(systeminfo::ParseOperatingSystemNumeric("11.2.6"), 110206);
    EXPECT_EQ(systeminfo::ParseOperatingSystemNumeric("12"), 120000);
}

TEST(DeviceInfoTest, VideoMemoryIsAQuarterOfThePowerOfTwoAbove)
{
    // 2958 is rounded up to 4096, a quarter of which is 1024. 2048 is already a power of two and
    // is not raised, so it gives 512, and 0 stays 0.
    EXPECT_EQ(systeminfo::VideoMemoryForPhysicalMB(2958), 1024);
    EXPECT_EQ(systeminfo::VideoMemoryForPhysicalMB(2048), 512);
    EXPECT_EQ(systeminfo::VideoMemoryForPhysicalMB(0), 0);
}

TEST(DeviceInfoTest, TimeSinceStartupStartsAtZeroAndGrows)
{
    // The first call sets the start and returns exactly 0, so it has to be the first in its
    // process. The sleep is 20 ms; the lower limit of 0.01 s leaves room for coarse clocks and the
    // upper one of 30 s for a slow machine.
    EXPECT_EXIT(
        {
            double first = iphone::GetTimeSinceStartup();
            usleep(20000);
            double later = iphone::GetTimeSinceStartup();
            std::exit(first == 0.0 && later > 0.01 && later < 30.0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_GT(iphone::GetTimeSinceBoot(), 0.0);
}

TEST(DeviceInfoTest, LastLocationAndHeadingAreRecorded)
{
    VorlaSetLastLocation(1.5e9, 52.5f, 13.4f, 34.0f, 5.0f, 3.0f);
    // The timestamp is 1.5e9 + 1 because a float could not hold that last second: near 1.5e9 its
    // steps are 128 wide. The exact comparison below would then fail.
    VorlaSetLastHeading(90.0f, 92.0f, 1.0f, 2.0f, 3.0f, 1.5e9 + 1);
    EXPECT_TRUE(VorlaGetLastLocation().valid);
    EXPECT_FLOAT_EQ(VorlaGetLastLocation().latitude, 52.5f);
    EXPECT_FLOAT_EQ(VorlaGetLastLocation().verticalAccuracy, 3.0f);
    EXPECT_FLOAT_EQ(VorlaGetLastHeading().trueHeading, 92.0f);
    EXPECT_DOUBLE_EQ(VorlaGetLastHeading().timestamp, 1.5e9 + 1);
}
} // namespace
