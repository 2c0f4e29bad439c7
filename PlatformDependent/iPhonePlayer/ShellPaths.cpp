/*
 * Finds the application's folders, marks files as excluded from backups, builds the font fallback
 * list and answers the engine's system-information queries. Folder paths are worked out on first
 * use and kept as C strings; the provider's public path methods read those, while its default path
 * methods supply the initial values. InstallShellSystemInfo connects the provider, the clock and
 * the touch and screen hooks to the engine. The advertising entry points at the end are inert and
 * report the service as unsupported.
 */
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include "Classes/InputForwarding.h"
#include "Classes/iPhone_Sensors.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Misc/TimeManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <sys/xattr.h>

bool gEnableGyroscope = false;

// Linux requires a namespace prefix on attribute names, and "user." is the one open to ordinary
// processes. Setting and clearing must use the same name.
const char* const kVorlaNoBackupAttribute = "user.com.apple.MobileBackup";

namespace
{
    // Each slot owns a strdup copy, or is null while its path is unknown. The returned pointers
    // stay the same between calls, so callers need not free or copy them.
    char* g_ApplicationDir = nullptr;
    char* g_DocumentsDir = nullptr;
    char* g_LibraryDir = nullptr;
    char* g_CachesDir = nullptr;
    const char* g_FontFallbacks[19] = {};
    bool g_FontFallbacksBuilt = false;

    // Fills a slot at most once. An empty path leaves it null, so the next call tries again
    // instead of remembering the failure.
    const char* CacheFolder(char*& slot, const core::string& path)
    {
        if (slot == nullptr && !path.empty())
            slot = strdup(path.c_str());
        return slot;
    }

    // The file system keeps no such attributes: the flag has no meaning there.
    // A refusal for this file (permissions) is a failure.
    bool AttributesUnsupported(int error)
    {
        return error == ENOTSUP;
    }
}

extern "C" {
void RegisterMonoModules()
{
}

void RegisterFeatures()
{
    // Both features start switched off; code that wants them must enable them after this call.
    gEnableGyroscope = false;
    iphone::gEnableStylusTouch = false;
}

const char* VorlaApplicationDir()
{
    if (g_ApplicationDir != nullptr)
        return g_ApplicationDir;
    core::string executable = GetApplicationExecutablePath();
    size_t slash = executable.rfind('/');
    if (slash == core::string::npos)
        return nullptr;
    // Cuts the file name off: "/opt/app/player" has its last slash at 8 and gives "/opt/app". For
    // "/player" the slash is at 0 and the cut would leave nothing, hence the special case for the
    // root.
    return CacheFolder(g_ApplicationDir, slash == 0 ? core::string("/") : executable.substr(0, slash));
}

const char* VorlaDocumentsDir()
{
    if (g_DocumentsDir != nullptr)
        return g_DocumentsDir;
    // This must ask for the default path. GetPersistentDataPath calls back into this function and
    // would recurse without end; the library and caches folders below follow the same rule.
    return CacheFolder(g_DocumentsDir, GetShellSystemInfoProvider().DefaultPersistentDataPath());
}

const char* VorlaLibraryDir()
{
    if (g_LibraryDir != nullptr)
        return g_LibraryDir;
    return CacheFolder(g_LibraryDir, GetShellSystemInfoProvider().DefaultLibraryPath());
}

const char* VorlaCachesDir()
{
    if (g_CachesDir != nullptr)
        return g_CachesDir;
    return CacheFolder(g_CachesDir, GetShellSystemInfoProvider().DefaultTemporaryCachePath());
}

int VorlaUpdateNoBackupFlag(const char* path, int flag)
{
    struct stat info;
    // A null path or a file that cannot be examined is a failure, whether the flag is being set or
    // cleared.
    if (path == nullptr || stat(path, &info) != 0)
        return 0;
    if (flag)
    {
        const unsigned char one = 1;
        // With 0 as the last argument the attribute is created or replaced, so marking a file
        // twice succeeds both times.
        if (setxattr(path, kVorlaNoBackupAttribute, &one, 1, 0) == 0)
            return 1;
        return AttributesUnsupported(errno) ? 1 : 0;
    }
    if (removexattr(path, kVorlaNoBackupAttribute) == 0)
        return 1;
    // Clearing a flag that was never set is no failure.
    return errno == ENODATA || AttributesUnsupported(errno) ? 1 : 0;
}

const char** VorlaFontFallbacks()
{
    // The language is read at the first call only; a later change does not reorder the list.
    // Callers share this one array.
    if (!g_FontFallbacksBuilt)
    {
        VorlaBuildFontFallbacks(VorlaSystemLanguage(), g_FontFallbacks);
        g_FontFallbacksBuilt = true;
    }
    return g_FontFallbacks;
}
}

// Overrides the folder found from the executable. Null or "" removes the override, and the next
// query derives the folder again. Pointers returned earlier become invalid. Info values that were
// already read stay in place until VorlaResetBundleInfo is called.
void VorlaSetApplicationDir(const char* path)
{
    std::free(g_ApplicationDir);
    g_ApplicationDir = path != nullptr && *path != '\0' ? strdup(path) : nullptr;
}

void VorlaBuildFontFallbacks(const char* language, const char* out[19])
{
    static const char* const kBase[18] = {
        "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI",
        "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari",
        "Kohinoor Bangla", "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback",
        ".LastResort",
    };
    for (int i = 0; i < 18; ++i)
        out[i] = kBase[i];
    // The 18 names take slots 0 to 17 and the last slot holds the null that ends the list. It is
    // written before the early return, so the list is terminated for a null language too.
    out[18] = nullptr;
    if (language == nullptr)
        return;
    // Only the prefix counts, so "zh-Hans" and "zh-Hant" get the same order. Both branches
    // rearrange the same four names within slots 0 to 3, so no font is lost or listed twice; a new
    // order must keep to those four.
    if (std::strncmp(language, "zh", 2) == 0)
    {
        out[0] = "Heiti TC";
        out[1] = "Heiti SC";
        out[2] = "Hiragino Kaku Gothic ProN";
        out[3] = "Apple SD Gothic Neo";
    }
    else if (std::strncmp(language, "ko", 2) == 0)
    {
        out[0] = "Apple SD Gothic Neo";
        out[1] = "Hiragino Kaku Gothic ProN";
        out[2] = "Heiti TC";
        out[3] = "Heiti SC";
    }
}

int ShellSystemInfoProvider::GetProcessorCount()
{
    int count = VorlaDeviceCPUCount();
    // Reports at least one processor, so a failed count of 0 or less never reaches code that
    // divides work by it.
    return count > 0 ? count : 1;
}

core::string ShellSystemInfoProvider::GetPersistentDataPath()
{
    const char* path = VorlaDocumentsDir();
    // An unknown folder becomes an empty string, because a string must not be built from a null
    // pointer. InstallPlayerPrefs depends on this when it tests the library path for emptiness.
    return path != nullptr ? core::string(path) : core::string();
}

core::string ShellSystemInfoProvider::GetLibraryPath()
{
    const char* path = VorlaLibraryDir();
    return path != nullptr ? core::string(path) : core::string();
}

core::string ShellSystemInfoProvider::GetTemporaryCachePath()
{
    const char* path = VorlaCachesDir();
    return path != nullptr ? core::string(path) : core::string();
}

bool ShellSystemInfoProvider::SetFileFlags(const char* path, uint32_t mask, uint32_t value)
{
    return iphone::SetFileFlags(path, mask, value);
}

namespace
{
    // Turns the device functions' null results into empty strings for the engine.
    core::string TextOrEmpty(const char* text)
    {
        return text != nullptr ? core::string(text) : core::string();
    }
}

core::string ShellSystemInfoProvider::GetApplicationIdentifier()
{
    return GetApplicationInfo().GetApplicationIdentifier();
}

core::string ShellSystemInfoProvider::GetApplicationVersion()
{
    return GetApplicationInfo().GetVersion();
}

core::string ShellSystemInfoProvider::GetApplicationInstallerName()
{
    return GetApplicationInfo().GetInstallerName();
}

int ShellSystemInfoProvider::GetApplicationInstallMode()
{
    return GetApplicationInfo().GetInstallMode();
}

int ShellSystemInfoProvider::GetApplicationSandboxType()
{
    return GetApplicationInfo().GetSandboxType();
}

core::string ShellSystemInfoProvider::GetAdvertisingIdentifier()
{
    return TextOrEmpty(VorlaAdvertisingIdentifier());
}

bool ShellSystemInfoProvider::IsAdvertisingTrackingEnabled()
{
    return VorlaAdvertisingTrackingEnabled();
}

core::string ShellSystemInfoProvider::GetDeviceUniqueIdentifier()
{
    return TextOrEmpty(VorlaDeviceUniqueIdentifier());
}

core::string ShellSystemInfoProvider::GetDeviceName()
{
    return TextOrEmpty(VorlaDeviceName());
}

core::string ShellSystemInfoProvider::GetDeviceModel()
{
    return TextOrEmpty(VorlaDeviceModel());
}

core::string ShellSystemInfoProvider::GetOperatingSystem()
{
    return systeminfo::GetOperatingSystem();
}

core::string ShellSystemInfoProvider::GetProcessorType()
{
    return systeminfo::GetProcessorType();
}

int ShellSystemInfoProvider::GetProcessorFrequencyMHz()
{
    return systeminfo::GetProcessorFrequencyMHz();
}

int ShellSystemInfoProvider::GetPhysicalMemoryMB()
{
    return systeminfo::GetPhysicalMemoryMB();
}

int ShellSystemInfoProvider::GetSystemLanguage()
{
    return systeminfo::GetSystemLanguage();
}

bool ShellSystemInfoProvider::IsGyroAvailable()
{
    // The leading :: selects the free function; without it this method would call itself forever.
    return ::IsGyroAvailable();
}

bool ShellSystemInfoProvider::IsHeadingAvailable()
{
    return LocationService::IsHeadingAvailable();
}

bool ShellSystemInfoProvider::SupportsVibration()
{
    return systeminfo::SupportsVibration();
}

bool ShellSystemInfoProvider::SupportsAudio()
{
    return systeminfo::SupportsAudio();
}

bool ShellSystemInfoProvider::IsARKitLoaded()
{
    return systeminfo::IsARKitLoaded();
}

ShellSystemInfoProvider& GetShellSystemInfoProvider()
{
    // Never destroyed: engine strings must outlive no memory manager.
    alignas(ShellSystemInfoProvider) static unsigned char s_Storage[sizeof(ShellSystemInfoProvider)];
    // Built in static storage on the first call. The static is only a pointer, so no destructor is
    // run for the object at exit and late callers can still use it.
    static ShellSystemInfoProvider* s_Provider = new (s_Storage) ShellSystemInfoProvider();
    return *s_Provider;
}

void InstallShellSystemInfo()
{
    // Done before the time function is handed over, so the engine cannot reach the clock through
    // that hook before this call.
    VorlaInitStartupTime();
    SetSystemInfoProvider(&GetShellSystemInfoProvider());
    SetTimeSinceStartupFunction(&iphone::GetTimeSinceStartup);

    // Stylus touches need system 9.1 and a device that takes a stylus.
    TouchPlatformHooks touches = GetTouchPlatformHooks();
    // The current hooks are fetched, one is replaced and the set is put back, so hooks installed
    // by others survive.
    touches.isStylusTouchSupported = [] {
        // The version is compared as a single number in which 9.1 is 90100. On an older system the
        // device is not asked at all.
        return systeminfo::GetOperatingSystemNumeric() >= 90100 && VorlaDeviceIsStylusTouchSupported();
    };
    SetTouchPlatformHooks(touches);

    ScreenManagerPlatformHooks screen = GetScreenManagerPlatformHooks();
    // Replaces only the DPI source, in the same fetch, change and store manner as the touch hooks.
    screen.deviceDPI = &VorlaDeviceDPI;
    SetScreenManagerPlatformHooks(screen);
}

extern "C" {
// These functions accept calls and do nothing. Callbacks given to the setters are dropped, so
// callers must not wait for one.
void VorlaAdsEngineInitialize(const char*, bool) {}
void VorlaAdsEngineShow(const char*) {}
void VorlaAdsEngineSetDebugMode(bool) {}
void VorlaAdsEngineSetMetaData(const char*, const char*) {}
void VorlaAdsEngineSetReadyCallback(void (*)(const char*)) {}
void VorlaAdsEngineSetDidErrorCallback(void (*)(long, const char*)) {}
void VorlaAdsEngineSetDidStartCallback(void (*)(const char*)) {}
void VorlaAdsEngineSetDidFinishCallback(void (*)(const char*, int)) {}
bool VorlaAdsEngineGetDebugMode() { return false; }
bool VorlaAdsEngineIsSupported() { return false; }
bool VorlaAdsEngineIsReady(const char*) { return false; }
// Callers must be ready for null here, as no version text exists.
const char* VorlaAdsEngineGetVersion() { return nullptr; }
bool VorlaAdsEngineIsInitialized() { return false; }
int VorlaAdsEngineGetPlacementState(const char*) { return -1; }
}
