/*
 * Turns the values kept between runs into JSON text and back, and puts that text into a file or a
 * player preference. One template per class names the keys and runs with either a reader or a
 * writer, so saving and restoring cannot disagree on a key. The text functions go through the
 * virtual RestoreValues and SaveValues, which lets a derived class add its keys without touching
 * the storage code.
 */
#include "Runtime/VorlaConnect/PersistentValues.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"

namespace VorlaEngine
{
namespace Connect
{
    BasePersistentValues::BasePersistentValues()
        : m_ConfigEtag(kMemCloudService), m_AppInfoHash(0), m_AppInstalled(false), m_EngineVersion(kMemCloudService),
          m_AppVersion(kMemCloudService)
    {
    }

    BasePersistentValues::~BasePersistentValues() = default;

    void BasePersistentValues::Reset()
    {
        m_ConfigEtag.clear();
        m_AppInfoHash = 0;
        m_AppInstalled = false;
    }

    // Both directions use this list. After a key is renamed, a text saved under the old name no
    // longer reaches the member, which then keeps its current value on restore.
    template<class TransferFunction>
    void BasePersistentValues::TransferBaseValues(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConfigEtag, "config_etag");
        transfer.Transfer(m_AppInfoHash, "app_info_hash");
        transfer.Transfer(m_AppInstalled, "app_installed");
        transfer.Transfer(m_EngineVersion, "engine_ver");
        transfer.Transfer(m_AppVersion, "app_ver");
    }

    void BasePersistentValues::RestoreValues(JSONRead& reader)
    {
        TransferBaseValues(reader);
    }

    void BasePersistentValues::SaveValues(JSONWrite& writer)
    {
        TransferBaseValues(writer);
    }

    bool BasePersistentValues::Restore(const core::string& text)
    {
        if (text.empty())
            return false;
        JSONRead reader(text.c_str(), 0);
        RestoreValues(reader);
        // True says only that there was text to read, not which keys were found in it.
        return true;
    }

    void BasePersistentValues::ToJsonString(core::string& text)
    {
        JSONWrite writer;
        SaveValues(writer);
        writer.OutputToString(text);
    }

    PersistentValues::PersistentValues() : m_CustomEventTime(0), m_CustomEventCount(0) {}

    PersistentValues::~PersistentValues() = default;

    void PersistentValues::Reset()
    {
        BasePersistentValues::Reset();
        m_CustomEventTime = 0;
        m_CustomEventCount = 0;
    }

    template<class TransferFunction>
    void PersistentValues::TransferValues(TransferFunction& transfer)
    {
        TransferBaseValues(transfer);
        transfer.Transfer(m_CustomEventTime, "custom_event_time");
        transfer.Transfer(m_CustomEventCount, "custom_event_count");
    }

    void PersistentValues::RestoreValues(JSONRead& reader)
    {
        TransferValues(reader);
    }

    void PersistentValues::SaveValues(JSONWrite& writer)
    {
        TransferValues(writer);
    }

    const char PersistentValuesStore::kFileName[] = "values";
    const char PersistentValuesStore::kPlayerPrefsKey[] = "vorla.analytics_values";

    void SaveSessionValues(BasePersistentValues& values, CloudServiceHandler* handler, bool inFile)
    {
        core::string text(kMemCloudService);
        values.ToJsonString(text);
        // inFile alone picks the store: without a handler the file branch writes nothing and does
        // not fall back to the preference.
        if (!inFile)
            PlatformWrapper::SetPlayerPrefsString(PersistentValuesStore::kPlayerPrefsKey, text);
        else if (handler != nullptr)
            handler->SaveFile(PersistentValuesStore::kFileName, text);
    }

    bool RestoreValuesFile(BasePersistentValues& values, CloudServiceHandler* handler, bool inFile)
    {
        core::string text(kMemCloudService);
        // The default is an empty string, which Restore turns into false, so a first run needs no
        // separate test here.
        if (!inFile)
            text = PlatformWrapper::GetPlayerPrefsString(PersistentValuesStore::kPlayerPrefsKey, core::string());
        else if (handler == nullptr || !handler->RestoreDataFile(PersistentValuesStore::kFileName, text))
            return false;
        return values.Restore(text);
    }
}
}
