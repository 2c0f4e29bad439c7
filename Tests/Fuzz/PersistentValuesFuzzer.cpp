// The connect client's remembered values. The first byte picks: bit 0 clear,
// the rest is a values text through Restore, whose saved text must restore
// to the same values and save to the same text again, whatever the record
// held before; bit 0 set, the rest is an older installation's "values" file
// whose user identifier is looked up and must lie inside the file.
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VorlaConnect/PersistentValues.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"
#include "Tests/Fuzz/FuzzLegacyValues.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

using VorlaEngine::Connect::PersistentValues;

namespace
{
std::string& LegacyValuesFile()
{
    static std::string path;
    return path;
}

void Prepare()
{
    static const bool ready = [] {
        FileSystem::Start();
        LegacyValuesFile() = PrepareLegacyValuesFile("Cloud/Analytics");
        return true;
    }();
    (void)ready;
}

std::string Saved(PersistentValues& values)
{
    core::string text;
    values.ToJsonString(text);
    return std::string(text.c_str(), text.size());
}

void FuzzRestore(const std::string& text)
{
    PersistentValues values;
    const bool restored = values.Restore(core::string(text.c_str(), text.size()));
    if (restored == text.empty())
        std::abort();
    const std::string saved = Saved(values);

    // Every key is in the saved text, so what the record held before does not matter.
    PersistentValues other;
    other.m_ConfigEtag = "previous";
    other.m_AppInfoHash = 7;
    other.m_AppInstalled = true;
    other.m_EngineVersion = other.m_AppVersion = "9";
    other.m_CustomEventTime = 5;
    other.m_CustomEventCount = 3;
    if (!other.Restore(core::string(saved.c_str(), saved.size())) || Saved(other) != saved)
        std::abort();
    other.Reset();
    if (other.m_EngineVersion != values.m_EngineVersion || other.m_AppVersion != values.m_AppVersion ||
        other.m_AppInstalled || other.m_CustomEventCount != 0)
        std::abort();
}

void FuzzLegacyValues(const std::string& bytes)
{
    CheckLegacyUserId(LegacyValuesFile(), bytes, [] {
        VorlaAnalyticsSettings settings;
        return settings.GetOldUserId();
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) != 0)
        FuzzLegacyValues(rest);
    else
        FuzzRestore(rest);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    PersistentValues values;
    values.m_ConfigEtag = "W/\"etag\"";
    values.m_AppInfoHash = 0x8F37154Bu;
    values.m_AppInstalled = true;
    values.m_EngineVersion = "2.1.0f1";
    values.m_AppVersion = "1.0";
    values.m_CustomEventTime = 1767139200000ull;
    values.m_CustomEventCount = 12;
    const std::string saved = Saved(values);
    const std::string seeds[] = {
        std::string(1, '\0') + saved,
        std::string(1, '\0') + R"({"app_ver": "2.0", "app_info_hash": -1, "custom_event_time": 1e30})",
        std::string(1, '\0') + R"({"config_etag": 5, "app_installed": "true", "custom_event_count": [1]})",
        std::string(1, '\0'),
        std::string(1, '\1') + R"({"userid":"abc","x":1})",
        std::string(1, '\1') + saved,
        std::string(1, '\1') + R"({"userid":"abc)",
    };
    bool ok = true;
    int index = 0;
    for (const std::string& seed : seeds)
        ok = ok && SaveFuzzSeed(folder, "values-" + std::to_string(index++), seed);
    return ok;
}
