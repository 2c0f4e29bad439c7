#include "Tests/Runtime/Network/FarSides/ConnectionTesterService.h"

#include "Platform/RakNet/BitStream.h"

ConnectionTesterService::ConnectionTesterService()
{
    m_Peer.peer->AttachPlugin(&m_NatTypes);
}

void ConnectionTesterService::Pump()
{
    const size_t seen = m_Peer.received.size();
    m_Peer.Pump();
    for (size_t i = seen; i < m_Peer.received.size(); ++i)
    {
        const ReceivedPacket& packet = m_Peer.received[i];
        if (packet.id() != 253)
            continue;
        requests.push_back(packet.bytes);
        if (m_Mode == Mode::kRefuse)
        {
            const char refused = char(254);
            m_Peer.peer->Send(&refused, 1, RakNet::kHighPriority, RakNet::kReliable, 0, packet.from, false);
        }
        else if (m_Mode == Mode::kConnectBack && packet.bytes.size() >= 5)
        {
            RakNet::BitStream request(packet.bytes.data(), packet.bytes.size(), false);
            request.IgnoreBytes(1);
            int32_t port = 0;
            if (request.Read(port) && port > 0 && port <= 0xFFFF)
                m_Peer.peer->Connect("127.0.0.1", uint16_t(port), "", 0);
        }
    }
}
