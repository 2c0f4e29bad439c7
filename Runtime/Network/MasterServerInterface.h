#pragma once
// The master server's client: a running server registers its row (over the
// game's own peer, so the master server sees the game's address) and keeps it
// fresh; a client asks for the host list of a game type over a peer of its
// own. The master server may answer with a row identifier, redirect us to
// another master server and facilitator, or send a text. Nothing is stored:
// every setting starts at its default. Main thread only.

#include "Platform/RakNet/DatabaseRequests.h"
#include "Platform/RakNet/LightweightDatabaseClient.h"
#include "Platform/RakNet/PeerInterface.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace RakNet
{
class DataTable;
}

// One host of the last host list.
struct HostData
{
    int useNat = 0;
    core::string gameType;
    core::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    dynamic_array<core::string> ip;
    int port = 0;
    bool passwordProtected = false;
    core::string comment;
    core::string hostIdentifier;
};

class MasterServerInterface : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(MasterServerInterface)
public:
    enum
    {
        kDefaultPort = 23466,
        kHostColumnCount = 8,
        kAddressSlotSize = 16,
        kMaxAddresses = 10,
    };

    void MainThreadCleanup() override;
    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    void RegisterHost(const char* gameType, const char* gameName, const char* comment);
    void UnregisterHost();
    void QueryHostList(const char* gameType);
    void QueryHostList();
    void SendHostUpdate();
    // A packet of the query peer, or one the manager's peer got from the master server.
    void ProcessPacket(RakNet::Packet* packet);
    // The network manager's disconnect: the query peer stops and loses its plug-in.
    void ShutDownQueryPeer(unsigned blockMs);

    const dynamic_array<HostData>& GetHostList() const { return m_HostList; }
    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    // Binary 0 resolves the default host name first.
    void SetMasterServerAddress(const RakNet::SystemAddress& address);
    int GetHostDatabaseID() const { return m_HostDatabaseID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnectingForRegistration() const { return m_ConnectingForRegistration; }
    bool IsQueryPending() const { return m_QueryPending; }
    double GetLastHostUpdateTime() const { return m_LastHostUpdateTime; }
    const core::string& GetGameType() const { return m_GameType; }
    const core::string& GetGameName() const { return m_GameName; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    RakNet::PeerInterface* GetQueryPeer() const { return m_QueryPeer; }
    const RakNet::DatabaseCellUpdate* GetHostUpdate() const { return m_HostUpdate; }

    // This machine's IPv4 addresses but 127.0.0.1, 16 bytes of text each, at most 10.
    static int CollectAddresses(char (&slots)[kMaxAddresses][kAddressSlotSize]);
    // The host list from a query answer's table (the bytes after the ID).
    void ReadHostList(const uint8_t* bytes, size_t length);

private:
    bool ResolveAddress();
    void ClientConnect();
    bool CheckServerConnection();
    void ServerConnect();
    bool PopulateUpdate(const core::string& gameName, const core::string& comment);
    bool SendRow(bool withRowId);
    void Redirect(RakNet::Packet* packet);
    void MessageText(RakNet::Packet* packet);
    void Announce(const struct MessageIdentifier& message, int value);
    void TellManagerAddress();

    RakNet::PeerInterface* m_QueryPeer;
    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::LightweightDatabaseClient m_RegistrationClient;
    bool m_ConnectingForRegistration;
    bool m_QueryPending;
    core::string m_GameType;
    core::string m_GameName;
    core::string m_Comment;
    dynamic_array<HostData> m_HostList;
    int m_HostDatabaseID;
    bool m_Registered;
    double m_LastHostUpdateTime;
    RakNet::SystemAddress m_MasterServerAddress;
    uint8_t m_ProtocolVersion[3];
    int m_UpdateRate;
    RakNet::DatabaseCellUpdate m_HostUpdate[kHostColumnCount];
    bool m_DedicatedServer;
    double m_LastQueryTime;
};

// The client in slot 14; the pointer form is null when there is none or the
// slot holds another class.
MasterServerInterface& GetMasterServerInterface();
MasterServerInterface* GetMasterServerInterfacePtr();

void RegisterClass_MasterServerInterface();

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
