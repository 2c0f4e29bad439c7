// The network manager's connection tester and ping queue: the tester it
// makes runs on the manager's clock and frames, a connect-back reaches the
// game peer as a new incoming connection from the tester's address, and the
// pings go to jobs one at a time.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Ping.h"
#include "Tests/Runtime/Network/FarSides/ConnectionTesterService.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
double s_Now = 500.0;
double VirtualClock()
{
    return s_Now;
}

class NetworkServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureNetworkClassesForTests();
        s_Now = 500.0;
        SetTimeSinceStartupFunction(&VirtualClock);
        NetworkManager* manager = static_cast<NetworkManager*>(
            Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kNetworkManager, manager);
        ASSERT_TRUE(service.Peer().started);
        Manager().SetConnectionTesterAddress(service.Address());
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kNetworkManager, nullptr);
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
        SetTimeSinceStartupFunction(nullptr);
    }
    NetworkManager& Manager() { return *static_cast<NetworkManager*>(Object::IDToPointer(m_ManagerID)); }

    bool FramesUntil(const std::function<bool()>& condition, unsigned limitMs = 15000)
    {
        const RakNet::Time deadline = RakNet::GetTimeMS() + limitMs;
        while (RakNet::GetTimeMS() < deadline)
        {
            Manager().NetworkUpdate();
            service.Pump();
            if (condition())
                return true;
            RakNet::SleepMS(1);
        }
        return false;
    }

    ConnectionTesterService service;
    int32_t m_ManagerID = 0;
};
} // namespace

// The service connects back to the running server's port: the manager hands
// that connection to its tester, which ends reachable.
TEST_F(NetworkServicesTest, ConnectBackToTheGamePortIsReportedToTheTester)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    EXPECT_EQ(Manager().TestConnection(2), -1);
    ASSERT_NE(Manager().GetConnectionTester(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Manager().GetConnectionTestResult() != -1; }));
    EXPECT_EQ(Manager().GetConnectionTestResult(), 2);
    EXPECT_FALSE(Manager().GetConnectionTester()->IsTesting());
    ASSERT_EQ(service.requests.size(), 1u);
    // 253 and the game port (int32, network order).
    const std::vector<uint8_t>& request = service.requests[0];
    ASSERT_EQ(request.size(), 5u);
    EXPECT_EQ(request[0], 253);
    EXPECT_EQ((request[3] << 8) | request[4], Manager().GetPort());
}

// A test asked for before the server starts names the port the server has
// when the request goes out.
TEST_F(NetworkServicesTest, ConnectBackNamesThePortOfAServerStartedAfterTheTestWasAskedFor)
{
    EXPECT_EQ(Manager().TestConnection(2), -1);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    ASSERT_TRUE(FramesUntil([&] { return Manager().GetConnectionTestResult() != -1; }));
    EXPECT_EQ(Manager().GetConnectionTestResult(), 2);
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ((service.requests[0][3] << 8) | service.requests[0][4], Manager().GetPort());
}

// Without a tester, a connection from the tester's address is only a new
// connection; the result stays as it was.
TEST_F(NetworkServicesTest, ConnectionFromTheTesterAddressWithoutATesterIsNoResult)
{
    ASSERT_TRUE(Manager().StartServerForTests(4));
    Manager().SetDebugLevel(1);
    LogCapture log;
    RakNet::Packet packet;
    uint8_t bytes[] = {RakNet::kIdNewIncomingConnection};
    packet.systemAddress = service.Address();
    packet.data = bytes;
    packet.length = 1;
    packet.bitSize = 8;
    Manager().DispatchPacket(&packet);
    EXPECT_EQ(Manager().GetConnectionTestResult(), -1);
    EXPECT_TRUE(log.Contains("New connection established (" + service.Address().ToString() + ")"));
}

// The tester runs on the manager's clock: a silent service gives -2 after 60 s.
TEST_F(NetworkServicesTest, SilentTesterGivesMinusTwoOnTheManagersClock)
{
    service.SetMode(ConnectionTesterService::Mode::kSilent);
    ASSERT_TRUE(Manager().StartServerForTests(4));
    Manager().TestConnection(2);
    ASSERT_TRUE(FramesUntil([&] { return !service.requests.empty(); }));
    s_Now += 60.0;
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetConnectionTestResult(), -1);
    LogCapture log;
    s_Now += 1.0;
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetConnectionTestResult(), -2);
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    EXPECT_FALSE(Manager().GetConnectionTester()->IsTesting());
}

TEST_F(NetworkServicesTest, NatTypeTestResultReachesTheManager)
{
    service.NatTypes().ForceAnswer(3);
    EXPECT_EQ(Manager().TestConnection(1), -1);
    ASSERT_TRUE(FramesUntil([&] { return Manager().GetConnectionTestResult() != -1; }));
    EXPECT_EQ(Manager().GetConnectionTestResult(), 5);

    // A quit that stands deletes the tester and forgets the result.
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t inputID = input->GetInstanceID();
    SetManagerPtrInContext(kInputManager, input);
    input->SetQuitFlags(false, true);
    Manager().NetworkOnApplicationQuit();
    EXPECT_EQ(Manager().GetConnectionTester(), nullptr);
    EXPECT_EQ(Manager().GetConnectionTestResult(), -1);
    EXPECT_EQ(Manager().GetConnectionTesterAddress(), RakNet::SystemAddress(0u, 10737));
    SetManagerPtrInContext(kInputManager, nullptr);
    DestroySingleObject(Object::IDToPointer(inputID));
}

// Pings wait in the queue; each frame whose fence is done hands the front one
// to a job, which measures and releases the queue's reference.
TEST_F(NetworkServicesTest, QueuedPingsRunAsJobsOneAtATime)
{
    CreateJobQueue("Ping Jobs", "Ping Worker", 1);
    Ping* first = new Ping("");
    Ping* second = new Ping("");
    Manager().QueuePing(first);
    Manager().QueuePing(second);
    EXPECT_EQ(Manager().GetQueuedPingCount(), 2u);
    LogCapture log;
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetQueuedPingCount(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return Manager().GetQueuedPingCount() == 0; }));
    // The second job may still run: the manager's clean-up waits for it.
    SetManagerPtrInContext(kNetworkManager, nullptr);
    DestroySingleObject(Object::IDToPointer(m_ManagerID));
    size_t refused = 0;
    for (const LogCapture::Line& line : log.Lines())
        refused += line.text.find("No IP present in PingTime structure.") != std::string::npos;
    EXPECT_EQ(refused, 2u);
    EXPECT_FALSE(first->GetIsDone());
    first->Release();
    second->Release();
    DestroyJobQueue();
}

// Pings still queued when the manager goes are released, never run.
TEST_F(NetworkServicesTest, CleanupReleasesQueuedPings)
{
    Ping* ping = new Ping("127.0.0.1");
    Manager().QueuePing(ping);
    Manager().MainThreadCleanup();
    EXPECT_EQ(Manager().GetQueuedPingCount(), 0u);
    EXPECT_EQ(ping->GetTime(), -1);
    ping->Release();
}
