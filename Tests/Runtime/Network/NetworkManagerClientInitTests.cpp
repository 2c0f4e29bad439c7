// A client initialisation (129) is for clients: a server that receives one
// stays the server of the players it has.
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(NetworkManagerClientInit, AServerRefusesItAndKeepsItsPlayers)
{
    EnsureNetworkClassesForTests();
    NetworkManager* manager = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    const int32_t managerID = manager->GetInstanceID();
    SetManagerPtrInContext(kNetworkManager, manager);
    ASSERT_TRUE(manager->StartServerForTests(4));

    const RakNet::SystemAddress someone(0x0100007Fu, 40001);
    auto deliver = [&](std::vector<uint8_t> bytes) {
        RakNet::Packet packet;
        packet.systemAddress = someone;
        packet.data = bytes.data();
        packet.length = uint32_t(bytes.size());
        packet.bitSize = packet.length * 8;
        manager->DispatchPacket(&packet);
    };
    // Someone joins as player 1, then claims to be a server initialising us
    // as player 3 with batches of 50: 4 and 9.
    deliver({131, 0, 0, 0, 1});
    ASSERT_EQ(manager->GetPlayers().size(), 1u);
    LogCapture log;
    deliver({129, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 9});
    EXPECT_TRUE(log.Contains("Unhandled message 129 from 127.0.0.1:40001"));
    EXPECT_EQ(manager->GetPeerType(), kNetworkServer);
    EXPECT_EQ(manager->GetPlayerID(), 0);
    ASSERT_EQ(manager->GetPlayers().size(), 1u);
    EXPECT_EQ(manager->GetPlayers()[0].playerIndex, 1);

    SetManagerPtrInContext(kNetworkManager, nullptr);
    DestroySingleObject(Object::IDToPointer(managerID));
}
