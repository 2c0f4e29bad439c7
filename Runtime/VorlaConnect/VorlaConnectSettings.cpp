#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"

namespace
{
// The whole file, or false when it cannot be opened; an empty file reads as empty.
bool ReadLegacyValues(const core::string& path, core::string& text)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionRead))
        return false;
    const uint64_t size = file.Size();
    if (size > 0)
    {
        text.resize(static_cast<size_t>(size));
        uint64_t read = 0;
        if (!file.Read(size, &text[0], &read))
            read = 0;
        text.resize(static_cast<size_t>(read));
    }
    file.Close();
    return true;
}
} // namespace

void VorlaAnalyticsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
}

core::string VorlaAnalyticsSettings::GetOldUserId()
{
    const core::string root = GetPersistentDataPathApplicationSpecific();
    const PlayerSettings* player = GetPlayerSettingsPtr();
    const core::string project = player != nullptr ? player->cloudProjectId : core::string();
    core::string text;
    if (!ReadLegacyValues(AppendPathName(Format("%s/Vorla/%s/Analytics", root.c_str(), project.c_str()), "values"), text) &&
        !ReadLegacyValues(AppendPathName(Format("%s/Vorla/%s/Cloud/Analytics", root.c_str(), project.c_str()), "values"),
                          text))
        return core::string();

    static const char kKey[] = "\"userid\":\"";
    const size_t start = text.find(kKey);
    if (start == core::string::npos)
        return core::string();
    const size_t first = start + sizeof(kKey) - 1;
    const size_t end = text.find('"', first);
    if (end == core::string::npos)
        return core::string();
    return text.substr(first, end - first);
}

void VorlaAdsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_GameId.clear();
}

VorlaConnectSettings::VorlaConnectSettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Settings(label)
{
    Initialize();
}

VorlaConnectSettings::~VorlaConnectSettings()
{
    for (BaseConnectSettings* setting : m_Settings)
        setting->ThreadedCleanup();
}

void VorlaConnectSettings::Initialize()
{
    m_Enabled = m_TestMode = false;
    m_TestInitMode = 0;
    InitializeSetting(m_CrashReportingSettings);
    InitializeSetting(m_VorlaPurchasingSettings);
    InitializeSetting(m_VorlaAnalyticsSettings);
    InitializeSetting(m_VorlaAdsSettings);
    InitializeSetting(m_PerformanceReportingSettings);
}

void VorlaConnectSettings::InitializeSetting(BaseConnectSettings& setting)
{
    m_Settings.push_back(&setting);
    setting.Initialize(*this);
}

void VorlaConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* setting : m_Settings)
        setting->Reset();
}

core::string VorlaConnectSettings::GetCloudUserId() const
{
    VorlaEngine::Connect::VorlaConnectService* service = VorlaEngine::Connect::GetVorlaConnectService();
    return service != nullptr ? service->GetPlayerUserId() : core::string();
}

template<class TransferFunction>
void VorlaConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_VorlaPurchasingSettings, "VorlaPurchasingSettings");
    transfer.Transfer(m_VorlaAnalyticsSettings, "VorlaAnalyticsSettings");
    transfer.Transfer(m_VorlaAdsSettings, "VorlaAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

VorlaConnectSettings& GetVorlaConnectSettings()
{
    return static_cast<VorlaConnectSettings&>(GetManagerFromContext(kVorlaConnectSettings));
}

VorlaConnectSettings* GetVorlaConnectSettingsPtr()
{
    return static_cast<VorlaConnectSettings*>(GetManagerPtrFromContext(kVorlaConnectSettings));
}

VorlaAnalyticsSettings& GetVorlaAnalyticsSettings()
{
    return GetVorlaConnectSettings().m_VorlaAnalyticsSettings;
}

VorlaAdsSettings& GetVorlaAdsSettings()
{
    return GetVorlaConnectSettings().m_VorlaAdsSettings;
}

PerformanceReportingSettings& GetPerformanceReportingSettings()
{
    return GetVorlaConnectSettings().m_PerformanceReportingSettings;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(VorlaConnectSettings)
VORLA_IMPLEMENT_REGISTER_CLASS(VorlaConnectSettings, 310, "", kNoClassCallbacks)

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterConnectClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(310) == nullptr)
        RegisterClass_VorlaConnectSettings();
}

RegisterRuntimeInitializeAndCleanup s_ConnectClassesRegistration(&InstallVorlaConnectClasses, nullptr, 0);
} // namespace

void InstallVorlaConnectClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses == &RegisterConnectClassesAtStartup)
        return;
    s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterConnectClassesAtStartup;
    SetPlayerStartupHooks(startup);
}
