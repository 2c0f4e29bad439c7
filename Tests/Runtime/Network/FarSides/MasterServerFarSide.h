#pragma once
// The far side of the master server's client, for tests: a kit peer with a
// lightweight database whose tables are game types. A table holds four
// columns of the master server's own, the eight host columns a host sends
// and the host's identifier; a host's first row is answered with 200 and the
// row's identifier. Pump it each frame.

#include "Tests/Platform/RakNet/FarSides/LightweightDatabaseServer.h"
#include "Tests/Platform/RakNet/PeerTestSupport.h"

#include <string>
#include <vector>

class MasterServerFarSide
{
public:
    MasterServerFarSide();

    // An empty table for the game type, laid out as the master server keeps it.
    RakNet::DataTable& AddGameType(const std::string& gameType);
    // A row of the table as a test writes it (owned by nobody that connects).
    RakNet::DataTable::Row* AddRow(const std::string& gameType);

    void Pump() { m_Peer.Pump(); }
    TestPeer& Peer() { return m_Peer; }
    RakNet::SystemAddress Address() const { return m_Peer.Address(); }
    LightweightDatabaseServer& Database() { return m_Database; }
    // Sends raw bytes to a connected system.
    bool Send(const std::vector<uint8_t>& bytes, const RakNet::SystemAddress& target);

    // Rows added or changed by remote updates, in order.
    struct Update
    {
        uint32_t rowId;
        bool added;
        RakNet::SystemAddress sender;
    };
    std::vector<Update> updates;

private:
    // Before the peer: a peer calls its plug-ins while it shuts down.
    LightweightDatabaseServer m_Database;
    TestPeer m_Peer;
};
