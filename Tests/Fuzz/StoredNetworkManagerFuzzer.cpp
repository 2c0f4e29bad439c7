// The network manager's stored record ("m_DebugLevel", "m_Sendrate" and the
// "m_AssetToPrefab" pairs), read plainly or under a type tree from the input
// (byte 0, bit 0). A read record's reverse map has one entry per distinct
// prefab, each naming a GUID the forward map gives that prefab; stored again
// it reads back to the same bytes; Reset gives the defaults.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzStoredRecord.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <set>
#include <string>

namespace
{
void RegisterNetworkClasses()
{
    RegisterAllClasses();
    RegisterClass_NetworkManager();
}

void Prepare()
{
    static const bool ready = [] {
        StartFuzzRecordClasses(&RegisterNetworkClasses);
        return true;
    }();
    (void)ready;
}

NetworkManager* NewManager()
{
    return ProduceFuzzObject<NetworkManager>();
}

void CheckReverseMap(const NetworkManager& manager)
{
    std::set<int32_t> prefabs;
    for (const auto& [guid, prefab] : manager.GetAssetToPrefab())
        prefabs.insert(prefab.GetInstanceID());
    if (manager.GetPrefabToAsset().size() != prefabs.size())
        std::abort();
    for (const auto& [prefab, guid] : manager.GetPrefabToAsset())
    {
        auto found = manager.GetAssetToPrefab().find(guid);
        if (found == manager.GetAssetToPrefab().end() || found->second.GetInstanceID() != prefab)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    NetworkManager* manager = NewManager();
    if (ReadFuzzObject(*manager, data + 1, size - 1, (data[0] & 1) != 0))
    {
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        CheckReverseMap(*manager);
        CheckFuzzStoredAgain(*manager, &NewManager);
        manager->Reset();
        if (manager->GetDebugLevel() != 0 || manager->GetSendRate() != 15.0f || !manager->GetAssetToPrefab().empty())
            std::abort();
    }
    DestroySingleObject(manager);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    NetworkManager* manager = NewManager();
    manager->Reset();
    bool ok = SaveFuzzRecordSeeds(folder, "defaults", 0, *manager);
    manager->SetDebugLevel(2);
    manager->SetSendRate(30.0f);
    manager->GetAssetToPrefab()[VorlaGUID(1, 2, 3, 4)] = PPtr<GameObject>();
    manager->GetAssetToPrefab()[VorlaGUID(5, 6, 7, 8)] = PPtr<GameObject>();
    ok = ok && SaveFuzzRecordSeeds(folder, "prefabs", 0, *manager);
    DestroySingleObject(manager);
    return ok;
}
