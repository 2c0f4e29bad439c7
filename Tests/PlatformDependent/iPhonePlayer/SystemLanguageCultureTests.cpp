#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Misc/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// The shell's language number for a preferred language, then the player's
// culture code for that number.
TEST(SystemLanguageCulture, PreferredLanguagesGiveTheirCultureCodes)
{
    struct Case
    {
        const char* preferred;
        const char* culture;
    };
    const Case cases[] = {
        { "en-US", "en" }, { "ja-JP", "ja" }, { "pt-BR", "pt" }, { "nb-NO", "no" }, { "iw", "he" },
        { "zh-Hans-CN", "zh-hans" }, { "zh-Hant-TW", "zh-hant" }, { "zh-HK", "zh-hant" }, { "zh-TW", "zh-hant" },
        { "zh", "zh" }, { "sr-Latn", "hr" }, { "xx-YY", "" }, { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(systeminfo::GetSystemLanguageCulture(iphone::GetLanguageIdByName(c.preferred)), c.culture)
            << c.preferred;
    EXPECT_STREQ(systeminfo::GetSystemLanguageCulture(iphone::GetLanguageIdByName(nullptr)), "");
}

// The process's language, read once from LANG, reaches the culture code.
TEST(SystemLanguageCultureDeathTest, ProcessLanguageReachesTheCultureCode)
{
    EXPECT_EXIT(
        {
            setenv("LANG", "zh_TW.UTF-8", 1);
            std::exit(std::strcmp(systeminfo::GetSystemLanguageCulture(systeminfo::GetSystemLanguage()), "zh-hant") == 0
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
