#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
    char* g_DeviceModel = nullptr;
    char* g_DeviceName = nullptr;
    char* g_SystemName = nullptr;
    char* g_SystemVersion = nullptr;
    char* g_SystemLanguage = nullptr;
    int g_DeviceGeneration = 0;
    float g_DeviceDPI = -1.0f;
    int g_CPUCount = 0;
    int g_PhysicalMemoryMB = 0;
    bool g_PhysicalMemoryKnown = false;
    int g_SystemVersionNumeric = 0;
    int g_LanguageId = -1;
    bool g_VibrationDetected = false;
    bool g_SupportsVibration = false;
    double g_StartupOrigin = 0.0;
    VorlaLocationFix g_LastLocation;
    VorlaHeading g_LastHeading;

    char* CacheCopy(char*& slot, const char* text)
    {
        if (slot == nullptr && text != nullptr)
            slot = strdup(text);
        return slot;
    }

    bool StartsWith(const char* text, const char* prefix)
    {
        return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
    }

    // The number after the family prefix ("iPad4,7" -> 7 for prefix length 6).
    int ModelNumber(const char* model, size_t prefixLength)
    {
        return std::atoi(model + prefixLength);
    }

    struct LanguageEntry
    {
        const char* code;
        int id;
    };

    const LanguageEntry kFullLanguageCodes[] = {
        {"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41},
    };

    const LanguageEntry kTwoLetterCodes[] = {
        {"af", 0}, {"ar", 1}, {"eu", 2}, {"be", 3}, {"bg", 4}, {"ca", 5}, {"zh", 6}, {"hr", 31},
        {"cs", 7}, {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
        {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
        {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27},
        {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35},
        {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    static_assert(sizeof(kTwoLetterCodes) / sizeof(kTwoLetterCodes[0]) == 44);

    // DPI of generations 3 to 39.
    const float kDPIByGeneration[] = {
        163, 0, 0, 0, 0, 326, 326, 132, 326, 264, // 3..12
        326, 326, 163, 264, 326, 326, 264, 326, 326, 401, // 13..22
        326, 264, 326, 401, 264, 326, 326, 264, 326, 401, // 23..32
        326, 264, 264, 264, 326, 401, 458, // 33..39
    };
    static_assert(sizeof(kDPIByGeneration) / sizeof(kDPIByGeneration[0]) == 37);
}

ShellDeviceIdentity& GetShellDeviceIdentity()
{
    static ShellDeviceIdentity s_Identity;
    return s_Identity;
}

int VorlaDeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    if (std::strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    if (StartsWith(model, "iPhone5,"))
        return ModelNumber(model, 8) > 2 ? 17 : 13;
    if (StartsWith(model, "iPhone6,"))
        return 18;
    if (StartsWith(model, "iPhone7,2"))
        return 21;
    if (StartsWith(model, "iPhone7,1"))
        return 22;
    if (StartsWith(model, "iPhone8,1"))
        return 25;
    if (StartsWith(model, "iPhone8,2"))
        return 26;
    if (StartsWith(model, "iPhone8,4"))
        return 29;
    if (StartsWith(model, "iPhone9,1") || StartsWith(model, "iPhone9,3"))
        return 31;
    if (StartsWith(model, "iPhone9,2") || StartsWith(model, "iPhone9,4"))
        return 32;
    if (StartsWith(model, "iPhone10,1") || StartsWith(model, "iPhone10,4"))
        return 37;
    if (StartsWith(model, "iPhone10,2") || StartsWith(model, "iPhone10,5"))
        return 38;
    if (StartsWith(model, "iPhone10,3") || StartsWith(model, "iPhone10,6"))
        return 39;
    if (std::strcmp(model, "iPod4,1") == 0)
        return 9;
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (StartsWith(model, "iPod7,"))
        return 33;
    if (StartsWith(model, "iPad2,"))
        return ModelNumber(model, 6) > 4 ? 15 : 10;
    if (StartsWith(model, "iPad3,"))
        return ModelNumber(model, 6) > 3 ? 16 : 12;
    if (StartsWith(model, "iPad4,"))
    {
        int n = ModelNumber(model, 6);
        return n >= 7 ? 23 : (n >= 4 ? 20 : 19);
    }
    int generation = 0;
    if (StartsWith(model, "iPad5,"))
    {
        int n = ModelNumber(model, 6);
        if (n == 1 || n == 2)
            generation = 28;
        else if (n >= 3)
            generation = 24;
    }
    else if (StartsWith(model, "iPad6,"))
    {
        int n = ModelNumber(model, 6);
        if (n == 7 || n == 8)
            generation = 27;
        else if (n == 3 || n == 4)
            generation = 30;
        else if (n == 11 || n == 12)
            generation = 34;
    }
    else if (StartsWith(model, "iPad7,"))
    {
        int n = ModelNumber(model, 6);
        if (n == 1 || n == 2)
            generation = 35;
        else if (n == 3 || n == 4)
            generation = 36;
    }
    if (generation != 0)
        return generation;
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

float VorlaDeviceDPIForGeneration(int generation)
{
    if (generation >= 3 && generation <= 39)
        return kDPIByGeneration[generation - 3];
    if (generation == 10001 || generation == 10003)
        return 326.0f;
    if (generation == 10002)
        return 264.0f;
    return 0.0f;
}

bool VorlaStylusSupportedForGeneration(int generation)
{
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

core::string VorlaLanguageFromLocale(const char* locale)
{
    if (locale == nullptr || *locale == '\0' || std::strcmp(locale, "C") == 0 || StartsWith(locale, "C.") ||
        std::strcmp(locale, "POSIX") == 0)
        return core::string("en");
    core::string code;
    for (const char* c = locale; *c != '\0' && *c != '.' && *c != '@'; ++c)
        code.push_back(*c == '_' ? '-' : *c);
    if (code.empty())
        return core::string("en");
    if (code == "zh-CN" || code == "zh-SG")
        return core::string("zh-Hans-") + code.substr(3);
    if (code == "zh-TW")
        return core::string("zh-Hant-TW");
    return code;
}

extern "C" {
const char* VorlaDeviceModel()
{
    return CacheCopy(g_DeviceModel, GetShellDeviceIdentity().model);
}

int VorlaDeviceGeneration()
{
    if (g_DeviceGeneration == 0)
        g_DeviceGeneration = VorlaDeviceGenerationForModel(VorlaDeviceModel());
    return g_DeviceGeneration;
}

float VorlaDeviceDPI()
{
    if (g_DeviceDPI < 0.0f)
        g_DeviceDPI = VorlaDeviceDPIForGeneration(VorlaDeviceGeneration());
    return g_DeviceDPI;
}

int VorlaDeviceCPUCount()
{
    if (g_CPUCount <= 0)
    {
        long count = sysconf(_SC_NPROCESSORS_ONLN);
        if (count > 0)
            g_CPUCount = int(count);
    }
    return g_CPUCount;
}

const char* VorlaDeviceName()
{
    if (g_DeviceName != nullptr)
        return g_DeviceName;
    const char* fixed = GetShellDeviceIdentity().deviceName;
    if (fixed != nullptr)
        return CacheCopy(g_DeviceName, fixed);
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0 && host[0] != '\0')
        return CacheCopy(g_DeviceName, host);
    return CacheCopy(g_DeviceName, "iPhone");
}

const char* VorlaSystemName()
{
    return CacheCopy(g_SystemName, GetShellDeviceIdentity().systemName);
}

const char* VorlaSystemVersion()
{
    return CacheCopy(g_SystemVersion, GetShellDeviceIdentity().systemVersion);
}

const char* VorlaSystemLanguage()
{
    if (g_SystemLanguage == nullptr)
    {
        CacheCopy(g_SystemLanguage, VorlaLanguageFromLocale(std::getenv("LANG")).c_str());
    }
    return g_SystemLanguage;
}

const char* VorlaVendorIdentifier()
{
    return nullptr;
}

const char* VorlaDeviceUniqueIdentifier()
{
    return VorlaVendorIdentifier();
}

const char* VorlaAdvertisingIdentifier()
{
    return nullptr;
}

bool VorlaAdvertisingTrackingEnabled()
{
    return false;
}

bool VorlaDeviceIsStylusTouchSupported()
{
    return VorlaStylusSupportedForGeneration(VorlaDeviceGeneration());
}

bool VorlaDeviceIsWideColorSupported()
{
    // The fixed device's screen reports the sRGB gamut.
    return false;
}

void VorlaSetLastLocation(double timestamp, float latitude, float longitude, float altitude,
    float horizontalAccuracy, float verticalAccuracy)
{
    g_LastLocation.timestamp = timestamp;
    g_LastLocation.latitude = latitude;
    g_LastLocation.longitude = longitude;
    g_LastLocation.altitude = altitude;
    g_LastLocation.horizontalAccuracy = horizontalAccuracy;
    g_LastLocation.verticalAccuracy = verticalAccuracy;
    g_LastLocation.valid = true;
}

void VorlaSetLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
    double timestamp)
{
    g_LastHeading.magneticHeading = magneticHeading;
    g_LastHeading.trueHeading = trueHeading;
    g_LastHeading.rawX = rawX;
    g_LastHeading.rawY = rawY;
    g_LastHeading.rawZ = rawZ;
    g_LastHeading.timestamp = timestamp;
    g_LastHeading.valid = true;
}

void VorlaInitStartupTime()
{
    iphone::GetTimeSinceStartup();
}
}

const VorlaLocationFix& VorlaGetLastLocation()
{
    return g_LastLocation;
}

const VorlaHeading& VorlaGetLastHeading()
{
    return g_LastHeading;
}

namespace iphone
{
    int GetLanguageIdByName(const char* name)
    {
        if (name == nullptr)
            return kSystemLanguageUnknown;
        for (const LanguageEntry& entry : kFullLanguageCodes)
        {
            if (StartsWith(name, entry.code))
                return entry.id;
        }
        for (const LanguageEntry& entry : kTwoLetterCodes)
        {
            if (std::strncmp(name, entry.code, 2) == 0)
                return entry.id;
        }
        return kSystemLanguageUnknown;
    }

    int GetSystemLanguage()
    {
        if (g_LanguageId < 0)
        {
            const char* language = VorlaSystemLanguage();
            g_LanguageId = language != nullptr ? GetLanguageIdByName(language) : int(kSystemLanguageUnknown);
        }
        return g_LanguageId;
    }

    const char** GetFontFallbacks()
    {
        return VorlaFontFallbacks();
    }

    bool SupportsVibration()
    {
        if (!g_VibrationDetected)
        {
            const char* model = VorlaDeviceModel();
            g_SupportsVibration = model != nullptr && StartsWith(model, "iPhone");
            g_VibrationDetected = true;
        }
        return g_SupportsVibration;
    }

    double GetTimeSinceBoot()
    {
        timespec now = {};
        if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
            return 0.0;
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    double GetTimeSinceStartup()
    {
        if (g_StartupOrigin == 0.0)
        {
            g_StartupOrigin = GetTimeSinceBoot();
            return 0.0;
        }
        return GetTimeSinceBoot() - g_StartupOrigin;
    }
}

namespace systeminfo
{
    core::string GetOperatingSystem()
    {
        return Format("%s %s", VorlaSystemName(), VorlaSystemVersion());
    }

    int ParseOperatingSystemNumeric(const char* version)
    {
        int major = 0, minor = 0, patch = 0;
        if (version != nullptr)
            std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
        return major * 10000 + minor * 100 + patch;
    }

    int GetOperatingSystemNumeric()
    {
        if (g_SystemVersionNumeric == 0)
            g_SystemVersionNumeric = ParseOperatingSystemNumeric(VorlaSystemVersion());
        return g_SystemVersionNumeric;
    }

    core::string GetProcessorType()
    {
        utsname name = {};
        if (uname(&name) != 0 || name.machine[0] == '\0')
            return core::string("UNKNOWN");
        return core::string(name.machine);
    }

    int GetProcessorFrequencyMHz()
    {
        return 0;
    }

    int GetPhysicalMemoryMB()
    {
        if (!g_PhysicalMemoryKnown)
        {
            long pages = sysconf(_SC_PHYS_PAGES);
            long pageSize = sysconf(_SC_PAGESIZE);
            g_PhysicalMemoryMB = pages > 0 && pageSize > 0 ? int((uint64_t(pages) * uint64_t(pageSize)) / 1048576u) : 0;
            g_PhysicalMemoryKnown = true;
        }
        return g_PhysicalMemoryMB;
    }

    int VideoMemoryForPhysicalMB(int physicalMB)
    {
        int power = 1;
        while (power < physicalMB && power < (1 << 30))
            power <<= 1;
        return power / 4;
    }

    int GetVideoMemoryMBApple(const char*)
    {
        return VideoMemoryForPhysicalMB(GetPhysicalMemoryMB());
    }

    int GetSystemLanguage()
    {
        return iphone::GetSystemLanguage();
    }

    bool SupportsVibration()
    {
        return iphone::SupportsVibration();
    }

    bool SupportsAudio()
    {
        return true;
    }

    bool IsARKitLoaded()
    {
        for (const core::string& name : GetLoadedDylibs())
        {
            if (name.find("ARKit") != core::string::npos)
                return true;
        }
        return false;
    }
}
