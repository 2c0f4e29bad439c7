/*
 * Answers platform questions from constants, language numbers from a table, and the colour space
 * from the player settings as they are at the call.
 */
#include "Runtime/Misc/SystemInfo.h"

#include "Runtime/Misc/PlayerSettings.h"

namespace
{

// The position is the language number, so the order must not change: 0 is "af", 10 is "en" and 41,
// the last, is "zh-hant".
const char* const kCultureCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant",
};
} // namespace

namespace systeminfo
{
int GetRuntimePlatform()
{
    return 8;
}

const char* GetRuntimePlatformString()
{
    return "iPhonePlayer";
}

int GetOperatingSystemFamily()
{
    return 0;
}

bool SupportsAccelerometer()
{
    return true;
}

bool SupportsLocationService()
{
    return true;
}

const char* GetSystemLanguageCulture(int language)
{
    const int count = int(sizeof(kCultureCodes) / sizeof(kCultureCodes[0]));
    if (language < 0 || language >= count)
        return "";
    return kCultureCodes[language];
}
} // namespace systeminfo

int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetColorSpace() : -1;
}
