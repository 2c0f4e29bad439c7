// The master server's client against a far-side master server on 127.0.0.1:
// host-list queries over its own peer, the host rows it reads cell by cell,
// the master server's messages, redirects, registration over the game's peer
// with its refresh rules (in a network namespace of its own, where this
// machine's addresses are known), and its record in the built data.
#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/RakNet/DataTable.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"
#include "Tests/Runtime/Network/FarSides/MasterServerFarSide.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string> g_Events;
const void* g_Listener = nullptr;

void RecordEvent(void* receiver, int messageID, MessageData& data)
{
    if (receiver != g_Listener)
        return;
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
        if (message->messageID == messageID)
            g_Events.push_back(std::string(message->messageName) + " " + std::to_string(data.GetInt()));
}

void EnsureClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    EnsureNetworkClassesForTests();
    for (const MessageIdentifier* message : {&kFailedToConnectToMasterServer, &kDisconnectedFromMasterServer, &kMasterServerEvent})
        MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), *message, &RecordEvent, message->parameterType);
    MessageHandler::Get().ResolveCallbacks();
    g_Listener = NetworkTestListener();
}

double s_Now = 100.0;
double VirtualClock()
{
    return s_Now;
}

const char* const kGameType = "Measuring";

// Both managers in their slots on a virtual clock, and a far-side master server.
class MasterServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureClasses();
        s_Now = 100.0;
        SetTimeSinceStartupFunction(&VirtualClock);
        m_ManagerID = Make<NetworkManager>(kNetworkManager);
        m_MasterID = Make<MasterServerInterface>(kMasterServerInterface);
        ASSERT_TRUE(farSide.Peer().started);
        farSide.AddGameType(kGameType);
        Master().SetMasterServerAddress(farSide.Address());
        g_Events.clear();
    }
    void TearDown() override
    {
        for (auto [slot, id] : {std::pair{kMasterServerInterface, m_MasterID}, std::pair{kNetworkManager, m_ManagerID}})
        {
            SetManagerPtrInContext(slot, nullptr);
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
        SetTimeSinceStartupFunction(nullptr);
    }
    template<class T>
    static int32_t Make(int slot)
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        SetManagerPtrInContext(slot, object);
        return object->GetInstanceID();
    }
    NetworkManager& Manager() { return *static_cast<NetworkManager*>(Object::IDToPointer(m_ManagerID)); }
    MasterServerInterface& Master() { return *static_cast<MasterServerInterface*>(Object::IDToPointer(m_MasterID)); }

    // One frame of the player loop's two network steps, and the far side's.
    void Frame()
    {
        Manager().NetworkUpdate();
        Master().NetworkUpdate();
        farSide.Pump();
    }
    bool FramesUntil(const std::function<bool()>& condition, unsigned limitMs = 15000)
    {
        const RakNet::Time deadline = RakNet::GetTimeMS() + limitMs;
        while (RakNet::GetTimeMS() < deadline)
        {
            Frame();
            if (condition())
                return true;
            RakNet::SleepMS(1);
        }
        return false;
    }
    // A packet made here, as if the master server had sent it to the game peer.
    void Deliver(std::vector<uint8_t> bytes, const RakNet::SystemAddress& from)
    {
        RakNet::Packet packet;
        packet.systemAddress = from;
        packet.length = uint32_t(bytes.size());
        packet.bitSize = packet.length * 8;
        packet.data = bytes.data();
        Manager().DispatchPacket(&packet);
    }
    void DeliverFromMaster(std::vector<uint8_t> bytes) { Deliver(std::move(bytes), farSide.Address()); }
    // Runs queries until the host list arrives (event 4).
    void QueryAndWait()
    {
        g_Events.clear();
        Master().QueryHostList(kGameType);
        ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }));
        EXPECT_EQ(g_Events, std::vector<std::string>{"OnMasterServerEvent 4"});
    }

    MasterServerFarSide farSide;
    int32_t m_ManagerID = 0;
    int32_t m_MasterID = 0;
};

std::string Slots(std::initializer_list<const char*> addresses)
{
    std::string bytes;
    for (const char* address : addresses)
    {
        std::string slot(address);
        slot.resize(16, '\0');
        bytes += slot;
    }
    return bytes;
}

struct HostRow
{
    const char* name;
    std::string addresses;
    double port;
    const char* identifier;
    const char* comment;
};

void FillRow(RakNet::DataTable::Row& row, const HostRow& host)
{
    row.cells[4].SetNumeric(1);
    if (host.name != nullptr)
        row.cells[5].SetString(host.name);
    row.cells[6].SetNumeric(3.7);
    row.cells[7].SetNumeric(8);
    row.cells[8].SetNumeric(1);
    row.cells[9].SetBinary(host.addresses.data(), host.addresses.size());
    row.cells[10].SetNumeric(host.port);
    if (host.comment != nullptr)
        row.cells[11].SetString(host.comment);
    if (host.identifier != nullptr)
        row.cells[12].SetString(host.identifier);
}
} // namespace

TEST_F(MasterServerTest, FreshClientHasItsDefaultsAndStoresNothing)
{
    MasterServerInterface* fresh = static_cast<MasterServerInterface*>(
        Object::Produce(TypeOf<MasterServerInterface>(), TypeOf<MasterServerInterface>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(fresh->GetMasterServerAddress(), RakNet::SystemAddress(0u, 23466));
    EXPECT_EQ(fresh->GetHostDatabaseID(), -1);
    EXPECT_EQ(fresh->GetUpdateRate(), 10);
    EXPECT_FALSE(fresh->IsRegistered() || fresh->IsQueryPending() || fresh->IsConnectingForRegistration() ||
                 fresh->GetDedicatedServer());
    EXPECT_FALSE(fresh->GetQueryPeer()->IsActive());
    DestroySingleObject(fresh);
}

// Rows the master server lists, each read or skipped on its own; the list
// ends with event 4 and the query peer's version is the client's.
TEST_F(MasterServerTest, HostListRowsAreReadCellByCell)
{
    const HostRow rows[] = {
        {"Alpha", Slots({"10.0.0.5", "192.168.1.9"}), 25000, "id-a", "first"},
        {"Twenty", std::string(20, 'x'), 25001, "id-b", nullptr},       // address bytes not whole slots
        {"NoIdentifier", Slots({"10.0.0.6"}), 25002, nullptr, nullptr}, // skipped
        {"NoPort", Slots({"10.0.0.7"}), 0, "id-d", nullptr},            // skipped
        {nullptr, Slots({"10.0.0.8"}), 25004, "id-e", nullptr},         // skipped: no name
        {"Gap", Slots({"10.1.1.1", "", "10.1.1.3"}), 25005, "id-f", nullptr},
    };
    for (const HostRow& host : rows)
        FillRow(*farSide.AddRow(kGameType), host);

    LogCapture log;
    QueryAndWait();
    const dynamic_array<HostData>& list = Master().GetHostList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].gameName, "Alpha");
    EXPECT_EQ(list[0].gameType, kGameType);
    EXPECT_EQ(list[0].useNat, 1);
    EXPECT_EQ(list[0].connectedPlayers, 3);
    EXPECT_EQ(list[0].playerLimit, 8);
    EXPECT_TRUE(list[0].passwordProtected);
    ASSERT_EQ(list[0].ip.size(), 2u);
    EXPECT_EQ(list[0].ip[0], "10.0.0.5");
    EXPECT_EQ(list[0].ip[1], "192.168.1.9");
    EXPECT_EQ(list[0].port, 25000);
    EXPECT_EQ(list[0].comment, "first");
    EXPECT_EQ(list[0].hostIdentifier, "id-a");
    // Twenty address bytes: listed, without addresses, reported with the length as a number.
    EXPECT_EQ(list[1].gameName, "Twenty");
    EXPECT_TRUE(list[1].ip.empty());
    EXPECT_EQ(list[1].comment, "");
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000"));
    // An empty slot ends the addresses.
    EXPECT_EQ(list[2].gameName, "Gap");
    ASSERT_EQ(list[2].ip.size(), 1u);
    EXPECT_EQ(list[2].ip[0], "10.1.1.1");
    size_t malformed = 0;
    for (const LogCapture::Line& line : log.Lines())
        malformed += line.text.find("Received malformed data in the host list from the master server") != std::string::npos;
    EXPECT_EQ(malformed, 3u);
    EXPECT_EQ(farSide.Database().LastProtocolVersion(), (std::array<uint8_t, 3>{2, 0, 0}));
    EXPECT_FALSE(Master().IsQueryPending());

    // A second query goes over the connected peer at once.
    farSide.Database().GetTable(kGameType)->Clear();
    farSide.AddGameType(kGameType);
    QueryAndWait();
    EXPECT_TRUE(Master().GetHostList().empty());
}

TEST_F(MasterServerTest, UnreadableTableStillSendsTheListEvent)
{
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{78}, std::vector<uint8_t>{78, 0xFF, 0xFF, 1},
                                       std::vector<uint8_t>{78, 0, 1, 0, 1, 'A', 9}})
    {
        g_Events.clear();
        DeliverFromMaster(bytes);
        EXPECT_TRUE(Master().GetHostList().empty());
        EXPECT_EQ(g_Events, std::vector<std::string>{"OnMasterServerEvent 4"});
    }
}

// The master server's notices and refusals, by ID, as they reach the game peer.
TEST_F(MasterServerTest, MessagesOfTheMasterServerAreLoggedAndAnnounced)
{
    Manager().SetDebugLevel(1);
    const std::string from = farSide.Address().ToString();
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string logged;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {{15}, "Failed to connect to master server at " + from, {"OnFailedToConnectToMasterServer 15"}},
        {{16}, "Already connected to the master server", {"OnFailedToConnectToMasterServer 16"}},
        {{19}, "Disconnected from master server", {"OnDisconnectedFromMasterServer 19"}},
        {{20}, "Connection with master server lost", {"OnDisconnectedFromMasterServer 20"}},
        {{22}, "Temporarily banned from the master server", {"OnFailedToConnectToMasterServer 22"}},
        {{79, 0, 1, 'x'}, "Unkown game type", {}},
        {{80, 0, 1, 'x'}, "Incorrect master server password", {}},
        {{200, 0, 0, 1, 2}, "Received identifier 258 from master server", {"OnMasterServerEvent 3"}},
        {{99}, "Unknown message from master server (" + from + ") 99", {}},
        // Text with its length: at most the bytes the packet holds, nothing below 1.
        {{202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hello", {}},
        {{202, 0, 0, 0x03, 0xE8, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hello", {}},
        {{202, 0, 0, 0, 3, 'h', 'e', 'l', 'l', 'o'}, "Message from master server: hel", {}},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        g_Events.clear();
        DeliverFromMaster(c.bytes);
        EXPECT_TRUE(log.Contains(c.logged)) << int(c.bytes[0]) << ": " << log.Text();
        EXPECT_EQ(g_Events, c.events) << int(c.bytes[0]);
    }
    EXPECT_EQ(Master().GetHostDatabaseID(), 258);

    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{202, 0, 0, 0, 0, 'h'}, std::vector<uint8_t>{202, 0xFF, 0xFF, 0xFF, 0xFB, 'h'},
                                       std::vector<uint8_t>{202, 0, 0}})
    {
        LogCapture log;
        DeliverFromMaster(bytes);
        EXPECT_FALSE(log.Contains("Message from master server")) << log.Text();
    }
    // From anyone else the same bytes are the manager's business.
    LogCapture log;
    Deliver({200, 0, 0, 0, 9}, RakNet::SystemAddress("127.0.0.1", 40001));
    EXPECT_TRUE(log.Contains("Unhandled message 200 from 127.0.0.1:40001"));
    EXPECT_EQ(Master().GetHostDatabaseID(), 258);
}

TEST_F(MasterServerTest, RegistrationRefusesWhatCannotBeRegistered)
{
    struct Case
    {
        const char* type;
        const char* name;
        const char* logged;
        const char* event;
    };
    const Case cases[] = {
        {"", "Game", "Empty game type given during host registration, aborting", "OnMasterServerEvent 0"},
        {kGameType, "", "Empty game name given during host registration, aborting", "OnMasterServerEvent 1"},
        {kGameType, "Game", "It's not possible to register a host until it is running.", "OnMasterServerEvent 2"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        g_Events.clear();
        Master().RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        EXPECT_EQ(g_Events, std::vector<std::string>{c.event});
        EXPECT_FALSE(Master().IsConnectingForRegistration());
    }
    LogCapture log;
    Master().QueryHostList("");
    EXPECT_TRUE(log.Contains("Empty game type given in QueryHostList(), aborting query."));
    EXPECT_FALSE(Master().IsQueryPending());
}

// A redirect on a client: the facilitator moves, the old master server is
// remembered and the query goes to the new one.
TEST_F(MasterServerTest, RedirectMovesQueriesAndTheFacilitator)
{
    Manager().SetDebugLevel(1);
    QueryAndWait();
    MasterServerFarSide second;
    second.AddGameType(kGameType);
    FillRow(*second.AddRow(kGameType), {"Moved", Slots({"10.2.2.2"}), 26000, "id-m", nullptr});
    const RakNet::SystemAddress facilitator("127.0.0.1", 50123);
    const RakNet::SystemAddress first = farSide.Address();
    RakNet::BitStream redirect;
    redirect.Write(uint8_t(201));
    NetworkManager::WriteAddress(redirect, second.Address());
    NetworkManager::WriteAddress(redirect, facilitator);
    ASSERT_TRUE(farSide.Send(std::vector<uint8_t>(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed()),
                             farSide.Peer().First(RakNet::kIdNewIncomingConnection)->from));

    LogCapture log;
    g_Events.clear();
    ASSERT_TRUE(FramesUntil([&] {
        second.Pump();
        return !g_Events.empty();
    }));
    EXPECT_EQ(g_Events, std::vector<std::string>{"OnMasterServerEvent 4"});
    EXPECT_EQ(Master().GetMasterServerAddress(), second.Address());
    EXPECT_EQ(Manager().GetPreviousMasterServerAddress(), first);
    EXPECT_EQ(Manager().GetFacilitatorAddress(), facilitator);
    EXPECT_EQ(Manager().GetPreviousFacilitatorAddress(), RakNet::SystemAddress(0u, 50005));
    EXPECT_TRUE(log.Contains("Redirecting master server host list queries to " + second.Address().ToString()));
    EXPECT_TRUE(log.Contains("Changing facilitator location to 127.0.0.1:50123"));
    ASSERT_EQ(Master().GetHostList().size(), 1u);
    EXPECT_EQ(Master().GetHostList()[0].gameName, "Moved");
}

TEST_F(MasterServerTest, IdleQueryPeerStopsAfterTwentySecondsAndQuitResets)
{
    QueryAndWait();
    s_Now += 20.0;
    Frame();
    EXPECT_TRUE(Master().GetQueryPeer()->IsActive());
    s_Now += 0.5;
    Frame();
    EXPECT_FALSE(Master().GetQueryPeer()->IsActive());

    Master().SetUpdateRate(3);
    Master().SetDedicatedServer(true);
    DeliverFromMaster({200, 0, 0, 0, 7});
    Master().NetworkOnApplicationQuit();
    EXPECT_TRUE(Master().GetHostList().empty());
    EXPECT_EQ(Master().GetMasterServerAddress(), RakNet::SystemAddress(0u, 23466));
    EXPECT_EQ(Master().GetHostDatabaseID(), -1);
    EXPECT_EQ(Master().GetUpdateRate(), 10);
    EXPECT_FALSE(Master().GetDedicatedServer());
    EXPECT_EQ(Master().GetGameType(), "");
}

// The built data's global managers hold the client with nothing stored.
TEST(MasterServerData, BuiltGlobalManagersHoldTheClientWithoutFields)
{
    EnsureClasses();
    std::ifstream in(std::string(VORLA_BUILT_PLAYER_DATA) + "/globalgamemanagers", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    CacheReaderBase* cacher = VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 256);
    ASSERT_EQ(file->InitializeReadFromCacher(cacher, 0), 0);
    auto found = file->GetObjects().find(kMasterServerInterface + 1);
    ASSERT_NE(found, file->GetObjects().end());
    EXPECT_EQ(file->GetTypes()[found->second.typeID].GetPersistentTypeID(), 155);
    EXPECT_EQ(found->second.byteSize, 0u);
    file->Release();
}

// Registration needs to know this machine's addresses: it runs in a child in
// a network namespace of its own, with loopback and, unless asked for
// loopback only, one more address on it.
namespace
{
const char* NamespaceKind()
{
    return std::getenv("VORLA_MASTER_SERVER_NAMESPACE");
}

bool NamespacesAllowed()
{
    int status = -1;
    RunCommand("unshare -rn true 2>/dev/null", &status);
    return status == 0;
}

int RunInNamespace(const std::string& filter, const std::string& kind, std::string* output)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return -1;
    self[length] = 0;
    const std::string extra = kind == "extra" ? " && ip addr add 10.9.8.7/32 dev lo" : "";
    const std::string command = "unshare -rn sh -c 'ip link set lo up" + extra + " && VORLA_MASTER_SERVER_NAMESPACE=" +
                                kind + " exec " + self + " --gtest_filter=" + filter + "' 2>&1";
    int status = -1;
    *output = RunCommand(command, &status);
    return status;
}

class MasterServerInNamespace : public MasterServerTest
{
protected:
    void SetUp() override
    {
        if (NamespaceKind() == nullptr)
            GTEST_SKIP() << "runs inside a network namespace of its own";
        MasterServerTest::SetUp();
        ASSERT_TRUE(Manager().StartServerForTests(4));
        Manager().SetMaxConnections(4);
    }
    // Registers and waits for the row and its identifier.
    void RegisterAndWait(const char* name, const char* comment)
    {
        Master().RegisterHost(kGameType, name, comment);
        EXPECT_TRUE(Master().IsConnectingForRegistration());
        ASSERT_TRUE(FramesUntil([&] { return Master().GetHostDatabaseID() != -1; }));
        EXPECT_TRUE(Master().IsRegistered());
        EXPECT_FALSE(Master().IsConnectingForRegistration());
    }
    const RakNet::DataTable::Row& Row() { return *farSide.Database().GetTable(kGameType)->GetRowByIndex(0); }
};
} // namespace

TEST(MasterServerNamespace, RegistrationRunsInANamespaceOfItsOwn)
{
    if (NamespaceKind() != nullptr)
        GTEST_SKIP() << "already inside";
    if (!NamespacesAllowed())
        GTEST_SKIP() << "network namespaces are not allowed on this machine";
    const std::pair<const char*, const char*> runs[] = {
        {"extra", "MasterServerInNamespace.RowIsSentOnceConnectedAndRefreshedOnlyWhenItChanges:"
                  "MasterServerInNamespace.OneCharacterNameIsNeverRefreshed:"
                  "MasterServerInNamespace.RedirectOnAServerRegistersWithTheNewMasterServer"},
        {"loopback", "MasterServerInNamespace.LoopbackOnlyRegistersWithoutAddresses"},
    };
    for (const auto& [kind, filter] : runs)
    {
        std::string output;
        EXPECT_EQ(0, RunInNamespace(filter, kind, &output)) << output;
        EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
        EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
    }
}

// The row goes out over the game peer once it is connected; a second
// registration within 2 s does nothing; a due refresh sends only a change;
// the manager's disconnect removes the row.
TEST_F(MasterServerInNamespace, RowIsSentOnceConnectedAndRefreshedOnlyWhenItChanges)
{
    if (std::string(NamespaceKind()) != "extra")
        GTEST_SKIP() << "needs an address besides loopback";
    Manager().SetDebugLevel(2);
    LogCapture log;
    RegisterAndWait("Bench", "two meters");
    EXPECT_TRUE(log.Contains("Attempting to connect to master server at " + farSide.Address().ToString()));
    EXPECT_TRUE(log.Contains("Sent host registration to master server, registering a non-NAT assisted game as\n"
                             " \"Bench\", 1, 5, not password protected, \"two meters\""));
    EXPECT_EQ(g_Events, std::vector<std::string>{"OnMasterServerEvent 3"});
    ASSERT_EQ(farSide.updates.size(), 1u);
    EXPECT_EQ(farSide.updates[0].sender, Manager().GetPeer()->GetInternalID());
    const RakNet::DataTable::Row& row = Row();
    EXPECT_EQ(Master().GetHostDatabaseID(), int(row.rowId));
    EXPECT_EQ(row.cells[4].GetNumeric(), 0);
    EXPECT_STREQ(row.cells[5].GetBytes(), "Bench");
    EXPECT_EQ(row.cells[6].GetNumeric(), 1);
    EXPECT_EQ(row.cells[7].GetNumeric(), 5);
    EXPECT_EQ(row.cells[8].GetNumeric(), 0);
    EXPECT_EQ(std::string(row.cells[9].GetBytes(), row.cells[9].GetLength()), Slots({"10.9.8.7"}));
    EXPECT_EQ(row.cells[10].GetNumeric(), Manager().GetPort());
    EXPECT_STREQ(row.cells[11].GetBytes(), "two meters");
    EXPECT_EQ(farSide.Database().LastProtocolVersion(), (std::array<uint8_t, 3>{2, 0, 0}));
    const double registeredAt = Master().GetLastHostUpdateTime();
    EXPECT_EQ(registeredAt, 100.0);

    // Within 2 s: nothing at all.
    s_Now += 1.5;
    Master().RegisterHost(kGameType, "Other", "");
    EXPECT_EQ(Master().GetGameName(), "Bench");
    EXPECT_FALSE(Master().IsConnectingForRegistration());

    // Due, unchanged: nothing sent, the time stays, so it is asked again each frame.
    s_Now = registeredAt + 10.5;
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(farSide.updates.size(), 1u);
    EXPECT_EQ(Master().GetLastHostUpdateTime(), registeredAt);

    // A password changes the row: the refresh names the row.
    Manager().GetPeer()->SetIncomingPassword("pw", 2);
    ASSERT_TRUE(FramesUntil([&] { return farSide.updates.size() == 2; }));
    EXPECT_FALSE(farSide.updates[1].added);
    EXPECT_EQ(farSide.updates[1].rowId, row.rowId);
    EXPECT_EQ(Row().cells[8].GetNumeric(), 1);
    EXPECT_EQ(Master().GetLastHostUpdateTime(), registeredAt + 10.5);
    EXPECT_TRUE(log.Contains("Sent host update to master server with identifier " + std::to_string(row.rowId)));

    Manager().Disconnect(100, true);
    EXPECT_FALSE(Master().IsRegistered());
    EXPECT_EQ(Master().GetHostDatabaseID(), -1);
    ASSERT_TRUE(PumpUntil({&farSide.Peer()}, [&] { return farSide.Database().GetTable(kGameType)->GetRowCount() == 0; }));
}

// A redirect on a server: the old master server is left and the row goes to
// the new one once the game peer is connected there.
TEST_F(MasterServerInNamespace, RedirectOnAServerRegistersWithTheNewMasterServer)
{
    if (std::string(NamespaceKind()) != "extra")
        GTEST_SKIP() << "needs an address besides loopback";
    Manager().SetDebugLevel(1);
    RegisterAndWait("Bench", "");
    const int firstID = Master().GetHostDatabaseID();
    MasterServerFarSide second;
    second.AddGameType(kGameType);
    // The new master server numbers its rows apart from the first.
    for (int i = 0; i < 5; ++i)
        second.AddRow(kGameType);
    RakNet::BitStream redirect;
    redirect.Write(uint8_t(201));
    NetworkManager::WriteAddress(redirect, second.Address());
    NetworkManager::WriteAddress(redirect, RakNet::SystemAddress("127.0.0.1", 50124));
    s_Now += 3.0;
    LogCapture log;
    ASSERT_TRUE(farSide.Send(std::vector<uint8_t>(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed()),
                             Manager().GetPeer()->GetInternalID()));
    ASSERT_TRUE(FramesUntil([&] {
        second.Pump();
        return !second.updates.empty() && Master().GetHostDatabaseID() != firstID;
    }));
    EXPECT_TRUE(log.Contains("Redirecting master server host updates to " + second.Address().ToString()));
    EXPECT_EQ(Manager().GetPreviousMasterServerAddress(), farSide.Address());
    EXPECT_EQ(Master().GetHostDatabaseID(), int(second.updates[0].rowId));
    EXPECT_TRUE(Master().IsRegistered());
    ASSERT_TRUE(FramesUntil([&] { return !Manager().GetPeer()->IsConnected(farSide.Address()); }));
}

TEST_F(MasterServerInNamespace, OneCharacterNameIsNeverRefreshed)
{
    if (std::string(NamespaceKind()) != "extra")
        GTEST_SKIP() << "needs an address besides loopback";
    RegisterAndWait("B", "");
    Manager().SetMaxConnections(9);
    s_Now += 60.0;
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(farSide.updates.size(), 1u);
    EXPECT_EQ(Row().cells[7].GetNumeric(), 5);
}

TEST_F(MasterServerInNamespace, LoopbackOnlyRegistersWithoutAddresses)
{
    if (std::string(NamespaceKind()) != "loopback")
        GTEST_SKIP() << "needs loopback alone";
    LogCapture log;
    RegisterAndWait("Bench", "");
    EXPECT_TRUE(log.Contains("Could not retrieve internal IP address. Host registration failed."));
    EXPECT_EQ(Row().cells[9].GetType(), RakNet::CellType::kBinary);
    EXPECT_FALSE(Row().cells[9].IsEmpty());
    EXPECT_EQ(Row().cells[9].GetLength(), 0u);
}
