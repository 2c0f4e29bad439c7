// The network manager's side of the outside services: the master server's
// client on disconnect, the facilitator swap of a redirect, the connection
// tester it owns and the queue of pings it hands to jobs one at a time.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/Ping.h"

#include <string>

namespace
{
const char* const kDefaultConnectionTesterHost = "localhost";

// A plain function, so that the connection tester can be given its address and ask for the port
// whenever it needs it. Without a manager the port is 0.
uint16_t CurrentGamePort()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort() : 0;
}
}

// The connection tester's clock. It falls back to the time since startup when there is no time
// manager.
double RealtimeSeconds()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtime();
    return GetTimeSinceStartup();
}

void NetworkManager::DisconnectMasterServer()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (master == nullptr)
        return;
    master->UnregisterHost();
    master->ShutDownQueryPeer(200);
}

void NetworkManager::SwapFacilitatorID(const RakNet::SystemAddress& address)
{
    if (m_Peer == nullptr)
        return;
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Kept before the next line overwrites it, as the connection check below asks about the old
    // address.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    // The close above is still under way: "still connected" counts a disconnecting one.
    if (m_Peer->IsConnected(m_PreviousFacilitatorAddress, true, true))
    {
        std::string host = address.ToString(false);
        if (m_Peer->Connect(host.c_str(), address.port, "", 0) != RakNet::ConnectResult::kStarted)
            DebugStringToFile("Internal problem connecting to new facilitator address", 0, __FILE__, __LINE__,
                              kLogMessageFlagError, 0);
    }
}

// Never waits for a result. While a test runs, or when one is just started, the caller gets the
// last known value; UpdateServices stores newer ones, so callers are expected to ask repeatedly.
int NetworkManager::TestConnection(int phase)
{
    if (m_ConnectionTester != nullptr && m_ConnectionTester->IsTesting())
        return m_ConnectionTestResult;
    // Resolved only while the address is still 0. A failed lookup leaves it at 0 and is tried
    // again on the next test.
    if (m_ConnectionTesterAddress.binaryAddress == 0)
    {
        uint32_t binary = 0;
        if (RakNet::ResolveHostName(kDefaultConnectionTesterHost, &binary))
            m_ConnectionTesterAddress.binaryAddress = binary;
    }
    delete m_ConnectionTester;
    m_ConnectionTester = new ConnectionTester(m_ConnectionTesterAddress, phase, GetPort(), &RealtimeSeconds);
    m_ConnectionTester->SetDebugLevel(m_DebugLevel);
    m_ConnectionTester->SetGamePortSource(&CurrentGamePort);
    return m_ConnectionTestResult;
}

void NetworkManager::QueuePing(Ping* ping)
{
    if (ping == nullptr)
        return;
    // The queue holds its own reference, so the caller may release its ping at once.
    ping->Retain();
    m_PingQueue.push_back(ping);
}

void NetworkManager::UpdateServices()
{
    if (m_ConnectionTester != nullptr)
    {
        m_ConnectionTester->SetDebugLevel(m_DebugLevel);
        m_ConnectionTestResult = m_ConnectionTester->Update();
    }
    // The fence allows one ping job at a time: three queued pings need at least three updates, and
    // a slow one holds back those behind it.
    if (!m_PingQueue.empty() && IsFenceDone(m_PingFence))
    {
        // The queue's reference goes to the job, which releases it.
        Ping* ping = m_PingQueue[0];
        m_PingQueue.erase(m_PingQueue.begin());
        ScheduleJobInternal(m_PingFence, &PingImplJob, ping);
    }
}

// Ends the test and waits for the running ping job, but leaves queued pings in place.
// ReleaseServices is the one that drops them.
void NetworkManager::QuitServices()
{
    delete m_ConnectionTester;
    m_ConnectionTester = nullptr;
    m_ConnectionTestResult = -1;
    CompleteFenceInternal(m_PingFence);
}

void NetworkManager::ReleaseServices()
{
    delete m_ConnectionTester;
    m_ConnectionTester = nullptr;
    CompleteFenceInternal(m_PingFence);
    // These pings never reached a job, so the queue's references are given back here.
    for (Ping* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}
