/*
 * Checks the fixed platform answers, the language code table, the colour space fallback and the
 * lookup of audio effects by plugin index.
 */
#include "Runtime/Misc/SystemInfo.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"

#include <gtest/gtest.h>

namespace
{
TEST(SystemInfo, PlatformFacts)
{
    EXPECT_EQ(systeminfo::GetRuntimePlatform(), 8);
    EXPECT_STREQ(systeminfo::GetRuntimePlatformString(), "iPhonePlayer");
    EXPECT_EQ(systeminfo::GetOperatingSystemFamily(), 0);
    EXPECT_TRUE(systeminfo::SupportsAccelerometer());
    EXPECT_TRUE(systeminfo::SupportsLocationService());
}

TEST(SystemInfo, CultureCodes)
{
    struct Case
    {
        int language;
        const char* code;
    };
    // 41 is the last index here with a code. 42, -1 and 1000 give an empty string and not null, so
    // callers can use the result without a check.
    const Case cases[] = { { 0, "af" }, { 6, "zh" }, { 10, "en" }, { 26, "no" }, { 31, "hr" }, { 39, "vi" },
                           { 40, "zh-hans" }, { 41, "zh-hant" }, { 42, "" }, { -1, "" }, { 1000, "" } };
    for (const Case& c : cases)
        EXPECT_STREQ(systeminfo::GetSystemLanguageCulture(c.language), c.code) << c.language;
}

TEST(SystemInfo, ColorSpaceBeforePlayerSettingsIsMinusOne)
{
    // Cleared explicitly so the result does not depend on what ran earlier.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

VorlaAudioEffectDefinition* s_Definitions[2];
int TwoDefinitions(VorlaAudioEffectDefinition*** definitions)
{
    *definitions = s_Definitions;
    return 2;
}

TEST(VorlaPluginRegistry, AudioEffectDefinitionsOfRegisteredPlugins)
{
    VorlaPluginRegistry& registry = VorlaPluginRegistry::Get();
    // Other plugins may be registered already, so indices count from here. With three present,
    // NoEffects is 3, TwoEffects is 4 and 5 is past the end.
    const unsigned long first = registry.GetPluginCount();
    registry.Register({ "NoEffects", nullptr, nullptr, false, nullptr, nullptr });
    registry.Register({ "TwoEffects", &TwoDefinitions, nullptr, false, nullptr, nullptr });

    // A marker address that is never dereferenced. It shows that the calls returning 0 leave the
    // output pointer alone.
    VorlaAudioEffectDefinition** untouched = reinterpret_cast<VorlaAudioEffectDefinition**>(0x1234);
    VorlaAudioEffectDefinition** definitions = untouched;
    EXPECT_EQ(GetAudioEffectDefinitions(first, &definitions), 0);
    EXPECT_EQ(GetAudioEffectDefinitions(first + 2, &definitions), 0);
    EXPECT_EQ(definitions, untouched);
    EXPECT_EQ(GetAudioEffectDefinitions(first + 1, &definitions), 2);
    EXPECT_EQ(definitions, s_Definitions);
}
} // namespace
