/*
 * Runs one RakNet peer through a multiplayer session as server or client. NetworkUpdate drains the
 * peer's packets, and DispatchPacket holds each in m_Packet while it goes to the master server's
 * client or to the handler for its message ID; view states are sent after that. A client joins in
 * three steps: ConnectionAccepted sends a request, the server's MsgNewConnection answers with a
 * player number and view ID batches, and MsgClientInit adopts them. The handlers share m_Packet
 * and one m_BitStream, so a handler must finish reading the stream before it writes a reply into
 * it. Disconnect brings the session back to idle.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cstdarg>
#include <cstring>

namespace
{
// RegisterNetworkClassesAtStartup looks both classes up by these IDs, so they must match the IDs
// the classes are registered under.
const int32_t kPersistentTypeID = 149;
const int32_t kMasterServerPersistentTypeID = 155;
// The three ports are stored with binary address 0, which means the host is not resolved yet;
// Connect tests the proxy's address for that 0.
const uint16_t kFacilitatorPort = 50005;
const uint16_t kConnectionTesterPort = 10737;
const uint16_t kProxyPort = 10746;
const char* const kDefaultProxyHost = "localhost";

// The caller keeps ownership of args: it starts and ends the list, and this function consumes it
// once. A null context is logged as instance ID 0.
void NetworkLogV(const Object* context, uint32_t flags, const char* format, va_list args)
{
    core::string text = VFormat(format, args);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, flags, context != nullptr ? context->GetInstanceID() : 0);
}

// Without a manager the level is 0, so NetworkInfo and NetworkLog stay silent before one exists.
int CurrentDebugLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

// The kit's own errors and notices, printed whatever the debug level.
void NetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NetworkLogV(nullptr, kLogMessageFlagError, format, args);
    va_end(args);
}

void NetNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetNotice(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NetworkLogV(nullptr, kLogMessageFlagLog, format, args);
    va_end(args);
}

double RealtimeNow()
{
    return RealtimeSeconds();
}

// The slot may be empty or hold another class, so the type is checked before the cast and anything
// but a GameManager is passed over.
void NetworkUpdateHook(int slot)
{
    if (Object* manager = GetManagerPtrFromContext(slot))
        if (manager->Is<GameManager>())
            static_cast<GameManager*>(manager)->NetworkUpdate();
}

void NetworkQuitHook(int slot)
{
    if (Object* manager = GetManagerPtrFromContext(slot))
        if (manager->Is<GameManager>())
            static_cast<GameManager*>(manager)->NetworkOnApplicationQuit();
}

// The callback that was installed before ours. It is called first at startup, so installing this
// one does not drop it.
void (*s_RegisterOtherClasses)() = nullptr;

// The earlier callback runs first because it may register these classes itself; looking each ID up
// afterwards keeps a class from being registered twice.
void RegisterNetworkClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(kPersistentTypeID) == nullptr)
        RegisterClass_NetworkManager();
    if (TypeManager::Get().FindTypeByPersistentTypeID(kMasterServerPersistentTypeID) == nullptr)
        RegisterClass_MasterServerInterface();
}

// Constructing this static object hands InstallNetworkManagerClasses over as the initialize
// callback; there is no cleanup callback.
RegisterRuntimeInitializeAndCleanup s_NetworkClassesRegistration(&InstallNetworkManagerClasses, nullptr, 0);

// True adds the port to the text, which suits log lines. Code that passes a host to Connect uses
// ToString(false), because the port is a separate argument there.
std::string AddressText(const RakNet::SystemAddress& address)
{
    return address.ToString(true);
}
} // namespace

// A macro because va_start must run in the variadic function itself. The function using it needs
// parameters named context and format.
#define NETWORK_LOG_BODY(flags)              \
    va_list args;                            \
    va_start(args, format);                  \
    NetworkLogV(context, (flags), format, args); \
    va_end(args)

void NetworkError(const Object* context, const char* format, ...)
{
    NETWORK_LOG_BODY(kLogMessageFlagError);
}

void NetworkWarning(const Object* context, const char* format, ...)
{
    NETWORK_LOG_BODY(kLogMessageFlagError);
}

// Prints from debug level 1 up. The level is tested before the arguments are touched, so a silent
// call formats nothing.
void NetworkInfo(const Object* context, const char* format, ...)
{
    if (CurrentDebugLevel() < 1)
        return;
    NETWORK_LOG_BODY(kLogMessageFlagLog);
}

// The more detailed channel, which needs debug level 2 or higher; at level 1 NetworkInfo still
// prints while this does not.
void NetworkLog(const Object* context, const char* format, ...)
{
    if (CurrentDebugLevel() < 2)
        return;
    NETWORK_LOG_BODY(kLogMessageFlagLog);
}

// m_PeerType must be initialized before the body runs, because Disconnect reads it to decide
// whether a lost session has to be announced.
NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_DebugLevel(0), m_Sendrate(15.0f), m_Peer(RakNet::PeerFactory::GetInstance()),
      m_PeerType(kNetworkDisconnected), m_ReceivingEnabled(true), m_Packet(nullptr), m_PlayerID(-1),
      m_PlayerCounter(0), m_LastSendTime(-1.0), m_MinimumViewIDs(100), m_SendGroups(0), m_UseNat(false),
      m_NatPending(false), m_NatPendingSince(0.0), m_ConnectionTestResult(-1), m_MaxConnections(0),
      m_UseProxy(false), m_RelayPort(0)
{
    // The names travel between machines, so both ends must register the same strings;
    // RPCRequestViewIDBatch, for one, calls "__RPCReceiveViewIDBatch" on the client by name.
    m_Peer->RegisterRPC("__RPCNetworkInstantiate", &RPCNetworkInstantiate);
    m_Peer->RegisterRPC("__RPCReceiveViewIDBatch", &RPCReceiveViewIDBatch);
    m_Peer->RegisterRPC("__RPCRequestViewIDBatch", &RPCRequestViewIDBatch);
    m_Peer->RegisterRPC("__RPCNetworkDestroy", &RPCNetworkDestroy);
    m_Peer->SetOccasionalPing(true);
    // The peer type is still disconnected, so this announces nothing and just puts the session
    // fields into the same state as after a real disconnect.
    Disconnect(0, true);
    ResetRunTimeState();
}

// Also runs after MainThreadCleanup, which leaves m_Peer null; the test keeps the peer from being
// destroyed twice.
NetworkManager::~NetworkManager()
{
    ReleaseServices();
    ClearRPCBuffer();
    if (m_Peer != nullptr)
        RakNet::PeerFactory::DestroyInstance(m_Peer);
    m_Peer = nullptr;
}

void NetworkManager::ResetRunTimeState()
{
    // Batch size 50, at least 100 view IDs, server index 0 and player -1, meaning that no player
    // number has been given out yet.
    m_ViewIDAllocator.Clear(50, 100, 0, -1);
    m_FacilitatorAddress = RakNet::SystemAddress(0u, kFacilitatorPort);
    m_ConnectionTesterAddress = RakNet::SystemAddress(0u, kConnectionTesterPort);
    m_ProxyAddress = RakNet::SystemAddress(0u, kProxyPort);
    m_PreviousFacilitatorAddress = RakNet::kUnassignedSystemAddress;
    m_PreviousMasterServerAddress = RakNet::kUnassignedSystemAddress;
    m_MasterServerAddress = RakNet::kUnassignedSystemAddress;
    m_ServerGUID = RakNet::kUnassignedNetGUID;
}

// The values set here are settings and the prefab tables; the peer and the player list are left as
// they are.
void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

// m_PrefabToAsset is derived from m_AssetToPrefab and keyed by the prefab's instance ID. It is
// emptied first, so a second load leaves no entries for prefabs that are no longer listed.
void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.insert({prefab.GetInstanceID(), guid});
}

void NetworkManager::MainThreadCleanup()
{
    ReleaseServices();
    if (m_Peer != nullptr)
        RakNet::PeerFactory::DestroyInstance(m_Peer);
    // NetworkUpdate, Connect and the destructor all test for this null, so the manager can still
    // be called after cleanup.
    m_Peer = nullptr;
    m_SyncViews.clear();
    m_NonSyncViews.clear();
    m_AllViews.clear();
    Super::MainThreadCleanup();
}

// What value means depends on the message: a player index for kPlayerConnected, a packet ID or a
// negative code for kFailedToConnect.
void NetworkManager::Announce(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.SetData(value, TypeOf<int>());
    SendMessageToEveryone(message, data);
}

void NetworkManager::AnnounceWithoutArgument(const MessageIdentifier& message)
{
    SendMessageToEveryone(message, MessageData());
}

// The code is the ID of the packet that reported the failure, or a negative number for a failure
// found here, such as -5 when a NAT target does not answer in time.
void NetworkManager::FailedToConnect(int code)
{
    Announce(kFailedToConnect, code);
}

// Ends the session but keeps the peer object for the next one. With resetParameters false, the
// peer's security and incoming password survive; everything else below is cleared either way. It
// can be called when nothing is connected.
void NetworkManager::Disconnect(unsigned timeoutMs, bool resetParameters)
{
    DisconnectMasterServer();
    if (m_Peer != nullptr)
        m_Peer->Shutdown(timeoutMs);
    // This must come before m_PeerType is reset below, since the old value tells whether there was
    // a session to lose.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        Announce(kDisconnectedFromServer, RakNet::kIdDisconnectionNotification);
    if (resetParameters && m_Peer != nullptr)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_ReceivingEnabled = true;
    m_SendGroups = 0;
    ClearRPCBuffer();
    m_ServerAddress = RakNet::kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_PlayerCounter = 0;
    m_LastSendTime = -1.0;
    m_NatPending = false;
    // Cleared together with the players, so the first client of the next session gets init index 0
    // again.
    m_UsedInitIndices.clear();
    ResetViewsForDisconnect();
}

// Returns 0 once a connection attempt has started, -2 when the proxy attempt cannot start, and -3
// when there is no peer or the direct attempt cannot start. 0 does not mean connected: the outcome
// arrives later as a packet, and a failure is then announced through FailedToConnect.
int NetworkManager::Connect(const char* host, uint16_t port, const char* password)
{
    if (m_Peer == nullptr)
        return -3;
    // A connection made here needs no punch-through. With m_UseNat off, ConnectionAccepted does
    // not open one if the facilitator answers.
    StopUsingNat();
    const char* pass = password != nullptr ? password : "";
    if (m_UseProxy)
    {
        if (m_ProxyAddress.binaryAddress == 0)
        {
            // The result is kept in m_ProxyAddress, so the default host is looked up again only
            // while the binary address is still 0.
            uint32_t binary = 0;
            if (RakNet::ResolveHostName(kDefaultProxyHost, &binary))
                m_ProxyAddress.binaryAddress = binary;
            else
                NetError("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
        }
        std::string proxyHost = m_ProxyAddress.ToString(false);
        if (m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(), int(m_ProxyPassword.size())) !=
            RakNet::ConnectResult::kStarted)
        {
            NetError("Failed to connect to proxy server at %s\n", AddressText(m_ProxyAddress).c_str());
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", AddressText(m_ProxyAddress).c_str());
        // The peer connects to the proxy, so the real server's address is remembered here;
        // ConnectionAccepted later writes it into the request that the proxy relays.
        RakNet::SystemAddress server;
        server.SetBinaryAddress(host);
        server.port = port;
        m_ServerAddress = server;
        if (pass[0] != '\0')
            m_ServerPassword = pass;
    }
    else if (m_Peer->Connect(host, port, pass, int(strlen(pass))) != RakNet::ConnectResult::kStarted)
    {
        NetError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Startup gets one slot more than the incoming limit, which leaves room for a connection the
// server opens itself: with 4 connections there are 5 slots, 4 of them for clients. The server is
// player 0, and all 32 send groups are on.
bool NetworkManager::StartServerForTests(unsigned connections)
{
    RakNet::SocketDescriptor descriptor;
    if (m_Peer->Startup(connections + 1, 1, &descriptor, 1) != RakNet::StartupResult::kStarted)
        return false;
    m_Peer->SetMaximumIncomingConnections(connections);
    m_ViewIDAllocator.Clear(50, unsigned(m_MinimumViewIDs), 0, 0);
    m_PlayerID = 0;
    m_PeerType = kNetworkServer;
    m_SendGroups = 0xFFFFFFFFu;
    return true;
}

// The plug-in is attached only while it has no peer, so calling this twice does not attach it
// twice.
void NetworkManager::UseNatForTests(const RakNet::NetGUID& server)
{
    m_ServerGUID = server;
    m_UseNat = true;
    if (m_Peer != nullptr && m_NatClient.GetPeer() == nullptr)
        m_Peer->AttachPlugin(&m_NatClient);
}

// Does nothing when NAT is already off, so callers need not check. The plug-in is detached only
// from our own peer.
void NetworkManager::StopUsingNat()
{
    if (!m_UseNat)
        return;
    m_UseNat = false;
    if (m_Peer != nullptr && m_NatClient.GetPeer() == m_Peer)
        m_Peer->DetachPlugin(&m_NatClient);
}

// Finds the ID that decides the handler. A timestamped packet starts with the timestamp ID and 8
// bytes of time, so its real ID is byte 9 and it needs at least 10 bytes. A shorter one yields the
// timestamp ID itself, which ProcessPacket reports as unhandled; an empty one yields 0.
uint8_t NetworkManager::PacketMessageID(const RakNet::Packet& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return 0;
    uint8_t id = packet.data[0];
    if (id == RakNet::kIdTimestamp)
        return packet.length < 10 ? uint8_t(RakNet::kIdTimestamp) : packet.data[9];
    return id;
}

// m_Packet is valid only during this call: the handlers read it instead of taking a parameter, and
// NetworkUpdate frees the packet right afterwards.
void NetworkManager::DispatchPacket(RakNet::Packet* packet)
{
    m_Packet = packet;
    // Packets from the master server's address go to its client whatever their ID, because
    // registration runs over this same peer.
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master != nullptr && packet->systemAddress == master->GetMasterServerAddress())
        master->ProcessPacket(packet);
    else
        ProcessPacket(PacketMessageID(*packet));
    m_Packet = nullptr;
}

void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    // Cleaned up: the peer is gone.
    if (m_Peer == nullptr)
        return;
    // RPC packets are returned like other packets here, so they are handled in turn by
    // ProcessPacket. While receiving is off, nothing is taken and the packets stay queued in the
    // peer.
    RakNet::Packet* packet = m_ReceivingEnabled ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    // A NAT target that was pinged has 6 seconds to answer: pending since 100.0, the first update
    // at 106.0 or later gives up. The flag is cleared first, so the failure is announced once.
    if (m_NatPending && RealtimeNow() - m_NatPendingSince >= 6.0)
    {
        m_NatPending = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        FailedToConnect(-5);
    }
    UpdateServices();
    while (packet != nullptr)
    {
        DispatchPacket(packet);
        m_Peer->DeallocatePacket(packet);
        // A handler may have turned receiving off. The test comes after the packet is freed and
        // before the next is fetched, so no packet is taken and then left unhandled.
        if (!m_ReceivingEnabled)
            break;
        packet = m_Peer->ReceiveIgnoreRPC();
    }
    m_Packet = nullptr;
    if (!m_Peer->IsActive())
        return;
    double now = RealtimeNow();
    // At the default rate of 15, sends are about 0.067 seconds apart. The starting value of -1 for
    // m_LastSendTime makes the first send due at once. With no players nothing is sent and the
    // time is not advanced, so a new player is served without waiting.
    if (now > m_LastSendTime + 1.0 / double(m_Sendrate) && !m_Players.empty())
    {
        SendViewStates();
        // Counted from now rather than from the time the send was due, so a long frame is not
        // followed by a burst of catch-up sends.
        m_LastSendTime = now;
    }
    RakNet::SleepMS(0);
}

void NetworkManager::NetworkOnApplicationQuit()
{
    InputManager* input = GetInputManagerPtr();
    // The hook can run when the player is not really quitting; without a quit request in the input
    // manager the session is left alone.
    if (input == nullptr || (!input->ShouldQuit() && !input->ShouldQuitAndExit()))
        return;
    // Shutdown gets up to 100 ms here, so that the other side can still be told about the
    // disconnect. The settings below go back to their defaults afterwards.
    Disconnect(100, true);
    m_MinimumViewIDs = 100;
    StopUsingNat();
    m_FacilitatorAddress = RakNet::SystemAddress(0u, kFacilitatorPort);
    m_ConnectionTesterAddress = RakNet::SystemAddress(0u, kConnectionTesterPort);
    QuitServices();
    m_MaxConnections = 0;
    m_ProxyAddress = RakNet::SystemAddress(0u, kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// 0 means that there is no active peer, not that port 0 is in use.
uint16_t NetworkManager::GetPort() const
{
    return m_Peer != nullptr && m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

// Returns -1 for an address that is not in the list; player 0 is the server, so 0 could not serve
// as the "not found" value.
int NetworkManager::GetIndexFromSystemAddress(const RakNet::SystemAddress& address) const
{
    for (const PlayerTable& player : m_Players)
        if (player.playerAddress == address)
            return player.playerIndex;
    return -1;
}

// The pointer leads into m_Players, so it must not be kept across a join or a disconnect.
NetworkManager::PlayerTable* NetworkManager::GetPlayerEntry(const RakNet::SystemAddress& address)
{
    for (PlayerTable& player : m_Players)
        if (player.playerAddress == address)
            return &player;
    return nullptr;
}

// Each bit of maySendGroups stands for one group, and the group number wraps at 32: group 33 tests
// bit 1. The unsigned cast keeps a negative group within 0 to 31 too, so -1 tests bit 31. An
// unknown player gets false.
bool NetworkManager::MaySendToPlayer(const RakNet::SystemAddress& address, int group)
{
    PlayerTable* player = GetPlayerEntry(address);
    if (player == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", AddressText(address).c_str());
        return false;
    }
    return (player->maySendGroups & (1u << (unsigned(group) % 32))) != 0;
}

void NetworkManager::WriteAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address)
{
    uint32_t complement = ~address.binaryAddress;
    stream.WriteBits(reinterpret_cast<const uint8_t*>(&complement), 32);
    stream.Write(address.port);
}

// Address is assigned only after both parts were read, so a packet that is too short leaves the
// caller's value as it was.
bool NetworkManager::ReadAddress(RakNet::BitStream& stream, RakNet::SystemAddress& address)
{
    uint32_t complement = 0;
    uint16_t port = 0;
    if (!stream.ReadBits(reinterpret_cast<uint8_t*>(&complement), 32) || !stream.Read(port))
        return false;
    address = RakNet::SystemAddress(~complement, port);
    return true;
}

// Copies the whole packet, ID byte included, and discards what the stream held. Handlers that want
// the body must skip the first byte themselves.
void NetworkManager::CopyPacketIntoStream()
{
    m_BitStream.Reset();
    m_BitStream.Write(m_Packet->data, m_Packet->length);
}

// Ordering channel 0 and reliable delivery mean that messages sent through here reach a target in
// the order they were sent. False turns broadcasting off. A true result means the message was
// queued, not that it arrived.
bool NetworkManager::SendStream(const RakNet::SystemAddress& target)
{
    return m_Peer->Send(&m_BitStream, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, target, false) != 0;
}

// Must run inside DispatchPacket, which sets m_Packet. For the connection failures, the packet's
// own ID becomes the code that FailedToConnect announces.
void NetworkManager::ProcessPacket(uint8_t id)
{
    if (m_Packet == nullptr)
        return;
    const RakNet::SystemAddress& sender = m_Packet->systemAddress;
    std::string senderText = AddressText(sender);
    switch (id)
    {
        case RakNet::kIdInternalPing:
            break;
        case RakNet::kIdRPC:
            // The peer returns null when the call was carried out, otherwise the text of the
            // error.
            if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data, int(m_Packet->length), sender))
                NetworkError(nullptr, "%s", error);
            break;
        case RakNet::kIdConnectionRequestAccepted:
            ConnectionAccepted();
            break;
        case RakNet::kIdConnectionAttemptFailed:
            NetError("The connection request to %s failed. Are you sure the server can be connected to?", senderText.c_str());
            FailedToConnect(id);
            break;
        case RakNet::kIdAlreadyConnected:
            NetworkError(nullptr,
                         "Failed to connect to %s because this system is already connected. This can occur when the network "
                         "connection is disconnected too quickly for the remote system to receive the disconnect "
                         "notification, for example when using Network.Disconnect(0).",
                         senderText.c_str());
            FailedToConnect(id);
            break;
        case RakNet::kIdNewIncomingConnection:
            // A connection from the tester's address is its attempt to connect back, which is the
            // result the test waits for. It is checked before the peer type, so the test also
            // works when we are not a server.
            if (sender == m_ConnectionTesterAddress && m_ConnectionTester != nullptr)
            {
                m_ConnectionTester->ReportConnectedBack();
                m_ConnectionTestResult = m_ConnectionTester->GetResult();
            }
            else if (m_PeerType == kNetworkServer)
                NetworkInfo(nullptr, "New connection established (%s)", senderText.c_str());
            else
            {
                // Only a server takes clients, so the other side is dropped; true lets it know
                // that it was disconnected.
                m_Peer->CloseConnection(sender, true);
                NetworkError(nullptr, "New incoming connection but not a server.");
            }
            break;
        case RakNet::kIdNoFreeIncomingConnections:
            NetError("The system we attempted to connect to is not accepting new connections.");
            FailedToConnect(id);
            break;
        case RakNet::kIdDisconnectionNotification:
        case RakNet::kIdConnectionLost:
            DisconnectionNotice(id);
            break;
        case RakNet::kIdPublicKeyMismatch:
            NetError("We preset an RSA public key which does not match what the system we connected to is using.");
            FailedToConnect(id);
            break;
        case RakNet::kIdConnectionBanned:
            NetError("We are banned from the system we attempted to connect to.");
            FailedToConnect(id);
            break;
        case RakNet::kIdInvalidPassword:
            // Proxy and game server refuse a password with the same ID, so the sender's address
            // tells which of the two passwords was wrong.
            if (sender == m_ProxyAddress)
                NetError("The proxy server is using a password and has refused our connection because we did not set it correctly.");
            else
                NetError("The remote system is using a password and has refused our connection because we did not set the correct password.");
            FailedToConnect(id);
            break;
        case RakNet::kIdModifiedPacket:
            NetError("A packet has been tampered with in transit.");
            break;
        case RakNet::kIdPong:
            NetNotice("Received pong from %s", senderText.c_str());
            // A pong while NAT is pending shows that one of the target's addresses can be reached
            // directly, so we connect to it. Clearing the flag makes the first answer win and also
            // stops the 6 second timeout in NetworkUpdate.
            if (m_NatPending)
            {
                m_NatPending = false;
                std::string host = sender.ToString(false);
                Connect(host.c_str(), sender.port, m_ServerPassword.c_str());
            }
            break;
        case RakNet::kIdNatTargetNotConnected:
        case RakNet::kIdNatConnectionToTargetLost:
        {
            // The body is the target's 64-bit GUID right after the ID byte. The target stays 0 if
            // the packet is too short.
            RakNet::BitStream stream(m_Packet->data, m_Packet->length, false);
            stream.IgnoreBytes(1);
            uint64_t target = 0;
            stream.Read(target);
            std::string targetText = RakNet::NetGUID(target).ToString();
            if (id == RakNet::kIdNatTargetNotConnected)
                NetError("NAT target %s not connected to NAT facilitator %s\n", targetText.c_str(), senderText.c_str());
            else
                NetError("Connection to target %s lost\n", targetText.c_str());
            FailedToConnect(id);
            break;
        }
        case RakNet::kIdNatPunchthroughFailed:
        {
            RakNet::BitStream stream(m_Packet->data, m_Packet->length, false);
            stream.IgnoreBytes(1);
            bool initiated = false;
            stream.ReadBit(initiated);
            std::string guidText = m_Packet->guid.ToString();
            // Both ends are told when a punch-through fails, but only the end that started it is
            // trying to connect, so only that end announces a failed connection.
            if (initiated)
            {
                NetError("Initiating NAT punchthrough attempt to target %s failed\n", guidText.c_str());
                FailedToConnect(id);
            }
            else
                NetError("Receiving NAT punchthrough attempt from target %s failed\n", guidText.c_str());
            break;
        }
        case RakNet::kIdNatPunchthroughSucceeded:
        {
            bool initiated = m_Packet->length > 1 && m_Packet->data[1] != 0;
            // The initiator now connects through the opened path; the other end just logs and
            // waits for that connection. The peer is called directly because this class's own
            // Connect would first turn NAT off and detach the plug-in.
            if (initiated)
            {
                NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
                m_ServerAddress = sender;
                std::string host = sender.ToString(false);
                if (m_Peer->Connect(host.c_str(), sender.port, m_ServerPassword.c_str(), int(m_ServerPassword.size())) !=
                    RakNet::ConnectResult::kStarted)
                    NetError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            }
            else
                NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
            break;
        }
        case kNetStateUpdate:
        case kNetStateInitial:
            // The ID is not skipped: MsgStateUpdate gets the stream at the start of the message,
            // just as it does for a relayed update.
            CopyPacketIntoStream();
            MsgStateUpdate(sender);
            break;
        case kNetClientInit:
            MsgClientInit();
            break;
        case kNetRemoveRPCs:
            MsgRemoveRPCs();
            break;
        case kNetRequestInit:
            CopyPacketIntoStream();
            m_BitStream.IgnoreBytes(1);
            // The unassigned address tells MsgNewConnection that this client is connected directly
            // and not through a proxy.
            MsgNewConnection(RakNet::kUnassignedSystemAddress);
            break;
        case kNetProxyRelayed:
            RelayedDispatch();
            break;
        case kNetProxyInit:
            RelaySetUpResult();
            break;
        default:
            NetworkError(nullptr, "Unhandled message %d from %s", int(id), senderText.c_str());
            break;
    }
}

// The same packet means different things depending on who accepted us, so the sender is compared
// in order: the facilitator, then the proxy if we are a server, and otherwise the game server or
// the proxy in front of it.
void NetworkManager::ConnectionAccepted()
{
    const RakNet::SystemAddress& sender = m_Packet->systemAddress;
    std::string senderText = AddressText(sender);
    bool isServer = m_PeerType == kNetworkServer;
    if (sender == m_FacilitatorAddress)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", senderText.c_str());
        // Only a client asks for a punch-through. A server just has to stay connected to the
        // facilitator so that clients can reach it.
        if (m_UseNat && !isServer)
        {
            NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_ServerGUID.ToString().c_str(), senderText.c_str());
            m_NatClient.OpenNAT(m_ServerGUID, sender);
        }
        return;
    }
    // A server that accepts relayed clients asks the proxy for a port; the answer comes back as
    // kNetProxyInit and goes to RelaySetUpResult. A client connected to the proxy goes on to the
    // relayed request below.
    if (sender == m_ProxyAddress && isServer)
    {
        if (!m_UseProxy)
        {
            NetError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_BitStream.Reset();
        m_BitStream.Write(uint8_t(kNetProxyInit));
        m_BitStream.Write(int32_t(1));
        if (!SendStream(m_ProxyAddress))
        {
            NetError("Failed to send server init to proxy server.");
            return;
        }
        NetworkInfo(nullptr, "Sending init req. to proxy server at %s", senderText.c_str());
        return;
    }
    m_BitStream.Reset();
    bool sent;
    if (m_UseProxy)
    {
        // Layout of the relayed request: ID, the number 1, the real server's address, one bit
        // telling whether a password follows, its 64-bit length and bytes if so, the NAT bit and
        // another 1. After the first single bit the fields are no longer byte-aligned, so they
        // must be read in exactly this order.
        m_BitStream.Write(uint8_t(kNetProxyClientInit));
        m_BitStream.Write(int32_t(1));
        WriteAddress(m_BitStream, m_ServerAddress);
        m_BitStream.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_BitStream.Write(uint64_t(m_ServerPassword.size()));
            m_BitStream.Write(m_ServerPassword.c_str(), m_ServerPassword.size());
        }
        m_BitStream.WriteBit(m_UseNat);
        m_BitStream.Write(int32_t(1));
        sent = SendStream(m_ProxyAddress);
        NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", AddressText(m_ServerAddress).c_str());
    }
    else
    {
        // RPCReceiveViewIDBatch accepts batches from this address alone, so it must be the sender
        // of the server's packets.
        m_ServerAddress = sender;
        m_BitStream.Write(uint8_t(kNetRequestInit));
        // The server reads this number as the protocol version in MsgNewConnection.
        m_BitStream.Write(int32_t(1));
        sent = SendStream(m_ServerAddress);
    }
    if (!sent)
        NetError("Failed to send client init to server.");
    NetworkInfo(nullptr, "Connected to %s\n", senderText.c_str());
}

// Port 0 means that the proxy had none to give. Listeners tell the outcomes apart by the argument
// of kServerInitialized: -2 for a working relay, -1 for a failed one.
void NetworkManager::RelaySetUpResult()
{
    CopyPacketIntoStream();
    m_BitStream.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    m_BitStream.Read(version);
    m_BitStream.Read(port);
    NetworkLog(nullptr, "Proxy version %d", int(version));
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        Announce(kServerInitialized, -2);
    }
    else
    {
        NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        Announce(kServerInitialized, -1);
    }
}

// Init indices number the per-player state kept in each view, so they are kept small by reuse,
// unlike player numbers. With slots 0 and 2 taken and 1 free the result is 1; with all three taken
// a fourth slot is added and the result is 3.
int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            // A reused index starts over: no initial state yet, in scope.
            for (ListNode<NetworkView>& view : m_AllViews)
            {
                view->SetInitState(unsigned(i), false);
                view->SetScope(unsigned(i), true);
            }
            return int(i);
        }
    m_UsedInitIndices.push_back(true);
    const unsigned index = unsigned(m_UsedInitIndices.size() - 1);
    for (ListNode<NetworkView>& view : m_AllViews)
        view->SetScope(index, true);
    return int(index);
}

// Expects m_BitStream to stand right before the protocol version, which is why both callers
// position it first. The version has to be read before the Reset, because the same stream then
// carries the answer.
void NetworkManager::MsgNewConnection(const RakNet::SystemAddress& relayedAddress)
{
    if (m_PeerType != kNetworkServer)
    {
        NetworkError(nullptr, "Unhandled message %d from %s", int(kNetRequestInit), AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    // Counting up before use makes the first client player 1 and leaves 0 to the server. A number
    // is not reused until Disconnect resets the counter.
    int index = ++m_PlayerCounter;
    int32_t version = 0;
    m_BitStream.Read(version);
    NetworkLog(nullptr, "Network protocol version %d connected", int(version));
    m_BitStream.Reset();

    PlayerTable player;
    player.playerIndex = index;
    player.initIndex = GetValidInitIndex();
    player.guid = m_Packet->guid.ToString().c_str();
    bool relayed = !relayedAddress.IsUnassigned();
    if (relayed)
    {
        // The client is listed under its own address so that later relayed packets find it, while
        // the answer is wrapped for the proxy: message ID and client address come first, then the
        // normal initialization.
        player.playerAddress = relayedAddress;
        player.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", AddressText(relayedAddress).c_str());
        m_BitStream.Write(uint8_t(kNetProxyMessage));
        WriteAddress(m_BitStream, relayedAddress);
    }
    else
        player.playerAddress = m_Packet->systemAddress;
    m_Players.push_back(player);

    unsigned batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to the number of batches that covers m_MinimumViewIDs: with size 50, a minimum of
    // 100 gives 99 / 50 + 1 = 2 and 101 gives 3. A batch size of 0 would divide by zero, so it
    // counts as one batch.
    uint32_t batches = batchSize == 0 ? 1 : uint32_t((m_MinimumViewIDs - 1) / int(batchSize) + 1);
    // MsgClientInit reads these fields in the same order: a number it ignores, server index,
    // client index, batch size, batch count, then the batches.
    m_BitStream.Write(uint8_t(kNetClientInit));
    m_BitStream.Write(int32_t(1));
    m_BitStream.Write(int32_t(m_PlayerID));
    m_BitStream.Write(int32_t(index));
    m_BitStream.Write(uint32_t(batchSize));
    m_BitStream.Write(batches);
    for (uint32_t i = 0; i < batches; ++i)
        m_BitStream.Write(m_ViewIDAllocator.AllocateBatch(index));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", int(batches), int(batchSize), index);
    // The answer goes to whoever delivered the request, which is the proxy for a relayed client.
    if (SendStream(m_Packet->systemAddress))
        NetworkInfo(nullptr, "Sent initalization to player %d", index);
    else
        NetError("Failed to send initialization message to new client");
    // Buffered RPCs are sent only after the initialization is queued. The announcement comes last,
    // when the player is already listed and can be looked up.
    SendRPCBuffer(m_Players.back());
    Announce(kPlayerConnected, index);
}

void NetworkManager::MsgClientInit()
{
    // Initialisation is the server's answer to a client: sent to a server, it
    // would make the server a client of whoever sent it.
    if (m_PeerType == kNetworkServer)
    {
        NetworkError(nullptr, "Unhandled message %d from %s", int(kNetClientInit), AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    CopyPacketIntoStream();
    m_BitStream.IgnoreBytes(1);
    // Everything is read into locals first, so a packet rejected below leaves the player number
    // and the allocator unchanged.
    int32_t unused = 0, serverIndex = 0, clientIndex = 0;
    uint32_t batchSize = 0, batchCount = 0;
    if (!m_BitStream.Read(unused) || !m_BitStream.Read(serverIndex) || !m_BitStream.Read(clientIndex) ||
        !m_BitStream.Read(batchSize) || !m_BitStream.Read(batchCount))
    {
        NetworkError(nullptr, "Malformed client initialization from %s", AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    // Each batch number takes 32 bits: a count beyond the packet is damage, not batches.
    if (uint64_t(batchCount) * 32 > m_BitStream.GetNumberOfUnreadBits())
    {
        // The product is taken in 64 bits because a count of 134217728 times 32 would wrap to 0 in
        // 32 bits and pass the test.
        NetworkError(nullptr, "Malformed client initialization from %s", AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    m_PlayerID = clientIndex;
    // The allocator takes over the server's batch size and our new number, and must be cleared
    // before the loop feeds it the batches.
    m_ViewIDAllocator.Clear(batchSize, unsigned(m_MinimumViewIDs), serverIndex, m_PlayerID);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.Read(batch);
        m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    }
    // The client lists the server as a player, which gives NetworkUpdate someone to send view
    // states to.
    PlayerTable server;
    server.playerIndex = serverIndex;
    server.initIndex = 0;
    server.playerAddress = m_Packet->systemAddress;
    m_Players.push_back(server);
    // Until this point the peer type is still disconnected, even though the connection itself was
    // accepted earlier.
    m_PeerType = kNetworkClient;
    m_SendGroups = 0xFFFFFFFFu;
    // Through a proxy the server's packets carry the proxy's address, so from here on that counts
    // as the server; otherwise RPCReceiveViewIDBatch would turn its batches down.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    AnnounceWithoutArgument(kConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Nothing is removed unless player, view ID and group mask were all read.
void NetworkManager::MsgRemoveRPCs()
{
    CopyPacketIntoStream();
    m_BitStream.IgnoreBytes(1);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t groups = 0;
    if (!m_BitStream.Read(player) || !viewID.Read(m_BitStream) || !m_BitStream.Read(groups))
        return;
    RemoveRPCs(int(player), viewID, groups);
}

// Unpacks a client's message that a proxy forwarded and handles it under the client's own address,
// so that player lookups work as for a direct client.
void NetworkManager::RelayedDispatch()
{
    CopyPacketIntoStream();
    m_BitStream.IgnoreBytes(1);
    RakNet::SystemAddress relayed;
    if (!ReadAddress(m_BitStream, relayed))
    {
        NetworkError(nullptr, "Unhandled relayed message %d from %s", -1, AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    m_ProxyAddress = m_Packet->systemAddress;
    // The ID byte, 4 address bytes and 2 port bytes put the inner message at byte 7. If it begins
    // with a timestamp, its real ID is 9 bytes further on, at byte 16. An ID beyond the end of the
    // packet becomes -1 and is reported as unhandled.
    size_t innerStart = m_BitStream.GetReadOffset() / 8;
    size_t length = m_Packet->length;
    size_t innerID = innerStart;
    if (innerStart < length && m_Packet->data[innerStart] == RakNet::kIdTimestamp)
        innerID = innerStart + 9;
    int inner = innerID < length ? m_Packet->data[innerID] : -1;
    switch (inner)
    {
        case RakNet::kIdRPC:
            // The peer gets just the inner message and the client's address as sender, so an RPC
            // handler sees the player and not the proxy.
            if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data + innerStart, int(length - innerStart), relayed))
                NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
            break;
        case RakNet::kIdDisconnectionNotification:
            // The log line has to come first: MsgClientDidDisconnect removes the entry that the
            // player number is looked up in.
            NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                        GetIndexFromSystemAddress(relayed), AddressText(relayed).c_str());
            MsgClientDidDisconnect(relayed);
            break;
        case kNetStateUpdate:
        case kNetStateInitial:
            NetworkLog(nullptr, "State update from client %s, through proxy", AddressText(relayed).c_str());
            MsgStateUpdate(relayed);
            break;
        case kNetRequestInit:
        {
            // The offset is in bits: without a timestamp it is (7 + 1) * 8 = 64. Reading the proxy
            // version then leaves the stream at the client's protocol version, where
            // MsgNewConnection expects it.
            m_BitStream.SetReadOffset((innerID + 1) * 8);
            int32_t proxyVersion = 0;
            m_BitStream.Read(proxyVersion);
            NetworkLog(nullptr, "Proxy version %d", int(proxyVersion));
            MsgNewConnection(relayed);
            break;
        }
        default:
            NetworkError(nullptr, "Unhandled relayed message %d from %s", inner, AddressText(m_Packet->systemAddress).c_str());
            break;
    }
}

// Decides by sender what was lost, and the order matters: helper services are sorted out first, so
// that losing one is not taken for a client leaving or the server going down.
void NetworkManager::DisconnectionNotice(uint8_t id)
{
    const RakNet::SystemAddress& sender = m_Packet->systemAddress;
    bool isServer = m_PeerType == kNetworkServer;
    // A server does not mind losing the master server or facilitator it used before, nor does
    // either side mind when the connection tester hangs up.
    if ((isServer && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress)) ||
        sender == m_ConnectionTesterAddress)
        return;
    // A server needs the facilitator for clients behind NAT, so it connects again at once and
    // keeps the game session.
    if (isServer && sender == m_FacilitatorAddress)
    {
        std::string host = sender.ToString(false);
        if (m_Peer->Connect(host.c_str(), sender.port, nullptr, 0) == RakNet::ConnectResult::kStarted)
            NetNotice("Connection lost to NAT facilitator, reconnecting.\n");
        else
            NetError("Failed to reconnect to NAT facilitator at %s\n", AddressText(sender).c_str());
        return;
    }
    // A relayed client is connected to the proxy and not to the server, so losing the proxy is
    // announced as losing the server.
    if (sender == m_ProxyAddress)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", AddressText(sender).c_str());
        if (m_PeerType == kNetworkClient)
            Announce(kDisconnectedFromServer, id);
        return;
    }
    if (isServer)
    {
        NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                    GetIndexFromSystemAddress(sender), AddressText(sender).c_str());
        MsgClientDidDisconnect(sender);
    }
    else if (m_PeerType == kNetworkClient)
    {
        NetNotice("The server has disconnected from the client. Most likely the server has shut down.");
        ClientConnectionDisconnected(id);
    }
}

void NetworkManager::MsgClientDidDisconnect(const RakNet::SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (!(m_Players[i].playerAddress == address))
            continue;
        m_Players[i].isDisconnected = true;
        int index = m_Players[i].playerIndex;
        int initIndex = m_Players[i].initIndex;
        // Announced while the player is still in the list, so that receivers can look it up.
        Announce(kPlayerDisconnected, index);
        // Frees the slot for GetValidInitIndex to hand to the next client. The range test skips an
        // index that has no slot.
        if (initIndex >= 0 && size_t(initIndex) < m_UsedInitIndices.size())
            m_UsedInitIndices[initIndex] = false;
        // Erasing shifts the later entries, so the loop must not go on; the return below ends it.
        m_Players.erase(m_Players.begin() + i);
        return;
    }
    NetError("A client which was not in the connected player list disconnected. ???");
}

// For a client whose server went away. Unlike Disconnect, it does not shut the peer down or clear
// the other session fields.
void NetworkManager::ClientConnectionDisconnected(int reason)
{
    Announce(kDisconnectedFromServer, reason);
    m_PeerType = kNetworkDisconnected;
    m_Players.clear();
}

// Runs on the server when a client needs more view IDs. RPC handlers have no object of their own,
// so the manager is fetched from its slot. A sender that is not a listed player gets no batch.
void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* self = GetNetworkManagerPtr();
    if (self == nullptr)
        return;
    int player = self->GetIndexFromSystemAddress(parameters->sender);
    if (player == -1)
    {
        NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The batch is allocated under the player's number, the same way as the first ones in
    // MsgNewConnection.
    uint32_t batch = self->m_ViewIDAllocator.AllocateBatch(player);
    RakNet::BitStream arguments;
    arguments.Write(batch);
    if (self->m_Peer->RPC("__RPCReceiveViewIDBatch", &arguments, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                          parameters->sender, false, nullptr))
        NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", int(batch), int(self->m_ViewIDAllocator.GetBatchSize()), player);
    else
        NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* self = GetNetworkManagerPtr();
    if (self == nullptr)
        return;
    // Bits are rounded up to whole bytes, so 33 bits take 5 bytes. The write offset is then set to
    // the exact bit count, so a read stops at the end of the real data and not in the padding. The
    // stream uses the caller's bytes without copying them.
    RakNet::BitStream arguments(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    arguments.SetWriteOffset(parameters->numberOfBitsOfData);
    uint32_t batch = 0;
    // A batch is accepted only if it was read in full and came from m_ServerAddress, which
    // ConnectionAccepted and MsgClientInit keep up to date.
    if (arguments.Read(batch) && parameters->sender == self->m_ServerAddress)
        self->m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    else
        NetworkError(nullptr, "Failed receiving RPC batch index");
}

// The manager must exist; callers that can run without one use the pointer form and test for null.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

// Null when the slot is empty or holds an object of another class, so the cast happens only on a
// real NetworkManager.
NetworkManager* GetNetworkManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kNetworkManager);
    return manager != nullptr && manager->Is<NetworkManager>() ? static_cast<NetworkManager*>(manager) : nullptr;
}

void InstallNetworkManagerClasses(void*)
{
    // The hooks are read, changed and written back so that the entries not set here keep their
    // values.
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.networkUpdate = &NetworkUpdateHook;
    engine.networkOnApplicationQuit = &NetworkQuitHook;
    SetPlayerEngineHooks(engine);
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // On a second call our callback is already in place. Saving it as the earlier one would make
    // RegisterNetworkClassesAtStartup call itself without end.
    if (startup.registerMoreClasses == &RegisterNetworkClassesAtStartup)
        return;
    s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterNetworkClassesAtStartup;
    SetPlayerStartupHooks(startup);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

void RegisterClass_NetworkManager()
{
    // The braces zero the description, so members not set below are not left with random values.
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<GlobalGameManager>();
    desc.init.factory = &detail::ProduceObject<NetworkManager>;
    desc.init.className = NetworkManager::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = kPersistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(NetworkManager));
    desc.type = &TypeContainer<NetworkManager>::rtti;
    GlobalRegisterType(desc);
}
