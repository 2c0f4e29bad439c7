#pragma once
// Start-up hooks, feature switches and the shell's small file-system
// functions. Paths are copied once on first success and kept for the life of
// the process; a null answer is asked again next time. Main thread.

#include "Runtime/Input/Touch.h"
#include "Runtime/Utilities/SystemInfo.h"

// Gyroscope updates start only when set. The stylus switch is the input
// system's iphone::gEnableStylusTouch.
extern bool gEnableGyroscope;

extern "C" {
// Native modules of the managed runtime; none in this player.
void RegisterMonoModules();
// Sets the feature switches; both stay off in this player.
void RegisterFeatures();

// The application folder: the one given to VorlaSetApplicationDir, else the
// executable's folder.
const char* VorlaApplicationDir();
// The app's documents, library and caches folders (the shell's folder options).
const char* VorlaDocumentsDir();
const char* VorlaLibraryDir();
const char* VorlaCachesDir();
// Flag set: the backup-exclusion attribute becomes the one byte 1; clear:
// the attribute is removed. 1 on success (also where the file system keeps no
// such attributes), 0 when the path is missing or the call fails.
int VorlaUpdateNoBackupFlag(const char* path, int flag);
// Null-terminated family names, built once from the system language.
const char** VorlaFontFallbacks();
}

// The entry's --bundle option; replaces the cached application folder.
void VorlaSetApplicationDir(const char* path);
// The list VorlaFontFallbacks builds for a language; `out` takes 19 entries.
void VorlaBuildFontFallbacks(const char* language, const char* out[19]);

// The extended attribute that carries the no-backup flag on Linux.
extern const char* const kVorlaNoBackupAttribute;

// The shell's answers to the core: processor count, folders and file flags.
class ShellSystemInfoProvider : public SystemInfoProvider
{
public:
    int GetProcessorCount() override;
    core::string GetPersistentDataPath() override;
    core::string GetLibraryPath() override;
    core::string GetTemporaryCachePath() override;
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) override;

    // The application, the fixed device and its sensors (DeviceInfo,
    // ApplicationInfo); the fixed device has no advertising identifier.
    core::string GetApplicationIdentifier() override;
    core::string GetApplicationVersion() override;
    core::string GetApplicationInstallerName() override;
    int GetApplicationInstallMode() override;
    int GetApplicationSandboxType() override;
    core::string GetAdvertisingIdentifier() override;
    bool IsAdvertisingTrackingEnabled() override;
    core::string GetDeviceUniqueIdentifier() override;
    core::string GetDeviceName() override;
    core::string GetDeviceModel() override;
    core::string GetOperatingSystem() override;
    core::string GetProcessorType() override;
    int GetProcessorFrequencyMHz() override;
    int GetPhysicalMemoryMB() override;
    int GetSystemLanguage() override;
    bool IsGyroAvailable() override;
    bool IsHeadingAvailable() override;
    bool SupportsVibration() override;
    bool SupportsAudio() override;
    bool IsARKitLoaded() override;

    // The folder options' own defaults, without the shell's caching.
    core::string DefaultPersistentDataPath() { return SystemInfoProvider::GetPersistentDataPath(); }
    core::string DefaultLibraryPath() { return SystemInfoProvider::GetLibraryPath(); }
    core::string DefaultTemporaryCachePath() { return SystemInfoProvider::GetTemporaryCachePath(); }
};

// The entry sets the folder options on it before the first folder query.
ShellSystemInfoProvider& GetShellSystemInfoProvider();
// Installs the provider, the shell's time since start-up and the device's
// answers (stylus support, screen DPI) into the engine.
void InstallShellSystemInfo();

// The advertising service is not part of this player: the entry points do
// nothing and the queries answer false, null or -1.
extern "C" {
void VorlaAdsEngineInitialize(const char* gameId, bool testMode);
void VorlaAdsEngineShow(const char* placementId);
void VorlaAdsEngineSetDebugMode(bool enabled);
void VorlaAdsEngineSetMetaData(const char* category, const char* data);
void VorlaAdsEngineSetReadyCallback(void (*callback)(const char*));
void VorlaAdsEngineSetDidErrorCallback(void (*callback)(long, const char*));
void VorlaAdsEngineSetDidStartCallback(void (*callback)(const char*));
void VorlaAdsEngineSetDidFinishCallback(void (*callback)(const char*, int));
bool VorlaAdsEngineGetDebugMode();
bool VorlaAdsEngineIsSupported();
bool VorlaAdsEngineIsReady(const char* placementId);
const char* VorlaAdsEngineGetVersion();
bool VorlaAdsEngineIsInitialized();
int VorlaAdsEngineGetPlacementState(const char* placementId);
}
