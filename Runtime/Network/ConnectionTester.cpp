/*
 * Runs one reachability test on a peer of its own and turns the outcome into a result code. The
 * constructor starts the peer and begins to connect; repeated Update calls take its packets, start
 * the test once the connection is accepted and end it on an answer, a failure or the timeout. A
 * successful connect-back is seen elsewhere and comes in through ReportConnectedBack. Once the
 * peer has started, endings go through EndTest, which keeps the result and sets the phase to 0, so
 * later updates just return that result.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Platform/RakNet/NatTypeDetectionClient.h"
#include "Platform/RakNet/NetTime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdarg>

namespace
{
double KitClockSeconds()
{
    return RakNet::GetTimeMS() / 1000.0;
}
}

ConnectionTester::ConnectionTester(const RakNet::SystemAddress& testerAddress, int testPhase, uint16_t gamePort,
                                   Clock clock)
    : m_TestPhase(testPhase)
    , m_Peer(RakNet::PeerFactory::GetInstance())
    , m_NatPunchthrough(new RakNet::NatPunchthroughClient())
    , m_NatTypeDetection(new RakNet::NatTypeDetectionClient())
    , m_TesterAddress(testerAddress)
    , m_GamePort(gamePort)
    , m_Clock(clock ? clock : &KitClockSeconds)
{
    // Taken before connecting, so the 60 seconds cover the connection attempt as well as the test.
    m_StartTime = m_Clock();
    m_Peer->AttachPlugin(m_NatTypeDetection);
    RakNet::SocketDescriptor descriptor;
    // One connection is enough, as this peer talks only to the tester service.
    if (m_Peer->Startup(1, 10, &descriptor, 1) != RakNet::StartupResult::kStarted)
    {
        Error("Failed to start the connection tester's network peer.");
        // The peer never came up, so there is nothing to shut down and the outcome is set directly
        // instead of through EndTest.
        m_TestPhase = 0;
        m_Result = kResultError;
        return;
    }
    const std::string host = m_TesterAddress.ToString(false);
    if (m_Peer->Connect(host.c_str(), m_TesterAddress.port, "", 0) != RakNet::ConnectResult::kStarted)
    {
        Info("Failed to connect to connection tester at %s", m_TesterAddress.ToString().c_str());
        EndTest(kResultError);
    }
}

ConnectionTester::~ConnectionTester()
{
    // The peer holds a pointer to the plug-in, so it is detached before it is deleted.
    m_Peer->DetachPlugin(m_NatTypeDetection);
    delete m_NatTypeDetection;
    RakNet::PeerFactory::DestroyInstance(m_Peer);
    delete m_NatPunchthrough;
}

int ConnectionTester::ResultFromNatType(int natType)
{
    // The kit's numbers are not the result codes, so each type is mapped by name. No NAT gives 2,
    // the same code as a successful connect-back.
    switch (natType)
    {
        case RakNet::kNatTypeNone: return kResultReachable;
        case RakNet::kNatTypeFullCone: return kResultFullCone;
        case RakNet::kNatTypeAddressRestricted: return kResultAddressRestricted;
        case RakNet::kNatTypePortRestricted: return kResultPortRestricted;
        case RakNet::kNatTypeSymmetric: return kResultSymmetric;
        default: return kResultError;
    }
}

int ConnectionTester::Update()
{
    // A finished test has phase 0 and cannot time out afterwards. At exactly 60 seconds the test
    // still runs.
    if (m_TestPhase > 0 && m_Clock() - m_StartTime > kTimeoutSeconds)
    {
        DebugStringToFile("Timeout during connection test", 0, __FILE__, __LINE__, kLogMessageFlagLog, 0);
        // The result is kept, not only returned: the manager copies it every
        // frame and would otherwise lose the timeout on the next one.
        EndTest(kResultError);
        return kResultError;
    }
    if (!m_Peer->IsActive() || m_TestPhase <= 0)
        return m_Result;

    while (RakNet::Packet* packet = m_Peer->Receive())
    {
        const std::string from = packet->systemAddress.ToString();
        // An empty packet has no ID byte; -1 matches no case and falls to the default, which logs
        // it and lets the test go on.
        const int id = packet->length > 0 ? packet->data[0] : -1;
        int ended = kResultNone;
        bool ends = false;
        switch (id)
        {
            case RakNet::kIdConnectionRequestAccepted:
                StartTest();
                break;
            case RakNet::kIdConnectionAttemptFailed:
                Info("Failed to connect to connection tester at %s", from.c_str());
                ends = true, ended = kResultError;
                break;
            case RakNet::kIdAlreadyConnected:
                Info("Already connected to connection tester, attempting to trigger new test.");
                StartTest();
                break;
            case RakNet::kIdNoFreeIncomingConnections:
                Error("The connection tester is not accepting new connections, test finished.");
                ends = true, ended = kResultError;
                break;
            case RakNet::kIdDisconnectionNotification:
                Info("Disconnected from connection tester.");
                ends = true, ended = kResultError;
                break;
            case RakNet::kIdConnectionLost:
                Error("Lost connection to connection tester.");
                ends = true, ended = kResultError;
                break;
            case RakNet::kIdConnectionBanned:
                Info("The connection tester has banned this connection.");
                ends = true, ended = kResultError;
                break;
            case RakNet::kIdNatTypeDetectionResult:
                // A short answer carries no type: as invalid as an unknown one.
                ended = packet->length >= 2 ? ResultFromNatType(packet->data[1]) : kResultError;
                if (ended == kResultError)
                    Error("Connection Tester returned invalid NAT type.");
                ends = true;
                break;
            case kIdTestRefused:
                ends = true, ended = kResultServiceRefused;
                break;
            default:
                Info("Received invalid message type %d from connection tester at %s", id, from.c_str());
                break;
        }
        // The packet goes back to the peer before EndTest shuts that peer down, which is why the
        // cases above only note that the test ends.
        m_Peer->DeallocatePacket(packet);
        if (ends)
        {
            EndTest(ended);
            // The first ending counts: packets still queued behind it cannot replace the result.
            break;
        }
    }
    return m_Result;
}

void ConnectionTester::StartTest()
{
    if (m_TestPhase == kPhaseNatTypeDetection)
    {
        Info("Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_TesterAddress);
        return;
    }
    const uint16_t port = m_GamePortSource != nullptr ? m_GamePortSource() : m_GamePort;
    // The request is 5 bytes: the ID 253, then the port widened to 32 bits. A refusal comes back
    // as message 254, while success shows as a new connection on the game port and not as a packet
    // here.
    RakNet::BitStream request;
    request.Write(uint8_t(kIdTestRequest));
    request.Write(int32_t(port));
    m_Peer->Send(&request, RakNet::kHighPriority, RakNet::kReliable, 0, m_TesterAddress, false);
    Info("Connection Tester requesting test on external IP and port %d", int(port));
}

void ConnectionTester::ReportConnectedBack()
{
    EndTest(kResultReachable);
}

void ConnectionTester::EndTest(int result)
{
    m_Result = result;
    // Phase 0 is what tells Update and IsTesting that the test is over.
    m_TestPhase = 0;
    // The peer may already be down when a result is reported late. The shutdown can hold up the
    // caller for about 200 ms.
    if (m_Peer->IsActive())
        m_Peer->Shutdown(kShutdownBlockMs);
}

void ConnectionTester::Info(const char* format, ...)
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    core::string text = VFormat(format, args);
    va_end(args);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagLog, 0);
}

void ConnectionTester::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string text = VFormat(format, args);
    va_end(args);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError, 0);
}
