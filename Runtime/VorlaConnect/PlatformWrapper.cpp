/*
 * Answers each query with a fresh read of the clock, the system-info provider, the build settings,
 * the screen manager or the graphics capability record; no result is cached here, so two calls can
 * differ. Services reached by pointer are tested for null and replaced by zero, empty, false or
 * null, while the provider and the capability record are used without a test. Flag words are put
 * together from yes/no answers, one fixed bit per question. Queries with no source on this player
 * return constants.
 */
#include "Runtime/VorlaConnect/PlatformWrapper.h"

#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Utilities/TimeConversion.h"
#include "Runtime/Utilities/VorlaGUID.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

#include <ctime>
#include <sys/time.h>

namespace VorlaEngine
{
namespace PlatformWrapper
{
namespace
{
    // The unsigned 1 matters: GetInfoFlags sets bit 31, which a signed int could not hold as a
    // positive value. Positions must stay within 0 to 31.
    uint32_t Bit(bool set, int position)
    {
        return set ? (1u << position) : 0u;
    }

    // Nanoseconds from a clock that does not jump when the time of day is set. It has no fixed
    // relation to the calendar, so it serves as a seed and not as a timestamp.
    uint64_t MonotonicTicks()
    {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
    }
}

uint64_t GetCurrentMillisecondsInUTC()
{
    timeval now = {};
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    // Microseconds are cut, not rounded: 1 s and 999999 us give 1999. The widening to 64 bits
    // comes before the multiplication, so the product cannot overflow a 32-bit time type.
    return uint64_t(now.tv_sec) * 1000ull + uint64_t(now.tv_usec) / 1000ull;
}

int32_t LocalTimeOffsetInMillisecondsAt(int64_t secondsSinceEpoch)
{
    // UTC minus local time, from the zone's offset in force at that moment.
    // Reading gmtime's result back through mktime instead would take the
    // daylight rule at the UTC wall time: an hour off all summer (no daylight
    // flag) or, with the flag left to mktime, for the hours between a change
    // on the local clock and the same wall time in UTC.
    const time_t now = time_t(secondsSinceEpoch);
    tm local = {};
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    // tm_gmtoff counts seconds east of UTC, hence the minus sign: a zone two hours ahead has 7200
    // and gives -7200000, one five hours behind has -18000 and gives 18000000.
    return int32_t(-int64_t(local.tm_gmtoff) * 1000);
}

int32_t GetLocalTimeOffsetInMilliseconds()
{
    // Uses the offset in force now, so the result changes when daylight time starts or ends. For a
    // past moment call LocalTimeOffsetInMillisecondsAt.
    return LocalTimeOffsetInMillisecondsAt(int64_t(time(nullptr)));
}

// Expands the seed into four words with a multiply-and-add step, wrapping modulo 2^32, then mixes
// the first and last with shifts and exclusive-ors. The same seed gives the same identifier, with
// no state kept between calls.
uint64_t RandomIdForSeed(uint32_t seed)
{
    const uint32_t x = seed;
    const uint32_t y = 1812433253u * x + 1u;
    const uint32_t z = 1812433253u * y + 1u;
    const uint32_t w = 1812433253u * z + 1u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = w ^ (w >> 19) ^ t ^ (t >> 8);
    // Both halves come from the same 32-bit word; the upper one loses its top bit, which keeps the
    // signed value from going negative. For r = 0x80000001 the result is 0x0000000180000001.
    return (uint64_t(r & 0x7FFFFFFFu) << 32) | uint64_t(r);
}

uint64_t GenerateRandomId()
{
    // The cast keeps the low 32 bits of the nanosecond count, the part that changes fastest
    // between calls.
    return RandomIdForSeed(uint32_t(TimeToNanoseconds(MonotonicTicks())));
}

const char* GameEngineVersion()
{
    return VORLA_VERSION_TEXT;
}

core::string GetCloudUserId()
{
    const VorlaConnectSettings* settings = GetVorlaConnectSettingsPtr();
    return settings != nullptr ? settings->GetCloudUserId() : core::string();
}

void SetPlayerPrefsString(const core::string& key, const core::string& value)
{
    PlayerPrefsSetString(key, value);
}

core::string GetPlayerPrefsString(const core::string& key, const core::string& defaultValue)
{
    return PlayerPrefsGetString(key, defaultValue);
}

void SetPlayerPrefsUInt64(const core::string& key, uint64_t value)
{
    PlayerPrefsSetString(key, UnsignedInt64ToString(value));
}

uint64_t GetPlayerPrefsUInt64(const core::string& key, uint64_t defaultValue)
{
    // The default is turned into text too, so it passes through the same parser as a stored value.
    const core::string text = PlayerPrefsGetString(key, UnsignedInt64ToString(defaultValue));
    return StringToUInt64(text.c_str());
}

core::string GetApplicationId()
{
    return GetSystemInfoProvider().GetApplicationIdentifier();
}

core::string GetBundleIdentifier()
{
    return GetSystemInfoProvider().GetApplicationIdentifier();
}

core::string GetApplicationVersion()
{
    return GetSystemInfoProvider().GetApplicationVersion();
}

core::string GetApplicationInstallerName()
{
    return GetSystemInfoProvider().GetApplicationInstallerName();
}

// The results are string literals: they stay valid for the whole run and must not be freed.
const char* InstallModeText(int mode)
{
    switch (mode)
    {
        case 1: return "store";
        case 2: return "dev_release";
        case 3: return "adhoc";
        case 4: return "enterprise";
        case 5: return "editor";
        default: return "";
    }
}

core::string GetApplicationInstallMode()
{
    return core::string(InstallModeText(GetSystemInfoProvider().GetApplicationInstallMode()));
}

bool IsRootedOrJailbroken()
{
    // Only type 3 counts; any other value reads as false.
    return GetSystemInfoProvider().GetApplicationSandboxType() == 3;
}

bool IsDebugDevice()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}

core::string GetBuildVersion()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->m_Version : core::string();
}

core::string GetApplicationBuildGUID()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? GUIDToString(settings->buildGUID) : core::string();
}

// Hands out a pointer into the build settings, not a copy, so it must not be kept beyond the life
// of that object. Callers have to test for null.
const dynamic_array<core::string>* GetBuildTags()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? &settings->buildTags : nullptr;
}

const dynamic_array<core::string>* GetEnabledVRDevices()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? &settings->enabledVRDevices : nullptr;
}

uint32_t GetInfoFlags()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t flags = Bit(GetBuildSettingsPtr() != nullptr, 0);
    // These four bits are set on every call and make 0xC0000840. With build settings present and
    // both depth capabilities below, the word becomes 0xC3000841.
    flags |= Bit(true, 6) | Bit(true, 11) | Bit(true, 30) | Bit(true, 31);
    flags |= Bit(caps.hasNativeDepthTexture, 24);
    flags |= Bit(caps.hasNativeShadowMap, 25);
    return flags;
}

float GetUIScale()
{
    return 0.0f;
}

bool GetWin8ScalingMode()
{
    return false;
}

bool IsArApp()
{
    return GetSystemInfoProvider().IsARKitLoaded();
}

core::string GetOperatingSystem()
{
    return GetSystemInfoProvider().GetOperatingSystem();
}

core::string GetDeviceName()
{
    return GetSystemInfoProvider().GetDeviceName();
}

core::string GetDeviceModel()
{
    return GetSystemInfoProvider().GetDeviceModel();
}

core::string GetProcessorType()
{
    return GetSystemInfoProvider().GetProcessorType();
}

int32_t GetProcessorCount()
{
    return GetSystemInfoProvider().GetProcessorCount();
}

int32_t GetProcessorFrequencyMHz()
{
    return GetSystemInfoProvider().GetProcessorFrequencyMHz();
}

int32_t GetPhysicalMemoryMB()
{
    return GetSystemInfoProvider().GetPhysicalMemoryMB();
}

core::string GetSystemLanguageCulture()
{
    return core::string(systeminfo::GetSystemLanguageCulture(GetSystemInfoProvider().GetSystemLanguage()));
}

uint32_t GetScreenDPI()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? uint32_t(screen->GetDPI()) : 0u;
}

core::string GetScreenResolution()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return core::string();
    // The casts make the arguments match %u. A width of 1920 and a height of 1080 give "1920 x
    // 1080".
    return Format("%u x %u", unsigned(screen->GetWidth()), unsigned(screen->GetHeight()));
}

// Fills bits 0 to 7, so the value stays within 255. A device with only a gyroscope, an
// accelerometer and audio gives 1 + 2 + 128 = 131.
uint32_t GetSensorFlags()
{
    SystemInfoProvider& shell = GetSystemInfoProvider();
    uint32_t flags = 0;
    flags |= Bit(shell.IsGyroAvailable(), 0);
    flags |= Bit(systeminfo::SupportsAccelerometer(), 1);
    flags |= Bit(systeminfo::SupportsLocationService(), 2);
    flags |= Bit(shell.IsHeadingAvailable(), 3);
    flags |= Bit(IsMultiTouchEnabled(), 4);
    flags |= Bit(shell.SupportsVibration(), 5);
    flags |= Bit(IsTouchPressureSupported(), 6);
    flags |= Bit(shell.SupportsAudio(), 7);
    return flags;
}

core::string GetGraphicsRendererString()
{
    return GetGraphicsCaps().rendererString;
}

core::string GetGraphicsVendor()
{
    return GetGraphicsCaps().vendorString;
}

int32_t GetGraphicsDeviceId()
{
    return GetGraphicsCaps().deviceID;
}

int32_t GetGraphicsDeviceVendorId()
{
    return GetGraphicsCaps().vendorID;
}

core::string CleanFixedVersion(const core::string& fixedVersion, const core::string& driverLibrary)
{
    core::string text = fixedVersion;
    // Only the first occurrence is removed. With "GL 4.1 abc" and "abc" the match is at 7, and
    // erasing 4 characters from 6 leaves "GL 4.1".
    const size_t position = text.find(driverLibrary);
    // A match at 0 has no character before it, and one at 1 would lose the whole start of the
    // text; in both cases the text is returned unchanged.
    if (position != core::string::npos && position >= 2)
        text.erase(position - 1, driverLibrary.size() + 1);
    return text;
}

core::string GetCleanGraphicsFixedVersion()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return CleanFixedVersion(caps.fixedVersionString, caps.driverLibraryString);
}

core::string GetGraphicsDriverLibraryString()
{
    return GetGraphicsCaps().driverLibraryString;
}

uint32_t GetVideoMemoryMB()
{
    return uint32_t(GetGraphicsCaps().videoMemoryMB);
}

uint32_t GetShaderCaps()
{
    // Reduces the requirement mask to one shader model number. GetGraphicsCapsSupportFlags tests
    // single bits of the same mask instead.
    return uint32_t(GetShaderModelNumericValueFromRequirementsMask(GetGraphicsCaps().shaderCaps));
}

uint32_t GetRendererAPI()
{
    // The device must be tested first, because GetGfxDevice is called only when one exists.
    if (!IsGfxDevice())
        return 0;
    return uint32_t(GetGfxDevice().GetRenderer());
}

int32_t GetMaxTextureSize()
{
    return GetGraphicsCaps().maxTextureSize;
}

int32_t GetMaxCubeMapSize()
{
    return GetGraphicsCaps().maxCubeMapSize;
}

int32_t GetSupportedRenderTargetCount()
{
    return GetGraphicsCaps().maxMRTs;
}

uint32_t GetCopyTextureSupport()
{
    // The capability record keeps no copy-texture flags: no copy kind is reported.
    return 0;
}

uint32_t GetTextureFormatSupportFlags()
{
    // The place in this list decides the bit: entry i goes to bit i + 1, and bit 0 is always set.
    // Formats 12 and 34 alone give 1 + 2 + 8 = 11. Reordering or inserting entries would change
    // the meaning of bits already in use.
    static const int kFormats[] = { 12, 33, 34, 36, 47, 57, 20, 17, 18 };
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t flags = 1;
    for (int i = 0; i < int(sizeof(kFormats) / sizeof(kFormats[0])); ++i)
        flags |= Bit(caps.supportsTextureFormat[kFormats[i]], i + 1);
    return flags;
}

uint32_t GetRenderTextureFormatSupportFlags()
{
    // Seven entries fill bits 1 to 7 and the mipmap flag below holds bit 8, so an eighth entry
    // would collide with it.
    static const int kFormats[] = { 1, 3, 2, 11, 8, 14, 13 };
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t flags = 1;
    for (int i = 0; i < int(sizeof(kFormats) / sizeof(kFormats[0])); ++i)
        flags |= Bit(caps.supportsRenderTextureFormat[kFormats[i]], i + 1);
    flags |= Bit(caps.hasMipMappedRenderTextures, 8);
    return flags;
}

uint32_t GetGraphicsCapsSupportFlags()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const BuildSettings* build = GetBuildSettingsPtr();
    // Bits 0, 11 and 14 do not depend on the device; they give 0x4801 as the smallest possible
    // result.
    uint32_t flags = Bit(true, 0) | Bit(true, 11) | Bit(true, 14);
    // Needs exactly level 2; a value of 1 leaves the bit clear. The render texture test for bit 18
    // accepts anything above 0.
    flags |= Bit(caps.npotTextureSupport == 2, 1);
    flags |= Bit((caps.shaderCaps & (1u << 14)) != 0, 2);
    flags |= Bit((caps.shaderCaps & (1u << 11)) != 0, 3);
    flags |= Bit(caps.hasRenderToCubemap, 4);
    flags |= Bit(caps.hasNativeShadowMap, 5);
    // Bit 6, sparse textures: no back end of this player offers them.
    flags |= Bit(caps.vertexFormatDimensions[kVertexFormatFloat16] != 0, 7);
    flags |= Bit(caps.vertexFormatDimensions[kVertexFormatSNorm16] != 0, 8);
    flags |= Bit(caps.hasSRGBReadWrite, 9);
    flags |= Bit(caps.hasMipMappedRenderTextures, 10);
    // Bit 12, GPU timer queries: the record keeps no such flag.
    flags |= Bit(caps.has3DTextures, 13);
    flags |= Bit(GetGfxThreadingMode() == kGfxThreadingModeThreaded, 15);
    flags |= Bit((caps.shaderCaps & (1u << 10)) != 0, 16);
    flags |= Bit((caps.shaderCaps & (1u << 13)) != 0, 17);
    flags |= Bit(caps.npotRenderTextureSupport > 0, 18);
    flags |= Bit(SupportsMotionVectors(), 19);
    flags |= Bit(caps.hasNativeRenderPass, 20);
    // Inverted on purpose of the payload: the bit is set when OpenGL texture coordinates are not
    // in use.
    flags |= Bit(!caps.usesOpenGLTextureCoords, 21);
    // Capability, build setting and platform must all agree. The null test has to stand before
    // build->hasShadows, as missing build settings then simply clear the bit.
    flags |= Bit(caps.hasShadows && build != nullptr && build->hasShadows && CheckPlatformSupportsShadows(), 22);
    return flags;
}

core::string GetVRDeviceName()
{
    return core::string();
}

core::string GetVRDeviceModel()
{
    return core::string();
}

float GetVRFieldOfView()
{
    return 0.0f;
}

float GetVRDeviceRefreshRate()
{
    return 0.0f;
}

float GetVRAspectRatio()
{
    // The fallback here is -1, as for the mirror mode, whereas the other numeric VR getters give
    // 0.
    return -1.0f;
}

float GetVRUserDeviceIPD()
{
    return 0.0f;
}

int32_t GetVRDeviceMirrorMode()
{
    return -1;
}

float GetVRRenderScale()
{
    return 0.0f;
}

Vector3f GetVRPlayAreaBoundaryDimension()
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetVRTrackedAreaBoundaryDimension()
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

void GetVRPlayAreaGeometry(dynamic_array<Vector3f>&)
{
}

// Nothing is cleared, so an array reused from earlier still holds its old points after the call.
void GetVRTrackedAreaGeometry(dynamic_array<Vector3f>&)
{
}
}
}
