/*
 * Runs one peer over a UDP socket bound to the loopback address, adding connections,
 * acknowledgements, resends, ordering and fragment joining to bare datagrams. A worker thread
 * reads the socket and runs the timers, and appends messages and events to m_Queue; the caller's
 * thread empties that queue through Receive, where plugins and RPC handlers run. Outgoing messages
 * get their numbers in SendMessage and leave through SendRaw. m_Mutex guards what both threads
 * share and is not recursive, so plugins and RPC handlers are called with it released. Startup
 * comes before Connect and Send; Shutdown joins the worker before clearing the state.
 */
#include "PeerInterface.h"

#include "DatagramFormat.h"
#include "MessageIdentifiers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace RakNet
{
namespace
{
constexpr Time kResendMs = 100;
constexpr Time kDefaultTimeoutMs = 10000;
constexpr Time kKeepAliveMs = 1000;
// How long a closing connection waits for its notice to be acknowledged; with a resend every 100
// ms that allows about 20 tries.
constexpr Time kDisconnectingLingerMs = 2000;
// Unreliable messages must fit one datagram, since a lost fragment would never be resent and its
// message could not be completed.
constexpr size_t kMaxUnreliableBytes = kMaxFragmentBytes;
constexpr size_t kMaxMessageBytes = kMaxFragmentBytes * kMaxFragments;
// Bytes a connection holds for messages not yet complete, and for messages
// waiting for an earlier one of their channel; more wait for their resend.
constexpr size_t kMaxPendingBytes = 64u << 20;
// How far ahead of the oldest missing message a reliable or ordered number may
// run; later ones are dropped unacknowledged (the sender resends them), so a
// sender cannot make the receiver hold without bound.
constexpr uint32_t kReceiveWindow = 1u << 16;

// kDisconnecting is entered by a local close that sent a notice. Such a connection takes no more
// messages from the caller and stays until its reliable datagrams are acknowledged or time runs
// out.
enum class ConnectionState
{
    kConnected,
    kDisconnecting,
};

struct Outgoing
{
    std::vector<uint8_t> datagram;
    Time lastSent = 0;
};

// The fragments of one message while they come in. An empty entry in parts means that piece has
// not arrived, which is why HandleData drops empty fragments; count 0 marks an entry just created.
struct PartialMessage
{
    uint16_t count = 0;
    uint16_t received = 0;
    std::vector<std::vector<uint8_t>> parts;
};

// State of one link in both directions. m_Connections owns it through a unique_ptr, so a reference
// stays valid while other connections come and go, and dies when this one is removed.
struct Connection
{
    SystemAddress address;
    NetGUID guid;
    ConnectionState state = ConnectionState::kConnected;
    bool incoming = false;
    Time timeoutMs = kDefaultTimeoutMs;
    Time lastReceive = 0;
    Time lastKeepAlive = 0;
    Time closingSince = 0;
    int lastPing = -1;
    int64_t pingSum = 0;
    int pingCount = 0;

    uint32_t nextReliable = 0;
    std::map<uint32_t, Outgoing> unacked;
    // Every reliable number below receivedBelow has arrived, and receivedAbove holds those that
    // arrived beyond a gap. With 0 to 4 and 7 received, receivedBelow is 5 and receivedAbove holds
    // 7.
    uint32_t receivedBelow = 0;
    std::set<uint32_t> receivedAbove;

    uint32_t nextOrderSend[kOrderingChannels] = {};
    uint32_t nextOrderExpected[kOrderingChannels] = {};
    // Ordered messages that came early, keyed by order index. Each has one extra byte at its end:
    // 1 for a system message, 0 for the caller's.
    std::map<uint32_t, std::vector<uint8_t>> held[kOrderingChannels];
    uint32_t nextSplitId = 0;
    std::map<uint32_t, PartialMessage> partial;
    size_t partialBytes = 0;
    size_t heldBytes = 0;
    uint32_t nextSequenceSend[kOrderingChannels] = {};
    // Signed and wider than the 32-bit sequence index, so -1 can mean nothing received yet and
    // index 0 is still accepted.
    int64_t highestSequence[kOrderingChannels];

    Connection()
    {
        std::fill(std::begin(highestSequence), std::end(highestSequence), int64_t(-1));
    }

    // True when the reliable number is new (and records it).
    bool AcceptReliable(uint32_t number)
    {
        // The comparison with receivedBelow comes first so that the unsigned subtraction cannot
        // wrap. With receivedBelow at 10, number 65545 is the highest one taken and 65546 is
        // refused.
        if (number < receivedBelow || number - receivedBelow >= kReceiveWindow || receivedAbove.count(number))
            return false;
        receivedAbove.insert(number);
        while (!receivedAbove.empty() && *receivedAbove.begin() == receivedBelow)
        {
            receivedAbove.erase(receivedAbove.begin());
            ++receivedBelow;
        }
        return true;
    }
};

// An outgoing connection not yet answered. With attemptsLeft 3 and intervalMs 500, RunTimers sends
// requests at about 0, 500 and 1000 ms and reports the failure at about 1500 ms.
struct ConnectAttempt
{
    std::string password;
    unsigned attemptsLeft = 0;
    unsigned intervalMs = 500;
    Time nextAttempt = 0;
    Time timeoutMs = 0;
};

struct Ban
{
    std::string pattern;
    Time expires = 0;
};

struct Delayed
{
    Time due = 0;
    SystemAddress target;
    std::vector<uint8_t> bytes;
};

// A '*' stands for the characters up to the next dot, possibly none, and both strings must end
// together. So the pattern a.b.* matches a.b.cd, while a.* does not, because .cd is left over.
bool MatchBan(const std::string& pattern, const std::string& address)
{
    size_t p = 0, a = 0;
    while (p < pattern.size() && a <= address.size())
    {
        if (pattern[p] == '*')
        {
            ++p;
            while (a < address.size() && address[a] != '.')
                ++a;
            continue;
        }
        if (a >= address.size() || pattern[p] != address[a])
            return false;
        ++p;
        ++a;
    }
    return p == pattern.size() && a == address.size();
}

NetGUID NewGUID()
{
    uint64_t value = 0;
    while (true)
    {
        if (getrandom(&value, sizeof(value), 0) != ssize_t(sizeof(value)))
            value = (uint64_t(std::rand()) << 32) ^ uint64_t(std::rand()) ^ GetTimeMS();
        if (value != kUnassignedNetGUID.g)
            return NetGUID(value);
    }
}

// Header and data share one malloc block, with the data directly behind the Packet, so data must
// not be freed on its own. One byte is reserved even for length 0. FreePacket is the only matching
// release: plain delete would not fit malloc and placement new.
Packet* NewPacket(unsigned length)
{
    void* block = std::malloc(sizeof(Packet) + std::max(1u, length));
    Packet* packet = new (block) Packet();
    packet->data = reinterpret_cast<uint8_t*>(packet + 1);
    packet->length = length;
    packet->bitSize = length * 8;
    return packet;
}

void FreePacket(Packet* packet)
{
    if (!packet)
        return;
    packet->~Packet();
    std::free(packet);
}

// Public calls that touch shared state take m_Mutex themselves, and the private helpers expect it
// to be held. ThreadMain and ReceiveImpl are different, as they lock on their own, and
// BuildRPCMessage needs no lock because it touches no shared member.
class LoopbackPeer final : public PeerInterface
{
public:
    LoopbackPeer() : m_Guid(NewGUID()) {}
    ~LoopbackPeer() override
    {
        Shutdown(0, 0, kLowPriority);
        for (PluginInterface* plugin : std::vector<PluginInterface*>(m_Plugins))
            DetachPlugin(plugin);
    }

    StartupResult Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* descriptors,
                          unsigned descriptorCount, int threadPriority) override;
    void Shutdown(unsigned blockMs, uint8_t orderingChannel, PacketPriority priority) override;
    bool IsActive() const override { return m_Active.load(); }

    ConnectResult Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                          unsigned socketIndex, unsigned attempts, unsigned attemptIntervalMs, Time timeoutMs) override;
    void CloseConnection(const SystemAddress& target, bool sendNotice, uint8_t orderingChannel,
                         PacketPriority priority) override;
    bool IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting) const override;
    unsigned NumberOfConnections() const override;
    unsigned GetMaximumNumberOfPeers() const override { return m_MaxConnections; }
    void SetMaximumIncomingConnections(unsigned count) override { m_MaxIncoming = count; }
    unsigned GetMaximumIncomingConnections() const override { return m_MaxIncoming; }
    void SetTimeoutTime(Time timeoutMs, const SystemAddress& target) override;

    uint32_t Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                  uint8_t orderingChannel, const SystemAddress& target, bool broadcast) override;
    uint32_t Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                  uint8_t orderingChannel, const SystemAddress& target, bool broadcast) override;

    Packet* Receive() override { return ReceiveImpl(true); }
    Packet* ReceiveIgnoreRPC() override { return ReceiveImpl(false); }
    void DeallocatePacket(Packet* packet) override { FreePacket(packet); }
    Packet* AllocatePacket(unsigned length) override { return NewPacket(length); }
    void PushBackPacket(Packet* packet, bool atHead) override;

    SystemAddress GetInternalID(const SystemAddress& target) const override;
    SystemAddress GetExternalID(const SystemAddress& target) const override { return GetInternalID(target); }
    NetGUID GetMyGUID() const override { return m_Guid; }
    NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const override;
    SystemAddress GetSystemAddressFromGuid(NetGUID guid) const override;

    void SetOccasionalPing(bool enabled) override { m_OccasionalPing = enabled; }
    int GetLastPing(const SystemAddress& address) const override;
    int GetAveragePing(const SystemAddress& address) const override;
    bool Ping(const char* host, uint16_t port, bool onlyReplyOnAcceptingConnections) override;

    void SetIncomingPassword(const char* password, int length) override;
    void GetIncomingPassword(char* password, int* length) const override;
    void DisableSecurity() override {}

    void AddToBanList(const char* address, Time milliseconds) override;
    void RemoveFromBanList(const char* address) override;
    void ClearBanList() override;
    bool IsBanned(const char* address) const override;

    void RegisterRPC(const char* name, RPCHandler handler) override;
    void UnregisterRPC(const char* name) override;
    bool RPC(const char* name, const BitStream* arguments, PacketPriority priority, PacketReliability reliability,
             uint8_t orderingChannel, const SystemAddress& target, bool broadcast, const Time* timestamp) override;
    bool RPC(const char* name, const BitStream* arguments, PacketPriority priority, PacketReliability reliability,
             uint8_t orderingChannel, const SystemAddress& target, bool broadcast, const Time* timestamp,
             uint8_t relayType, const SystemAddress& relayTarget) override;
    const char* HandleRPCPacket(const uint8_t* data, int length, const SystemAddress& sender) override;

    void AttachPlugin(PluginInterface* plugin) override;
    void DetachPlugin(PluginInterface* plugin) override;

    void SetDatagramHook(DatagramHook hook) override;

private:
    // Everything below runs with m_Mutex held.
    void ThreadMain();
    void HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t length, Time now);
    void HandleConnectRequest(const SystemAddress& from, const DatagramView& view, Time now);
    void HandleConnectReply(const SystemAddress& from, const DatagramView& view, Time now);
    void HandleData(Connection& connection, const DatagramView& view, Time now);
    // A whole message (fragments joined), through sequencing and ordering.
    void HandleAssembled(Connection& connection, const DatagramView& view, Time now);
    void DeliverMessage(Connection& connection, const uint8_t* payload, size_t length, bool system, Time now);
    void RunTimers(Time now);
    void SendRaw(const SystemAddress& target, const std::vector<uint8_t>& bytes, Time now);
    void TransmitRaw(const SystemAddress& target, const uint8_t* bytes, size_t length);
    uint32_t SendMessage(Connection& connection, const uint8_t* payload, size_t length, PacketReliability reliability,
                         uint8_t channel, bool system, Time now);
    void QueuePacket(uint8_t id, const SystemAddress& from, NetGUID guid, const uint8_t* extra = nullptr,
                     size_t extraLength = 0);
    Connection* FindConnection(const SystemAddress& address);
    const Connection* FindConnection(const SystemAddress& address) const;
    void RemoveConnection(const SystemAddress& address);
    bool IsBannedLocked(const std::string& address, Time now) const;
    unsigned CountIncoming() const;
    bool BuildRPCMessage(BitStream& out, const char* name, const BitStream* arguments, const Time* timestamp) const;

    Packet* ReceiveImpl(bool handleRPC);

    mutable std::mutex m_Mutex;
    std::thread m_Thread;
    std::atomic<bool> m_Active{false};
    std::atomic<bool> m_StopThread{false};
    int m_Socket = -1;
    uint16_t m_Port = 0;
    NetGUID m_Guid;
    int m_ThreadSleepMs = 10;
    std::atomic<unsigned> m_MaxConnections{0};
    std::atomic<unsigned> m_MaxIncoming{0};
    std::atomic<bool> m_OccasionalPing{false};
    Time m_DefaultTimeoutMs = kDefaultTimeoutMs;
    std::string m_IncomingPassword;
    std::vector<Ban> m_Bans;
    std::map<SystemAddress, std::unique_ptr<Connection>> m_Connections;
    std::map<SystemAddress, ConnectAttempt> m_Attempts;
    std::deque<Packet*> m_Queue;
    std::vector<Delayed> m_Delayed;
    // SendRaw calls the hook with m_Mutex held, so a hook must not call peer methods that lock.
    DatagramHook m_Hook;
    // Starts at 1 because Send returns 0 for a refused message.
    uint32_t m_NextReceipt = 1;

    // Caller's thread only.
    std::map<std::string, RPCHandler> m_RPCs;
    std::vector<PluginInterface*> m_Plugins;
    // Backs the pointer HandleRPCPacket returns, so that text lasts until the next failure
    // overwrites it.
    std::string m_RPCError;
};

// Opens and binds the socket before it changes any member, so a failed start leaves the peer as it
// was. Of the descriptors, only the port of the first one is used.
StartupResult LoopbackPeer::Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* descriptors,
                                    unsigned descriptorCount, int threadPriority)
{
    (void)threadPriority;
    if (m_Active)
        return StartupResult::kAlreadyStarted;
    if (maxConnections == 0)
        return StartupResult::kInvalidMaxConnections;
    if (!descriptors || descriptorCount == 0)
        return StartupResult::kInvalidSocketDescriptors;

    // Non-blocking, because ThreadMain reads until nothing is left while it holds m_Mutex; a
    // blocking read there would shut out the callers.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return StartupResult::kSocketFailed;
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(descriptors[0].port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        int error = errno;
        close(fd);
        return error == EADDRINUSE ? StartupResult::kPortInUse : StartupResult::kSocketFailed;
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);

    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Socket = fd;
    m_Port = ntohs(address.sin_port);
    m_MaxConnections = maxConnections;
    // This is the longest wait between timer passes when no datagram comes, so it bounds how late
    // resends run. A request for 0 becomes 1, and 50 becomes 10.
    m_ThreadSleepMs = std::clamp(threadSleepMs, 1, 10);
    // An earlier Shutdown leaves this flag set, and the new worker would end at once. The worker
    // also polls m_Socket without the lock, so the members it reads are set before it starts.
    m_StopThread = false;
    m_Active = true;
    m_Thread = std::thread([this] { ThreadMain(); });
    return StartupResult::kStarted;
}

// With blockMs 0, connected peers get no notice and find out by their own timeout. Otherwise each
// one is sent a reliable notice, and the call waits up to blockMs for the acknowledgements.
void LoopbackPeer::Shutdown(unsigned blockMs, uint8_t orderingChannel, PacketPriority priority)
{
    (void)orderingChannel;
    (void)priority;
    if (!m_Active)
        return;
    std::vector<std::pair<SystemAddress, NetGUID>> closed;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Time now = GetTimeMS();
        for (auto& [address, connection] : m_Connections)
        {
            closed.emplace_back(address, connection->guid);
            if (blockMs > 0 && connection->state == ConnectionState::kConnected)
            {
                uint8_t notice = kSystemDisconnect;
                SendMessage(*connection, &notice, 1, kReliableOrdered, 0, true, now);
                connection->state = ConnectionState::kDisconnecting;
                connection->closingSince = now;
            }
        }
    }
    // The worker keeps resending the notices until they are acknowledged.
    Time deadline = GetTimeMS() + blockMs;
    while (blockMs > 0 && GetTimeMS() < deadline)
    {
        {
            // Locked for one look at a time: the worker needs the mutex to take in
            // acknowledgements, so holding it across the wait would always use up the full
            // blockMs.
            std::lock_guard<std::mutex> lock(m_Mutex);
            bool pending = false;
            for (auto& entry : m_Connections)
                pending = pending || !entry.second->unacked.empty();
            if (!pending)
                break;
        }
        SleepMS(2);
    }
    m_StopThread = true;
    // Joined without m_Mutex, which the worker takes on every pass; holding it here would
    // deadlock. The socket is closed only after the join, because the worker polls it outside the
    // lock.
    if (m_Thread.joinable())
        m_Thread.join();

    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        close(m_Socket);
        m_Socket = -1;
        m_Port = 0;
        m_Connections.clear();
        m_Attempts.clear();
        m_Delayed.clear();
        for (Packet* packet : m_Queue)
            FreePacket(packet);
        m_Queue.clear();
        m_Active = false;
    }
    // The lock is released by now, so a plugin may call the peer from its callback. The list is
    // copied because a callback may attach or detach plugins, which would invalidate the
    // iteration.
    for (auto& [address, guid] : closed)
        for (PluginInterface* plugin : std::vector<PluginInterface*>(m_Plugins))
            plugin->OnClosedConnection(address, guid, kIdDisconnectionNotification);
}

// Only records the attempt. RunTimers sends the requests, and the outcome reaches the caller later
// as a queued packet: accepted, the ID of a refusal, or attempt failed.
ConnectResult LoopbackPeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                                    unsigned socketIndex, unsigned attempts, unsigned attemptIntervalMs,
                                    Time timeoutMs)
{
    if (!host || port == 0 || socketIndex != 0 || attempts == 0 || passwordLength < 0 ||
        (passwordLength > 0 && !password))
        return ConnectResult::kInvalidParameter;
    if (!m_Active)
        return ConnectResult::kNotActive;
    uint32_t binary = 0;
    // Resolved before the lock is taken, so a slow look-up does not hold up the worker.
    if (!ResolveHostName(host, &binary))
        return ConnectResult::kCannotResolveHost;
    SystemAddress target(binary, port);

    std::lock_guard<std::mutex> lock(m_Mutex);
    if (Connection* existing = FindConnection(target))
    {
        if (existing->state == ConnectionState::kConnected)
            return ConnectResult::kAlreadyConnected;
        // A connection still waiting for its notice to be acknowledged gives way.
        RemoveConnection(target);
    }
    if (m_Attempts.count(target))
        return ConnectResult::kAttemptInProgress;
    // Open attempts count as well, so an accepted one finds its place still free. With a limit of
    // 8, 6 connections and 2 attempts leave no room.
    if (m_Connections.size() + m_Attempts.size() >= m_MaxConnections)
        return ConnectResult::kTooManyConnections;
    ConnectAttempt& attempt = m_Attempts[target];
    attempt.password.assign(password ? password : "", size_t(passwordLength));
    attempt.attemptsLeft = attempts;
    attempt.intervalMs = attemptIntervalMs;
    attempt.timeoutMs = timeoutMs;
    attempt.nextAttempt = GetTimeMS();
    return ConnectResult::kStarted;
}

// Also cancels an attempt in progress, without a packet or callback. A connection closed with a
// notice stays in kDisconnecting until the far side acknowledges it; without one it is removed at
// once.
void LoopbackPeer::CloseConnection(const SystemAddress& target, bool sendNotice, uint8_t orderingChannel,
                                   PacketPriority priority)
{
    (void)orderingChannel;
    (void)priority;
    NetGUID guid;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Attempts.erase(target);
        Connection* connection = FindConnection(target);
        if (!connection || connection->state != ConnectionState::kConnected)
            return;
        guid = connection->guid;
        if (sendNotice && m_Active)
        {
            Time now = GetTimeMS();
            uint8_t notice = kSystemDisconnect;
            SendMessage(*connection, &notice, 1, kReliableOrdered, 0, true, now);
            connection->state = ConnectionState::kDisconnecting;
            connection->closingSince = now;
        }
        else
            RemoveConnection(target);
    }
    for (PluginInterface* plugin : std::vector<PluginInterface*>(m_Plugins))
        plugin->OnClosedConnection(target, guid, kIdDisconnectionNotification);
}

bool LoopbackPeer::IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (const Connection* connection = FindConnection(address))
        return connection->state == ConnectionState::kConnected || includeDisconnecting;
    return includeInProgress && m_Attempts.count(address) != 0;
}

unsigned LoopbackPeer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    unsigned count = 0;
    for (auto& entry : m_Connections)
        count += entry.second->state == ConnectionState::kConnected;
    return count;
}

void LoopbackPeer::SetTimeoutTime(Time timeoutMs, const SystemAddress& target)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An unassigned target sets the default for later connections and changes each existing one.
    // An attempt started with its own timeout keeps that.
    if (target.IsUnassigned())
    {
        m_DefaultTimeoutMs = timeoutMs;
        for (auto& entry : m_Connections)
            entry.second->timeoutMs = timeoutMs;
    }
    else if (Connection* connection = FindConnection(target))
        connection->timeoutMs = timeoutMs;
}

uint32_t LoopbackPeer::Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                            uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    if (!stream)
        return 0;
    // Only whole bytes travel. The exact bit count is not sent, and the receiver's Packet gets
    // length * 8 as bitSize.
    return Send(reinterpret_cast<const char*>(stream->GetData()), int(stream->GetNumberOfBytesUsed()), priority,
                reliability, orderingChannel, target, broadcast);
}

// Returns a receipt number, or 0 when the arguments are bad, the message is too long, the peer is
// not active or target is not connected. A receipt does not mean that the message arrived.
uint32_t LoopbackPeer::Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                            uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    (void)priority;
    if (!data || length <= 0 || orderingChannel >= kOrderingChannels || reliability < kUnreliable ||
        reliability > kReliableOrdered)
        return 0;
    bool reliable = reliability == kReliable || reliability == kReliableOrdered;
    if (size_t(length) > (reliable ? kMaxMessageBytes : kMaxUnreliableBytes))
        return 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Active)
        return 0;
    Time now = GetTimeMS();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    if (!broadcast)
    {
        Connection* connection = FindConnection(target);
        if (!connection || connection->state != ConnectionState::kConnected)
            return 0;
        return SendMessage(*connection, bytes, size_t(length), reliability, orderingChannel, false, now);
    }
    // In a broadcast, target is the one address left out. Each copy takes its numbers from its own
    // connection.
    for (auto& [address, connection] : m_Connections)
        if (address != target && connection->state == ConnectionState::kConnected)
            SendMessage(*connection, bytes, size_t(length), reliability, orderingChannel, false, now);
    return m_NextReceipt++;
}

// The queue takes ownership and Shutdown may free the packet, so it must come from AllocatePacket
// or Receive. When taken out again, it passes through the plugins once more.
void LoopbackPeer::PushBackPacket(Packet* packet, bool atHead)
{
    if (!packet)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (atHead)
        m_Queue.push_front(packet);
    else
        m_Queue.push_back(packet);
}

SystemAddress LoopbackPeer::GetInternalID(const SystemAddress& target) const
{
    (void)target;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Active)
        return kUnassignedSystemAddress;
    return SystemAddress(htonl(INADDR_LOOPBACK), m_Port);
}

NetGUID LoopbackPeer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    if (address.IsUnassigned())
        return m_Guid;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Connection* connection = FindConnection(address);
    return connection ? connection->guid : kUnassignedNetGUID;
}

SystemAddress LoopbackPeer::GetSystemAddressFromGuid(NetGUID guid) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [address, connection] : m_Connections)
        if (connection->guid == guid)
            return address;
    return kUnassignedSystemAddress;
}

int LoopbackPeer::GetLastPing(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Connection* connection = FindConnection(address);
    return connection ? connection->lastPing : -1;
}

int LoopbackPeer::GetAveragePing(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Connection* connection = FindConnection(address);
    if (!connection || connection->pingCount == 0)
        return -1;
    return int(connection->pingSum / connection->pingCount);
}

// Needs no connection. The answer comes as a kIdPong packet that carries the time sent here, from
// which the caller can work out the delay; true does not promise an answer.
bool LoopbackPeer::Ping(const char* host, uint16_t port, bool onlyReplyOnAcceptingConnections)
{
    uint32_t binary = 0;
    if (!host || !m_Active || !ResolveHostName(host, &binary))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    Time now = GetTimeMS();
    SendRaw(SystemAddress(binary, port), WriteUnconnectedPing(now, onlyReplyOnAcceptingConnections), now);
    return true;
}

void LoopbackPeer::SetIncomingPassword(const char* password, int length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!password || length <= 0)
        m_IncomingPassword.clear();
    else
        m_IncomingPassword.assign(password, size_t(length));
}

// length goes in as the buffer size and comes out as the full password length. With a 4-byte
// buffer and a 6-byte password, 4 bytes are copied and length becomes 6. No terminator is added.
void LoopbackPeer::GetIncomingPassword(char* password, int* length) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!length)
        return;
    if (password && *length > 0)
        std::memcpy(password, m_IncomingPassword.data(), std::min(size_t(*length), m_IncomingPassword.size()));
    *length = int(m_IncomingPassword.size());
}

// Zero milliseconds bans without end. A pattern already listed takes the new expiry, even an
// earlier one. Existing connections stay, because bans are looked at for connect requests and
// unconnected pings.
void LoopbackPeer::AddToBanList(const char* address, Time milliseconds)
{
    if (!address || !*address)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    Time expires = milliseconds ? GetTimeMS() + milliseconds : 0;
    for (Ban& ban : m_Bans)
        if (ban.pattern == address)
        {
            ban.expires = expires;
            return;
        }
    m_Bans.push_back({address, expires});
}

void LoopbackPeer::RemoveFromBanList(const char* address)
{
    if (!address)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Bans.erase(std::remove_if(m_Bans.begin(), m_Bans.end(), [&](const Ban& ban) { return ban.pattern == address; }),
                 m_Bans.end());
}

void LoopbackPeer::ClearBanList()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Bans.clear();
}

bool LoopbackPeer::IsBanned(const char* address) const
{
    if (!address)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return IsBannedLocked(address, GetTimeMS());
}

// Needs m_Mutex held. The worker calls this while it has the lock, which IsBanned would try to
// take again.
bool LoopbackPeer::IsBannedLocked(const std::string& address, Time now) const
{
    for (const Ban& ban : m_Bans)
        if ((ban.expires == 0 || now < ban.expires) && MatchBan(ban.pattern, address))
            return true;
    return false;
}

void LoopbackPeer::RegisterRPC(const char* name, RPCHandler handler)
{
    if (name && handler)
        m_RPCs[name] = handler;
}

void LoopbackPeer::UnregisterRPC(const char* name)
{
    if (name)
        m_RPCs.erase(name);
}

// Writes the layout ParseRPCMessage reads. The arguments start on a byte boundary so that the
// receiver can point straight at them, and the bit count tells how much of the last byte belongs
// to them.
bool LoopbackPeer::BuildRPCMessage(BitStream& out, const char* name, const BitStream* arguments,
                                   const Time* timestamp) const
{
    if (!name || !*name || std::strlen(name) > kMaxRPCNameLength)
        return false;
    out.Write(uint8_t(kIdRPC));
    out.Write(uint8_t(timestamp ? 1 : 0));
    // A pointer to 0 asks for the current time, while a null pointer sends no stamp at all.
    if (timestamp)
        out.Write(uint64_t(*timestamp ? *timestamp : GetTimeMS()));
    out.WriteCompressedString(name);
    uint32_t bits = arguments ? uint32_t(arguments->GetNumberOfBitsUsed()) : 0;
    out.Write(bits);
    out.AlignWriteToByteBoundary();
    if (bits)
        out.Write(*arguments);
    return true;
}

bool LoopbackPeer::RPC(const char* name, const BitStream* arguments, PacketPriority priority,
                       PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
                       bool broadcast, const Time* timestamp)
{
    BitStream message;
    if (!BuildRPCMessage(message, name, arguments, timestamp))
        return false;
    return Send(&message, priority, reliability, orderingChannel, target, broadcast) != 0;
}

// Puts relayType and relayTarget in front of the RPC message. The first byte is then relayType, so
// the receiving peer handles the packet by that ID. The address travels inverted, and a reader
// must invert it back.
bool LoopbackPeer::RPC(const char* name, const BitStream* arguments, PacketPriority priority,
                       PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
                       bool broadcast, const Time* timestamp, uint8_t relayType, const SystemAddress& relayTarget)
{
    BitStream message;
    if (!BuildRPCMessage(message, name, arguments, timestamp))
        return false;
    BitStream wrapped;
    wrapped.Write(relayType);
    uint32_t complement = ~relayTarget.binaryAddress;
    wrapped.WriteBits(reinterpret_cast<const uint8_t*>(&complement), 32);
    wrapped.Write(relayTarget.port);
    wrapped.Write(message);
    return Send(&wrapped, priority, reliability, orderingChannel, target, broadcast) != 0;
}

// Runs the named handler on the calling thread and returns null, or a text that tells why no
// handler ran. No lock is held, so the handler may call the peer.
const char* LoopbackPeer::HandleRPCPacket(const uint8_t* data, int length, const SystemAddress& sender)
{
    // A message behind a time-stamp marker takes that time unless it carries its own.
    bool outerStamp = data && length >= 9 && data[0] == kIdTimestamp;
    Time outerTime = 0;
    if (outerStamp)
    {
        // Most significant byte first: six zero bytes followed by 1 and 2 give 258.
        for (int i = 1; i < 9; ++i)
            outerTime = (outerTime << 8) | data[i];
        data += 9;
        length -= 9;
    }
    RPCMessageView view;
    if (!data || length <= 0 || !ParseRPCMessage(data, size_t(length), &view))
    {
        m_RPCError = "Malformed RPC packet";
        return m_RPCError.c_str();
    }
    auto found = m_RPCs.find(view.name);
    if (found == m_RPCs.end())
    {
        m_RPCError = "Unknown RPC function '" + view.name + "'";
        return m_RPCError.c_str();
    }
    RPCParameters parameters;
    // Points into the packet, which ReceiveImpl frees right after the call, so a handler must copy
    // what it wants to keep.
    parameters.input = view.arguments;
    parameters.numberOfBitsOfData = view.argumentBits;
    parameters.sender = sender;
    parameters.remoteTimestamp = view.hasTimestamp ? view.timestamp : outerTime;
    parameters.functionName = found->first.c_str();
    parameters.recipient = this;
    found->second(&parameters);
    return nullptr;
}

void LoopbackPeer::AttachPlugin(PluginInterface* plugin)
{
    if (!plugin || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void LoopbackPeer::DetachPlugin(PluginInterface* plugin)
{
    auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    // Taken off the list before OnDetach, so a second DetachPlugin made from that callback finds
    // nothing and returns.
    m_Plugins.erase(found);
    plugin->OnDetach();
}

void LoopbackPeer::SetDatagramHook(DatagramHook hook)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Hook = std::move(hook);
}

// Takes packets off the queue until one is left for the caller. Plugins see each packet first, in
// the order they were attached; then, if handleRPC is set, RPC messages go to their handlers.
// Returns null at once when the queue is empty.
Packet* LoopbackPeer::ReceiveImpl(bool handleRPC)
{
    for (PluginInterface* plugin : std::vector<PluginInterface*>(m_Plugins))
        plugin->Update();
    while (true)
    {
        Packet* packet = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Queue.empty())
                return nullptr;
            packet = m_Queue.front();
            m_Queue.pop_front();
        }
        uint8_t id = packet->length ? packet->data[0] : 0;
        bool taken = false;
        for (PluginInterface* plugin : std::vector<PluginInterface*>(m_Plugins))
        {
            // The worker reports connection changes as packets, and the callbacks are derived from
            // them here, so they run on the caller's thread and in order with the data.
            if (id == kIdConnectionRequestAccepted || id == kIdNewIncomingConnection)
                plugin->OnNewConnection(packet->systemAddress, packet->guid, id == kIdNewIncomingConnection);
            else if (id == kIdDisconnectionNotification || id == kIdConnectionLost)
                plugin->OnClosedConnection(packet->systemAddress, packet->guid, id);
            if (plugin->OnReceive(packet) == PluginReceiveResult::kStop)
            {
                // Not freed here: the plugin that returned kStop takes over the packet.
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        if (handleRPC && id == kIdRPC)
        {
            HandleRPCPacket(packet->data, int(packet->length), packet->systemAddress);
            FreePacket(packet);
            continue;
        }
        return packet;
    }
}

// Waits for a datagram or for the sleep time, then drains the socket and runs the timers under one
// lock. The stop flag is tested once per pass, so Shutdown waits for about one sleep.
void LoopbackPeer::ThreadMain()
{
    // Larger than the biggest UDP payload, so recvfrom does not cut a datagram short.
    std::vector<uint8_t> buffer(65536);
    while (!m_StopThread)
    {
        pollfd descriptor{m_Socket, POLLIN, 0};
        // Waits without m_Mutex, or callers would be shut out for the length of each sleep.
        poll(&descriptor, 1, m_ThreadSleepMs);
        std::lock_guard<std::mutex> lock(m_Mutex);
        Time now = GetTimeMS();
        while (true)
        {
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            ssize_t received = recvfrom(m_Socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                        &fromLength);
            // Normally this means the socket is empty. Another error also ends the drain, and the
            // next pass tries again.
            if (received < 0)
                break;
            if (from.sin_family != AF_INET)
                continue;
            HandleDatagram(SystemAddress(from.sin_addr.s_addr, ntohs(from.sin_port)), buffer.data(), size_t(received),
                           now);
        }
        RunTimers(now);
    }
}

// Sorts a datagram by kind. Requests and unconnected pings and pongs are taken from addresses
// without a connection, a reply needs an open attempt, and acknowledgements and data without a
// connection are dropped unanswered.
void LoopbackPeer::HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t length, Time now)
{
    DatagramView view;
    if (!ParseDatagram(data, length, &view))
        return;
    switch (view.kind)
    {
        case DatagramKind::kConnectRequest:
            HandleConnectRequest(from, view, now);
            return;
        case DatagramKind::kConnectReply:
            HandleConnectReply(from, view, now);
            return;
        case DatagramKind::kUnconnectedPing:
        {
            // A banned sender's ping gets no answer, while its connect request is answered with a
            // refusal.
            if (IsBannedLocked(from.ToString(false), now))
                return;
            bool accepting = CountIncoming() < m_MaxIncoming && m_Connections.size() < m_MaxConnections;
            if (!view.onlyIfAccepting || accepting)
                SendRaw(from, WriteUnconnectedPong(view.time, m_Guid), now);
            return;
        }
        case DatagramKind::kUnconnectedPong:
        {
            uint8_t time[8];
            for (int i = 0; i < 8; ++i)
                time[i] = uint8_t(view.time >> (56 - 8 * i));
            QueuePacket(kIdPong, from, view.guid, time, sizeof(time));
            return;
        }
        case DatagramKind::kAck:
        {
            Connection* connection = FindConnection(from);
            if (!connection)
                return;
            connection->lastReceive = now;
            for (uint32_t number : view.acks)
                connection->unacked.erase(number);
            // The far side has everything, the notice included, so there is nothing left to linger
            // for. connection is gone after this call.
            if (connection->state == ConnectionState::kDisconnecting && connection->unacked.empty())
                RemoveConnection(from);
            return;
        }
        case DatagramKind::kData:
        {
            Connection* connection = FindConnection(from);
            if (connection)
                HandleData(*connection, view, now);
            return;
        }
    }
}

// Answers with a refusal ID, or 0 for accepted. The connection is made before the reply goes out,
// so if that reply is lost, the repeated request finds it. A known address is not asked for the
// password or a free place again.
void LoopbackPeer::HandleConnectRequest(const SystemAddress& from, const DatagramView& view, Time now)
{
    uint8_t refusal = 0;
    if (IsBannedLocked(from.ToString(false), now))
        refusal = kIdConnectionBanned;
    else if (Connection* existing = FindConnection(from))
    {
        // A resent request whose answer was lost gets the same answer again.
        if (existing->guid != view.guid)
            refusal = kIdAlreadyConnected;
    }
    else if (!m_IncomingPassword.empty() && m_IncomingPassword != view.password)
        refusal = kIdInvalidPassword;
    else if (CountIncoming() >= m_MaxIncoming || m_Connections.size() + m_Attempts.size() >= m_MaxConnections)
        refusal = kIdNoFreeIncomingConnections;
    else
    {
        auto connection = std::make_unique<Connection>();
        connection->address = from;
        connection->guid = view.guid;
        connection->incoming = true;
        connection->timeoutMs = m_DefaultTimeoutMs;
        // Without this, the time since the last datagram would be counted from 0, and RunTimers
        // could drop the new connection in the same pass.
        connection->lastReceive = now;
        connection->lastKeepAlive = now;
        m_Connections[from] = std::move(connection);
        QueuePacket(kIdNewIncomingConnection, from, view.guid);
    }
    SendRaw(from, WriteConnectReply(refusal, m_Guid), now);
}

void LoopbackPeer::HandleConnectReply(const SystemAddress& from, const DatagramView& view, Time now)
{
    auto attempt = m_Attempts.find(from);
    // A reply with no open attempt, repeated or never asked for, is ignored and cannot make a
    // connection.
    if (attempt == m_Attempts.end())
        return;
    Time timeoutMs = attempt->second.timeoutMs;
    m_Attempts.erase(attempt);
    if (view.result != 0)
    {
        QueuePacket(view.result, from, view.guid);
        return;
    }
    // Both sides asked at once: the connection the far side's request made stays.
    Connection* existing = FindConnection(from);
    if (existing && existing->guid == view.guid)
    {
        // That connection keeps its running numbers. A new one would start again at 0, and the far
        // side would drop its reliable messages as duplicates.
        QueuePacket(kIdConnectionRequestAccepted, from, view.guid);
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->address = from;
    connection->guid = view.guid;
    connection->timeoutMs = timeoutMs ? timeoutMs : m_DefaultTimeoutMs;
    connection->lastReceive = now;
    connection->lastKeepAlive = now;
    m_Connections[from] = std::move(connection);
    QueuePacket(kIdConnectionRequestAccepted, from, view.guid);
}

// Checks for room first, then acknowledges, then drops duplicates. The sender never resends what
// has been acknowledged, so a message there is no room for must be turned away before WriteAck.
void LoopbackPeer::HandleData(Connection& connection, const DatagramView& view, Time now)
{
    connection.lastReceive = now;
    uint8_t channel = view.channel;
    if (view.reliability == kReliable || view.reliability == kReliableOrdered)
    {
        if (view.reliableNumber >= connection.receivedBelow &&
            view.reliableNumber - connection.receivedBelow >= kReceiveWindow)
            return;
        if (view.reliability == kReliableOrdered && view.orderIndex >= connection.nextOrderExpected[channel] &&
            view.orderIndex - connection.nextOrderExpected[channel] >= kReceiveWindow)
            return;
        if (view.split && connection.partialBytes + view.payloadLength > kMaxPendingBytes)
            return;
        // The message the channel waits for skips this limit. If a full store refused that one
        // too, the held messages could never be delivered.
        if (view.reliability == kReliableOrdered && view.orderIndex > connection.nextOrderExpected[channel] &&
            connection.heldBytes + view.payloadLength > kMaxPendingBytes)
            return;
        // Duplicates are acknowledged too, because the first acknowledgement may have been lost
        // and the sender would go on resending.
        SendRaw(connection.address, WriteAck(view.reliableNumber), now);
        if (!connection.AcceptReliable(view.reliableNumber))
            return;
    }
    if (view.split)
    {
        PartialMessage& partial = connection.partial[view.splitId];
        if (partial.count == 0)
        {
            partial.count = view.splitCount;
            partial.parts.resize(view.splitCount);
        }
        // Fragments that disagree on the count, or repeat a piece, are dropped.
        if (partial.count != view.splitCount || !partial.parts[view.splitIndex].empty() || view.payloadLength == 0)
            return;
        // Copied, because payload points into the worker's buffer, which the next datagram
        // overwrites.
        partial.parts[view.splitIndex].assign(view.payload, view.payload + view.payloadLength);
        connection.partialBytes += view.payloadLength;
        if (++partial.received < partial.count)
            return;
        std::vector<uint8_t> whole;
        for (const std::vector<uint8_t>& part : partial.parts)
            whole.insert(whole.end(), part.begin(), part.end());
        connection.partialBytes -= whole.size();
        // Erased before delivery, which may destroy the connection.
        connection.partial.erase(view.splitId);
        // Takes the header of whichever fragment came last. That works because SendMessage gives
        // all fragments of a message the same system flag, channel and order index.
        DatagramView assembled = view;
        assembled.split = false;
        assembled.payload = whole.data();
        assembled.payloadLength = whole.size();
        HandleAssembled(connection, assembled, now);
        return;
    }
    HandleAssembled(connection, view, now);
}

void LoopbackPeer::HandleAssembled(Connection& connection, const DatagramView& view, Time now)
{
    uint8_t channel = view.channel;
    if (view.reliability == kUnreliableSequenced)
    {
        // After index 7 has arrived, a late 6 is dropped, while 9 is taken without waiting for 8.
        if (int64_t(view.sequenceIndex) <= connection.highestSequence[channel])
            return;
        connection.highestSequence[channel] = view.sequenceIndex;
    }
    if (view.reliability != kReliableOrdered)
    {
        DeliverMessage(connection, view.payload, view.payloadLength, view.system, now);
        return;
    }
    uint32_t& expected = connection.nextOrderExpected[channel];
    if (view.orderIndex < expected)
        return;
    if (view.orderIndex > expected)
    {
        std::vector<uint8_t> copy(view.payload, view.payload + view.payloadLength);
        // The header is not kept, so the system flag goes at the end, where pop_back removes it
        // without moving the payload.
        copy.push_back(view.system ? 1 : 0);
        std::vector<uint8_t>& slot = connection.held[channel][view.orderIndex];
        connection.heldBytes += copy.size() - slot.size();
        slot = std::move(copy);
        return;
    }
    // Delivering may end the connection (a disconnection notice): look it up again each time.
    SystemAddress address = connection.address;
    DeliverMessage(connection, view.payload, view.payloadLength, view.system, now);
    while (Connection* current = FindConnection(address))
    {
        // Steps past the message just delivered, then looks for the one after it. With 5 expected
        // and 6 and 7 held, the arrival of 5 delivers 5, 6 and 7 and leaves 8 expected.
        uint32_t& next = current->nextOrderExpected[channel];
        ++next;
        auto held = current->held[channel].find(next);
        if (held == current->held[channel].end())
            break;
        // Moved out and erased first, since the delivery below may destroy the map that held it.
        std::vector<uint8_t> message = std::move(held->second);
        current->held[channel].erase(held);
        current->heldBytes -= message.size();
        bool system = message.back() != 0;
        message.pop_back();
        DeliverMessage(*current, message.data(), message.size(), system, now);
    }
}

// Turns the caller's messages into packets and acts on system messages here. A disconnect notice
// destroys connection, so whoever calls this must not use that reference afterwards.
void LoopbackPeer::DeliverMessage(Connection& connection, const uint8_t* payload, size_t length, bool system, Time now)
{
    if (!system)
    {
        if (length == 0)
            return;
        Packet* packet = NewPacket(unsigned(length));
        std::memcpy(packet->data, payload, length);
        packet->systemAddress = connection.address;
        packet->guid = connection.guid;
        m_Queue.push_back(packet);
        return;
    }
    if (length == 0)
        return;
    switch (payload[0])
    {
        case kSystemDisconnect:
        {
            SystemAddress address = connection.address;
            NetGUID guid = connection.guid;
            RemoveConnection(address);
            QueuePacket(kIdDisconnectionNotification, address, guid);
            return;
        }
        case kSystemPing:
            if (length >= 9)
            {
                std::vector<uint8_t> pong(payload, payload + 9);
                pong[0] = kSystemPong;
                SendMessage(connection, pong.data(), pong.size(), kUnreliable, 0, true, now);
            }
            return;
        case kSystemPong:
            if (length >= 9)
            {
                Time sent = 0;
                for (int i = 1; i < 9; ++i)
                    sent = (sent << 8) | payload[i];
                // A later time than now would give a negative delay. A ping sent at 5000 whose
                // pong is handled at 5040 sets lastPing to 40.
                if (sent <= now)
                {
                    connection.lastPing = int(now - sent);
                    connection.pingSum += connection.lastPing;
                    ++connection.pingCount;
                }
            }
            return;
        default:
            return;
    }
}

// Runs once per worker pass, so every interval here is only as exact as a pass is long. The caller
// holds m_Mutex, and now is the time read at the start of the pass.
void LoopbackPeer::RunTimers(Time now)
{
    for (auto it = m_Delayed.begin(); it != m_Delayed.end();)
    {
        if (it->due <= now)
        {
            // TransmitRaw rather than SendRaw: the hook has already decided on this datagram, and
            // SendRaw could add to m_Delayed during the iteration.
            TransmitRaw(it->target, it->bytes.data(), it->bytes.size());
            it = m_Delayed.erase(it);
        }
        else
            ++it;
    }

    for (auto it = m_Attempts.begin(); it != m_Attempts.end();)
    {
        ConnectAttempt& attempt = it->second;
        if (now < attempt.nextAttempt)
        {
            ++it;
            continue;
        }
        // Reached only after the last interval has passed, so the final request has as long to be
        // answered as the earlier ones.
        if (attempt.attemptsLeft == 0)
        {
            SystemAddress address = it->first;
            it = m_Attempts.erase(it);
            QueuePacket(kIdConnectionAttemptFailed, address, kUnassignedNetGUID);
            continue;
        }
        --attempt.attemptsLeft;
        attempt.nextAttempt = now + attempt.intervalMs;
        SendRaw(it->first, WriteConnectRequest(m_Guid, attempt.password), now);
        ++it;
    }

    // Collected first and removed after the loop, because erasing the current entry would
    // invalidate the range loop's iterator.
    std::vector<SystemAddress> lost, lingered;
    for (auto& [address, connection] : m_Connections)
    {
        // Acknowledgements and data both move lastReceive on, so an idle link is kept alive by the
        // pings below and their pongs.
        if (now > connection->lastReceive + connection->timeoutMs)
        {
            (connection->state == ConnectionState::kConnected ? lost : lingered).push_back(address);
            continue;
        }
        if (connection->state == ConnectionState::kDisconnecting && now > connection->closingSince + kDisconnectingLingerMs)
        {
            lingered.push_back(address);
            continue;
        }
        // A datagram sent at 1000 goes out again at about 1100, 1200 and so on, with the same
        // bytes and numbers, until it is acknowledged.
        for (auto& [number, outgoing] : connection->unacked)
            if (now >= outgoing.lastSent + kResendMs)
            {
                outgoing.lastSent = now;
                SendRaw(address, outgoing.datagram, now);
            }
        // A quarter of the timeout, but at least 10 ms and at most kKeepAliveMs, so a single lost
        // ping need not end the link. A timeout of 10000 gives 1000, one of 2000 gives 500 and one
        // of 20 gives 10.
        Time keepAlive = std::min<Time>(kKeepAliveMs, std::max<Time>(connection->timeoutMs / 4, 10));
        if (connection->state == ConnectionState::kConnected && now >= connection->lastKeepAlive + keepAlive)
        {
            connection->lastKeepAlive = now;
            uint8_t ping[9] = {kSystemPing};
            for (int i = 0; i < 8; ++i)
                ping[1 + i] = uint8_t(now >> (56 - 8 * i));
            SendMessage(*connection, ping, sizeof(ping), kUnreliable, 0, true, now);
        }
    }
    for (const SystemAddress& address : lost)
    {
        NetGUID guid = m_Connections[address]->guid;
        RemoveConnection(address);
        QueuePacket(kIdConnectionLost, address, guid);
    }
    // No packet is queued for these, because the local side itself asked for the close.
    for (const SystemAddress& address : lingered)
        RemoveConnection(address);
}

// New and resent datagrams pass through here, where the hook may drop or delay them. A dropped
// reliable datagram stays in unacked, so resending makes up for it as for a real loss.
void LoopbackPeer::SendRaw(const SystemAddress& target, const std::vector<uint8_t>& bytes, Time now)
{
    DatagramFate fate;
    if (m_Hook)
        fate = m_Hook(target, bytes.data(), bytes.size());
    if (fate.drop)
        return;
    if (fate.delayMs > 0)
    {
        m_Delayed.push_back({now + fate.delayMs, target, bytes});
        return;
    }
    TransmitRaw(target, bytes.data(), bytes.size());
}

void LoopbackPeer::TransmitRaw(const SystemAddress& target, const uint8_t* bytes, size_t length)
{
    if (m_Socket < 0 || !target.IsLoopback())
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // binaryAddress is already in network byte order, while the port is kept in host order.
    address.sin_addr.s_addr = target.binaryAddress;
    address.sin_port = htons(target.port);
    // The result is not looked at: a failed send counts as a lost datagram.
    sendto(m_Socket, bytes, length, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
}

// Numbers the message, sends it and keeps a copy of each reliable datagram until it is
// acknowledged. A length above kMaxFragmentBytes is allowed for reliable kinds only, which Send
// checks, since the split path stores each fragment for resending.
uint32_t LoopbackPeer::SendMessage(Connection& connection, const uint8_t* payload, size_t length,
                                   PacketReliability reliability, uint8_t channel, bool system, Time now)
{
    DataHeader header;
    header.system = system;
    header.reliability = uint8_t(reliability);
    header.channel = channel;
    if (reliability == kReliable || reliability == kReliableOrdered)
        header.reliableNumber = connection.nextReliable++;
    if (reliability == kReliableOrdered)
        header.orderIndex = connection.nextOrderSend[channel]++;
    if (reliability == kUnreliableSequenced)
        header.sequenceIndex = connection.nextSequenceSend[channel]++;
    if (length > kMaxFragmentBytes)
    {
        header.split = true;
        header.splitId = connection.nextSplitId++;
        // Rounds up: 150000 bytes give (150000 + 59999) / 60000 = 3 fragments, at offsets 0, 60000
        // and 120000, the last one 30000 bytes long.
        header.splitCount = uint16_t((length + kMaxFragmentBytes - 1) / kMaxFragmentBytes);
        for (uint16_t i = 0; i < header.splitCount; ++i)
        {
            // The first fragment uses the number taken above. Each has its own, so it is
            // acknowledged and resent alone, while all share one order index.
            if (i > 0)
                header.reliableNumber = connection.nextReliable++;
            header.splitIndex = i;
            size_t offset = size_t(i) * kMaxFragmentBytes;
            std::vector<uint8_t> fragment =
                WriteData(header, payload + offset, std::min(kMaxFragmentBytes, length - offset));
            connection.unacked[header.reliableNumber] = Outgoing{fragment, now};
            SendRaw(connection.address, fragment, now);
        }
        return m_NextReceipt++;
    }
    std::vector<uint8_t> datagram = WriteData(header, payload, length);
    if (reliability == kReliable || reliability == kReliableOrdered)
        connection.unacked[header.reliableNumber] = Outgoing{datagram, now};
    SendRaw(connection.address, datagram, now);
    return m_NextReceipt++;
}

// Puts an event behind the messages already queued, so the caller reads data that came before a
// disconnection first. The ID is the first byte and extra follows it.
void LoopbackPeer::QueuePacket(uint8_t id, const SystemAddress& from, NetGUID guid, const uint8_t* extra,
                               size_t extraLength)
{
    Packet* packet = NewPacket(unsigned(1 + extraLength));
    packet->data[0] = id;
    if (extraLength)
        std::memcpy(packet->data + 1, extra, extraLength);
    packet->systemAddress = from;
    packet->guid = guid;
    m_Queue.push_back(packet);
}

Connection* LoopbackPeer::FindConnection(const SystemAddress& address)
{
    auto found = m_Connections.find(address);
    return found == m_Connections.end() ? nullptr : found->second.get();
}

const Connection* LoopbackPeer::FindConnection(const SystemAddress& address) const
{
    auto found = m_Connections.find(address);
    return found == m_Connections.end() ? nullptr : found->second.get();
}

// Destroys the Connection with its unacknowledged and held messages, so references to it are void
// afterwards. It informs nobody; callers queue a packet or tell the plugins where that is needed.
void LoopbackPeer::RemoveConnection(const SystemAddress& address)
{
    m_Connections.erase(address);
}

// Counts closing connections too; they keep their place until they are removed.
unsigned LoopbackPeer::CountIncoming() const
{
    unsigned count = 0;
    for (auto& entry : m_Connections)
        count += entry.second->incoming;
    return count;
}
}

// The caller owns the result and gives it back through DestroyInstance.
PeerInterface* PeerFactory::GetInstance()
{
    return new LoopbackPeer();
}

void PeerFactory::DestroyInstance(PeerInterface* peer)
{
    // The destructor runs Shutdown, so the worker is joined before the object is gone. Null does
    // nothing.
    delete peer;
}
}
