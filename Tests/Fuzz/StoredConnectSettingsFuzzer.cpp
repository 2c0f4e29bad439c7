// Stored connect settings, and an older installation's "values" file. The
// first byte picks: bit 0 set, a type tree blob taken from the input precedes
// the record (read tolerantly), else the record is read plainly; bit 1 set,
// the rest is instead the legacy "values" file whose user identifier is
// looked up. A read record is reset and stored again; the identifier found
// must lie inside the file.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"
#include "Tests/Fuzz/FuzzLegacyValues.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzStoredRecord.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

namespace
{
enum : uint8_t
{
    kTreeFromInput = 1 << 0,
    kLegacyValues = 1 << 1,
};

void RegisterConnectClasses()
{
    RegisterAllClasses();
    RegisterClass_VorlaConnectSettings();
}

std::string& ValuesFile()
{
    static std::string path;
    return path;
}

void Prepare()
{
    static const bool ready = [] {
        StartFuzzRecordClasses(&RegisterConnectClasses);
        FileSystem::Start();
        ValuesFile() = PrepareLegacyValuesFile("Analytics");
        return true;
    }();
    (void)ready;
}

VorlaConnectSettings* NewSettings()
{
    return ProduceFuzzObject<VorlaConnectSettings>();
}

void FuzzSettings(const uint8_t* data, size_t size, bool treeFromInput)
{
    VorlaConnectSettings* settings = NewSettings();
    if (ReadFuzzObject(*settings, data, size, treeFromInput))
    {
        settings->Reset();
        if (settings->m_TestMode || settings->m_TestInitMode != 0 || !settings->m_VorlaAdsSettings.m_GameId.empty() ||
            !settings->m_VorlaAnalyticsSettings.m_InitializeOnStartup)
            std::abort();
        CheckFuzzStoredAgain(*settings, &NewSettings);
    }
    DestroySingleObject(settings);
}

void FuzzLegacyValues(const uint8_t* data, size_t size)
{
    CheckLegacyUserId(ValuesFile(), std::string(reinterpret_cast<const char*>(data), size), [] {
        VorlaConnectSettings* settings = NewSettings();
        const core::string id = settings->m_VorlaAnalyticsSettings.GetOldUserId();
        DestroySingleObject(settings);
        return id;
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    if ((data[0] & kLegacyValues) != 0)
        FuzzLegacyValues(data + 1, size - 1);
    else
        FuzzSettings(data + 1, size - 1, (data[0] & kTreeFromInput) != 0);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    VorlaConnectSettings* settings = NewSettings();
    bool ok = SaveFuzzRecordSeeds(folder, "defaults", 0, *settings);
    settings->m_Enabled = settings->m_TestMode = true;
    settings->m_TestEventUrl = "https://127.0.0.1/v1/events";
    settings->m_TestConfigUrl = "https://127.0.0.1";
    settings->m_TestInitMode = 5;
    settings->m_VorlaAdsSettings.m_GameId = "game";
    settings->m_VorlaAnalyticsSettings.m_TestEventUrl = "ev";
    ok = ok && SaveFuzzRecordSeeds(folder, "test-mode", 0, *settings);
    DestroySingleObject(settings);
    const char* const values[] = {
        "\x02{\"userid\":\"abc\",\"x\":1}",
        "\x02{\"userid\":\"abc",
        "\x02{\"user\":\"abc\"}",
    };
    for (int i = 0; i < 3; ++i)
        ok = ok && SaveFuzzSeed(folder, "values-" + std::to_string(i), reinterpret_cast<const uint8_t*>(values[i]),
                                std::char_traits<char>::length(values[i]));
    return ok;
}
