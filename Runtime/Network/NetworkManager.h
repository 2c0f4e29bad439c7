#pragma once
// The legacy high-level networking's global manager: one client/server
// connection over a kit peer, the player table, the view-ID allocator and the
// engine's messages 127 to 136 with the connection sequences. Scripts start
// nothing here; the manager handles what arrives. Main thread only.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Platform/RakNet/PeerInterface.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <cstdint>
#include <list>
#include <map>

class ConnectionTester;
class GameObject;
class Ping;
class NetworkView;
class Transform;

// One buffered RPC, replayed in arrival order to players who join later.
// Owns `stream`, a copy of the call's argument bits.
struct RPCMsg
{
    core::string name;
    int sender = 0;
    NetworkViewID viewID;
    uint32_t group = 0;
    RakNet::BitStream* stream = nullptr;
};

// The engine's own message IDs, after the kit's.
enum NetworkMessageID : uint8_t
{
    kNetStateUpdate = 127,
    kNetStateInitial = 128,
    kNetClientInit = 129,
    kNetRemoveRPCs = 130,
    kNetRequestInit = 131,
    kNetProxyClientInit = 132,
    kNetProxyStateUpdate = 133,
    kNetProxyMessage = 134,
    kNetProxyRelayed = 135,
    kNetProxyInit = 136,
};

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// Log functions gated by the manager's "m_DebugLevel" (0 without a manager):
// errors and warnings always, info from 1, log from 2. `context` may be null.
void NetworkError(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkWarning(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkInfo(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLog(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The networking's clock: the time manager's realtime, else the time since start-up.
double RealtimeSeconds();

class NetworkManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(NetworkManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(NetworkManager)
public:
    typedef std::map<VorlaGUID, PPtr<GameObject>> AssetToPrefab;
    // Keyed by the prefab's instance ID.
    typedef std::map<int32_t, VorlaGUID> PrefabToAsset;

    struct PlayerTable
    {
        int playerIndex = 0;
        int initIndex = 0;
        RakNet::SystemAddress playerAddress;
        uint32_t mayReceiveGroups = 0xFFFFFFFFu;
        uint32_t maySendGroups = 0xFFFFFFFFu;
        bool isDisconnected = false;
        bool relayed = false;
        core::string guid;
    };

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    // 0 on success, -2 when the proxy cannot be reached, -3 when the kit refuses.
    int Connect(const char* host, uint16_t port, const char* password);
    void Disconnect(unsigned timeoutMs, bool resetParameters);

    // Handles the packet being processed by its ID (the one after a time stamp).
    void ProcessPacket(uint8_t id);
    // Takes `packet` as the one being processed and dispatches it as the frame
    // update does; the caller keeps the packet.
    void DispatchPacket(RakNet::Packet* packet);
    // The ID a packet dispatches by: the byte after a time stamp when there is one.
    static uint8_t PacketMessageID(const RakNet::Packet& packet);

    uint16_t GetPort() const;
    int GetIndexFromSystemAddress(const RakNet::SystemAddress& address) const;
    PlayerTable* GetPlayerEntry(const RakNet::SystemAddress& address);
    bool MaySendToPlayer(const RakNet::SystemAddress& address, int group);

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const PrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }

    RakNet::PeerInterface* GetPeer() const { return m_Peer; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetPlayerCounter() const { return m_PlayerCounter; }
    uint32_t GetSendGroups() const { return m_SendGroups; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    const dynamic_array<PlayerTable>& GetPlayers() const { return m_Players; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int count) { m_MinimumViewIDs = count; }
    bool IsReceivingEnabled() const { return m_ReceivingEnabled; }
    void SetReceivingEnabled(bool enabled) { m_ReceivingEnabled = enabled; }

    // Settings of the outside services (no script sets them in this build).
    void SetUseProxy(bool use) { m_UseProxy = use; }
    void SetProxyAddress(const RakNet::SystemAddress& address) { m_ProxyAddress = address; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetFacilitatorAddress(const RakNet::SystemAddress& address) { m_FacilitatorAddress = address; }
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetConnectionTesterAddress(const RakNet::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    const RakNet::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // The master server's address (set by its client); its packets go there.
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    // Makes this peer a server of up to `connections` players (tests and the
    // far sides they play; no script reaches it).
    bool StartServerForTests(unsigned connections);
    // Has the next connection go through NAT punchthrough to `server` (the
    // operation that starts one is no script's in this build).
    void UseNatForTests(const RakNet::NetGUID& server);
    const RakNet::NatPunchthroughClient& GetNatClient() const { return m_NatClient; }

    // Remote procedure calls (NetworkManagerRPC.cpp). `mode`: its value-4 bit
    // buffers the call; low two bits of 1 or 2 relay it to the other players.
    typedef std::list<RPCMsg, stl_allocator<RPCMsg, kMemNetworkId>> RPCBuffer;
    void PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, RakNet::Time timestamp,
                           const RakNet::SystemAddress& sender, RakNet::BitStream& stream);
    // To every connected player but `excluded` that may receive `group`; a
    // null time stamp sends none.
    void BroadcastRPC(const char* name, const RakNet::BitStream* stream, RakNet::PacketPriority priority,
                      const RakNet::SystemAddress& excluded, const RakNet::Time* timestamp, uint32_t group);
    void AddRPC(const char* name, int sender, const NetworkViewID& viewID, uint32_t group, const RakNet::BitStream& stream);
    void SendRPCBuffer(const PlayerTable& player);
    // A client asks the server; otherwise removes the buffered calls of the
    // mask's groups, of `viewID` (all zero: any) and of `player` (-1: any).
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    const RPCBuffer& GetRPCBuffer() const { return m_RPCBuffer; }
    // The clone of the prefab the message names, placed and given its view
    // IDs, or null (logged).
    Object* NetworkInstantiateImpl(RakNet::BitStream& stream, const RakNet::SystemAddress& sender, RakNet::Time timestamp);
    // Network views. A registered view stands in the synchronised or the
    // unsynchronised list by its setting, and in the list of all views; a
    // destroyed view leaves them by itself.
    typedef List<ListNode<NetworkView>> ViewList;
    void RegisterView(NetworkView& view);
    // Puts a registered view in the list its synchronisation setting names.
    void UpdateViewSyncState(NetworkView& view);
    // The registered view with that ID; logs an error when there is none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& viewID);
    ViewList& GetSyncViews() { return m_SyncViews; }
    ViewList& GetNonSyncViews() { return m_NonSyncViews; }
    ViewList& GetAllViews() { return m_AllViews; }
    // The init indices handed out so far (in use or free again).
    size_t GetInitIndexCount() const { return m_UsedInitIndices.size(); }
    bool GetUseProxy() const { return m_UseProxy; }

    // Writes and reads an address as the engine's messages carry it.
    static void WriteAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address);
    static bool ReadAddress(RakNet::BitStream& stream, RakNet::SystemAddress& address);

    // The outside services: master server, connection tester and pings.
    bool GetUseNat() const { return m_UseNat; }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int count) { m_MaxConnections = count; }
    const RakNet::SystemAddress& GetPreviousMasterServerAddress() const { return m_PreviousMasterServerAddress; }
    void SetPreviousMasterServerAddress(const RakNet::SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    const RakNet::SystemAddress& GetPreviousFacilitatorAddress() const { return m_PreviousFacilitatorAddress; }
    // A redirect moved the facilitator: leave the old one, reach the new one if we were connected.
    void SwapFacilitatorID(const RakNet::SystemAddress& address);
    // Starts a connection test (phase 1 the NAT type, else a connect-back to
    // our port) unless one runs; the result so far, -1 before any.
    int TestConnection(int phase);
    int GetConnectionTestResult() const { return m_ConnectionTestResult; }
    ConnectionTester* GetConnectionTester() const { return m_ConnectionTester; }
    // Queues a measurement; the queue holds a reference until its job takes it over.
    void QueuePing(Ping* ping);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }

private:
    void DisconnectMasterServer();
    void UpdateServices();
    void QuitServices();
    void ReleaseServices();
    void ResetRunTimeState();
    void StopUsingNat();
    void Announce(const struct MessageIdentifier& message, int value);
    void AnnounceWithoutArgument(const struct MessageIdentifier& message);
    void ConnectionAccepted();
    void DisconnectionNotice(uint8_t id);
    void MsgNewConnection(const RakNet::SystemAddress& relayedAddress);
    void MsgClientInit();
    void MsgStateUpdate(const RakNet::SystemAddress& sender);
    // The frame's round of state updates of the synchronised views.
    void SendViewStates();
    // Disconnect's part for the views.
    void ResetViewsForDisconnect();
    void MsgRemoveRPCs();
    void MsgClientDidDisconnect(const RakNet::SystemAddress& address);
    void ClientConnectionDisconnected(int reason);
    void RelayedDispatch();
    void RelaySetUpResult();
    void FailedToConnect(int code);
    int GetValidInitIndex();
    void CopyPacketIntoStream();
    bool SendStream(const RakNet::SystemAddress& target);
    void ClearRPCBuffer();
    bool SendRPCTo(const PlayerTable& player, const char* name, const RakNet::BitStream* stream, RakNet::PacketPriority priority,
                   const RakNet::Time* timestamp);
    void RecursiveOnNetworkInstantiate(Transform& transform, RakNet::Time timestamp, const RakNet::SystemAddress& sender);
    static void RPCRequestViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCNetworkInstantiate(RakNet::RPCParameters* parameters);
    static void RPCNetworkDestroy(RakNet::RPCParameters* parameters);

    // Stored.
    int m_DebugLevel;
    float m_Sendrate;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;

    // Run time.
    RakNet::PeerInterface* m_Peer;
    int m_PeerType;
    bool m_ReceivingEnabled;
    RakNet::Packet* m_Packet;
    RakNet::BitStream m_BitStream;
    int m_PlayerID;
    int m_PlayerCounter;
    double m_LastSendTime;
    int m_MinimumViewIDs;
    uint32_t m_SendGroups;
    RakNet::SystemAddress m_ServerAddress;
    core::string m_ServerPassword;
    RakNet::NetGUID m_ServerGUID;
    dynamic_array<PlayerTable> m_Players;
    RPCBuffer m_RPCBuffer;
    NetworkViewIDAllocator m_ViewIDAllocator;
    dynamic_array<bool> m_UsedInitIndices;
    ViewList m_SyncViews;
    ViewList m_NonSyncViews;
    ViewList m_AllViews;
    bool m_UseNat;
    RakNet::NatPunchthroughClient m_NatClient;
    RakNet::SystemAddress m_FacilitatorAddress;
    RakNet::SystemAddress m_PreviousFacilitatorAddress;
    RakNet::SystemAddress m_PreviousMasterServerAddress;
    RakNet::SystemAddress m_MasterServerAddress;
    bool m_NatPending;
    double m_NatPendingSince;
    int m_ConnectionTestResult;
    RakNet::SystemAddress m_ConnectionTesterAddress;
    int m_MaxConnections;
    RakNet::SystemAddress m_ProxyAddress;
    bool m_UseProxy;
    core::string m_ProxyPassword;
    uint16_t m_RelayPort;
    ConnectionTester* m_ConnectionTester = nullptr;
    dynamic_array<Ping*> m_PingQueue;
    JobFence m_PingFence;
};

// The manager in slot 13; the pointer form is null when there is none or the
// slot holds another class.
NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();

void RegisterClass_NetworkManager();
// Has the player's start-up register the manager's class and install its
// frame and quit hooks.
void InstallNetworkManagerClasses(void*);

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kInternalMemberField);
}
