#pragma once
// Finds out whether this machine can be reached from outside: a peer of its
// own connects to the tester service, which either connects back to the game
// port (asked with 253) or runs the kit's NAT-type detection; the answer
// becomes one result code. Main thread only; the network manager owns it and
// calls Update once per frame.

#include "Platform/RakNet/PeerInterface.h"
#include "Platform/RakNet/SystemAddress.h"

#include <cstdint>

namespace RakNet
{
class NatPunchthroughClient;
class NatTypeDetectionClient;
}

class ConnectionTester
{
public:
    enum Result
    {
        kResultNone = -1,
        kResultError = -2,
        kResultReachable = 2,
        kResultServiceRefused = 3,
        kResultPortRestricted = 5,
        kResultSymmetric = 6,
        kResultFullCone = 7,
        kResultAddressRestricted = 8,
    };
    enum
    {
        kPhaseNatTypeDetection = 1,
        kPhaseConnectBack = 2,
        kIdTestRequest = 253,
        kIdTestRefused = 254,
        kDefaultPort = 10737,
    };
    static const int kTimeoutSeconds = 60;
    static const unsigned kShutdownBlockMs = 200;

    // Seconds of the clock a test is timed by; the manager hands its realtime.
    using Clock = double (*)();
    // The game peer's port as it is now.
    using PortSource = uint16_t (*)();

    // Starts the tester's peer and connects it to `testerAddress`; the test
    // itself starts once connected. `testPhase` 1 asks for NAT-type detection,
    // any other positive value for a connect-back to `gamePort` (or to the
    // port source's port when one is set). Without a clock the kit's
    // millisecond clock is used.
    ConnectionTester(const RakNet::SystemAddress& testerAddress, int testPhase, uint16_t gamePort,
                     Clock clock = nullptr);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // The current result; handles the peer's packets while a test runs.
    int Update();
    void StartTest();
    // The tester service reached the game peer (its new incoming connection
    // came from the tester's address): reachable, test over.
    void ReportConnectedBack();

    // Info messages print from level 1 on, errors always (the manager's "m_DebugLevel").
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    // The connect-back request names the game port when it is sent: the game
    // may start its server after asking for the test.
    void SetGamePortSource(PortSource source) { m_GamePortSource = source; }

    int GetResult() const { return m_Result; }
    int GetTestPhase() const { return m_TestPhase; }
    bool IsTesting() const { return m_TestPhase > 0; }
    const RakNet::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    RakNet::PeerInterface* GetPeer() const { return m_Peer; }

    // The kit's NAT type as a result code; kResultError for a type it does not know.
    static int ResultFromNatType(int natType);

private:
    void EndTest(int result);
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int m_Result = kResultNone;
    int m_TestPhase = 0;
    RakNet::PeerInterface* m_Peer = nullptr;
    RakNet::NatPunchthroughClient* m_NatPunchthrough = nullptr;
    RakNet::NatTypeDetectionClient* m_NatTypeDetection = nullptr;
    RakNet::SystemAddress m_TesterAddress;
    double m_StartTime = 0;

    uint16_t m_GamePort = 0;
    Clock m_Clock = nullptr;
    PortSource m_GamePortSource = nullptr;
    int m_DebugLevel = 1;
};
