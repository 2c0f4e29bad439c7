// The network manager: its stored defaults, the gated log functions, packet
// dispatch by message ID, the connection sequences against kit peers on
// 127.0.0.1, and the engine messages it announces to every game object.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/PluginMessageIDs.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Filled by RecordAnnouncement in the order the messages arrive. It outlives a single test because
// the callback is registered once per process, so SetUp empties it, and some tests clear it again
// midway to drop the announcements of their own preparation.
std::vector<std::string> g_Announced;
std::vector<uint32_t> g_ReceivedBatches;

// Runs as the RPC handler of a test peer, standing in for a client that receives a batch number.
// An argument of any size other than 32 bits leaves g_ReceivedBatches untouched, so a wait for a
// batch then fails instead of reading a wrong number.
void ReceiveBatch(RakNet::RPCParameters* parameters)
{
    // Bits are rounded up to whole bytes: 32 bits give (32 + 7) / 8 = 4 bytes, and 33 would give
    // 5.
    RakNet::BitStream arguments(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    uint32_t batch = 0;
    if (parameters->numberOfBitsOfData == 32 && arguments.Read(batch))
        g_ReceivedBatches.push_back(batch);
}

// The callback gets a numeric ID, so the name is found by searching the registered messages. The
// result is the text the tests compare: "OnConnectedToServer" for a message without a parameter,
// "OnPlayerConnected 1" for one with an integer.
void RecordAnnouncement(void*, int messageID, MessageData& data)
{
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
        if (message->messageID == messageID)
        {
            std::string entry = message->messageName;
            // The integer is read just for messages that declare a parameter; the others carry no
            // value to read.
            if (message->parameterType != nullptr)
                entry += " " + std::to_string(data.GetInt());
            g_Announced.push_back(entry);
        }
}

// Safe to call from every SetUp: the static flag lets the registration run once per process. A
// second registration could record an announcement twice and break the tests that compare the
// whole list.
void EnsureClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    EnsureNetworkClassesForTests();
    // The callbacks hang on Transform, so a game object with a Transform is needed to hear the
    // announcements. The listener created at the end of this function is that object.
    for (const MessageIdentifier* message : {&kConnectedToServer, &kServerInitialized, &kPlayerConnected, &kPlayerDisconnected,
                                             &kFailedToConnect, &kDisconnectedFromServer})
        MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), *message, &RecordAnnouncement, message->parameterType);
    MessageHandler::Get().ResolveCallbacks();
    // One listener for the whole run: every test's announcements reach it.
    NetworkTestListener();
}

// A manager in slot 13, gone with the fixture.
class NetworkManagerTest : public ::testing::Test
{
protected:
    // The classes must be registered before Produce can make a manager from its type. The list of
    // announcements is cleared last, so a test starts with none left over from the test before it.
    void SetUp() override
    {
        EnsureClasses();
        NetworkManager* manager = static_cast<NetworkManager*>(
            Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        // The ID is kept rather than the pointer, so TearDown can look the object up again and
        // skip the destruction if it is already gone.
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kNetworkManager, manager);
        g_Announced.clear();
    }
    // The slot is emptied before the object is destroyed, so the context never holds a pointer to
    // a dead manager.
    void TearDown() override
    {
        SetManagerPtrInContext(kNetworkManager, nullptr);
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
    }
    // Looks the manager up on each call and dereferences the result unchecked, so it may be used
    // only while the manager lives, between SetUp and TearDown.
    NetworkManager& Manager() { return *static_cast<NetworkManager*>(Object::IDToPointer(m_ManagerID)); }

    // Dispatches a packet made here, as if `from` had sent it.
    void Deliver(std::vector<uint8_t> bytes, const RakNet::SystemAddress& from)
    {
        RakNet::Packet packet;
        packet.systemAddress = from;
        // A fixed GUID, which is why the punchthrough messages below speak of target 1234.
        packet.guid = RakNet::NetGUID(1234);
        packet.length = uint32_t(bytes.size());
        packet.bitSize = packet.length * 8;
        // The packet borrows the bytes of the by-value parameter. They live until Deliver returns,
        // which covers the dispatch because DispatchPacket is called directly here.
        packet.data = bytes.data();
        Manager().DispatchPacket(&packet);
    }

    // Runs frame updates of the manager, pumping the test peers, until `condition` holds.
    bool UpdateUntil(std::initializer_list<TestPeer*> peers, const std::function<bool()>& condition)
    {
        // The manager's frame comes before the question, so the condition already sees what that
        // frame handled. Peers missing from the list are not pumped, so a test has to name those
        // whose traffic it waits for.
        return PumpUntil(peers, [&] {
            Manager().NetworkUpdate();
            return condition();
        });
    }

    int32_t m_ManagerID = 0;
};

// On a little-endian machine this integer lies in memory as 7F 00 00 01, the loopback address in
// network byte order. No socket is opened for it: packets from here are made by Deliver.
const RakNet::SystemAddress kSomeone(0x0100007Fu, 40001);

// Two digits per byte with a leading zero, so the bytes 131, 0, 0, 0, 1 become "8300000001". The
// fixed width is what lets Python's bytes.fromhex read the text back.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    // Two digits and the terminator that snprintf writes.
    char digits[3];
    for (uint8_t b : bytes)
    {
        snprintf(digits, sizeof(digits), "%02x", b);
        hex += digits;
    }
    return hex;
}

// Python's reading of a client initialisation (129): "version server client size count batch..."
std::string DecodeClientInit(const std::vector<uint8_t>& bytes)
{
    // Reads the message without using the project's own stream code, so an error shared by its
    // writer and reader would still show. The ID takes byte 0 and five big-endian 32-bit numbers
    // take bytes 1 to 20, so batches start at 21. Two batches make 29 bytes; a longer or shorter
    // message trips the last assertion, prints no result and fails the comparison in the test.
    std::string script = "import struct,sys\n"
                         "b=bytes.fromhex(sys.argv[1])\n"
                         "assert b[0]==129\n"
                         "v,s,c,size,n=struct.unpack('>iiiII',b[1:21])\n"
                         "batches=struct.unpack('>%dI'%n,b[21:21+4*n])\n"
                         "assert len(b)==21+4*n\n"
                         "print(v,s,c,size,n,*batches)\n";
    // The script is passed inside double quotes on a command line, so its own text must use single
    // quotes and keep clear of characters that a shell expands there.
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" " + Hex(bytes));
}
} // namespace

TEST_F(NetworkManagerTest, FreshManagerHasStoredDefaultsAndIdleUpdatesSendNothing)
{
    EXPECT_EQ(Manager().GetSendRate(), 15.0f);
    EXPECT_EQ(Manager().GetDebugLevel(), 0);
    EXPECT_TRUE(Manager().GetAssetToPrefab().empty());
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    // Minus one means that no player ID has been given; 0 is a real one, held by the server.
    EXPECT_EQ(Manager().GetPlayerID(), -1);
    EXPECT_EQ(Manager().GetFacilitatorAddress().port, 50005);
    EXPECT_EQ(Manager().GetConnectionTesterAddress().port, 10737);
    EXPECT_EQ(Manager().GetProxyAddress().port, 10746);

    LogCapture log;
    // At debug level 0 info and log lines are held back but warnings and errors are not, so an
    // empty log after these frames shows that idle updates raise neither.
    for (int frame = 0; frame < 5; ++frame)
        Manager().NetworkUpdate();
    EXPECT_FALSE(Manager().GetPeer()->IsActive());
    EXPECT_EQ(Manager().GetPort(), 0);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(g_Announced.empty());
}

TEST_F(NetworkManagerTest, DebugLevelGatesInfoAndLogButNeverErrors)
{
    struct Case
    {
        int level;
        bool info;
        bool log;
    };
    // Each level adds one kind of line: 0 passes errors and warnings, 1 adds info and 2 adds log.
    // The capture is made anew for each case, so a line from a higher level cannot count for a
    // lower one.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}})
    {
        SCOPED_TRACE(c.level);
        Manager().SetDebugLevel(c.level);
        LogCapture log;
        NetworkError(nullptr, "error %d", 1);
        NetworkWarning(nullptr, "warning %d", 2);
        NetworkInfo(nullptr, "info %d", 3);
        NetworkLog(nullptr, "log %d", 4);
        EXPECT_TRUE(log.Contains("error 1"));
        EXPECT_TRUE(log.Contains("warning 2"));
        EXPECT_EQ(log.Contains("info 3"), c.info);
        EXPECT_EQ(log.Contains("log 4"), c.log);
    }
}

// Needs no fixture, since PacketMessageID is static and looks at the packet alone. A time stamp is
// ID 27 plus eight bytes of time, so the real ID sits at index 9. With ten bytes the answer is
// bytes[9] = 129; with nine there is no such byte and 27 itself is returned. An empty packet gives
// 0.
TEST(NetworkManagerPackets, TimeStampedPacketsDispatchByTheByteAfterTheTime)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int id;
    };
    const Case cases[] = {
        {{131, 0, 0, 0, 1}, 131},
        {{27, 0, 0, 0, 0, 0, 0, 0, 5}, 27},         // 9 bytes: no room for an ID
        {{27, 0, 0, 0, 0, 0, 0, 0, 5, 129}, 129},   // 10 bytes
        {{27}, 27},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        RakNet::Packet packet;
        // The table is const and the packet wants writable data, so each case works on a copy.
        std::vector<uint8_t> bytes = c.bytes;
        packet.data = bytes.data();
        packet.length = uint32_t(bytes.size());
        EXPECT_EQ(NetworkManager::PacketMessageID(packet), c.id) << c.bytes.size();
    }
}

TEST_F(NetworkManagerTest, DisconnectAnnouncesOnlyWhenConnectedAndUnknownAddressesAreMinusOne)
{
    // Nothing is connected yet, so there is no session to end and no script is told.
    Manager().Disconnect(0, true);
    EXPECT_TRUE(g_Announced.empty());

    ASSERT_TRUE(Manager().StartServerForTests(4));
    EXPECT_EQ(Manager().GetIndexFromSystemAddress(kSomeone), -1);
    EXPECT_EQ(Manager().GetPlayerEntry(kSomeone), nullptr);
    Manager().Disconnect(0, true);
    // Leaving by one's own call is announced with 19, the same number that a notice from the other
    // side gives.
    EXPECT_EQ(g_Announced, std::vector<std::string>{"OnDisconnectedFromServer 19"});
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    // The first call has already set the peer type to disconnected, so repeating it adds no second
    // announcement.
    Manager().Disconnect(0, true);
    EXPECT_EQ(g_Announced.size(), 1u);
}

TEST_F(NetworkManagerTest, RefusedConnectionsAreAnnouncedWithTheKitID)
{
    LogCapture log;
    // A row holds a raw packet, whose first byte is the message ID, and the text it must log. The
    // same ID must turn up as the number in OnFailedToConnect.
    const struct
    {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{15}, "The connection request to 127.0.0.1:40001 failed. Are you sure the server can be connected to?"},
        {{16}, "Failed to connect to 127.0.0.1:40001 because this system is already connected."},
        {{18}, "The system we attempted to connect to is not accepting new connections."},
        {{21}, "We preset an RSA public key which does not match what the system we connected to is using."},
        {{22}, "We are banned from the system we attempted to connect to."},
        {{23}, "The remote system is using a password and has refused our connection because we did not set the correct password."},
        // The target GUID 9 as u64.
        {{69, 0, 0, 0, 0, 0, 0, 0, 9}, "NAT target 9 not connected to NAT facilitator 127.0.0.1:40001\n"},
        {{71, 0, 0, 0, 0, 0, 0, 0, 9}, "Connection to target 9 lost\n"},
        // The initiator bit set; the packet's GUID named.
        {{73, 0x80}, "Initiating NAT punchthrough attempt to target 1234 failed\n"},
    };
    // Collects the announcements in delivery order and is compared once, near the end. That single
    // comparison also proves that the messages 17, 26, 28 and the punchthrough without the
    // initiator bit announced nothing.
    std::vector<std::string> expected;
    for (const auto& c : cases)
    {
        // One capture serves all rows, so a row proves something only while its text differs from
        // the texts of the other rows.
        Deliver(c.bytes, kSomeone);
        EXPECT_TRUE(log.Contains(c.text)) << int(c.bytes[0]);
        expected.push_back("OnFailedToConnect " + std::to_string(c.bytes[0]));
    }
    // A punchthrough another system started failing is no failure of ours to connect.
    Deliver({73, 0x00}, kSomeone);
    EXPECT_TRUE(log.Contains("Receiving NAT punchthrough attempt from target 1234 failed\n"));
    // New connections are for servers: a client closes them.
    Deliver({17}, kSomeone);
    EXPECT_TRUE(log.Contains("New incoming connection but not a server."));
    // Notices that refuse nothing.
    Deliver({26}, kSomeone);
    EXPECT_TRUE(log.Contains("A packet has been tampered with in transit."));
    Deliver({28, 0, 0, 0, 0, 0, 0, 0, 1}, kSomeone);
    EXPECT_TRUE(log.Contains("Received pong from 127.0.0.1:40001"));
    // The proxy refusing our password is told apart from the server refusing it.
    Manager().SetProxyAddress(kSomeone);
    // The same ID 23 from the same sender as in the table. Only the stored proxy address has
    // changed, and that alone selects the other text.
    Deliver({23}, kSomeone);
    EXPECT_TRUE(log.Contains("The proxy server is using a password and has refused our connection because we did not set it correctly."));
    expected.push_back("OnFailedToConnect 23");
    EXPECT_EQ(g_Announced, expected);
    Deliver({200, 1, 2}, kSomeone);
    EXPECT_TRUE(log.Contains("Unhandled message 200 from 127.0.0.1:40001"));
}

TEST_F(NetworkManagerTest, UnknownClientDisconnectingChangesNothing)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    LogCapture log;
    Deliver({RakNet::kIdDisconnectionNotification}, kSomeone);
    EXPECT_TRUE(log.Contains("A client which was not in the connected player list disconnected. ???"));
    EXPECT_TRUE(Manager().GetPlayers().empty());
    // Also shows that StartServerForTests announces nothing itself, since the list was last
    // cleared in SetUp.
    EXPECT_TRUE(g_Announced.empty());
}

TEST_F(NetworkManagerTest, ServerAnswersNewClientsWithBatchesNumberedAcrossPlayers)
{
    // Level 2 lets both info and log lines through, which the checks on the log below rely on.
    Manager().SetDebugLevel(2);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer first, second;
    LogCapture log;
    std::vector<std::string> decoded;
    for (TestPeer* client : {&first, &second})
    {
        ASSERT_EQ(client->peer->Connect("127.0.0.1", Manager().GetPort(), "", 0), RakNet::ConnectResult::kStarted);
        // The request has to wait for the acceptance, because the server's address for Send is
        // taken from that packet.
        ASSERT_TRUE(UpdateUntil({client}, [&] { return client->Count(RakNet::kIdConnectionRequestAccepted) > 0; }));
        RakNet::BitStream request;
        // The request is the ID 131 followed by the protocol version as a 32-bit number; the
        // server answers it with 129, which is decoded below.
        request.Write(uint8_t(kNetRequestInit));
        request.Write(int32_t(1));
        ASSERT_NE(client->peer->Send(&request, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                                     client->First(RakNet::kIdConnectionRequestAccepted)->from, false), 0u);
        ASSERT_TRUE(UpdateUntil({client}, [&] { return client->Count(kNetClientInit) > 0; }));
        decoded.push_back(DecodeClientInit(client->First(kNetClientInit)->bytes));
    }
    // Version 1, server 0, the client's index, batches of 50, two batches each.
    EXPECT_EQ(decoded[0], "1 0 1 50 2 0 1\n");
    // Batch numbers run on across players: the first client took 0 and 1, so the second gets 2 and
    // 3, and the next one handed to anybody is 4.
    EXPECT_EQ(decoded[1], "1 0 2 50 2 2 3\n");
    EXPECT_EQ(log.Count("Network protocol version 1 connected"), 2u);
    EXPECT_TRUE(log.Contains("Allocated 2 batches of size 50 for player 2"));
    ASSERT_EQ(Manager().GetPlayers().size(), 2u);
    EXPECT_EQ(Manager().GetPlayers()[1].playerIndex, 2);
    EXPECT_EQ(Manager().GetPlayers()[1].initIndex, 1);
    EXPECT_EQ(g_Announced, (std::vector<std::string>{"OnPlayerConnected 1", "OnPlayerConnected 2"}));

    // A known client asking for one more batch gets the next number; a
    // stranger gets nothing.
    g_ReceivedBatches.clear();
    // The handler must be registered before the request goes out, or the answer could arrive with
    // nothing to receive it.
    second.peer->RegisterRPC("__RPCReceiveViewIDBatch", &ReceiveBatch);
    ASSERT_TRUE(second.peer->RPC("__RPCRequestViewIDBatch", nullptr, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                                 second.First(RakNet::kIdConnectionRequestAccepted)->from, false, nullptr));
    ASSERT_TRUE(UpdateUntil({&second}, [&] { return !g_ReceivedBatches.empty(); }));
    EXPECT_EQ(g_ReceivedBatches, std::vector<uint32_t>{4});
    EXPECT_TRUE(log.Contains("Sent batch 4 of size 50 to 2"));
    // This peer connects but never sends 131, so it has a connection without an entry in the
    // player table. Its request for a batch is refused for that reason, and the table stays at
    // two.
    TestPeer stranger;
    ASSERT_EQ(stranger.peer->Connect("127.0.0.1", Manager().GetPort(), "", 0), RakNet::ConnectResult::kStarted);
    ASSERT_TRUE(UpdateUntil({&stranger}, [&] { return stranger.Count(RakNet::kIdConnectionRequestAccepted) > 0; }));
    ASSERT_TRUE(stranger.peer->RPC("__RPCRequestViewIDBatch", nullptr, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                                   stranger.First(RakNet::kIdConnectionRequestAccepted)->from, false, nullptr));
    ASSERT_TRUE(UpdateUntil({&stranger}, [&] {
        return log.Contains("Failed to send RPC batch to because he is not in the player list!");
    }));
    EXPECT_EQ(Manager().GetPlayers().size(), 2u);

    // The first client leaves: its entry goes, the second's index stays.
    first.peer->CloseConnection(first.First(RakNet::kIdConnectionRequestAccepted)->from, true);
    // The leaving client is pumped too, so its side of the closing keeps running until the server
    // has dropped the entry.
    ASSERT_TRUE(UpdateUntil({&first, &second}, [&] { return Manager().GetPlayers().size() == 1; }));
    // Index 2 has moved to position 0 of the table. Position and player index are different
    // things, so code must not use one for the other.
    EXPECT_EQ(Manager().GetPlayers()[0].playerIndex, 2);
    EXPECT_EQ(g_Announced.back(), "OnPlayerDisconnected 1");

    // Groups are taken modulo 32; a player not in the table is not sent to.
    const RakNet::SystemAddress secondAddress = Manager().GetPlayers()[0].playerAddress;
    // 33 modulo 32 is 1, so this asks about group 1.
    EXPECT_TRUE(Manager().MaySendToPlayer(secondAddress, 33));
    EXPECT_FALSE(Manager().MaySendToPlayer(kSomeone, 1));
    EXPECT_TRUE(log.Contains("NetworkPlayer instance not found for address 127.0.0.1:40001, probably not connected"));

    // The server leaving tells the remaining client and its own scripts.
    Manager().Disconnect(200, true);
    EXPECT_EQ(g_Announced.back(), "OnDisconnectedFromServer 19");
    EXPECT_TRUE(Manager().GetPlayers().empty());
    // No further manager frame runs here, just the client's pumping, so the notice must get out
    // without another NetworkUpdate.
    EXPECT_TRUE(PumpUntil({&second}, [&] { return second.Count(RakNet::kIdDisconnectionNotification) > 0; }));
}

TEST_F(NetworkManagerTest, RelayedTimeStampedRequestDispatchesByTheByteAfterTheTime)
{
    Manager().SetDebugLevel(2);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    const RakNet::SystemAddress relayedClient(0x0100007Fu, 41234);
    // 135, the relayed client's address (complemented), then a time-stamped 131
    // with the proxy's version and the protocol version.
    RakNet::BitStream stream;
    // The relay header is 7 bytes: the ID, 4 bytes of address and 2 of port. Behind it come the
    // time-stamp ID and 8 bytes of time, which puts the inner message ID at index 7 + 9 = 16.
    stream.Write(uint8_t(kNetProxyRelayed));
    NetworkManager::WriteAddress(stream, relayedClient);
    stream.Write(uint8_t(RakNet::kIdTimestamp));
    stream.Write(uint64_t(5000));
    stream.Write(uint8_t(kNetRequestInit));
    stream.Write(int32_t(7));
    stream.Write(int32_t(1));
    std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    // 135 is 87 in hex. The address bytes 7F 00 00 01 are complemented to 80 FF FF FE, while port
    // 41234 stays as it is, A1 12.
    EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7)), "8780fffffea112");

    LogCapture log;
    Deliver(bytes, kSomeone);
    EXPECT_TRUE(log.Contains("Proxy version 7"));
    EXPECT_TRUE(log.Contains("Network protocol version 1 connected"));
    EXPECT_TRUE(log.Contains("Registering new proxied client 127.0.0.1:41234"));
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    EXPECT_TRUE(Manager().GetPlayers()[0].relayed);
    // The player is stored under the address inside the header, not under that of the sender. The
    // sender is taken as the proxy instead, though this test never set a proxy address.
    EXPECT_EQ(Manager().GetPlayers()[0].playerAddress, relayedClient);
    EXPECT_EQ(Manager().GetProxyAddress(), kSomeone);

    // Replaces the inner 131 at index 16 with an ID that no relayed message has. The log then
    // names the sender of the packet, not the relayed client.
    bytes[7 + 9] = 200;
    Deliver(bytes, kSomeone);
    EXPECT_TRUE(log.Contains("Unhandled relayed message 200 from 127.0.0.1:40001"));
}

TEST_F(NetworkManagerTest, ClientConnectsThroughAcceptRequestAndInitialisation)
{
    Manager().SetDebugLevel(1);
    TestPeer server;
    ASSERT_TRUE(server.started);
    LogCapture log;
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), ""), 0);
    EXPECT_TRUE(log.Contains("Running as client. No player ID set yet."));

    // 14 on the client makes it send 131 with protocol version 1.
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return server.Count(kNetRequestInit) > 0; }));
    const ReceivedPacket& request = *server.First(kNetRequestInit);
    // 83 is 131 in hex, followed by protocol version 1 as a big-endian 32-bit number.
    EXPECT_EQ(Hex(request.bytes), "8300000001");
    EXPECT_EQ(Manager().GetServerAddress(), server.Address());
    EXPECT_TRUE(log.Contains("Connected to " + server.Address().ToString()));
    // An accepted connection does not yet make a client. The role changes when 129 arrives, so
    // code that needs a player ID has to wait for that.
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);

    // The server's 129: version 1, server 0, client 3, batches of 50: 4 and 9.
    RakNet::BitStream init;
    init.Write(uint8_t(kNetClientInit));
    // The order is protocol version, server index and client index, then batch size, batch count
    // and the batches themselves. The count must match what follows, here 2 for the batches 4 and
    // 9.
    for (int32_t v : {1, 0, 3})
        init.Write(v);
    for (uint32_t v : {50u, 2u, 4u, 9u})
        init.Write(v);
    ASSERT_NE(server.peer->Send(&init, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, request.from, false), 0u);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetPeerType() == kNetworkClient; }));
    EXPECT_EQ(Manager().GetPlayerID(), 3);
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    // On a client the table holds the server alone, under index 0.
    EXPECT_EQ(Manager().GetPlayers()[0].playerIndex, 0);
    EXPECT_EQ(Manager().GetPlayers()[0].playerAddress, server.Address());
    // All 32 group bits are set, so a new client sends to every group.
    EXPECT_EQ(Manager().GetSendGroups(), 0xFFFFFFFFu);
    const dynamic_array<uint32_t>& batches = Manager().GetViewIDAllocator().GetReceivedBatches();
    EXPECT_EQ(std::vector<uint32_t>(batches.begin(), batches.end()), (std::vector<uint32_t>{4, 9}));
    EXPECT_EQ(g_Announced, std::vector<std::string>{"OnConnectedToServer"});
    EXPECT_TRUE(log.Contains("Set player ID to 3"));

    // One more batch from the server is fed; one without its number is refused.
    RakNet::BitStream batch;
    batch.Write(uint32_t(11));
    ASSERT_TRUE(server.peer->RPC("__RPCReceiveViewIDBatch", &batch, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                                 request.from, false, nullptr));
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetViewIDAllocator().GetReceivedBatches().size() == 3; }));
    EXPECT_EQ(Manager().GetViewIDAllocator().GetReceivedBatches()[2], 11u);
    // Sent without arguments, so there is no batch number to read. The refusal is logged and the
    // list stays at three entries.
    ASSERT_TRUE(server.peer->RPC("__RPCReceiveViewIDBatch", nullptr, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                                 request.from, false, nullptr));
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return log.Contains("Failed receiving RPC batch index"); }));
    EXPECT_EQ(Manager().GetViewIDAllocator().GetReceivedBatches().size(), 3u);

    // The server goes: the client announces the notice and forgets it.
    server.peer->CloseConnection(request.from, true);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetPeerType() == kNetworkDisconnected; }));
    // The 19 is the server's closing notice; a connection that is merely lost is announced with
    // 20.
    EXPECT_EQ(g_Announced.back(), "OnDisconnectedFromServer 19");
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_TRUE(log.Contains("The server has disconnected from the client. Most likely the server has shut down."));
}

// The count 00 0F 42 40 is 1000000, which would need 4000000 bytes of batches, while 8 follow. The
// message is refused before anything is taken from it: no role, no player entry and no
// announcement.
TEST_F(NetworkManagerTest, MalformedClientInitialisationIsDroppedWhole)
{
    LogCapture log;
    // Claims a million batches with two present.
    std::vector<uint8_t> bytes = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0x0F, 0x42, 0x40,
                                  0, 0, 0, 4, 0, 0, 0, 9};
    Deliver(bytes, kSomeone);
    EXPECT_TRUE(log.Contains("Malformed client initialization from 127.0.0.1:40001"));
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_TRUE(g_Announced.empty());
}

// A server keeps its role and players whatever initialisation reaches it,
// from a stranger or from one of its players.
TEST_F(NetworkManagerTest, ServerRefusesAClientInitialisation)
{
    const struct
    {
        RakNet::SystemAddress from;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {RakNet::SystemAddress("127.0.0.1", 40002), {129, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 50, 0, 0, 0, 0}},
        // Naming the sender's own index as the server's, with one batch.
        {kSomeone, {129, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 7}},
    };
    ASSERT_TRUE(Manager().StartServerForTests(4));
    // Makes kSomeone player 1, so the second case comes from a known player and the first from a
    // stranger.
    Deliver({kNetRequestInit, 0, 0, 0, 1}, kSomeone);
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    // Drops the OnPlayerConnected of the join, so the checks in the loop see just what the
    // initialisation causes.
    g_Announced.clear();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from.ToString());
        LogCapture log;
        Deliver(c.bytes, c.from);
        EXPECT_TRUE(log.Contains("Unhandled message 129 from " + c.from.ToString()));
        EXPECT_EQ(Manager().GetPeerType(), kNetworkServer);
        EXPECT_EQ(Manager().GetPlayerID(), 0);
        EXPECT_EQ(Manager().GetPlayers().size(), 1u);
        // The second case carries batch 7. An empty list shows that a refused message does not
        // feed its batches to the allocator either.
        EXPECT_TRUE(Manager().GetViewIDAllocator().GetReceivedBatches().empty());
        EXPECT_TRUE(g_Announced.empty());
    }
}

TEST_F(NetworkManagerTest, QuitResetsTheConnectionAndServicesOnlyWhenTheQuitStands)
{
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t inputID = input->GetInstanceID();
    SetManagerPtrInContext(kInputManager, input);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    Manager().SetUseProxy(true);
    Manager().SetProxyAddress(RakNet::SystemAddress(0x0100007Fu, 9000));
    Manager().SetFacilitatorAddress(RakNet::SystemAddress(0x0100007Fu, 9001));

    // A cancelled quit leaves everything.
    input->SetQuitFlags(false, false);
    Manager().NetworkOnApplicationQuit();
    EXPECT_TRUE(Manager().GetPeer()->IsActive());
    EXPECT_EQ(Manager().GetProxyAddress().port, 9000);
    EXPECT_TRUE(g_Announced.empty());

    // One flag is enough to make the quit stand.
    input->SetQuitFlags(true, false);
    Manager().NetworkOnApplicationQuit();
    EXPECT_FALSE(Manager().GetPeer()->IsActive());
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    // The host goes back to zero and the port to its stored default, so the addresses set above do
    // not survive a quit.
    EXPECT_EQ(Manager().GetProxyAddress(), RakNet::SystemAddress(0u, 10746));
    EXPECT_EQ(Manager().GetFacilitatorAddress(), RakNet::SystemAddress(0u, 50005));
    EXPECT_EQ(g_Announced, std::vector<std::string>{"OnDisconnectedFromServer 19"});

    SetManagerPtrInContext(kInputManager, nullptr);
    DestroySingleObject(Object::IDToPointer(inputID));
}

// The data builder's global managers file holds the manager at its slot with
// the defaults a new project has.
TEST_F(NetworkManagerTest, BuiltGlobalManagersHoldTheManagerWithItsDefaults)
{
    std::ifstream in(std::string(VORLA_BUILT_PLAYER_DATA) + "/globalgamemanagers", std::ios::binary);
    ASSERT_TRUE(in.good());
    // The whole file is read into a vector that stays in scope until after the file is released,
    // since the reader is handed a pointer into it.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    CacheReaderBase* cacher = VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 256);
    ASSERT_EQ(file->InitializeReadFromCacher(cacher, 0), 0);
    // Objects in this file are keyed by manager slot plus one, so slot 13 is looked up as 14.
    auto found = file->GetObjects().find(kNetworkManager + 1);
    ASSERT_NE(found, file->GetObjects().end());
    // The object's typeID is an index into the file's own type list; the class number is found in
    // that entry.
    EXPECT_EQ(file->GetTypes()[found->second.typeID].GetPersistentTypeID(), 149);

    // Read into a manager whose fields differ from the defaults first.
    Manager().SetDebugLevel(5);
    Manager().SetSendRate(1.0f);
    Manager().GetAssetToPrefab()[VorlaGUID(1, 2, 3, 4)] = PPtr<GameObject>();
    file->ReadObject(kNetworkManager + 1, kCreateObjectDefault, false, nullptr, nullptr, Manager());
    EXPECT_EQ(Manager().GetDebugLevel(), 0);
    EXPECT_EQ(Manager().GetSendRate(), 15.0f);
    EXPECT_TRUE(Manager().GetAssetToPrefab().empty());
    file->Release();
}

// The product folder's player runs its frames with the manager loaded and
// quits through it without a word from the networking.
TEST(NetworkManagerPlayer, HeadlessRunQuitsCleanlyWithoutNetworkLines)
{
    // Starts at a failing value, so a run that never reports a status cannot pass.
    int status = -1;
    // Error output is merged into the captured text, so the search below covers both streams.
    std::string out = RunCommand("cd '" VORLA_PLAYER_FOLDER "' && ./vorla-player --headless --frames 60 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // Leaving out the first letter makes this match both "Network" and "network".
    for (const char* word : {"etwork", "NAT ", "proxy", "facilitator", "Unhandled"})
        EXPECT_EQ(out.find(word), std::string::npos) << word;
}

namespace
{
// Python's bit-level reading of a proxied client request (132): "version
// address:port hasPassword password useNat tail".
std::string DecodeProxyClientInit(const std::vector<uint8_t>& bytes)
{
    // The password flag is a single bit, so whatever follows it is off the byte grid and has to be
    // read bit by bit. For "pw" the sum is 8 + 32 + 32 + 16 + 1 + 64 + 16 + 1 + 32 = 202 bits,
    // sent as 26 bytes with 6 bits of padding. The last assertion allows less than one byte left
    // over. The XOR undoes the complement of the address.
    std::string script = "import struct,sys\n"
                         "b=bytes.fromhex(sys.argv[1])\n"
                         "bits=''.join(format(x,'08b') for x in b)\n"
                         "pos=0\n"
                         "def take(n):\n"
                         "    global pos\n"
                         "    v=int(bits[pos:pos+n],2); pos+=n; return v\n"
                         "assert take(8)==132\n"
                         "version=take(32)\n"
                         "a=take(32)^0xffffffff\n"
                         "port=take(16)\n"
                         "has=take(1)\n"
                         "pw=''\n"
                         "if has:\n"
                         "    n=take(64); pw=bytes(take(8) for _ in range(n)).decode()\n"
                         "nat=take(1)\n"
                         "tail=take(32)\n"
                         "assert (len(b)*8-pos)<8\n"
                         "print(version,'%d.%d.%d.%d:%d'%(a>>24,(a>>16)&255,(a>>8)&255,a&255,port),has,pw,nat,tail)\n";
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" " + Hex(bytes));
}
} // namespace

TEST_F(NetworkManagerTest, ClientThroughTheProxySendsItsRequestForTheServer)
{
    Manager().SetDebugLevel(1);
    TestPeer proxy;
    ASSERT_TRUE(proxy.started);
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    // The proxy must be set up before Connect, which then dials the proxy. The server's address
    // and password travel inside message 132, so no server needs to listen there in this test.
    Manager().SetUseProxy(true);
    Manager().SetProxyAddress(proxy.Address());
    LogCapture log;
    ASSERT_EQ(Manager().Connect("127.0.0.9", 7777, "pw"), 0);
    EXPECT_TRUE(log.Contains("Sent connect request to proxy at " + proxy.Address().ToString()));
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return proxy.Count(kNetProxyClientInit) > 0; }));
    // The server's address complemented in its network byte order, the password behind its 64-bit length.
    EXPECT_EQ(DecodeProxyClientInit(proxy.First(kNetProxyClientInit)->bytes), "1 127.0.0.9:7777 1 pw 0 1\n");
    EXPECT_TRUE(log.Contains("Sending init req. to 127.0.0.9:7777, relayed through proxy"));

    // The server's 129 comes through the proxy: the proxy becomes the server's address.
    RakNet::BitStream init;
    init.Write(uint8_t(kNetClientInit));
    for (int32_t v : {1, 0, 5})
        init.Write(v);
    for (uint32_t v : {50u, 1u, 7u})
        init.Write(v);
    ASSERT_NE(proxy.peer->Send(&init, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                               proxy.First(kNetProxyClientInit)->from, false), 0u);
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return Manager().GetPeerType() == kNetworkClient; }));
    // From here on the client reaches the server by way of the proxy's address, the sender of the
    // 129.
    EXPECT_EQ(Manager().GetServerAddress(), proxy.Address());
    EXPECT_EQ(g_Announced, std::vector<std::string>{"OnConnectedToServer"});
}

TEST_F(NetworkManagerTest, RelaySetUpResultAnnouncesTheServerInitialisation)
{
    Manager().SetDebugLevel(2);
    LogCapture log;
    // After the ID come the proxy's version as 32 bits and the port as 16 bits: 1F 90 is 8080.
    // Port 0, sent further down, means that the proxy had none to give.
    Deliver({136, 0, 0, 0, 3, 0x1F, 0x90}, kSomeone);
    EXPECT_EQ(Manager().GetRelayPort(), 8080);
    EXPECT_TRUE(log.Contains("Proxy version 3"));
    EXPECT_TRUE(log.Contains("Successfully initialized relay service from proxy server. Using port 8080."));
    Deliver({136, 0, 0, 0, 3, 0, 0}, kSomeone);
    EXPECT_TRUE(log.Contains("Failed to initialize relay service from proxy server. No available ports reported."));
    // The parameter tells the outcome: -2 when a relay port was given, -1 when there was none.
    EXPECT_EQ(g_Announced, (std::vector<std::string>{"OnServerInitialized -2", "OnServerInitialized -1"}));
}

// A client set for NAT punchthrough asks the facilitator to open the way to
// the server's GUID once connected to it; a direct connect leaves NAT behind.
TEST_F(NetworkManagerTest, ClientAtTheFacilitatorOpensNatToTheServer)
{
    Manager().SetDebugLevel(1);
    TestPeer facilitator;
    ASSERT_TRUE(facilitator.started);
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    Manager().SetFacilitatorAddress(facilitator.Address());
    Manager().UseNatForTests(RakNet::NetGUID(77));
    ASSERT_EQ(Manager().GetNatClient().GetPeer(), Manager().GetPeer());
    LogCapture log;
    // Connects through the peer itself, because the manager's own Connect would switch NAT off, as
    // the end of this test shows.
    ASSERT_EQ(Manager().GetPeer()->Connect("127.0.0.1", facilitator.Port(), "", 0), RakNet::ConnectResult::kStarted);
    ASSERT_TRUE(UpdateUntil({&facilitator}, [&] { return facilitator.Count(RakNet::kIdNatPunchthroughRequest) > 0; }));
    // The request carries the server's GUID as u64; no 131 goes to the facilitator.
    EXPECT_EQ(Hex(facilitator.First(RakNet::kIdNatPunchthroughRequest)->bytes), Hex({RakNet::kIdNatPunchthroughRequest, 0, 0, 0, 0, 0, 0, 0, 77}));
    // The manager tells an accepted connection by its sender. The facilitator is no server, so it
    // gets the punchthrough request instead of 131.
    EXPECT_EQ(facilitator.Count(kNetRequestInit), 0u);
    EXPECT_TRUE(log.Contains("Connected to facilitator at " + facilitator.Address().ToString()));
    EXPECT_TRUE(log.Contains("Doing NAT punch through to 77 using " + facilitator.Address().ToString()));
    EXPECT_TRUE(Manager().GetServerAddress().IsUnassigned());

    TestPeer server;
    EXPECT_EQ(Manager().Connect("127.0.0.1", server.Port(), ""), 0);
    EXPECT_FALSE(Manager().GetUseNat());
    // The NAT client is detached from the peer as well, not merely left unused.
    EXPECT_EQ(Manager().GetNatClient().GetPeer(), nullptr);
}

// The stored record: the three fields in order, the prefab table as an array
// of GUID and prefab-pointer pairs under meta flag 1.
TEST_F(NetworkManagerTest, TypeTreeHoldsTheThreeFieldsAndThePrefabPairs)
{
    TypeTree tree;
    GenerateTypeTreeTransfer transfer(tree, 0, &Manager(), sizeof(NetworkManager));
    Manager().VirtualRedirectTransfer(transfer);
    std::vector<std::string> nodes;
    // Held in a std::function because the lambda calls itself by name. Nodes are listed parent
    // first, each with its depth, and the root itself is left out.
    std::function<void(TypeTreeIterator, int)> walk = [&](TypeTreeIterator it, int depth) {
        for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        {
            nodes.push_back(std::to_string(depth) + " " + child.Type() + " " + child.Name() + " " +
                            std::to_string(child.GetNode().m_MetaFlag & 1u));
            walk(child, depth + 1);
        }
    };
    walk(tree.Root(), 0);
    // depth, type, name, meta flag 1 set
    const std::vector<std::string> expected = {
        "0 int m_DebugLevel 0",
        "0 float m_Sendrate 0",
        "0 map m_AssetToPrefab 1",
        "1 Array Array 1",
        "2 int size 1",
        "2 pair data 1",
        "3 GUID first 1",
        "4 unsigned int data[0] 1",
        "4 unsigned int data[1] 1",
        "4 unsigned int data[2] 1",
        "4 unsigned int data[3] 1",
        "3 PPtr<GameObject> second 1",
        "4 int m_FileID 1",
        "4 SInt64 m_PathID 1",
    };
    EXPECT_EQ(nodes, expected);
}

// Disconnection notices by sender: the outside services' are theirs, a
// lost facilitator is reached again, a lost proxy ends a client's session only
// by its notice.
TEST_F(NetworkManagerTest, DisconnectionNoticesAreHandledBySender)
{
    Manager().SetDebugLevel(2);
    // All five share one host and differ by port, so the right branch is found only if the port is
    // compared too.
    const RakNet::SystemAddress tester(0x0100007Fu, 40011), previousMaster(0x0100007Fu, 40012),
        facilitator(0x0100007Fu, 40013), proxy(0x0100007Fu, 40014), server(0x0100007Fu, 40015);
    Manager().SetConnectionTesterAddress(tester);
    Manager().SetPreviousMasterServerAddress(previousMaster);
    Manager().SetFacilitatorAddress(facilitator);
    Manager().SetProxyAddress(proxy);

    ASSERT_TRUE(Manager().StartServerForTests(4));
    const struct
    {
        RakNet::SystemAddress from;
        const char* text; // null: nothing logged
    } onServer[] = {
        {tester, nullptr},
        {previousMaster, nullptr},
        {facilitator, "Connection lost to NAT facilitator, reconnecting.\n"},
        {proxy, "Lost connection to proxy server at 127.0.0.1:40014"},
    };
    for (const auto& c : onServer)
    {
        SCOPED_TRACE(c.from.ToString());
        LogCapture log;
        Deliver({RakNet::kIdConnectionLost}, c.from);
        // A row without text demands an empty log even at level 2, so the two outside services
        // must pass in silence.
        EXPECT_EQ(log.Text().empty(), c.text == nullptr) << log.Text();
        if (c.text != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.text)) << log.Text();
        }
        EXPECT_EQ(Manager().GetPeerType(), kNetworkServer);
    }
    EXPECT_TRUE(g_Announced.empty());

    // The server role has to go first, since a server refuses the 129 delivered next. The clearing
    // that follows removes the 19 which this call announces.
    Manager().Disconnect(0, true);
    g_Announced.clear();
    // A batch count of 0 is well formed: the client is initialised without any batches.
    Deliver({129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 0}, server);
    ASSERT_EQ(Manager().GetPeerType(), kNetworkClient);
    LogCapture log;
    Deliver({RakNet::kIdConnectionLost}, proxy);
    EXPECT_TRUE(log.Contains("Lost connection to proxy server at 127.0.0.1:40014"));
    // Losing the proxy is announced to scripts with 20, yet the role stays. The session ends with
    // the server's own notice below, which adds the 19.
    EXPECT_EQ(Manager().GetPeerType(), kNetworkClient);
    Deliver({RakNet::kIdDisconnectionNotification}, server);
    EXPECT_TRUE(log.Contains("The server has disconnected from the client. Most likely the server has shut down."));
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(g_Announced, (std::vector<std::string>{"OnConnectedToServer", "OnDisconnectedFromServer 20", "OnDisconnectedFromServer 19"}));
}

// A server behind the proxy: accepted by the proxy, it asks for a relay port
// with 136 and announces what the proxy answers.
TEST_F(NetworkManagerTest, ServerBehindTheProxyAsksForItsRelayPort)
{
    Manager().SetDebugLevel(2);
    TestPeer proxy;
    ASSERT_TRUE(proxy.started);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    Manager().SetProxyAddress(proxy.Address());
    {
        // Without proxy support the proxy's acceptance is refused.
        LogCapture log;
        Deliver({RakNet::kIdConnectionRequestAccepted}, proxy.Address());
        EXPECT_TRUE(log.Contains("Connected to proxy server but proxy support not enabled."));
    }
    // The refusal above came from this switch being off: the proxy's address was already set.
    Manager().SetUseProxy(true);
    LogCapture log;
    ASSERT_EQ(Manager().GetPeer()->Connect("127.0.0.1", proxy.Port(), "", 0), RakNet::ConnectResult::kStarted);
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return proxy.Count(kNetProxyInit) > 0; }));
    // 88 is 136 in hex, followed by version 1. The request and the answer share this ID; the
    // answer adds the port.
    EXPECT_EQ(Hex(proxy.First(kNetProxyInit)->bytes), "8800000001");
    EXPECT_TRUE(log.Contains("Sending init req. to proxy server at " + proxy.Address().ToString()));
    EXPECT_EQ(proxy.Count(kNetRequestInit), 0u);

    RakNet::BitStream answer;
    answer.Write(uint8_t(kNetProxyInit));
    // The answer holds the proxy's version, 2, and then the relay port as 16 bits. The widths must
    // match what the manager reads, or the port would come out wrong.
    answer.Write(int32_t(2));
    answer.Write(uint16_t(9000));
    ASSERT_NE(proxy.peer->Send(&answer, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, proxy.First(kNetProxyInit)->from, false), 0u);
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return Manager().GetRelayPort() == 9000; }));
    EXPECT_TRUE(log.Contains("Proxy version 2"));
    EXPECT_EQ(g_Announced, std::vector<std::string>{"OnServerInitialized -2"});
    // Getting a relay port leaves the role alone; the manager was a server before it asked.
    EXPECT_EQ(Manager().GetPeerType(), kNetworkServer);
}
