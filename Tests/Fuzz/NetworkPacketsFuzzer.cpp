// Packets from any sender through the network manager's dispatch. Byte 0
// picks the receiver (bit 0: the server, else the client, never started) and
// the sender (bits 1-2: someone, the proxy, the facilitator, the connection
// tester; bit 3: the master server, whose packets go to its client); the rest
// is the packet. The server knows "someone" as a player and has a prefab to
// instantiate, so RPC packets (11) reach the instantiation and destruction
// handlers. Whatever arrives, the peer type stays one of the three, every
// player entry has a distinct index, a client knows at most its server and
// every listed host address is a text of one 16-byte slot at most.
#include "Platform/RakNet/DataTable.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Fuzz/FuzzStoredRecord.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
void RegisterNetworkClasses()
{
    RegisterAllClasses();
    RegisterClass_NetworkManager();
    RegisterClass_NetworkView();
    RegisterClass_MasterServerInterface();
}

struct Receivers
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    MasterServerInterface* master = nullptr;
};

const RakNet::SystemAddress kMasterServer(0x0100007Fu, 23466);
const RakNet::SystemAddress kSomeone(0x0100007Fu, 40001);
const VorlaGUID kPrefabGUID(1, 2, 3, 4);

// Views with scene IDs 1 (delta) and 2 (plain) in `manager`'s lists.
void AddViews(NetworkManager& manager)
{
    for (int sync : {kNetworkStateSyncReliableDeltaCompressed, kNetworkStateSyncUnreliable})
    {
        GameObject& gameObject = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
        NetworkView& view = *gameObject.QueryComponent<NetworkView>();
        view.SetObserved(gameObject.QueryComponent<Transform>());
        view.SetStateSynchronization(sync);
        NetworkViewID viewID;
        viewID.id = sync == kNetworkStateSyncUnreliable ? 2 : 1;
        viewID.isSceneID = true;
        view.SetViewID(viewID);
        manager.RegisterView(view);
    }
}

// Makes the usual sender a player of the server, as its 131 would.
void JoinSomeone(NetworkManager& server)
{
    uint8_t request[] = {131, 0, 0, 0, 1};
    RakNet::Packet packet;
    packet.systemAddress = kSomeone;
    packet.length = sizeof(request);
    packet.bitSize = packet.length * 8;
    packet.data = request;
    server.DispatchPacket(&packet);
}

// Instantiations leave clones behind: they go before the next input.
void DestroyClones()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects);
    // Destroying one clone can take others with it: look each one up again.
    dynamic_array<int32_t> clones(kMemTempAlloc);
    for (Object* object : objects)
        if (std::string(object->GetName()) == "Prefab(Clone)")
            clones.push_back(object->GetInstanceID());
    for (int32_t id : clones)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object);
}

Receivers& Prepare()
{
    static Receivers receivers = [] {
        StartFuzzRecordClasses(&RegisterNetworkClasses);
        Receivers r;
        r.server = ProduceFuzzObject<NetworkManager>();
        r.client = ProduceFuzzObject<NetworkManager>();
        r.server->Reset();
        r.client->Reset();
        r.server->SetDebugLevel(2);
        r.client->SetDebugLevel(2);
        if (!r.server->StartServerForTests(8))
            std::abort();
        SetManagerPtrInContext(kNetworkManager, r.server);
        AddViews(*r.server);
        AddViews(*r.client);
        JoinSomeone(*r.server);
        r.master = ProduceFuzzObject<MasterServerInterface>();
        r.master->Reset();
        SetManagerPtrInContext(kMasterServerInterface, r.master);
        r.master->SetMasterServerAddress(kMasterServer);
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        // The player's time and delayed-call managers, through which a remote
        // destruction destroys; nothing runs the calls here, so views stay.
        SetManagerPtrInContext(kTimeManager, ProduceFuzzObject<TimeManager>());
        SetManagerPtrInContext(kDelayedCallManager, ProduceFuzzObject<DelayedCallManager>());
        GameObject& prefab = CreateGameObject("Prefab", "Transform", nullptr);
        GameObject& child = CreateGameObject("Child", "Transform", nullptr);
        child.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
        r.server->GetAssetToPrefab()[kPrefabGUID] = PPtr<GameObject>(&prefab);
        r.client->GetAssetToPrefab()[kPrefabGUID] = PPtr<GameObject>(&prefab);
        return r;
    }();
    return receivers;
}

void Check(const NetworkManager& manager, bool isClient)
{
    if (manager.GetPeerType() < 0 || manager.GetPeerType() > 2)
        std::abort();
    std::set<int> indices;
    for (const NetworkManager::PlayerTable& player : manager.GetPlayers())
        if (!indices.insert(player.playerIndex).second && !isClient)
            std::abort();
    if (isClient && manager.GetPlayers().size() > 1 && manager.GetPeerType() != 2)
        std::abort();
}

void CheckHosts(const MasterServerInterface& master)
{
    for (const HostData& host : master.GetHostList())
        for (const core::string& ip : host.ip)
            if (ip.empty() || ip.size() > 16)
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Receivers& receivers = Prepare();
    if (size < 1)
        return 0;
    const bool toServer = (data[0] & 1) != 0;
    NetworkManager& manager = toServer ? *receivers.server : *receivers.client;
    RakNet::SystemAddress from = kSomeone;
    switch ((data[0] >> 1) & 3)
    {
        case 1: from = manager.GetProxyAddress(); break;
        case 2: from = manager.GetFacilitatorAddress(); break;
        case 3: from = manager.GetConnectionTesterAddress(); break;
        default: break;
    }
    if ((data[0] & 8) != 0)
        from = receivers.master->GetMasterServerAddress();
    // The packet in a buffer of its own size, so a read past its end is seen.
    std::vector<uint8_t> bytes(data + 1, data + size);
    RakNet::Packet packet;
    packet.systemAddress = from;
    packet.guid = RakNet::NetGUID(77);
    packet.length = uint32_t(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.empty() ? nullptr : bytes.data();
    if (!bytes.empty())
    {
        // The handlers find the manager in slot 13.
        SetManagerPtrInContext(kNetworkManager, &manager);
        manager.DispatchPacket(&packet);
        SetManagerPtrInContext(kNetworkManager, receivers.server);
        if (bytes[0] == RakNet::kIdRPC || bytes[0] == kNetProxyRelayed)
            DestroyClones();
    }
    Check(manager, !toServer);
    CheckHosts(*receivers.master);
    // A redirect may have sent the client elsewhere: back to the one we play.
    if (!(receivers.master->GetMasterServerAddress() == kMasterServer))
        receivers.master->SetMasterServerAddress(kMasterServer);
    // Players pile up over a run; start again before they grow without end.
    if (receivers.server->GetPlayers().size() > 64 || receivers.server->GetPeerType() != kNetworkServer)
    {
        receivers.server->Disconnect(0, true);
        if (!receivers.server->StartServerForTests(8))
            std::abort();
        JoinSomeone(*receivers.server);
    }
    // Every instantiation a server relays is buffered.
    if (receivers.server->GetRPCBuffer().size() > 64)
        receivers.server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    if (receivers.client->GetPlayers().size() > 64)
        receivers.client->Disconnect(0, true);
    return 0;
}

namespace
{
// A master-server answer: the table as the kit serializes it, laid out as the
// master server keeps hosts (cells 0 to 3 its own).
std::string HostListSeed()
{
    RakNet::DataTable table;
    const RakNet::CellType n = RakNet::CellType::kNumeric, t = RakNet::CellType::kString, b = RakNet::CellType::kBinary;
    const std::pair<const char*, RakNet::CellType> columns[] = {
        {"Row", n}, {"Address", t}, {"Ping", n}, {"Time", n}, {"NAT", n}, {"Game name", t}, {"Connected players", n},
        {"Player limit", n}, {"Password protected", n}, {"IP address", b}, {"Port", n}, {"Comment", t}, {"Identifier", t}};
    for (const auto& [name, type] : columns)
        table.AddColumn(name, type);
    for (uint32_t id : {1u, 2u})
    {
        RakNet::DataTable::Row& row = *table.AddRow(id);
        row.cells[5].SetString("Game");
        std::string slots(id == 1 ? 32 : 20, '\0');
        slots.replace(0, 8, "10.0.0.1");
        row.cells[9].SetBinary(slots.data(), slots.size());
        row.cells[10].SetNumeric(25000);
        row.cells[12].SetString("host");
    }
    RakNet::BitStream out;
    out.Write(uint8_t(78));
    table.Serialize(out);
    return std::string("\x08", 1) + std::string(reinterpret_cast<const char*>(out.GetData()), out.GetNumberOfBytesUsed());
}

// A kit RPC message: 11, a time-stamp flag, the name as a compressed string,
// the argument bit count and, from the next byte, the arguments.
std::string RPCSeed(uint8_t selector, const char* name, const RakNet::BitStream& arguments)
{
    RakNet::BitStream message;
    message.Write(selector);
    message.Write(uint8_t(RakNet::kIdRPC));
    message.Write(uint8_t(0));
    message.WriteCompressedString(name);
    message.Write(uint32_t(arguments.GetNumberOfBitsUsed()));
    message.AlignWriteToByteBoundary();
    message.Write(arguments);
    return std::string(reinterpret_cast<const char*>(message.GetData()), message.GetNumberOfBytesUsed());
}

std::string InstantiationSeed(uint8_t componentIndex, uint32_t viewIDs)
{
    RakNet::BitStream arguments;
    arguments.Write(uint32_t(0));
    for (uint32_t word : kPrefabGUID.data)
        arguments.Write(word);
    arguments.Write(componentIndex);
    for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        arguments.Write(value);
    arguments.Write(viewIDs);
    for (uint32_t i = 0; i < viewIDs; ++i)
    {
        NetworkViewID viewID;
        viewID.id = 7 + i;
        viewID.Write(arguments);
    }
    return RPCSeed(0x01, "__RPCNetworkInstantiate", arguments);
}
} // namespace

bool WriteFuzzSeeds(const std::string& folder)
{
    std::vector<std::string> seeds = {
        std::string("\x01\x83\x00\x00\x00\x01", 6),                        // 131 to the server
        std::string("\x00\x81\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x32\x00\x00\x00\x02"
                    "\x00\x00\x00\x04\x00\x00\x00\x09", 30),                  // 129 to the client
        std::string("\x01\x87\x80\xff\xff\xfe\xa1\x12\x1b\x00\x00\x00\x00\x00\x00\x13\x88\x83\x00\x00\x00\x07"
                    "\x00\x00\x00\x01", 26),                                  // relayed time-stamped 131
        std::string("\x01\x13", 2),                                           // disconnection notice
        std::string("\x00\x0e", 2),                                           // connection accepted
        std::string("\x03\x88\x00\x01\x00\x00", 6),                           // relay set-up result
        std::string("\x01\x7f\x1b\x00\x00\x00\x00\x00\x00\x00\x01\x7f\x00", 13), // state update
        std::string("\x00\x45\x00\x00\x00\x00\x00\x00\x00\x09", 10),         // NAT target not connected
        // A player's initial state and update for the delta view, and a plain update.
        std::string("\x01\x1b\x00\x00\x00\x00\x00\x00\x13\x88\x80\x00\x04\x9f\xc0\x00\x00\x50\x00\x00\x00\x28"
                    "\x08\x00\x00\x02\x7f\x00\x00\x01\x3f\x80\x00\x00\x9f\xc0\x00\x00\x4f\xe0\x00\x00\x00", 43),
        std::string("\x01\x1b\x00\x00\x00\x00\x00\x00\x13\x88\x7f\x00\x04\x50\x20\x00\x00\x00\x00", 19),
        std::string("\x01\x1b\x00\x00\x00\x00\x00\x00\x13\x88\x7f\x00\x08", 13) + std::string(24, '\0') +
            std::string("\x3f\x80\x00\x00\x3f\x80\x00\x00\x3f\x80\x00\x00\x3f\x80\x00\x00", 16),
        std::string("\x08\xca\x00\x00\x03\xe8hello", 11),                  // master server text, length beyond it
        std::string("\x09\xc8\x00\x00\x01\x02", 6),                           // row identifier
        std::string("\x08\xc9\x80\xff\xff\xfe\x5b\xaa\x80\xff\xff\xfe\xc3\x55", 14), // redirect
        HostListSeed(),                                                       // host list of two rows
    };
    seeds.push_back(InstantiationSeed(255, 0));
    seeds.push_back(InstantiationSeed(0, 2));
    seeds.push_back(InstantiationSeed(1, 1));
    RakNet::BitStream destroy;
    NetworkViewID viewID;
    viewID.id = 7;
    viewID.Write(destroy);
    seeds.push_back(RPCSeed(0x01, "__RPCNetworkDestroy", destroy));
    seeds.push_back(RPCSeed(0x00, "__RPCNetworkDestroy", destroy));
    // 130: player -1, the zero view ID, every group.
    seeds.push_back(std::string("\x01\x82\xff\xff\xff\xff\x40\x00\xff\xff\xff\xff", 12));
    return SaveFuzzSeeds(folder, seeds);
}
