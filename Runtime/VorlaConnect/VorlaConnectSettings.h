#pragma once
// The project's cloud-service settings: the connect client's switches and
// test overrides and one record per service. A global manager in context
// slot 21, loaded once from the global managers file; the field order of each
// Transfer is the stored format. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"

// What every service record has: its owner and its switch ("m_Enabled").
class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() {}
    // The settings object that holds the record; not owned.
    virtual void Initialize(Object& owner) { m_Owner = &owner; }
    virtual void Reset() {}
    virtual void ThreadedCleanup() {}

    Object* GetOwner() const { return m_Owner; }

    bool m_Enabled = false;

protected:
    Object* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    DECLARE_SERIALIZE(CrashReportingSettings)
    ~CrashReportingSettings() override {}
    // Keeps the URLs.
    void Reset() override { m_Enabled = false; }

    core::string m_EventUrl;
    core::string m_NativeEventUrl;
};

class VorlaPurchasingSettings : public BaseConnectSettings
{
public:
    DECLARE_SERIALIZE(VorlaPurchasingSettings)
    ~VorlaPurchasingSettings() override {}
    void Reset() override { m_Enabled = m_TestMode = false; }

    bool m_TestMode = false;
};

class VorlaAnalyticsSettings : public BaseConnectSettings
{
public:
    DECLARE_SERIALIZE(VorlaAnalyticsSettings)
    ~VorlaAnalyticsSettings() override {}
    // Keeps the test URLs.
    void Reset() override;

    // The user identifier an older installation kept in its "values" file
    // under the persistent data folder; empty when there is none. Reads no
    // field of the record, so it also answers before any settings exist.
    static core::string GetOldUserId();

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

class VorlaAdsSettings : public BaseConnectSettings
{
public:
    DECLARE_SERIALIZE(VorlaAdsSettings)
    ~VorlaAdsSettings() override {}
    void Reset() override;

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    DECLARE_SERIALIZE(PerformanceReportingSettings)
    ~PerformanceReportingSettings() override {}
    void Reset() override { m_Enabled = false; }
};

class VorlaConnectSettings : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(VorlaConnectSettings, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(VorlaConnectSettings)
public:
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override {}
    // The switches and every record back to their defaults; the test URLs stay.
    void Reset() override;

    // The player session service's cloud user identifier; empty without the service.
    core::string GetCloudUserId() const;

    bool m_Enabled;
    bool m_TestMode;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
    // Init mode of the cloud service handler in test mode.
    int32_t m_TestInitMode;

    CrashReportingSettings m_CrashReportingSettings;
    VorlaPurchasingSettings m_VorlaPurchasingSettings;
    VorlaAnalyticsSettings m_VorlaAnalyticsSettings;
    VorlaAdsSettings m_VorlaAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;

private:
    void Initialize();
    void InitializeSetting(BaseConnectSettings& setting);

    // The five records in stored order, for Reset and destruction.
    dynamic_array<BaseConnectSettings*> m_Settings;
};

// The manager in slot 21; the first form requires it to exist.
VorlaConnectSettings& GetVorlaConnectSettings();
VorlaConnectSettings* GetVorlaConnectSettingsPtr();
// Records of the manager, which must exist.
VorlaAnalyticsSettings& GetVorlaAnalyticsSettings();
VorlaAdsSettings& GetVorlaAdsSettings();
PerformanceReportingSettings& GetPerformanceReportingSettings();

// Class 310 of module "Core".
void RegisterClass_VorlaConnectSettings();
// The player registers the class with the others at start-up.
void InstallVorlaConnectClasses(void*);

// The records are also stored inside other writers' trees, so their forms live here.
template<class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

template<class TransferFunction>
void VorlaPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

template<class TransferFunction>
void VorlaAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
}

template<class TransferFunction>
void VorlaAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_GameId, "m_GameId");
}

template<class TransferFunction>
void PerformanceReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}
