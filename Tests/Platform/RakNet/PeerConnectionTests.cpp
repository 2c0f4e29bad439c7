/*
 * Takes peers through the life of a connection over real loopback UDP sockets: connecting, being
 * refused, pinging, timing out, closing and restarting. Outcomes are read from the packets a peer
 * receives, where the first byte is the message ID, and from the peer's own connection queries.
 * Most tests use TestPeer with ConnectPeers and PumpUntil; those that need a chosen port or a
 * stopped peer drive PeerInterface directly and must return packets and shut down themselves.
 * Datagram hooks watch or drop outgoing traffic, and what they share with a test is guarded by a
 * mutex. Several tests check elapsed time, so their limits depend on one another.
 */
#include "PeerTestSupport.h"

#include "Platform/RakNet/DatagramFormat.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace RakNet;

namespace
{
// The length test comes first because the two header bytes are read only if they exist.
bool IsDatagram(const uint8_t* data, size_t length, DatagramKind kind)
{
    return length >= 2 && data[0] == kDatagramMarker && data[1] == uint8_t(kind);
}

// A port nobody listens on: bound once, then released.
uint16_t FreePort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the initialisation above, which makes bind pick a free one.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    // Reads back the port that the kernel chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// The local address of our UDP socket on `port`, from the kernel's table.
std::string KernelLocalAddress(uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    char wanted[8];
    // The table writes ports as four upper-case hex digits, so port 5000 becomes ":1388". That is
    // five characters and a terminator, which fit in the buffer.
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line))
    {
        std::istringstream in(line);
        std::string slot, local;
        in >> slot >> local;
        // A field such as "0100007F:1388" matches on its last five characters and yields
        // "0100007F". The size test keeps the subtraction from wrapping on short fields, and the
        // heading line doesn't match because its second word has no port.
        if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
            return local.substr(0, local.size() - 5);
    }
    // An empty result means that no socket has this port, which fails the caller's comparison.
    return "";
}
}

TEST(LoopbackPeer, ConnectGivesAcceptedAndNewIncomingWithAddressesAndGuids)
{
    TestPeer client, server;
    ASSERT_TRUE(client.started && server.started);
    // Bound to 127.0.0.1 only (the kernel writes the address little-endian in hex).
    EXPECT_EQ("0100007F", KernelLocalAddress(server.Port()));
    EXPECT_EQ("127.0.0.1", server.Address().ToString(false));
    EXPECT_NE(server.peer->GetMyGUID(), client.peer->GetMyGUID());

    ASSERT_TRUE(ConnectPeers(client, server));
    const ReceivedPacket* accepted = client.First(kIdConnectionRequestAccepted);
    EXPECT_EQ(server.Address(), accepted->from);
    EXPECT_EQ(server.peer->GetMyGUID(), accepted->guid);
    const ReceivedPacket* incoming = server.First(kIdNewIncomingConnection);
    EXPECT_EQ(client.Address(), incoming->from);
    EXPECT_EQ(client.peer->GetMyGUID(), incoming->guid);

    EXPECT_TRUE(client.peer->IsConnected(server.Address()));
    EXPECT_TRUE(server.peer->IsConnected(client.Address()));
    EXPECT_EQ(1u, client.peer->NumberOfConnections());
    // The lookups have to agree in both directions, GUID from address and address from GUID.
    EXPECT_EQ(server.peer->GetMyGUID(), client.peer->GetGuidFromSystemAddress(server.Address()));
    EXPECT_EQ(server.Address(), client.peer->GetSystemAddressFromGuid(server.peer->GetMyGUID()));
    // The unassigned address stands for the peer itself.
    EXPECT_EQ(client.peer->GetMyGUID(), client.peer->GetGuidFromSystemAddress(kUnassignedSystemAddress));
    // The name resolves to the same loopback address, so this counts as a second request to a
    // connected system.
    EXPECT_EQ(ConnectResult::kAlreadyConnected, client.peer->Connect("localhost", server.Port(), nullptr, 0));
}

// Each refusal reaches the caller as its own message ID; the server keeps no connection.
TEST(LoopbackPeer, RefusalsArriveAsTheirMessageIDs)
{
    // One server setup and one client attempt. A null password means that none is set or sent, and
    // a null ban leaves the ban list empty.
    struct Case
    {
        const char* name;
        const char* serverPassword;
        const char* clientPassword;
        const char* ban;
        unsigned maxIncoming;
        uint8_t expected;
    };
    const Case cases[] = {
        {"right password", "secret", "secret", nullptr, 4, kIdConnectionRequestAccepted},
        {"wrong password", "secret", "secreT", nullptr, 4, kIdInvalidPassword},
        {"missing password", "secret", nullptr, nullptr, 4, kIdInvalidPassword},
        {"longer password", "secret", "secret!", nullptr, 4, kIdInvalidPassword},
        {"shorter password", "secret", "secre", nullptr, 4, kIdInvalidPassword},
        {"no password asked", nullptr, "anything", nullptr, 4, kIdConnectionRequestAccepted},
        {"banned", nullptr, nullptr, "127.0.0.1", 4, kIdConnectionBanned},
        {"banned by pattern", nullptr, nullptr, "127.0.*.1", 4, kIdConnectionBanned},
        {"other address banned", nullptr, nullptr, "127.0.0.2", 4, kIdConnectionRequestAccepted},
        {"no incoming slots", nullptr, nullptr, nullptr, 0, kIdNoFreeIncomingConnections},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New peers for each case, so no password, ban or connection carries over to the next.
        TestPeer client, server(8, c.maxIncoming);
        if (c.serverPassword)
            server.peer->SetIncomingPassword(c.serverPassword, int(strlen(c.serverPassword)));
        if (c.ban)
            server.peer->AddToBanList(c.ban);
        ASSERT_EQ(ConnectResult::kStarted,
                  client.peer->Connect("127.0.0.1", server.Port(), c.clientPassword,
                                       c.clientPassword ? int(strlen(c.clientPassword)) : 0));
        // The first packet to arrive is the verdict, whether acceptance or refusal.
        ASSERT_TRUE(PumpUntil({&client, &server}, [&] { return !client.received.empty(); }));
        EXPECT_EQ(c.expected, client.received[0].id());
        EXPECT_EQ(server.Address(), client.received[0].from);
        bool accepted = c.expected == kIdConnectionRequestAccepted;
        // A refused client must not occupy a connection on the server, and must not believe that
        // it is connected.
        EXPECT_EQ(accepted ? 1u : 0u, server.peer->NumberOfConnections());
        EXPECT_EQ(accepted, client.peer->IsConnected(server.Address()));
    }
}

TEST(LoopbackPeer, PasswordAndBansAreKeptAsGiven)
{
    TestPeer peer;
    // The zero in the middle shows that passwords are bytes with a length; handled as a C string,
    // this one would end after 'a'.
    const char bytes[] = {'a', 0, 'b'};
    peer.peer->SetIncomingPassword(bytes, 3);
    char out[8] = {};
    // Goes in as the size of the buffer and comes out as the length of the password.
    int length = sizeof(out);
    peer.peer->GetIncomingPassword(out, &length);
    EXPECT_EQ(3, length);
    EXPECT_EQ(0, memcmp(out, bytes, 3));
    peer.peer->SetIncomingPassword(nullptr, 0);
    // The previous call left 3 here, so the buffer size has to be set again.
    length = sizeof(out);
    peer.peer->GetIncomingPassword(out, &length);
    EXPECT_EQ(0, length);

    peer.peer->AddToBanList("10.0.*.*");
    EXPECT_TRUE(peer.peer->IsBanned("10.0.3.4"));
    EXPECT_FALSE(peer.peer->IsBanned("10.1.3.4"));
    // Three parts don't match a pattern of four, even though the parts present agree.
    EXPECT_FALSE(peer.peer->IsBanned("10.0.3"));
    // The second argument limits the ban to 1 ms, so it has run out after the sleep.
    peer.peer->AddToBanList("127.0.0.9", 1);
    SleepMS(5);
    EXPECT_FALSE(peer.peer->IsBanned("127.0.0.9"));
    // A ban is removed by the same pattern text that added it.
    peer.peer->RemoveFromBanList("10.0.*.*");
    EXPECT_FALSE(peer.peer->IsBanned("10.0.3.4"));
}

// A system that reconnects from an address still held by its old connection
// (closed without a notice) is told it is already connected.
TEST(LoopbackPeer, NewSystemOnAnAddressStillConnectedIsRefusedAsAlreadyConnected)
{
    TestPeer server;
    uint16_t port = 0;
    {
        // Destroyed at the end of this block, which frees the port while the server still holds
        // the connection.
        TestPeer first;
        ASSERT_TRUE(ConnectPeers(first, server));
        port = first.Port();
    }
    PeerInterface* second = PeerFactory::GetInstance();
    // Reusing the port gives the new peer the address of the old one, but it is a different system
    // with its own GUID.
    SocketDescriptor descriptor(port);
    ASSERT_EQ(StartupResult::kStarted, second->Startup(4, 1, &descriptor, 1));
    ASSERT_EQ(ConnectResult::kStarted, second->Connect("127.0.0.1", server.Port(), nullptr, 0));
    Packet* answer = nullptr;
    Time deadline = GetTimeMS() + 15000;
    // Polls until a packet arrives or 15 seconds have passed; on a timeout the pointer stays null
    // and the assertion below reports it.
    while (!(answer = second->Receive()) && GetTimeMS() < deadline)
        SleepMS(1);
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(kIdAlreadyConnected, answer->data[0]);
    // The packet belongs to the peer that handed it out, so it goes back before that peer is shut
    // down.
    second->DeallocatePacket(answer);
    second->Shutdown(0);
    PeerFactory::DestroyInstance(second);
}

// Nobody answers: 12 requests 500 ms apart, then the attempt failed notice.
TEST(LoopbackPeer, UnansweredConnectTriesTwelveTimesHalfASecondApart)
{
    TestPeer client;
    std::mutex mutex;
    std::vector<Time> requests;
    // Only connect requests are timed. The default fate lets each datagram through, so it is the
    // unused port that leaves them unanswered.
    client.peer->SetDatagramHook([&](const SystemAddress&, const uint8_t* data, size_t length) {
        if (IsDatagram(data, length, DatagramKind::kConnectRequest))
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(GetTimeMS());
        }
        return DatagramFate{};
    });
    uint16_t port = FreePort();
    Time start = GetTimeMS();
    ASSERT_EQ(ConnectResult::kStarted, client.peer->Connect("127.0.0.1", port, nullptr, 0));
    // With the second argument true, an attempt still in progress counts as connected; without it
    // only a finished connection does.
    EXPECT_TRUE(client.peer->IsConnected(SystemAddress("127.0.0.1", port), true));
    EXPECT_FALSE(client.peer->IsConnected(SystemAddress("127.0.0.1", port)));
    EXPECT_EQ(ConnectResult::kAttemptInProgress, client.peer->Connect("127.0.0.1", port, nullptr, 0));
    // The attempt takes about 6 seconds, so the limit of 20 leaves room for a slow machine.
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.Count(kIdConnectionAttemptFailed) > 0; }, 20000));
    Time end = GetTimeMS();
    // The hook runs with the peer locked: never call the peer under this lock.
    std::vector<Time> sent;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent = requests;
    }
    ASSERT_EQ(12u, sent.size());
    // The intended gap is 500 ms; 50 ms less is allowed for uneven scheduling.
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE(sent[i] - sent[i - 1], 450u) << i;
    // Half a second apart, not more: eleven gaps span 5.5 s (slack for a loaded machine).
    EXPECT_LT(sent.back() - sent.front(), 7500u);
    // Twelve requests, each followed by a wait of 500 ms, make 6000 ms; 10 ms are allowed for
    // timing. The notice therefore comes half a second after the last request, not together with
    // it.
    EXPECT_GE(end - start, 5990u);
    EXPECT_GE(end - sent.back(), 450u);
    EXPECT_EQ(SystemAddress("127.0.0.1", port), client.First(kIdConnectionAttemptFailed)->from);
    // The failed attempt is forgotten, even by the query that includes attempts.
    EXPECT_FALSE(client.peer->IsConnected(SystemAddress("127.0.0.1", port), true));
}

TEST(LoopbackPeer, StartupAndConnectRefuseBadRequests)
{
    PeerInterface* idle = PeerFactory::GetInstance();
    SocketDescriptor descriptor;
    EXPECT_FALSE(idle->IsActive());
    // A peer has no address of its own before Startup.
    EXPECT_TRUE(idle->GetInternalID().IsUnassigned());
    EXPECT_EQ(ConnectResult::kNotActive, idle->Connect("127.0.0.1", 1234, nullptr, 0));
    EXPECT_EQ(StartupResult::kInvalidMaxConnections, idle->Startup(0, 1, &descriptor, 1));
    EXPECT_EQ(StartupResult::kInvalidSocketDescriptors, idle->Startup(2, 1, nullptr, 0));
    // Holds a port for the rest of the test, first to provoke the port conflict and later as
    // something to connect to.
    TestPeer holder(1);
    SocketDescriptor taken(holder.Port());
    EXPECT_EQ(StartupResult::kPortInUse, idle->Startup(2, 1, &taken, 1));
    // The three refused startups must leave the peer able to start normally.
    EXPECT_EQ(StartupResult::kStarted, idle->Startup(1, 1, &descriptor, 1));
    EXPECT_EQ(StartupResult::kAlreadyStarted, idle->Startup(1, 1, &descriptor, 1));

    EXPECT_EQ(ConnectResult::kCannotResolveHost, idle->Connect("example.com", 1234, nullptr, 0));
    // A numeric address needs no lookup, yet one outside loopback is refused in the same way as an
    // unknown name.
    EXPECT_EQ(ConnectResult::kCannotResolveHost, idle->Connect("10.0.0.1", 1234, nullptr, 0));
    EXPECT_EQ(ConnectResult::kInvalidParameter, idle->Connect("127.0.0.1", 0, nullptr, 0));
    // Only the start of the attempt matters here: even unfinished, it uses up the single slot
    // given to Startup.
    EXPECT_EQ(ConnectResult::kStarted, idle->Connect("127.0.0.1", holder.Port(), nullptr, 0));
    // One connection slot, taken by the attempt.
    EXPECT_EQ(ConnectResult::kTooManyConnections, idle->Connect("127.0.0.1", FreePort(), nullptr, 0));
    EXPECT_EQ(1u, idle->GetMaximumNumberOfPeers());
    idle->Shutdown(0);
    EXPECT_FALSE(idle->IsActive());
    PeerFactory::DestroyInstance(idle);
}

TEST(LoopbackPeer, CloseAndShutdownNotifyTheFarSide)
{
    TestPeer a, b, c;
    ASSERT_TRUE(ConnectPeers(a, b));
    ASSERT_TRUE(ConnectPeers(c, b));

    a.peer->CloseConnection(b.Address(), true);
    // The closing side drops the connection at once, before anything is pumped.
    EXPECT_FALSE(a.peer->IsConnected(b.Address()));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(kIdDisconnectionNotification) == 1; }));
    EXPECT_EQ(a.Address(), b.First(kIdDisconnectionNotification)->from);
    EXPECT_EQ(a.peer->GetMyGUID(), b.First(kIdDisconnectionNotification)->guid);
    // The two flags widen the query to connections being opened or closed, so the far side must
    // have nothing left of it.
    EXPECT_FALSE(b.peer->IsConnected(a.Address(), true, true));
    // The side that closes gets no notice of its own action.
    EXPECT_EQ(0u, a.Count(kIdDisconnectionNotification));

    // Gives the notices up to 300 ms to go out before the socket closes. Only the remaining client
    // is pumped afterwards, since this peer is no longer active.
    b.peer->Shutdown(300);
    EXPECT_FALSE(b.peer->IsActive());
    ASSERT_TRUE(PumpUntil({&c}, [&] { return c.Count(kIdDisconnectionNotification) == 1; }));
    EXPECT_EQ(0u, c.peer->NumberOfConnections());
}

// Silence ends a connection with the lost notice: a peer shut down without
// notices, and a peer whose every datagram is dropped.
TEST(LoopbackPeer, SilenceEndsTheConnectionAsLost)
{
    TestPeer watcher;
    // The unassigned address makes this the timeout for connections in general, and it is set
    // before either one is made.
    watcher.peer->SetTimeoutTime(600, kUnassignedSystemAddress);
    TestPeer quiet, muted;
    ASSERT_TRUE(ConnectPeers(quiet, watcher));
    ASSERT_TRUE(ConnectPeers(muted, watcher));
    // Installed after connecting, because the handshake needs this peer's datagrams.
    muted.peer->SetDatagramHook([](const SystemAddress&, const uint8_t*, size_t) { return DatagramFate{true, 0}; });
    quiet.peer->Shutdown(0);
    // One loss for each silent peer. The muted one is still running and is pumped; the other has
    // already shut down.
    ASSERT_TRUE(PumpUntil({&watcher, &muted}, [&] { return watcher.Count(kIdConnectionLost) == 2; }));
    EXPECT_EQ(0u, watcher.Count(kIdDisconnectionNotification));
    EXPECT_EQ(0u, watcher.peer->NumberOfConnections());
}

TEST(LoopbackPeer, UnconnectedPingIsAnsweredWithPong)
{
    TestPeer a, b;
    Time before = GetTimeMS();
    // The two peers aren't connected; the ping only needs an address and a port.
    ASSERT_TRUE(a.peer->Ping("localhost", b.Port(), false));
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.Count(kIdPong) == 1; }));
    const ReceivedPacket* pong = a.First(kIdPong);
    EXPECT_EQ(b.Address(), pong->from);
    EXPECT_EQ(b.peer->GetMyGUID(), pong->guid);
    // One ID byte and eight bytes of time.
    ASSERT_EQ(9u, pong->bytes.size());
    Time sent = 0;
    // Builds the time from the most significant byte down: final bytes 1 and 2 after zeros give 1
    // * 256 + 2 = 258.
    for (int i = 1; i < 9; ++i)
        sent = (sent << 8) | pong->bytes[i];
    // The pong returns the time of the ping by the sender's own clock, so it must lie between the
    // start of the test and now.
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, GetTimeMS());
    EXPECT_FALSE(a.peer->Ping("example.com", b.Port(), false));
}

TEST(LoopbackPeer, OccasionalPingMeasuresConnections)
{
    TestPeer a, b;
    a.peer->SetOccasionalPing(true);
    a.peer->SetTimeoutTime(2000, kUnassignedSystemAddress);
    ASSERT_TRUE(ConnectPeers(a, b));
    // The value is negative until a ping has been measured. A measured 0 is valid, as loopback can
    // take less than a millisecond.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.peer->GetLastPing(b.Address()) >= 0; }));
    EXPECT_GE(a.peer->GetAveragePing(b.Address()), 0);
    EXPECT_LT(a.peer->GetAveragePing(b.Address()), 1000);
    // An address without a connection gives -1 rather than 0, which would look like a very fast
    // one.
    EXPECT_EQ(-1, a.peer->GetLastPing(SystemAddress("127.0.0.1", 1)));
}

// Lost requests and lost answers are made good by the later attempts.
TEST(LoopbackPeer, HandshakeLossIsCoveredByLaterAttempts)
{
    TestPeer client, server;
    std::mutex mutex;
    int requestsDropped = 0, repliesDropped = 0;
    client.peer->SetDatagramHook([&](const SystemAddress&, const uint8_t* data, size_t length) {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the first two connect requests are lost; adding the bool below counts each drop as
        // one.
        bool drop = IsDatagram(data, length, DatagramKind::kConnectRequest) && requestsDropped < 2;
        requestsDropped += drop;
        return DatagramFate{drop, 0};
    });
    server.peer->SetDatagramHook([&](const SystemAddress&, const uint8_t* data, size_t length) {
        std::lock_guard<std::mutex> lock(mutex);
        // Loses a single reply, so the server has already handled a request that the client must
        // repeat.
        bool drop = IsDatagram(data, length, DatagramKind::kConnectReply) && repliesDropped < 1;
        repliesDropped += drop;
        return DatagramFate{drop, 0};
    });
    // Attempts go out at about 0, 500, 1000 and 1500 ms. The fourth is the first whose answer
    // arrives, so connecting takes at least 1500 ms, less 10 ms of tolerance.
    Time start = GetTimeMS();
    ASSERT_TRUE(ConnectPeers(client, server));
    // Attempts 1 and 2 lost, the answer to 3 lost, 4 answered.
    EXPECT_GE(GetTimeMS() - start, 1490u);
    EXPECT_EQ(1u, client.Count(kIdConnectionRequestAccepted));
    // The server saw two requests from this client, the third and the fourth, but must report and
    // keep a single connection.
    EXPECT_EQ(1u, server.Count(kIdNewIncomingConnection));
    EXPECT_EQ(1u, server.peer->NumberOfConnections());
}

// Incoming slots: the third client is refused while two are connected and
// gets in once one has left; a closed connection can be opened again.
TEST(LoopbackPeer, IncomingSlotsFreeWhenAConnectionEnds)
{
    TestPeer server(8, 2);
    TestPeer first, second, third;
    ASSERT_TRUE(ConnectPeers(first, server));
    ASSERT_TRUE(ConnectPeers(second, server));
    // Connect is called directly because this attempt is meant to be refused.
    ASSERT_EQ(ConnectResult::kStarted, third.peer->Connect("127.0.0.1", server.Port(), nullptr, 0));
    ASSERT_TRUE(PumpUntil({&third, &server}, [&] { return !third.received.empty(); }));
    EXPECT_EQ(kIdNoFreeIncomingConnections, third.received[0].id());

    first.peer->CloseConnection(server.Address(), true);
    // The slot is free only once the server has handled the notice, so the third client must not
    // try again before that.
    ASSERT_TRUE(PumpUntil({&first, &server}, [&] { return server.Count(kIdDisconnectionNotification) == 1; }));
    // Removes the old refusal, so the next attempt starts from an empty list.
    third.received.clear();
    ASSERT_TRUE(ConnectPeers(third, server));
    EXPECT_EQ(2u, server.peer->NumberOfConnections());

    second.peer->CloseConnection(server.Address(), true);
    // Notices add up in the server's list, so the second departure makes the count 2.
    ASSERT_TRUE(PumpUntil({&second, &server}, [&] { return server.Count(kIdDisconnectionNotification) == 2; }));
    second.received.clear();
    ASSERT_TRUE(ConnectPeers(second, server));
    EXPECT_TRUE(server.peer->IsConnected(second.Address()));
}

// Two peers asking each other at once end up with one working connection.
TEST(LoopbackPeer, CrossingConnectsKeepOneConnection)
{
    TestPeer a, b;
    // Both requests are started before either peer is pumped, so each side is asking while the
    // other's request comes in.
    ASSERT_EQ(ConnectResult::kStarted, a.peer->Connect("127.0.0.1", b.Port(), nullptr, 0));
    ASSERT_EQ(ConnectResult::kStarted, b.peer->Connect("127.0.0.1", a.Port(), nullptr, 0));
    // Each side must see its own request accepted, and exactly once, although they share one
    // connection.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return a.Count(kIdConnectionRequestAccepted) == 1 && b.Count(kIdConnectionRequestAccepted) == 1;
    }));
    EXPECT_EQ(1u, a.peer->NumberOfConnections());
    EXPECT_EQ(1u, b.peer->NumberOfConnections());
    for (uint8_t i = 0; i < 20; ++i)
    {
        // The first byte is the message ID that the checks below look for, the second a running
        // number.
        uint8_t message[2] = {240, i};
        ASSERT_NE(0u, a.peer->Send(reinterpret_cast<const char*>(message), 2, kHighPriority, kReliableOrdered, 0,
                                   b.Address(), false));
    }
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Count(240) == 20; }));
    uint8_t expected = 0;
    for (const ReceivedPacket& packet : b.received)
        if (packet.id() == 240)
        {
            // The numbers must run from 0 to 19 without gaps, repeats or swaps. Other packets,
            // such as the connection notices, are skipped.
            EXPECT_EQ(expected++, packet.bytes[1]);
        }
}

namespace
{
// The handler is a plain function without state of its own, so its calls are counted in a global.
int g_RestartCalls = 0;
void CountRestartCall(RPCParameters*)
{
    ++g_RestartCalls;
}
}

// A peer lives through several sessions: shut down before it ever started,
// set up while stopped (handlers, password, ping), started, shut down and
// started again on the same port, each session with what was set.
TEST(LoopbackPeer, StoppedPeerKeepsItsSettingsAcrossRestarts)
{
    // The global outlives a single run, so a repeated test has to start again from zero.
    g_RestartCalls = 0;
    PeerInterface* server = PeerFactory::GetInstance();
    // Shutting down a peer that never started must do nothing and leave it usable.
    server->Shutdown(0);
    EXPECT_FALSE(server->IsActive());
    server->DisableSecurity();
    server->SetIncomingPassword(nullptr, 0);
    server->SetOccasionalPing(true);
    server->RegisterRPC("__Count", CountRestartCall);
    // The password and the handler are set once, before the loop; both sessions must work with
    // them.
    server->SetIncomingPassword("pw", 2);
    uint16_t port = FreePort();
    for (int session = 0; session < 2; ++session)
    {
        // The same port in both sessions, so the first shutdown must have released the socket.
        SocketDescriptor descriptor(port);
        ASSERT_EQ(StartupResult::kStarted, server->Startup(4, 1, &descriptor, 1)) << session;
        // Set in each session after Startup, unlike the settings made above the loop.
        server->SetMaximumIncomingConnections(4);
        EXPECT_EQ(port, server->GetInternalID().port);

        // One client sends no password and must be refused, the other sends the right one.
        // Together they show that the password is still in force.
        TestPeer refused, client;
        ASSERT_EQ(ConnectResult::kStarted, refused.peer->Connect("127.0.0.1", port, nullptr, 0));
        ASSERT_EQ(ConnectResult::kStarted, client.peer->Connect("localhost", port, "pw", 2));
        std::vector<ReceivedPacket> atServer;
        // PumpUntil only takes TestPeers, so the server is drained from inside the wait
        // conditions.
        auto pumpServer = [&] {
            while (Packet* packet = server->Receive())
            {
                // The bytes are copied out because the packet is given back right after.
                atServer.push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                    packet->systemAddress, packet->guid});
                server->DeallocatePacket(packet);
            }
        };
        ASSERT_TRUE(PumpUntil({&refused, &client}, [&] {
            pumpServer();
            return refused.Count(kIdInvalidPassword) == 1 && client.Count(kIdConnectionRequestAccepted) == 1;
        })) << session;
        EXPECT_EQ(SystemAddress("127.0.0.1", port), client.First(kIdConnectionRequestAccepted)->from);
        ASSERT_TRUE(client.peer->RPC("__Count", nullptr, kHighPriority, kReliableOrdered, 0,
                                     SystemAddress("127.0.0.1", port), false, nullptr));
        ASSERT_TRUE(PumpUntil({&client}, [&] {
            pumpServer();
            // The count runs on across sessions: 1 in the first and 2 in the second. Reaching 2
            // shows that the handler survived the restart.
            return g_RestartCalls == session + 1;
        })) << session;
        EXPECT_EQ(1u, server->NumberOfConnections());
        // Leaves up to 100 ms for the disconnection notice that the client waits for below.
        server->Shutdown(100);
        EXPECT_FALSE(server->IsActive());
        EXPECT_EQ(0u, server->NumberOfConnections());
        EXPECT_TRUE(server->GetInternalID().IsUnassigned());
        ASSERT_TRUE(PumpUntil({&client}, [&] { return client.Count(kIdDisconnectionNotification) == 1; })) << session;
    }
    PeerFactory::DestroyInstance(server);
}

// A connection nobody sends on, with the occasional ping off on both ends (a
// query peer waiting for its next query), outlives many timeouts.
TEST(LoopbackPeer, IdleConnectionOutlivesTheTimeout)
{
    TestPeer server, idle;
    server.peer->SetTimeoutTime(1000, kUnassignedSystemAddress);
    idle.peer->SetTimeoutTime(1000, kUnassignedSystemAddress);
    ASSERT_TRUE(ConnectPeers(idle, server));
    // Three and a half times the timeout of 1000 ms, so a connection that idleness could end would
    // be gone by then.
    Time until = GetTimeMS() + 3500;
    // The condition is only a clock, so this simply keeps both peers pumped for the whole span.
    PumpUntil({&server, &idle}, [&] { return GetTimeMS() > until; }, 10000);
    EXPECT_EQ(0u, server.Count(kIdConnectionLost));
    EXPECT_EQ(0u, idle.Count(kIdConnectionLost));
    EXPECT_TRUE(server.peer->IsConnected(idle.Address()));
    EXPECT_TRUE(idle.peer->IsConnected(server.Address()));
}
