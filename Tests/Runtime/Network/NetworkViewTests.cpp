// Network views: scope and initial-state bookkeeping, the state messages they
// send (checked bit by bit against the Python writer) and what the manager
// does with arriving ones, against kit peers on 127.0.0.1.
#include "Runtime/Network/NetworkView.h"

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
NetworkViewID SceneID(uint32_t id)
{
    NetworkViewID viewID;
    viewID.id = id;
    viewID.isSceneID = true;
    return viewID;
}

NetworkViewID AllocatedID(uint32_t id)
{
    NetworkViewID viewID;
    viewID.id = id;
    return viewID;
}

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

// A state message after its time stamp: "<bits> <hex>" of the ID onwards, as
// the Python writer prints it (its bit count rounded up to whole bytes).
std::string AfterTimeStamp(const ReceivedPacket& packet)
{
    if (packet.bytes.size() < 10 || packet.bytes[0] != RakNet::kIdTimestamp)
        return "not a time-stamped message";
    return Hex(packet.bytes.data() + 9, packet.bytes.size() - 9);
}

std::string ReferenceHex(const std::string& command)
{
    std::vector<std::string> lines = NetworkBitsReference({command});
    if (lines.size() != 1)
        return "no reference";
    return lines[0].substr(lines[0].find(' ') + 1);
}

std::string FloatText(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%.9g", double(value));
    return text;
}

size_t CountFor(const TestPeer& peer, uint8_t id)
{
    size_t count = 0;
    for (const ReceivedPacket& packet : peer.received)
        count += packet.bytes.size() > 9 && packet.bytes[0] == RakNet::kIdTimestamp && packet.bytes[9] == id;
    return count;
}

const ReceivedPacket* LastFor(const TestPeer& peer, uint8_t id)
{
    const ReceivedPacket* last = nullptr;
    for (const ReceivedPacket& packet : peer.received)
        if (packet.bytes.size() > 9 && packet.bytes[0] == RakNet::kIdTimestamp && packet.bytes[9] == id)
            last = &packet;
    return last;
}

class NetworkViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureNetworkClassesForTests();
        // Destroying game objects hands them to the batch-delete thread.
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        NetworkManager* manager = static_cast<NetworkManager*>(
            Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kNetworkManager, manager);
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjectIDs)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object);
        m_Clients.clear();
        SetManagerPtrInContext(kNetworkManager, nullptr);
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
    }
    NetworkManager& Manager() { return *static_cast<NetworkManager*>(Object::IDToPointer(m_ManagerID)); }

    // A game object whose view observes its transform; registered with the manager.
    int32_t MakeView(const NetworkViewID& viewID, int sync = kNetworkStateSyncReliableDeltaCompressed, int group = 0)
    {
        GameObject& gameObject = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
        m_GameObjectIDs.push_back(gameObject.GetInstanceID());
        NetworkView* view = gameObject.QueryComponent<NetworkView>();
        view->SetObserved(gameObject.QueryComponent<Transform>());
        view->SetStateSynchronization(sync);
        view->SetGroup(group);
        view->SetViewID(viewID);
        return view->GetInstanceID();
    }
    NetworkView& View(int32_t id) { return *static_cast<NetworkView*>(Object::IDToPointer(id)); }
    Transform& TransformOf(int32_t viewID) { return *View(viewID).GetGameObject().QueryComponent<Transform>(); }

    // A kit peer that connects to the manager's server and asks to join (131).
    TestPeer& JoinClient()
    {
        m_Clients.push_back(std::make_unique<TestPeer>());
        TestPeer& client = *m_Clients.back();
        EXPECT_EQ(client.peer->Connect("127.0.0.1", Manager().GetPort(), "", 0), RakNet::ConnectResult::kStarted);
        EXPECT_TRUE(UpdateUntil({&client}, [&] { return client.Count(RakNet::kIdConnectionRequestAccepted) > 0; }));
        RakNet::BitStream request;
        request.Write(uint8_t(kNetRequestInit));
        request.Write(int32_t(1));
        client.peer->Send(&request, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, ServerAddressOf(client), false);
        EXPECT_TRUE(UpdateUntil({&client}, [&] { return client.Count(kNetClientInit) > 0; }));
        return client;
    }
    static RakNet::SystemAddress ServerAddressOf(const TestPeer& client)
    {
        const ReceivedPacket* accepted = client.First(RakNet::kIdConnectionRequestAccepted);
        return accepted != nullptr ? accepted->from : RakNet::kUnassignedSystemAddress;
    }

    bool UpdateUntil(std::initializer_list<TestPeer*> peers, const std::function<bool()>& condition)
    {
        return PumpUntil(peers, [&] {
            Manager().NetworkUpdate();
            return condition();
        });
    }

    // Dispatches `stream` as if `from` had sent it.
    void Deliver(const RakNet::BitStream& stream, const RakNet::SystemAddress& from)
    {
        std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        RakNet::Packet packet;
        packet.systemAddress = from;
        packet.length = uint32_t(bytes.size());
        packet.bitSize = packet.length * 8;
        packet.data = bytes.data();
        Manager().DispatchPacket(&packet);
    }

    int32_t m_ManagerID = 0;
    std::vector<int32_t> m_GameObjectIDs;
    std::vector<std::unique_ptr<TestPeer>> m_Clients;
};
} // namespace

TEST_F(NetworkViewTest, ScopeAndInitialStateBitsGrowAsInitIndicesAppear)
{
    Manager().SetDebugLevel(1);
    const int32_t id = MakeView(SceneID(5));
    NetworkView& view = View(id);
    LogCapture log;

    // Beyond the set: in scope, and the set grows to hold the index.
    EXPECT_TRUE(view.CheckScope(3));
    EXPECT_TRUE(log.Contains("New scope index 3 is now in scope for SceneID: 5 Level Prefix: 0"));
    view.SetScope(3, false);
    EXPECT_TRUE(log.Contains("Scope index 3 is now out of scope for SceneID: 5 Level Prefix: 0"));
    EXPECT_FALSE(view.CheckScope(3));
    // Indices below the new one were added clear.
    EXPECT_FALSE(view.CheckScope(1));

    // Recording "not sent" beyond the set changes nothing; "sent" grows it silently.
    view.SetInitState(6, false);
    EXPECT_FALSE(view.GetInitStateSent(6));
    view.SetInitState(6, true);
    EXPECT_TRUE(view.GetInitStateSent(6));
    EXPECT_FALSE(log.Contains("Initial state being sent to index 6"));
    view.SetInitState(6, false);
    EXPECT_TRUE(log.Contains("Initial state being sent to index 6"));
    EXPECT_FALSE(view.GetInitStateSent(6));
}

TEST_F(NetworkViewTest, UnmovedDeltaTransformSendsNothingWhileANewPlayerGetsItsInitialState)
{
    Manager().SetDebugLevel(2);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& first = JoinClient();
    const int32_t id = MakeView(SceneID(5));
    TransformOf(id).SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    const RakNet::SystemAddress self = Manager().GetPeer()->GetInternalID();
    EXPECT_EQ(View(id).GetOwnerAddress(), self);

    LogCapture log;
    View(id).Send(self, true);
    ASSERT_TRUE(PumpUntil({&first}, [&] { return CountFor(first, kNetStateInitial) == 1; }));
    // 128, the view ID, then every value changed against the empty previous state.
    EXPECT_EQ(AfterTimeStamp(*LastFor(first, kNetStateInitial)),
              ReferenceHex("plain:u8=128,vs=0:5,b=1,f=1,b=1,f=2,b=1,f=3,b=0,b=0,b=0,b=1,f=1,b=1,f=1,b=1,f=1,b=1,f=1"));
    EXPECT_TRUE(log.Contains("Sending generic initial state update, broadcast on, view ID 'SceneID: 5 Level Prefix: 0'\n"));

    // Unmoved: the first player is sent nothing, the second gets its initial state.
    TestPeer& second = JoinClient();
    View(id).Send(self, true);
    ASSERT_TRUE(PumpUntil({&first, &second}, [&] { return CountFor(second, kNetStateInitial) == 1; }));
    View(id).Send(self, true);

    // 0.00002 is beyond the position's maximum delta: both are sent the one changed value.
    Vector3f moved(1.00002f, 2, 3);
    TransformOf(id).SetLocalTRS(moved, Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    View(id).Send(self, true);
    ASSERT_TRUE(PumpUntil({&first, &second}, [&] {
        return CountFor(first, kNetStateUpdate) == 1 && CountFor(second, kNetStateUpdate) == 1;
    }));
    const std::string update = ReferenceHex("plain:u8=127,vs=0:5,b=1,f=" + FloatText(moved.x) + ",b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0");
    EXPECT_EQ(AfterTimeStamp(*LastFor(first, kNetStateUpdate)), update);
    EXPECT_EQ(AfterTimeStamp(*LastFor(second, kNetStateUpdate)), update);
    // Delivery is ordered per channel: had an unmoved pass sent anything, it
    // would have come before the update.
    EXPECT_EQ(CountFor(first, kNetStateInitial), 1u);
    EXPECT_EQ(CountFor(second, kNetStateInitial), 1u);
    EXPECT_EQ(log.Count("Sending generic state update, broadcast on"), 1u);

    // A drift within the maximum delta is not sent, the recorded value stays.
    TransformOf(id).SetLocalTRS(Vector3f(1.000025f, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    const dynamic_array<uint8_t> before(View(id).GetLastSentState(), kMemTempAlloc);
    View(id).Send(self, true);
    EXPECT_EQ(log.Count("Sending generic state update, broadcast on"), 1u);
    EXPECT_TRUE(View(id).GetLastSentState() == before);

    // Disconnecting frees the initial-state bits: the next connection starts over.
    Manager().Disconnect(0, true);
    EXPECT_FALSE(View(id).GetInitStateSent(0));
    EXPECT_FALSE(View(id).GetInitStateSent(1));
}

TEST_F(NetworkViewTest, PlainModeSendsEveryPassAndKeepsNoState)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& client = JoinClient();
    const int32_t id = MakeView(SceneID(7), kNetworkStateSyncUnreliable);
    const RakNet::SystemAddress self = Manager().GetPeer()->GetInternalID();
    for (int pass = 0; pass < 3; ++pass)
        View(id).Send(self, true);
    EXPECT_TRUE(View(id).GetLastSentState().empty());
    // Unreliable sends may be lost; the reliable initial state is not, and
    // at least one plain update follows it on loopback.
    ASSERT_TRUE(PumpUntil({&client}, [&] { return CountFor(client, kNetStateInitial) == 1 && CountFor(client, kNetStateUpdate) >= 1; }));
    EXPECT_EQ(AfterTimeStamp(*LastFor(client, kNetStateUpdate)),
              ReferenceHex("plain:u8=127,vs=0:7,f=0,f=0,f=0,f=0,f=0,f=0,f=1,f=1,f=1,f=1"));
}

TEST_F(NetworkViewTest, ArrivingStatesNeedAnInitialStateAndAnEnabledGroup)
{
    Manager().SetDebugLevel(1);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& client = JoinClient();
    const RakNet::SystemAddress from = Manager().GetPlayers()[0].playerAddress;
    const int32_t id = MakeView(SceneID(5), kNetworkStateSyncReliableDeltaCompressed, 3);
    // The client's messages as the Python writer makes them: time 5000 ms.
    auto message = [](const std::string& command) {
        std::string hex = ReferenceHex("plain:u8=27,u32=0,u32=5000," + command);
        RakNet::BitStream stream;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            stream.Write(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return stream;
    };
    const RakNet::BitStream initial = message("u8=128,vs=0:5,b=1,f=1,b=1,f=2,b=1,f=3,b=0,b=0,b=0,b=1,f=1,b=1,f=1,b=1,f=1,b=1,f=1");
    const RakNet::BitStream update = message("u8=127,vs=0:5,b=0,b=1,f=4,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0");

    LogCapture log;
    Deliver(update, from);
    EXPECT_TRUE(log.Contains("Received state update for view ID SceneID: 5 Level Prefix: 0 but no initial state has ever been "
                             "sent. Ignoring message.\n"));
    EXPECT_EQ(TransformOf(id).GetLocalPosition(), Vector3f(0, 0, 0));

    // The sender's groups: bit 3 cleared drops the update, whatever else it holds.
    Manager().GetPlayerEntry(from)->mayReceiveGroups = ~(1u << 3);
    Deliver(initial, from);
    EXPECT_TRUE(log.Contains("Received state update for view 'SceneID: 5 Level Prefix: 0' and ignored it because the channel 3 "
                             "is disabled.\n"));
    EXPECT_FALSE(View(id).GetInitialStateReceived());
    // Groups count modulo 32: 35 is channel 3 too.
    View(id).SetGroup(35);
    Deliver(initial, from);
    EXPECT_TRUE(log.Contains("ignored it because the channel 35 is disabled.\n"));
    EXPECT_FALSE(View(id).GetInitialStateReceived());
    // A sender that is no player is no better.
    Manager().GetPlayerEntry(from)->mayReceiveGroups = 0xFFFFFFFFu;
    Deliver(initial, RakNet::SystemAddress(0x0100007Fu, 40009));
    EXPECT_EQ(log.Count("is disabled.\n"), 3u);
    EXPECT_FALSE(View(id).GetInitialStateReceived());

    // Enabled: the initial state is applied, then the update on top of it.
    Deliver(initial, from);
    EXPECT_TRUE(View(id).GetInitialStateReceived());
    EXPECT_EQ(TransformOf(id).GetLocalPosition(), Vector3f(1, 2, 3));
    Deliver(update, from);
    EXPECT_EQ(TransformOf(id).GetLocalPosition(), Vector3f(1, 4, 3));
    EXPECT_EQ(TransformOf(id).GetLocalScale(), Vector3f(1, 1, 1));

    // An unknown view ID is logged twice: by the lookup and by the handler.
    Deliver(message("u8=127,vs=0:6,b=0"), from);
    EXPECT_TRUE(log.Contains("View ID SceneID: 6 Level Prefix: 0 not found during lookup. Strange behaviour may occur"));
    EXPECT_TRUE(log.Contains("Received state update for view id' SceneID: 6 Level Prefix: 0' but the NetworkView doesn't exist"));
    (void)client;
}

TEST_F(NetworkViewTest, UnsupportedOrMissingObservedComponentsAreReported)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& client = JoinClient();
    const RakNet::SystemAddress from = Manager().GetPlayers()[0].playerAddress;
    const int32_t id = MakeView(SceneID(5), kNetworkStateSyncUnreliable);
    RakNet::BitStream stream;
    LogCapture log;

    // A view observing itself: no serializer for that class.
    View(id).SetObserved(&View(id));
    EXPECT_FALSE(View(id).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate));
    EXPECT_TRUE(log.Contains("Network View synchronization of  NetworkView is not supported. Pack the state manually from a script."));
    Deliver(stream, from);
    EXPECT_TRUE(log.Contains("Network View synchronization error. Received packet but the observed class is not supported as a "
                             "synchronization type"));

    View(id).SetObserved(nullptr);
    EXPECT_FALSE(View(id).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate));
    Deliver(stream, from);
    EXPECT_TRUE(log.Contains("Receiving state for an object whose network view exists but the observed object no longer exists"));
    (void)client;
}

TEST_F(NetworkViewTest, ClientSendsOnlyItsOwnViewsAndOnlyToTheServer)
{
    TestPeer server;
    ASSERT_TRUE(server.started);
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), ""), 0);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return server.Count(kNetRequestInit) > 0; }));
    // 129: version 1, server 0, this client 3, batches of 50 numbered 4 and 9.
    RakNet::BitStream init;
    init.Write(uint8_t(kNetClientInit));
    for (int32_t v : {1, 0, 3})
        init.Write(v);
    for (uint32_t v : {50u, 2u, 4u, 9u})
        init.Write(v);
    server.peer->Send(&init, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server.First(kNetRequestInit)->from, false);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetPeerType() == kNetworkClient; }));

    // Registered first, so in a round its message would go before the owned one's.
    const int32_t others = MakeView(AllocatedID(100));
    const int32_t own = MakeView(AllocatedID(200));
    EXPECT_EQ(View(others).GetOwnerAddress().binaryAddress, 0u);
    EXPECT_EQ(View(own).GetOwnerAddress(), Manager().GetPeer()->GetInternalID());

    ASSERT_TRUE(UpdateUntil({&server}, [&] { return CountFor(server, kNetStateInitial) > 0; }));
    TransformOf(others).SetLocalTRS(Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    TransformOf(own).SetLocalTRS(Vector3f(6, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return CountFor(server, kNetStateUpdate) > 0; }));

    std::vector<std::string> viewIDs;
    for (const ReceivedPacket& packet : server.received)
        if (packet.bytes.size() > 11 && packet.bytes[0] == RakNet::kIdTimestamp)
        {
            EXPECT_EQ(packet.from, server.First(kNetRequestInit)->from);
            viewIDs.push_back(Hex(packet.bytes.data() + 10, 2));
        }
    const std::string ownID = ReferenceHex("alloc:200");
    EXPECT_EQ(viewIDs, (std::vector<std::string>{ownID, ownID}));
}

TEST_F(NetworkViewTest, ClientRefusesUpdatesForItsOwnViewsAndFromStrangers)
{
    TestPeer server;
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), ""), 0);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return server.Count(kNetRequestInit) > 0; }));
    RakNet::BitStream init;
    init.Write(uint8_t(kNetClientInit));
    for (int32_t v : {1, 0, 3})
        init.Write(v);
    for (uint32_t v : {50u, 1u, 4u})
        init.Write(v);
    server.peer->Send(&init, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server.First(kNetRequestInit)->from, false);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetPeerType() == kNetworkClient; }));
    const int32_t own = MakeView(AllocatedID(200), kNetworkStateSyncUnreliable);
    const int32_t others = MakeView(AllocatedID(20), kNetworkStateSyncUnreliable);
    TransformOf(others).SetLocalTRS(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));

    Manager().SetDebugLevel(1);
    LogCapture log;
    RakNet::BitStream stream;
    View(own).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate);
    Deliver(stream, Manager().GetServerAddress());
    EXPECT_TRUE(log.Contains("State update for an object this players owns has been received. Packet was ignored."));

    // Another system's update for the server's view: it is no player, so no group of its is enabled.
    View(others).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate);
    TransformOf(others).SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    const RakNet::SystemAddress server_ = Manager().GetServerAddress();
    Deliver(stream, RakNet::SystemAddress(server_.binaryAddress, uint16_t(server_.port + 1)));
    EXPECT_TRUE(log.Contains("and ignored it because the channel 0 is disabled.\n"));
    EXPECT_EQ(TransformOf(others).GetLocalPosition(), Vector3f(0, 0, 0));
    // From the server it is applied.
    Deliver(stream, Manager().GetServerAddress());
    EXPECT_EQ(TransformOf(others).GetLocalPosition(), Vector3f(1, 0, 0));
}

TEST_F(NetworkViewTest, ViewIDsAreAssignedDepthFirstWhileTheyLast)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    // root (2 views) -> child A (1 view) -> grandchild (1 view); child B (1 view)
    const int32_t root = MakeView(SceneID(1));
    GameObject& rootObject = View(root).GetGameObject();
    AddComponent(rootObject, "NetworkView");
    auto child = [&](Transform& parent) -> NetworkView& {
        const int32_t id = MakeView(SceneID(1));
        TransformOf(id).SetParent(&parent, Transform::kSetParentKeepLocalPose);
        return View(id);
    };
    NetworkView& a = child(*rootObject.QueryComponent<Transform>());
    NetworkView& grandchild = child(*a.GetGameObject().QueryComponent<Transform>());
    NetworkView& b = child(*rootObject.QueryComponent<Transform>());
    Transform& top = *rootObject.QueryComponent<Transform>();

    int count = 0;
    GetSetNetworkViewIDs(top, nullptr, count, false);
    EXPECT_EQ(count, 5);

    const NetworkViewID ids[] = {AllocatedID(10), AllocatedID(11), AllocatedID(12), AllocatedID(13), AllocatedID(14)};
    count = 5;
    GetSetNetworkViewIDs(top, ids, count, true);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(View(root).GetViewID(), ids[0]);
    EXPECT_EQ(static_cast<NetworkView&>(rootObject.GetComponentAtIndex(2)).GetViewID(), ids[1]);
    EXPECT_EQ(a.GetViewID(), ids[2]);
    EXPECT_EQ(grandchild.GetViewID(), ids[3]);
    EXPECT_EQ(b.GetViewID(), ids[4]);

    // Too few IDs: the walk stops at the first view without one.
    count = 3;
    GetSetNetworkViewIDs(top, ids + 1, count, true);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(grandchild.GetViewID(), ids[3]);
    EXPECT_EQ(a.GetViewID(), ids[3]);
}

TEST_F(NetworkViewTest, ServerRoundsSendEachViewToEveryoneButItsOwner)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& first = JoinClient();
    TestPeer& second = JoinClient();
    // Allocated 10 is in batch 0, the first client's; registered first, so
    // its message would go before the server's view's in a round.
    const int32_t clients = MakeView(AllocatedID(10));
    const int32_t servers = MakeView(SceneID(5));
    EXPECT_EQ(View(clients).GetOwnerAddress(), Manager().GetPlayers()[0].playerAddress);

    ASSERT_TRUE(UpdateUntil({&first, &second}, [&] {
        return CountFor(first, kNetStateInitial) >= 1 && CountFor(second, kNetStateInitial) >= 2;
    }));
    auto viewIDsOf = [](const TestPeer& peer) {
        std::vector<std::string> ids;
        for (const ReceivedPacket& packet : peer.received)
            if (packet.bytes.size() > 11 && packet.bytes[0] == RakNet::kIdTimestamp)
                ids.push_back(Hex(packet.bytes.data() + 10, 2));
        return ids;
    };
    const std::string clientsID = ReferenceHex("alloc:10"), serversID = ReferenceHex("scene:0:5");
    EXPECT_EQ(viewIDsOf(first), std::vector<std::string>{serversID});
    EXPECT_EQ(viewIDsOf(second), (std::vector<std::string>{clientsID, serversID}));
    (void)servers;
}

TEST_F(NetworkViewTest, RelayedPlayersGetTheirStatesThroughTheProxy)
{
    Manager().SetDebugLevel(2);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer proxy;
    ASSERT_EQ(proxy.peer->Connect("127.0.0.1", Manager().GetPort(), "", 0), RakNet::ConnectResult::kStarted);
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return proxy.Count(RakNet::kIdConnectionRequestAccepted) > 0; }));
    // The proxy relays a client's 131 (proxy version 7, protocol version 1).
    const RakNet::SystemAddress relayedClient(0x0100007Fu, 41234);
    RakNet::BitStream relayed;
    relayed.Write(uint8_t(kNetProxyRelayed));
    NetworkManager::WriteAddress(relayed, relayedClient);
    relayed.Write(uint8_t(kNetRequestInit));
    relayed.Write(int32_t(7));
    relayed.Write(int32_t(1));
    proxy.peer->Send(&relayed, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, ServerAddressOf(proxy), false);
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return Manager().GetPlayers().size() == 1; }));
    ASSERT_TRUE(Manager().GetPlayers()[0].relayed);

    const int32_t id = MakeView(SceneID(5));
    LogCapture log;
    View(id).Send(Manager().GetPeer()->GetInternalID(), true);
    auto relayedState = [&]() -> const ReceivedPacket* {
        for (const ReceivedPacket& packet : proxy.received)
            if (packet.id() == kNetProxyMessage && packet.bytes.size() > 16 && packet.bytes[7] == RakNet::kIdTimestamp)
                return &packet;
        return nullptr;
    };
    ASSERT_TRUE(PumpUntil({&proxy}, [&] { return relayedState() != nullptr; }));
    const ReceivedPacket& packet = *relayedState();
    // 134, the client's address (complemented, then the port), then the whole 128.
    EXPECT_EQ(Hex(packet.bytes.data(), 7), "8680fffffea112");
    EXPECT_EQ(Hex(packet.bytes.data() + 16, packet.bytes.size() - 16),
              ReferenceHex("plain:u8=128,vs=0:5,b=0,b=0,b=0,b=0,b=0,b=0,b=1,f=1,b=1,f=1,b=1,f=1,b=1,f=1"));
    EXPECT_TRUE(log.Contains("Sending initial state relay message through proxy, destination is 127.0.0.1:41234"));
}

TEST_F(NetworkViewTest, PlayerReusingAFreedInitIndexGetsAnInitialStateAgain)
{
    Manager().SetDebugLevel(1);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& leaving = JoinClient();
    const int32_t id = MakeView(SceneID(5));
    const RakNet::SystemAddress self = Manager().GetPeer()->GetInternalID();
    View(id).Send(self, true);
    ASSERT_TRUE(PumpUntil({&leaving}, [&] { return CountFor(leaving, kNetStateInitial) == 1; }));
    ASSERT_TRUE(View(id).GetInitStateSent(0));

    leaving.peer->CloseConnection(ServerAddressOf(leaving), true);
    ASSERT_TRUE(UpdateUntil({&leaving}, [&] { return Manager().GetPlayers().empty(); }));
    // Scoped out before it left: the index comes back in scope, with no initial state sent.
    View(id).SetScope(0, false);
    LogCapture log;
    TestPeer& joining = JoinClient();
    ASSERT_EQ(Manager().GetPlayers()[0].initIndex, 0);
    EXPECT_TRUE(log.Contains("Initial state being sent to index 0"));
    EXPECT_FALSE(View(id).GetInitStateSent(0));
    EXPECT_TRUE(View(id).CheckScope(0));
    View(id).Send(self, true);
    ASSERT_TRUE(PumpUntil({&joining}, [&] { return CountFor(joining, kNetStateInitial) == 1; }));
    EXPECT_EQ(CountFor(joining, kNetStateUpdate), 0u);
}

TEST_F(NetworkViewTest, RefusedSendsAreLoggedAndTheOtherPlayersStillGetTheirs)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    TestPeer& first = JoinClient();
    TestPeer& second = JoinClient();
    const int32_t id = MakeView(SceneID(5));
    // The first player's entry names an address the kit has no connection to.
    const RakNet::SystemAddress gone(0x0100007Fu, 40011);
    Manager().GetPlayerEntry(Manager().GetPlayers()[0].playerAddress)->playerAddress = gone;
    // Only a proxied client marks its states for the proxy, not a server using one.
    Manager().SetUseProxy(true);
    const RakNet::SystemAddress self = Manager().GetPeer()->GetInternalID();

    LogCapture log;
    View(id).Send(self, true);
    EXPECT_TRUE(log.Contains("Failed to send initial update"));
    ASSERT_TRUE(PumpUntil({&first, &second}, [&] { return CountFor(second, kNetStateInitial) == 1; }));

    TransformOf(id).SetLocalTRS(Vector3f(0, 1, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    View(id).Send(self, true);
    EXPECT_TRUE(log.Contains("Failed to send state update"));
    EXPECT_FALSE(log.Contains("relayed"));
    ASSERT_TRUE(PumpUntil({&first, &second}, [&] { return CountFor(second, kNetStateUpdate) == 1; }));
    EXPECT_EQ(AfterTimeStamp(*LastFor(second, kNetStateUpdate)),
              ReferenceHex("plain:u8=127,vs=0:5,b=0,b=1,f=1,b=0,b=0,b=0,b=0,b=0,b=0,b=0,b=0"));
    EXPECT_EQ(CountFor(first, kNetStateInitial) + CountFor(first, kNetStateUpdate), 0u);
}

TEST_F(NetworkViewTest, AProxiedClientMarksItsStatesForTheProxy)
{
    TestPeer server;
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), ""), 0);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return server.Count(kNetRequestInit) > 0; }));
    RakNet::BitStream init;
    init.Write(uint8_t(kNetClientInit));
    for (int32_t v : {1, 0, 3})
        init.Write(v);
    for (uint32_t v : {50u, 1u, 4u})
        init.Write(v);
    server.peer->Send(&init, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server.First(kNetRequestInit)->from, false);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetPeerType() == kNetworkClient; }));
    const int32_t own = MakeView(AllocatedID(200), kNetworkStateSyncUnreliable);

    struct Case
    {
        bool useProxy;
        const char* head;
    };
    for (const Case& c : {Case{false, "1b"}, Case{true, "851b"}})
    {
        Manager().SetUseProxy(c.useProxy);
        RakNet::BitStream stream;
        View(own).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate);
        const std::string hex = Hex(stream.GetData(), stream.GetNumberOfBytesUsed());
        const size_t head = strlen(c.head);
        EXPECT_EQ(hex.substr(0, head), c.head) << c.useProxy;
        // After the 8-byte time: the update, the view ID and the plain transform.
        EXPECT_EQ(hex.substr(head + 16), ReferenceHex("plain:u8=127,va=200,f=0,f=0,f=0,f=0,f=0,f=0,f=1,f=1,f=1,f=1")) << c.useProxy;
    }
}

TEST_F(NetworkViewTest, EachTransformValueHasItsOwnMaximumDelta)
{
    const int32_t id = MakeView(SceneID(5));
    const Vector3f position(1, 0, 0), scale(1, 1, 1);
    const Quaternionf rotation(0, 0, 0, 1);
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        bool changed;
    };
    const Case cases[] = {
        {"position within 1e-05", Vector3f(1.000005f, 0, 0), rotation, scale, false},
        {"position beyond 1e-05", Vector3f(1.000015f, 0, 0), rotation, scale, true},
        {"rotation within 1e-04", position, Quaternionf(0.00005f, 0, 0, 1), scale, false},
        {"rotation beyond 1e-04", position, Quaternionf(0.00015f, 0, 0, 1), scale, true},
        {"scale within 1e-05", position, rotation, Vector3f(1, 1, 1.000005f), false},
        {"scale beyond 1e-05", position, rotation, Vector3f(1, 1, 1.000015f), true},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        dynamic_array<uint8_t> previous(kMemTempAlloc), next(kMemTempAlloc);
        TransformOf(id).SetLocalTRS(position, rotation, scale);
        View(id).Pack(stream, &previous, nullptr, 0, kNetStateInitial);
        TransformOf(id).SetLocalTRS(c.position, c.rotation, c.scale);
        EXPECT_EQ(View(id).Pack(stream, &next, previous.data(), int(previous.size()), kNetStateUpdate), c.changed) << c.name;
    }
}
