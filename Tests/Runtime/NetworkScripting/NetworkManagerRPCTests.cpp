// The manager's remote procedure calls: network instantiation checked
// against the sender's groups, relayed and buffered by a server and replayed
// to players who join later, between kit peers on 127.0.0.1; the buffer's
// removal command; the instantiation message read from the Python writer's
// streams; script components told of their instantiation.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/NetworkingScripts.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"
#include "Tests/Runtime/NetworkScripting/NetworkScriptingTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace VorlaEngineScripts;

namespace
{
// One RPC a test peer received.
struct ReceivedRPC
{
    // Every test peer records into the same list; this pointer tells whose call it was.
    RakNet::PeerInterface* recipient;
    std::string name;
    std::string arguments;
    RakNet::Time timestamp;
};
// Shared by all peers of a test and emptied in SetUp, so its size counts the calls received by
// everybody together.
std::vector<ReceivedRPC> g_RPCs;

void RecordRPC(RakNet::RPCParameters* parameters)
{
    // The argument length is in bits and is rounded up to whole bytes: 9 bits give (9 + 7) / 8 = 2
    // bytes.
    g_RPCs.push_back({parameters->recipient, parameters->functionName,
                      Hex(parameters->input, (parameters->numberOfBitsOfData + 7) / 8), parameters->remoteTimestamp});
}

size_t RPCsTo(const TestPeer& peer, const char* name)
{
    // Counts only what this peer received; the comparison adds 0 or 1 for each recorded call.
    size_t count = 0;
    for (const ReceivedRPC& rpc : g_RPCs)
        count += rpc.recipient == peer.peer && rpc.name == name;
    return count;
}

const VorlaGUID kPrefabGUID(1, 2, 3, 4);
// The instantiation message of the prefab above: group, GUID, component
// index, position, rotation (x, y, z, w: a turn about y), view-ID count and IDs.
std::string InstantiationCommand(uint32_t group, const char* guid, int componentIndex, const char* viewIDs = "u32=0")
{
    // The GUID comes in as text so that a test can name an unknown asset. Component index 255 asks
    // for the game object itself, a smaller one for that component. The rotation has unit length
    // (0.36 + 0.64 = 1), so normalizing it would not change it.
    return "plain:u32=" + std::to_string(group) + "," + guid + ",u8=" + std::to_string(componentIndex) +
           ",f=1,f=2,f=3,f=0,f=0.6,f=0,f=0.8," + viewIDs;
}
// The four words of kPrefabGUID in the writer's notation; the two must stay equal for the lookup
// to find the prefab.
const char* const kGUIDWords = "u32=1,u32=2,u32=3,u32=4";

// Returns instance IDs rather than pointers, so a caller can destroy objects while it walks the
// list. The name must match exactly: the prefab "Prefab" is not counted among "Prefab(Clone)".
std::vector<int32_t> ClonesNamed(const char* name)
{
    dynamic_array<::Object*> objects(kMemTempAlloc);
    ::Object::FindObjectsOfType(TypeOf<GameObject>(), objects);
    std::vector<int32_t> found;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == name)
            found.push_back(object->GetInstanceID());
    return found;
}

// Sets the number alone and leaves the rest of the ID at its defaults; the log prints such an ID
// as "AllocatedID: 5".
NetworkViewID AllocatedID(uint32_t id)
{
    NetworkViewID viewID;
    viewID.id = id;
    return viewID;
}

// A script that hears of its instantiation.
struct InstantiatedScript
{
    // The parent's part lies at the start, in line with kClasses, which names MonoBehaviour as the
    // parent and gives the size of this struct as the instance size.
    MonoBehaviourScript base;
};
std::vector<std::string> g_Instantiations;
// Optional action run from inside the script message. It is global, so a test that sets it has to
// clear it again or later tests would run it too.
std::function<void()> g_OnInstantiate;
// Notes time, sender and view ID as one text: 4250 ms from an unknown sender without a view gives
// "4.250000 -1 0". The entry is added before the action runs, so a script that destroys its own
// object still leaves its trace.
void OnNetworkInstantiate(InstantiatedScript*, NetworkMessageInfoScript info)
{
    g_Instantiations.push_back(std::to_string(info.timestamp) + " " + std::to_string(info.sender.index) + " " +
                               std::to_string(info.viewID.id));
    if (g_OnInstantiate)
        g_OnInstantiate();
}
// The method's name and types are plain text while the thunk is bound to the function above, so a
// changed signature has to be changed in both places.
const DravikMethodDefinition kInstantiatedMethods[] = {
    {"OnNetworkInstantiate", "System.Void", "VorlaEngine.NetworkMessageInfo", kDravikMethodPublic,
     DravikInstanceThunkFor<&OnNetworkInstantiate>},
};
const DravikClassDefinition kClasses[] = {
    {"NetworkRPCTests", "Instantiated", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(InstantiatedScript), {},
     kInstantiatedMethods},
};
ScriptingClassPtr InstantiatedClass()
{
    // The static initializer registers the image and adds the class once per process; later tests
    // get the same image back instead of adding the class again.
    static DravikImage* image = [] {
        DravikImage* testImage = dravik_image_register("ScriptingTests.dll");
        dravik_image_add_classes(testImage, kClasses);
        return testImage;
    }();
    return dravik_class_from_name(image, "NetworkRPCTests", "Instantiated");
}

class NetworkManagerRPCTest : public NetworkRPCTest
{
protected:
    void SetUp() override
    {
        NetworkRPCTest::SetUp();
        g_RPCs.clear();
    }
    void TearDown() override
    {
        // Clones made by a remote call are never returned to the test, so they are found by name
        // and handed to Keep before the base class tears down.
        for (int32_t id : ClonesNamed("Prefab(Clone)"))
            Keep(id);
        NetworkRPCTest::TearDown();
    }
    bool UpdateUntil(std::initializer_list<TestPeer*> peers, const std::function<bool()>& condition)
    {
        // The manager is updated before every look at the condition, so the condition sees the
        // effect of the messages handled in the same round. The manager's own peer is not in the
        // list.
        return PumpUntil(peers, [&] {
            Manager().NetworkUpdate();
            return condition();
        });
    }
    // Connects the peer to the manager's server and registers it as a player;
    // the server's address as the peer sees it.
    RakNet::SystemAddress Join(TestPeer& client)
    {
        // The handlers are registered before connecting because buffered calls are replayed as
        // part of joining; registered later, they could miss the replay.
        client.peer->RegisterRPC("__RPCNetworkInstantiate", &RecordRPC);
        client.peer->RegisterRPC("__RPCNetworkDestroy", &RecordRPC);
        EXPECT_EQ(client.peer->Connect("127.0.0.1", Manager().GetPort(), "", 0), RakNet::ConnectResult::kStarted);
        EXPECT_TRUE(UpdateUntil({&client}, [&] { return client.Count(RakNet::kIdConnectionRequestAccepted) > 0; }));
        RakNet::SystemAddress server = client.First(RakNet::kIdConnectionRequestAccepted)->from;
        // A connection alone does not make a player. The manager adds one when it gets the 131
        // request, which is this byte followed by an int32.
        RakNet::BitStream request;
        request.Write(uint8_t(kNetRequestInit));
        request.Write(int32_t(1));
        EXPECT_NE(client.peer->Send(&request, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server, false), 0u);
        // Waiting for the answer means the player is registered on return, so callers can use
        // GetPlayers() at once and find the players in the order they joined.
        EXPECT_TRUE(UpdateUntil({&client}, [&] { return client.Count(kNetClientInit) > 0; }));
        return server;
    }
    // The root and its child carry no network views, so the messages for this prefab need no view
    // IDs.
    GameObject& Prefab()
    {
        GameObject& prefab = Object("Prefab");
        GameObject& child = Object("Child");
        child.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
        // Instantiation finds the prefab through this table alone; without the entry the message
        // would name an unknown asset.
        Manager().GetAssetToPrefab()[kPrefabGUID] = PPtr<GameObject>(&prefab);
        return prefab;
    }
    // A prefab with a view on its root and one on its child.
    GameObject& ViewedPrefab()
    {
        GameObject& prefab = CreateGameObject("Prefab", "Transform", "NetworkView", nullptr);
        GameObject& child = CreateGameObject("Child", "Transform", "NetworkView", nullptr);
        // These two objects are made with CreateGameObject to get their views, so they are handed
        // to Keep here.
        Keep(prefab.GetInstanceID());
        Keep(child.GetInstanceID());
        child.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
        Manager().GetAssetToPrefab()[kPrefabGUID] = PPtr<GameObject>(&prefab);
        return prefab;
    }
    ::Object* Instantiate(const std::string& command)
    {
        RakNet::BitStream stream = ReferenceStream(command);
        return Manager().NetworkInstantiateImpl(stream, RakNet::SystemAddress(0x0100007Fu, 9), 0);
    }
};
} // namespace

TEST_F(NetworkManagerRPCTest, InstantiationFromADisabledGroupIsNeitherMadeNorRelayed)
{
    Manager().SetDebugLevel(1);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    Prefab();
    TestPeer sender, other;
    const RakNet::SystemAddress server = Join(sender);
    Join(other);
    ASSERT_EQ(Manager().GetPlayers().size(), 2u);
    // The sender joined first and is therefore entry 0; the buffer later names it as player 1.
    const RakNet::SystemAddress senderAddress = Manager().GetPlayers()[0].playerAddress;
    // Clears bit 3 (the value 8) for this player only. Its calls in group 3 are refused from here
    // on, while all its other groups stay as they were.
    Manager().GetPlayerEntry(senderAddress)->mayReceiveGroups &= ~(1u << 3);

    LogCapture log;
    RakNet::BitStream disabled = ReferenceStream(InstantiationCommand(3, kGUIDWords, 255));
    // A fixed time that the kit's clock would hardly produce, so a relayed call that carries it
    // must have kept the sender's stamp.
    const RakNet::Time sentAt = 12345;
    ASSERT_TRUE(sender.peer->RPC("__RPCNetworkInstantiate", &disabled, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server,
                                 false, &sentAt));
    // A refused call sends nothing to anybody, so the log line is the only sign that it has been
    // handled.
    ASSERT_TRUE(UpdateUntil({&sender, &other}, [&] {
        return log.Contains("Network.Instantiate was ignored since the group of the network view is disabled.");
    }));
    EXPECT_TRUE(ClonesNamed("Prefab(Clone)").empty());
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());

    // Group 35 is group 3 again, modulo 32; group 4 is enabled: made, relayed
    // to the other player alone with the sender's time stamp, and buffered.
    RakNet::BitStream wrapped = ReferenceStream(InstantiationCommand(35, kGUIDWords, 255));
    // 35 modulo 32 is 3, the group switched off above, so this call must be refused as well.
    ASSERT_TRUE(sender.peer->RPC("__RPCNetworkInstantiate", &wrapped, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server,
                                 false, &sentAt));
    RakNet::BitStream enabled = ReferenceStream(InstantiationCommand(4, kGUIDWords, 255));
    ASSERT_TRUE(sender.peer->RPC("__RPCNetworkInstantiate", &enabled, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server,
                                 false, &sentAt));
    // Both calls use ordering channel 0, so once the second has reached the other player the first
    // has been dealt with. That is why two refusals and a single clone can be checked right away.
    ASSERT_TRUE(UpdateUntil({&sender, &other}, [&] { return RPCsTo(other, "__RPCNetworkInstantiate") > 0; }));
    EXPECT_EQ(log.Count("Network.Instantiate was ignored since the group of the network view is disabled."), 2u);
    EXPECT_EQ(ClonesNamed("Prefab(Clone)").size(), 1u);
    // The list covers every peer, so one entry in all also shows that the sender did not get its
    // own call back.
    ASSERT_EQ(g_RPCs.size(), 1u);
    // The arguments are passed on byte for byte, not written anew by the server.
    EXPECT_EQ(g_RPCs[0].arguments, Hex(enabled.GetData(), enabled.GetNumberOfBytesUsed()));
    EXPECT_EQ(g_RPCs[0].timestamp, sentAt);
    ASSERT_EQ(Manager().GetRPCBuffer().size(), 1u);
    EXPECT_EQ(Manager().GetRPCBuffer().front().sender, 1);
    EXPECT_EQ(Manager().GetRPCBuffer().front().group, 4u);
    EXPECT_TRUE(log.Contains("Added RPC '__RPCNetworkInstantiate' to buffer."));

    // A player joining later gets the buffered call replayed, stamped with
    // the kit's time of the replay.
    TestPeer late;
    // Taken before joining because the replay can happen while Join is still waiting. The stamp
    // has to lie between this time and now, which also rules out the sender's 12345.
    const RakNet::Time beforeJoin = RakNet::GetTimeMS();
    Join(late);
    ASSERT_TRUE(UpdateUntil({&sender, &other, &late}, [&] { return RPCsTo(late, "__RPCNetworkInstantiate") > 0; }));
    EXPECT_EQ(g_RPCs.back().arguments, Hex(enabled.GetData(), enabled.GetNumberOfBytesUsed()));
    EXPECT_GE(g_RPCs.back().timestamp, beforeJoin);
    EXPECT_LE(g_RPCs.back().timestamp, RakNet::GetTimeMS());

    // A destruction of a view nobody has is still passed on, without time stamp.
    RakNet::BitStream destroy;
    // The clone was made without view IDs, so no view has the ID 5.
    AllocatedID(5).Write(destroy);
    ASSERT_TRUE(sender.peer->RPC("__RPCNetworkDestroy", &destroy, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server, false,
                                 nullptr));
    ASSERT_TRUE(UpdateUntil({&sender, &other, &late}, [&] {
        return RPCsTo(other, "__RPCNetworkDestroy") > 0 && RPCsTo(late, "__RPCNetworkDestroy") > 0;
    }));
    EXPECT_TRUE(log.Contains("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 5' could not be located."));
    // The sender gets neither its destruction nor its instantiation back, not even after the
    // replay to the late player.
    EXPECT_EQ(RPCsTo(sender, "__RPCNetworkDestroy"), 0u);
    EXPECT_EQ(RPCsTo(sender, "__RPCNetworkInstantiate"), 0u);

    // Player -1, the zero view ID and a mask with every bit set put no limit on the removal.
    Manager().RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());
    // One call is removed although a destruction was relayed too: the destruction never went into
    // the buffer.
    EXPECT_TRUE(log.Contains("1 RPC function were removed with RemoveRPC"));
}

TEST_F(NetworkManagerRPCTest, InstantiationClonesThePrefabOrTheIndexedComponent)
{
    GameObject& prefab = Prefab();
    // Puts a Transform in the table under a second GUID, for the case where the asset is found but
    // is not a prefab.
    Manager().GetAssetToPrefab()[VorlaGUID(9, 9, 9, 9)] = PPtr<GameObject>(
        reinterpret_cast<GameObject*>(prefab.QueryComponent<Transform>()));
    // The root has one component, so index 0 is its Transform and index 1 is the first one out of
    // bounds.
    ASSERT_EQ(prefab.GetComponentCount(), 1);
    struct Case
    {
        std::string command;
        const char* made;   // class of the result; null: none
        const char* message;
    };
    // The last two messages are cut short: one announces 1000 view IDs and carries none, the other
    // ends after two of the four GUID words. Both must be reported with the sender's address and
    // make nothing.
    const Case cases[] = {
        {InstantiationCommand(0, kGUIDWords, 255), "GameObject", nullptr},
        {InstantiationCommand(0, kGUIDWords, 0), "Transform", nullptr},
        {InstantiationCommand(0, kGUIDWords, 1), nullptr, "Network.Instantiate component index is out of bounds."},
        {InstantiationCommand(0, "u32=1,u32=2,u32=3,u32=5", 255), nullptr,
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
        {InstantiationCommand(0, "u32=9,u32=9,u32=9,u32=9", 255), nullptr, "Network.Instantiate sent component but found asset is not a prefab."},
        {InstantiationCommand(0, kGUIDWords, 255, "u32=1000"), nullptr, "Malformed Network.Instantiate message from 127.0.0.1:9"},
        {"plain:u32=0,u32=1,u32=2", nullptr, "Malformed Network.Instantiate message from 127.0.0.1:9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        LogCapture log;
        ::Object* made = Instantiate(c.command);
        if (c.made == nullptr)
        {
            EXPECT_EQ(made, nullptr);
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetClassName(), c.made);
        // The cases make either a game object or a Transform, and the cast relies on that. A case
        // that asks for another component class needs its own way to the game object.
        GameObject& clone = made->Is<GameObject>() ? *static_cast<GameObject*>(made) : static_cast<Transform*>(made)->GetGameObject();
        Keep(clone.GetInstanceID());
        EXPECT_STREQ(clone.GetName(), "Prefab(Clone)");
        Transform& transform = *clone.QueryComponent<Transform>();
        EXPECT_EQ(transform.GetPosition(), Vector3f(1, 2, 3));
        const Quaternionf rotation = transform.GetRotation();
        // The rotation is compared with a tolerance because it may pick up rounding on its way
        // through the transform.
        EXPECT_NEAR(rotation.x, 0.0f, 1e-5f);
        EXPECT_NEAR(rotation.y, 0.6f, 1e-5f);
        EXPECT_NEAR(rotation.z, 0.0f, 1e-5f);
        EXPECT_NEAR(rotation.w, 0.8f, 1e-5f);
        // The hierarchy is cloned with the root even when only a component was asked for, and the
        // child keeps its plain name.
        ASSERT_EQ(transform.GetChildrenCount(), 1);
        EXPECT_STREQ(transform.GetChild(0).GetGameObject().GetName(), "Child");
        // A successful instantiation must log nothing at all.
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(NetworkManagerRPCTest, RemovalTakesTheCallsOfTheGroupsViewAndPlayer)
{
    Manager().SetDebugLevel(1);
    struct Case
    {
        int player;
        NetworkViewID viewID;
        uint32_t groups;
        std::string left;
    };
    // The buffer holds A (player 1, view 5, group 0), B (2, 5, 1), C (1, 6, 1) and D (2, 6, 2).
    // Removing player 1 takes A and C and leaves "BD"; view 6 takes C and D; group 1 takes B and
    // C. With all three limits given a call has to meet each of them, so only D goes.
    const Case cases[] = {
        {-1, NetworkViewID(), 0xFFFFFFFFu, ""},
        {1, NetworkViewID(), 0xFFFFFFFFu, "BD"},
        {-1, AllocatedID(6), 0xFFFFFFFFu, "AB"},
        {-1, NetworkViewID(), 1u << 1, "AD"},
        {2, AllocatedID(6), 1u << 2, "ABC"},
        // Group 33 is group 1.
        {-1, NetworkViewID(), 1u << 1, "AD"},
    };
    RakNet::BitStream arguments;
    arguments.Write(uint32_t(7));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.left);
        Manager().AddRPC("A", 1, AllocatedID(5), 0, arguments);
        // Only the last case puts B in group 33, which is 1 modulo 32. The case is recognised by
        // its place in the array, so a case added before it means changing this index.
        Manager().AddRPC("B", 2, AllocatedID(5), &c == &cases[5] ? 33 : 1, arguments);
        Manager().AddRPC("C", 1, AllocatedID(6), 1, arguments);
        Manager().AddRPC("D", 2, AllocatedID(6), 2, arguments);
        LogCapture log;
        Manager().RemoveRPCs(c.player, c.viewID, c.groups);
        std::string left;
        // Joins the names in buffer order, so the comparison also checks that the remaining calls
        // keep their order.
        for (const RPCMsg& message : Manager().GetRPCBuffer())
            left += message.name.c_str();
        EXPECT_EQ(left, c.left);
        // The number removed is four less what is left: "BD" gives 2, and the empty text gives 4.
        EXPECT_TRUE(log.Contains(std::to_string(4 - c.left.size()) + " RPC function were removed with RemoveRPC"));
        // Empties the buffer so that the next case starts from its own four calls.
        Manager().RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    }
    Manager().AddRPC("B", 2, AllocatedID(5), 1, arguments);
    LogCapture log;
    Manager().RemoveRPCs(2, AllocatedID(5), 0xFFFFFFFFu);
    EXPECT_TRUE(log.Contains("RPC B with AllocatedID: 5, player ID 2 and group 1, removed from RPC buffer."));

    // The command from a client (130): player -1, the zero view ID, every group.
    Manager().AddRPC("A", 1, AllocatedID(5), 0, arguments);
    Manager().AddRPC("B", 2, AllocatedID(6), 9, arguments);
    // 4294967295 is read as -1 for the player and as a mask with every bit set for the groups.
    RakNet::BitStream command = ReferenceStream("plain:u8=130,u32=4294967295,va=0,u32=4294967295");
    RakNet::Packet packet;
    // The packet points into the stream's own memory, so the stream has to live until the dispatch
    // is over.
    packet.data = const_cast<uint8_t*>(command.GetData());
    packet.length = uint32_t(command.GetNumberOfBytesUsed());
    packet.bitSize = packet.length * 8;
    Manager().DispatchPacket(&packet);
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());

    // A disconnect empties the buffer too.
    Manager().AddRPC("A", 1, AllocatedID(5), 0, arguments);
    Manager().Disconnect(0, true);
    EXPECT_TRUE(Manager().GetRPCBuffer().empty());
}

TEST_F(NetworkManagerRPCTest, AClientSendsTheRemovalToTheServer)
{
    Manager().SetDebugLevel(1);
    // The roles are swapped here: the test peer plays the server and the manager connects to it as
    // a client.
    TestPeer server;
    RakNet::SocketDescriptor descriptor;
    ASSERT_EQ(Manager().GetPeer()->Startup(2, 1, &descriptor, 1), RakNet::StartupResult::kStarted);
    ASSERT_EQ(Manager().Connect("127.0.0.1", server.Port(), ""), 0);
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return server.Count(kNetRequestInit) > 0; }));
    // The server's answer is written by hand: the message byte, three signed and then three
    // unsigned numbers. The manager reads them in this order.
    RakNet::BitStream init;
    init.Write(uint8_t(kNetClientInit));
    for (int32_t v : {1, 0, 3})
        init.Write(v);
    for (uint32_t v : {50u, 1u, 4u})
        init.Write(v);
    ASSERT_NE(server.peer->Send(&init, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server.First(kNetRequestInit)->from, false), 0u);
    // The manager counts as a client only after it has read the answer. Before that, RemoveRPCs
    // would not be tested in the client's role.
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return Manager().GetPeerType() == kNetworkClient; }));

    LogCapture log;
    Manager().RemoveRPCs(3, AllocatedID(9), 0xF0u);
    EXPECT_TRUE(log.Contains("Sent remove RPCs player command to server"));
    ASSERT_TRUE(UpdateUntil({&server}, [&] { return server.Count(kNetRemoveRPCs) > 0; }));
    // The command carries player, view ID and group mask in this order; 0xF0 is 240.
    RakNet::BitStream expected = ReferenceStream("plain:u8=130,u32=3,va=9,u32=240");
    const std::vector<uint8_t>& bytes = server.First(kNetRemoveRPCs)->bytes;
    EXPECT_EQ(Hex(bytes.data(), bytes.size()), Hex(expected.GetData(), expected.GetNumberOfBytesUsed()));
}

TEST_F(NetworkManagerRPCTest, InstantiationHandsTheReceivedViewIDsToTheClonesViewsInOrder)
{
    ViewedPrefab();
    struct Case
    {
        const char* viewIDs;
        uint32_t root, child;
        bool mismatch;
    };
    // IDs are handed out root first, then the child. With one ID too few the child's view stays at
    // 0; with one too many the 9 is dropped. Both are logged as a mismatch, but the clone is still
    // made.
    const Case cases[] = {
        {"u32=2,va=7,va=8", 7, 8, false},
        {"u32=1,va=7", 7, 0, true},
        {"u32=3,va=7,va=8,va=9", 7, 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewIDs);
        LogCapture log;
        ::Object* made = Instantiate(InstantiationCommand(0, kGUIDWords, 255, c.viewIDs));
        ASSERT_NE(made, nullptr);
        GameObject& clone = *static_cast<GameObject*>(made);
        Keep(clone.GetInstanceID());
        Transform& transform = *clone.QueryComponent<Transform>();
        EXPECT_EQ(clone.QueryComponent<NetworkView>()->GetViewID().id, c.root);
        EXPECT_EQ(transform.GetChild(0).GetGameObject().QueryComponent<NetworkView>()->GetViewID().id, c.child);
        EXPECT_EQ(log.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"), c.mismatch);
    }
}

TEST_F(NetworkManagerRPCTest, InstantiatedScriptsHearOfItWithTheSenderAndTime)
{
    GameObject& prefab = Prefab();
    // The child is reached through the prefab's Transform, since Prefab() returns only the root.
    GameObject& child = prefab.QueryComponent<Transform>()->GetChild(0).GetGameObject();
    core::string error;
    ASSERT_NE(AddScriptComponent(prefab, InstantiatedClass(), &error), nullptr) << error.c_str();
    ASSERT_NE(AddScriptComponent(child, InstantiatedClass(), &error), nullptr) << error.c_str();
    // A script component whose script is gone.
    ASSERT_NE(AddComponentUnchecked(child, TypeOf<MonoBehaviour>()), nullptr);
    // The list is global and may still hold entries from an earlier test.
    g_Instantiations.clear();
    LogCapture log;
    RakNet::BitStream stream = ReferenceStream(InstantiationCommand(0, kGUIDWords, 255));
    ::Object* made = Manager().NetworkInstantiateImpl(stream, RakNet::SystemAddress(0x0100007Fu, 9), 4250);
    ASSERT_NE(made, nullptr);
    // The root's component, then the child's; an unknown sender is player -1.
    EXPECT_EQ(g_Instantiations, (std::vector<std::string>{"4.250000 -1 0", "4.250000 -1 0"}));
    // The child's missing script is reported by the object's name, and the working script next to
    // it still got its message: that is the second entry above.
    EXPECT_TRUE(log.Contains("Network instantiated object, Child, has a missing script component attached")) << log.Text();
}

TEST_F(NetworkManagerRPCTest, AScriptThatDestroysTheCloneAtOnceEndsTheInstantiation)
{
    GameObject& prefab = Prefab();
    GameObject& child = prefab.QueryComponent<Transform>()->GetChild(0).GetGameObject();
    core::string error;
    // With two scripts on the root and one on the child there are three possible listeners, so the
    // single entry expected below shows that the round stopped after the first.
    ASSERT_NE(AddScriptComponent(prefab, InstantiatedClass(), &error), nullptr) << error.c_str();
    ASSERT_NE(AddScriptComponent(prefab, InstantiatedClass(), &error), nullptr) << error.c_str();
    ASSERT_NE(AddScriptComponent(child, InstantiatedClass(), &error), nullptr) << error.c_str();
    // The root's first script destroys the clone with its hierarchy at once:
    // nobody else hears of it, and none is returned.
    g_Instantiations.clear();
    // The clone already bears its final name when the scripts are told, so the action can find it
    // that way.
    g_OnInstantiate = [] {
        for (int32_t id : ClonesNamed("Prefab(Clone)"))
            Scripting::DestroyObjectFromScriptingImmediate(::Object::IDToPointer(id), false);
    };
    LogCapture log;
    RakNet::BitStream stream = ReferenceStream(InstantiationCommand(0, kGUIDWords, 255));
    ::Object* made = Manager().NetworkInstantiateImpl(stream, RakNet::SystemAddress(0x0100007Fu, 9), 0);
    // Cleared before the checks, so that nothing later in the process runs it.
    g_OnInstantiate = nullptr;
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(g_Instantiations.size(), 1u);
    EXPECT_TRUE(ClonesNamed("Prefab(Clone)").empty());
    // Ending early is not treated as an error, so nothing is logged.
    EXPECT_EQ(log.Text(), "");
}

TEST_F(NetworkManagerRPCTest, RemoteDestructionDestroysTheViewsGameObjectAndIsPassedOn)
{
    Manager().SetDebugLevel(2);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    ViewedPrefab();
    ::Object* made = Instantiate(InstantiationCommand(0, kGUIDWords, 255, "u32=2,va=7,va=8"));
    ASSERT_NE(made, nullptr);
    // The ID is kept instead of the pointer, because the pointer is of no use once the clone is
    // gone; looking up the ID then gives null.
    const int32_t cloneID = made->GetInstanceID();
    static_cast<GameObject*>(made)->QueryComponent<NetworkView>()->SetGroup(2);

    TestPeer sender, other;
    const RakNet::SystemAddress server = Join(sender);
    Join(other);
    SetIsWorldPlaying(true);
    LogCapture log;
    RakNet::BitStream destroy;
    AllocatedID(7).Write(destroy);
    ASSERT_TRUE(sender.peer->RPC("__RPCNetworkDestroy", &destroy, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server, false,
                                 nullptr));
    // An expectation rather than an assertion, so that the playing flag is set back even when the
    // wait fails.
    EXPECT_TRUE(UpdateUntil({&sender, &other}, [&] {
        // UpdateUntil updates only the network manager, so the condition runs the frame's delayed
        // calls itself, in case the destruction is waiting among them.
        GetDelayedCallManager().Update(DelayedCallManager::kDelayedFrame);
        return ::Object::IDToPointer(cloneID) == nullptr && RPCsTo(other, "__RPCNetworkDestroy") > 0;
    }));
    SetIsWorldPlaying(false);
    EXPECT_TRUE(log.Contains("Network destroying view ID 'AllocatedID: 7'"));
    EXPECT_FALSE(log.Contains("could not be located"));

    // Arguments without a view ID are dropped, not passed on; the next call still is.
    RakNet::BitStream unknown;
    AllocatedID(99).Write(unknown);
    // The null entry sends the call with no arguments at all. It goes first, so the arrival of the
    // second call proves that the malformed one has been handled.
    const RakNet::BitStream* const calls[] = {nullptr, &unknown};
    for (const RakNet::BitStream* arguments : calls)
        ASSERT_TRUE(sender.peer->RPC("__RPCNetworkDestroy", arguments, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, server,
                                     false, nullptr));
    // Two in all: the destruction of view 7 from before and the one of view 99. A relayed
    // malformed call would make it three.
    EXPECT_TRUE(UpdateUntil({&sender, &other}, [&] { return RPCsTo(other, "__RPCNetworkDestroy") == 2; }));
    EXPECT_TRUE(log.Contains("Malformed Network.Destroy message from " + Manager().GetPlayers()[0].playerAddress.ToString()));
    EXPECT_TRUE(log.Contains("View ID AllocatedID: 99 not found during lookup. Strange behaviour may occur"));
    EXPECT_EQ(RPCsTo(other, "__RPCNetworkDestroy"), 2u);
    EXPECT_EQ(RPCsTo(sender, "__RPCNetworkDestroy"), 0u);
}

namespace
{
// A 131 as it arrives: straight from `from`, or relayed by it (135) for `relayed`.
std::vector<uint8_t> JoinRequest(bool throughProxy, const RakNet::SystemAddress& relayed)
{
    RakNet::BitStream request;
    // Sent directly the request is 131 and an int32. Through a proxy it is 135, the client's
    // address, the same request, and one more int32 at the end.
    if (throughProxy)
    {
        request.Write(uint8_t(kNetProxyRelayed));
        NetworkManager::WriteAddress(request, relayed);
    }
    request.Write(uint8_t(kNetRequestInit));
    request.Write(int32_t(1));
    if (throughProxy)
        request.Write(int32_t(1));
    return std::vector<uint8_t>(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed());
}

// Takes the bytes by value because the packet needs memory it may write to, which then lives until
// the dispatch returns.
void Deliver(NetworkManager& manager, std::vector<uint8_t> bytes, const RakNet::SystemAddress& from)
{
    RakNet::Packet packet;
    packet.systemAddress = from;
    packet.data = bytes.data();
    packet.length = uint32_t(bytes.size());
    packet.bitSize = packet.length * 8;
    manager.DispatchPacket(&packet);
}
} // namespace

TEST_F(NetworkManagerRPCTest, BufferedCallsThatCannotGoOutAreReportedEachAndTheJoinGoesOn)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    RakNet::BitStream arguments;
    arguments.Write(uint32_t(7));
    // Two equal calls are buffered, so a replay that stopped at the first refusal would log its
    // message once and not twice.
    Manager().AddRPC("__RPCNetworkInstantiate", 1, NetworkViewID(), 0, arguments);
    Manager().AddRPC("__RPCNetworkInstantiate", 1, NetworkViewID(), 0, arguments);
    // Nobody listens at these addresses: every send is refused.
    const RakNet::SystemAddress stranger(0x0100007Fu, 40001), relayed(0x0100007Fu, 41234);
    struct Case
    {
        bool throughProxy;
        const char* message;
    };
    // Both requests come from the same address. The first makes it a player itself, the second
    // makes the relayed client one, so the relay further down has one direct and one proxied
    // player to reach.
    for (const Case& c : {Case{false, "Couldn't send buffered RPCs to client"}, Case{true, "Couldn't send buffered RPCs to proxied client"}})
    {
        SCOPED_TRACE(c.message);
        const size_t players = Manager().GetPlayers().size();
        LogCapture log;
        Deliver(Manager(), JoinRequest(c.throughProxy, relayed), stranger);
        EXPECT_EQ(log.Count(c.message), 2u);
        // The player is added even though none of its buffered calls could be sent.
        EXPECT_EQ(Manager().GetPlayers().size(), players + 1);
    }
    // A refused send leaves the calls in the buffer for the next player who joins.
    EXPECT_EQ(Manager().GetRPCBuffer().size(), 2u);

    // A relayed and buffered call (mode 5) to the same two: each refusal is
    // reported and the call still buffered; the log shows the low mode bits.
    Manager().SetDebugLevel(2);
    const RakNet::SystemAddress caller(0x0100007Fu, 40999);
    LogCapture log;
    // 5 is 4 + 1: the log shows the 1, and the call is buffered as well.
    Manager().PeformRPCRelayAll("Call", 5, AllocatedID(3), 0, 77, caller, arguments);
    EXPECT_TRUE(log.Contains("Relay RPC - name: Call - mode 1 - sender " + caller.ToString())) << log.Text();
    // The line break is part of the searched text; without it this would also match the message
    // that goes on with "through proxy".
    EXPECT_EQ(log.Count("Couldn't send RPC function 'Call'\n"), 1u);
    EXPECT_EQ(log.Count("Couldn't send RPC function 'Call' through proxy\n"), 1u);
    ASSERT_EQ(Manager().GetRPCBuffer().size(), 3u);
    EXPECT_EQ(Manager().GetRPCBuffer().back().name, "Call");
    // The caller's address belongs to no player, so the buffer names it -1.
    EXPECT_EQ(Manager().GetRPCBuffer().back().sender, -1);
}

TEST_F(NetworkManagerRPCTest, RelayedPlayersGetCallsThroughTheProxyWrappedForThem)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    Prefab();
    RakNet::BitStream enabled = ReferenceStream(InstantiationCommand(4, kGUIDWords, 255));
    // Buffered before anybody connects, so the first wrapped call the proxy sees has to come from
    // the replay.
    Manager().AddRPC("__RPCNetworkInstantiate", 0, NetworkViewID(), 4, enabled);

    // The proxy relays a client's request: the client is a relayed player and
    // the buffered call goes to the proxy as 134, the client's address, the call.
    TestPeer proxy, sender;
    // The proxy connects but sends no request of its own, so the one player counted further down
    // is the client behind it.
    ASSERT_EQ(proxy.peer->Connect("127.0.0.1", Manager().GetPort(), "", 0), RakNet::ConnectResult::kStarted);
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return proxy.Count(RakNet::kIdConnectionRequestAccepted) > 0; }));
    const RakNet::SystemAddress server = proxy.First(RakNet::kIdConnectionRequestAccepted)->from;
    const RakNet::SystemAddress client(0x0100007Fu, 41234);
    std::vector<uint8_t> request = JoinRequest(true, client);
    ASSERT_NE(proxy.peer->Send(reinterpret_cast<const char*>(request.data()), int(request.size()), RakNet::kHighPriority,
                               RakNet::kReliableOrdered, 0, server, false), 0u);
    // Goes through everything the proxy has received on each call, so it can be polled and its
    // size only grows. Byte 0 is the 134, bytes 1 to 6 are the address and byte 7 starts the
    // wrapped call; the size is checked before byte 7 is read.
    auto wrappedCalls = [&] {
        std::vector<std::string> calls;
        for (const ReceivedPacket& packet : proxy.received)
            if (packet.id() == kNetProxyMessage && packet.bytes.size() > 7 && packet.bytes[7] == RakNet::kIdRPC)
                calls.push_back(Hex(packet.bytes.data() + 1, 6));
        return calls;
    };
    ASSERT_TRUE(UpdateUntil({&proxy}, [&] { return wrappedCalls().size() == 1; }));
    // The client's address as the relay form writes it: complemented, then the port.
    RakNet::BitStream address;
    NetworkManager::WriteAddress(address, client);
    // Six bytes are compared: four of the address and two of the port.
    EXPECT_EQ(wrappedCalls()[0], Hex(address.GetData(), 6));
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    EXPECT_TRUE(Manager().GetPlayers()[0].relayed);

    // A direct player's instantiation reaches the relayed one the same way.
    Join(sender);
    ASSERT_TRUE(sender.peer->RPC("__RPCNetworkInstantiate", &enabled, RakNet::kHighPriority, RakNet::kReliableOrdered, 0,
                                 sender.First(RakNet::kIdConnectionRequestAccepted)->from, false, nullptr));
    // The replay already counted as one, so the second entry is the sender's new call. What the
    // sender itself receives while joining does not pass through the proxy and is not counted.
    ASSERT_TRUE(UpdateUntil({&proxy, &sender}, [&] { return wrappedCalls().size() == 2; }));
    EXPECT_EQ(wrappedCalls()[1], Hex(address.GetData(), 6));
}
