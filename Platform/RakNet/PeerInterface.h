#pragma once
// A kit peer: one UDP socket bound to 127.0.0.1, connections to other peers
// with unreliable, sequenced, reliable and ordered delivery, named RPCs and
// plug-ins. A worker thread per started peer answers, acknowledges and resends;
// every call below may come from any one thread at a time besides it.

#include "BitStream.h"
#include "NetTime.h"
#include "SystemAddress.h"

#include <cstdint>
#include <functional>

namespace RakNet
{
class PeerInterface;

enum PacketPriority : int
{
    kImmediatePriority = 0,
    kHighPriority = 1,
    kMediumPriority = 2,
    kLowPriority = 3,
};

enum PacketReliability : int
{
    kUnreliable = 0,
    // Late datagrams of a channel are dropped; never resent.
    kUnreliableSequenced = 1,
    // Resent until acknowledged; delivered once, in any order.
    kReliable = 2,
    // Resent until acknowledged; delivered once, in send order per channel.
    kReliableOrdered = 3,
};

// One received message. `data[0]` is its message ID (MessageIdentifiers.h).
// Owned by the peer; hand it back with DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    NetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

// Where a peer's socket binds: always 127.0.0.1; port 0 picks a free one.
struct SocketDescriptor
{
    uint16_t port = 0;
    SocketDescriptor() = default;
    explicit SocketDescriptor(uint16_t p) : port(p) {}
};

enum class StartupResult
{
    kStarted,
    kAlreadyStarted,
    kInvalidSocketDescriptors,
    kInvalidMaxConnections,
    kPortInUse,
    kSocketFailed,
};

enum class ConnectResult
{
    kStarted,
    kInvalidParameter,
    kCannotResolveHost,
    kAlreadyConnected,
    kAttemptInProgress,
    kNotActive,
    // Connections and attempts already fill the peer's maximum.
    kTooManyConnections,
};

// What an RPC handler receives. `input` holds `numberOfBitsOfData` argument bits;
// both live only during the call.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    // The caller's kit time when it sent a time stamp, else 0.
    Time remoteTimestamp = 0;
    const char* functionName = nullptr;
    PeerInterface* recipient = nullptr;
};
using RPCHandler = void (*)(RPCParameters* parameters);

// What a plug-in tells the peer about a received message.
enum class PluginReceiveResult
{
    // Hand the packet on (to later plug-ins, then the caller).
    kContinue,
    // The plug-in took the packet and deallocated it.
    kStop,
};

// A plug-in rides on a peer: it sees every received packet before the caller
// does, may send through the peer and is updated on every receive call, on the
// caller's thread.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(PeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet* packet) { (void)packet; return PluginReceiveResult::kContinue; }
    // A connection ended (notice, loss or local close); `reason` is the message ID.
    virtual void OnClosedConnection(const SystemAddress& address, NetGUID guid, uint8_t reason) { (void)address; (void)guid; (void)reason; }
    virtual void OnNewConnection(const SystemAddress& address, NetGUID guid, bool incoming) { (void)address; (void)guid; (void)incoming; }
    PeerInterface* GetPeer() const { return m_Peer; }

protected:
    PeerInterface* m_Peer = nullptr;
};

// Test hook on every datagram a peer sends: what becomes of it.
struct DatagramFate
{
    bool drop = false;
    unsigned delayMs = 0;
};
using DatagramHook = std::function<DatagramFate(const SystemAddress& target, const uint8_t* data, size_t length)>;

class PeerInterface
{
public:
    virtual ~PeerInterface() = default;

    // `maxConnections` counts incoming and outgoing connections together; only
    // the first descriptor is used. `threadSleepMs` is the worker's idle poll.
    virtual StartupResult Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* descriptors,
                                  unsigned descriptorCount, int threadPriority = -99999) = 0;
    // With `blockMs` above 0, sends a disconnection notice to every connection
    // and waits up to `blockMs` for them to be acknowledged; 0 sends none (the
    // far sides later lose the connection with 20). Then closes the socket.
    // Packets not yet received are dropped; settings, handlers and plug-ins
    // stay for the next Startup. Harmless on a peer that is not active.
    virtual void Shutdown(unsigned blockMs, uint8_t orderingChannel = 0, PacketPriority priority = kLowPriority) = 0;
    virtual bool IsActive() const = 0;

    // Starts connecting: a request every `attemptIntervalMs` for `attempts`
    // attempts; the outcome arrives as a packet (14, or 15, 16, 18, 22, 23).
    // `timeoutMs` 0 keeps the peer's timeout for the new connection.
    virtual ConnectResult Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                                  unsigned socketIndex = 0, unsigned attempts = 12, unsigned attemptIntervalMs = 500,
                                  Time timeoutMs = 0) = 0;
    // Closes a connection; with `sendNotice` the far side receives 19.
    virtual void CloseConnection(const SystemAddress& target, bool sendNotice, uint8_t orderingChannel = 0,
                                 PacketPriority priority = kLowPriority) = 0;
    // Connected and neither connecting nor disconnecting, unless asked to count those.
    virtual bool IsConnected(const SystemAddress& address, bool includeInProgress = false,
                             bool includeDisconnecting = false) const = 0;
    virtual unsigned NumberOfConnections() const = 0;
    virtual unsigned GetMaximumNumberOfPeers() const = 0;
    // 0 (the default) refuses every incoming connection with 18.
    virtual void SetMaximumIncomingConnections(unsigned count) = 0;
    virtual unsigned GetMaximumIncomingConnections() const = 0;
    // Silence from a connection for this long ends it with 20 (default 10000 ms);
    // the unassigned address sets it for every connection and later ones.
    virtual void SetTimeoutTime(Time timeoutMs, const SystemAddress& target) = 0;

    // Sends one message to `target`, or with `broadcast` to every connection but
    // `target`. Returns 0 when refused (not active, not connected, empty or too
    // long: unreliable over 60000 bytes, reliable over 280 fragments of 60000),
    // else a positive receipt number. Every priority
    // goes out at once; loopback has no congestion to order.
    virtual uint32_t Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                          uint8_t orderingChannel, const SystemAddress& target, bool broadcast) = 0;
    virtual uint32_t Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                          uint8_t orderingChannel, const SystemAddress& target, bool broadcast) = 0;

    // The next packet, or null. RPC packets (11) are run through the RPC dispatcher here.
    virtual Packet* Receive() = 0;
    // The same, but RPC packets are handed out like any other.
    virtual Packet* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    // For plug-ins: a packet to fill and push back into the receive queue.
    virtual Packet* AllocatePacket(unsigned length) = 0;
    virtual void PushBackPacket(Packet* packet, bool atHead) = 0;

    // 127.0.0.1 and the bound port; unassigned while not active.
    virtual SystemAddress GetInternalID(const SystemAddress& target = SystemAddress()) const = 0;
    // How `target` sees this peer (the same address on loopback).
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual NetGUID GetMyGUID() const = 0;
    // The connection's GUID; the unassigned address gives this peer's own.
    virtual NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(NetGUID guid) const = 0;

    // Pings every connection now and then (measured in GetLastPing/GetAveragePing).
    virtual void SetOccasionalPing(bool enabled) = 0;
    virtual int GetLastPing(const SystemAddress& address) const = 0;
    virtual int GetAveragePing(const SystemAddress& address) const = 0;
    // An unconnected ping, answered by a started peer with 28 (pong).
    virtual bool Ping(const char* host, uint16_t port, bool onlyReplyOnAcceptingConnections) = 0;

    // The password a connection request must carry (bytes, not a C text); a
    // peer without one accepts any request's password.
    virtual void SetIncomingPassword(const char* password, int length) = 0;
    // Copies up to *length bytes; *length becomes the stored length.
    virtual void GetIncomingPassword(char* password, int* length) const = 0;
    // The kit carries no encryption; kept for callers that turn it off.
    virtual void DisableSecurity() = 0;

    // Bans by address text; '*' stands for any one number ("127.0.0.*").
    // `milliseconds` 0 bans until removed.
    virtual void AddToBanList(const char* address, Time milliseconds = 0) = 0;
    virtual void RemoveFromBanList(const char* address) = 0;
    virtual void ClearBanList() = 0;
    virtual bool IsBanned(const char* address) const = 0;

    // Named RPCs. A handler registered under a name is called when an RPC packet
    // for that name is dispatched.
    virtual void RegisterRPC(const char* name, RPCHandler handler) = 0;
    virtual void UnregisterRPC(const char* name) = 0;
    // Calls `name` on `target` (or everyone but it with `broadcast`) with the bits
    // of `arguments` (may be null). With `timestamp`, its value travels as the
    // remote time stamp (0 means "now"). False when the send is refused.
    virtual bool RPC(const char* name, const BitStream* arguments, PacketPriority priority,
                     PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
                     bool broadcast, const Time* timestamp) = 0;
    // The relay form: the complete RPC message goes to `target` wrapped as
    // `relayType`, the relay target's address (32 bits holding the complement of
    // its binary address, u16 port) and the message's bytes.
    virtual bool RPC(const char* name, const BitStream* arguments, PacketPriority priority,
                     PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
                     bool broadcast, const Time* timestamp, uint8_t relayType, const SystemAddress& relayTarget) = 0;
    // Dispatches a complete RPC message (first byte 11, or 27 and a u64 time
    // stamp before it) as if it came from `sender`. Null on success, else the
    // error text (valid until the next call).
    virtual const char* HandleRPCPacket(const uint8_t* data, int length, const SystemAddress& sender) = 0;

    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;

    // Test hook: decides the fate of every datagram this peer sends (null: all
    // pass). Called on either thread with the peer locked: it must not call the peer.
    virtual void SetDatagramHook(DatagramHook hook) = 0;
};

// Creates and destroys peers; destroying shuts the peer down (no notices) and
// detaches its plug-ins.
class PeerFactory
{
public:
    static PeerInterface* GetInstance();
    static void DestroyInstance(PeerInterface* peer);
};
}
