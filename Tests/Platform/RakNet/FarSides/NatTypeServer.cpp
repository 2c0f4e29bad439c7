#include "NatTypeServer.h"

#include "Platform/RakNet/PluginMessageIDs.h"

#include <algorithm>

NatTypeServer::~NatTypeServer()
{
    if (m_ProbePeer)
    {
        m_ProbePeer->Shutdown(0);
        RakNet::PeerFactory::DestroyInstance(m_ProbePeer);
    }
}

uint16_t NatTypeServer::ProbePort() const
{
    return m_ProbePeer ? m_ProbePeer->GetInternalID().port : 0;
}

bool NatTypeServer::StartProbePeer()
{
    if (m_ProbePeer)
        return true;
    m_ProbePeer = RakNet::PeerFactory::GetInstance();
    RakNet::SocketDescriptor socket(0);
    if (m_ProbePeer && m_ProbePeer->Startup(1, 5, &socket, 1) == RakNet::StartupResult::kStarted)
        return true;
    if (m_ProbePeer)
        RakNet::PeerFactory::DestroyInstance(m_ProbePeer);
    m_ProbePeer = nullptr;
    return false;
}

void NatTypeServer::Answer(const RakNet::SystemAddress& client, uint8_t type)
{
    RakNet::BitStream out;
    out.Write(uint8_t(RakNet::kIdNatTypeDetectionResult));
    out.Write(type);
    m_Peer->Send(&out, RakNet::kHighPriority, RakNet::kReliable, 0, client, false);
}

void NatTypeServer::Update()
{
    if (m_ProbePeer == nullptr)
        return;
    while (RakNet::Packet* packet = m_ProbePeer->Receive())
    {
        if (packet->length > 0 && packet->data[0] == RakNet::kIdPong)
        {
            auto it = std::find_if(m_Probes.begin(), m_Probes.end(),
                                   [&](const Probe& p) { return p.client == packet->systemAddress; });
            if (it != m_Probes.end())
            {
                m_Probes.erase(it);
                Answer(packet->systemAddress, RakNet::kNatTypeNone);
            }
        }
        m_ProbePeer->DeallocatePacket(packet);
    }
    const RakNet::Time now = RakNet::GetTimeMS();
    for (size_t i = 0; i < m_Probes.size();)
        if (now - m_Probes[i].since > kProbeWaitMs)
        {
            const RakNet::SystemAddress client = m_Probes[i].client;
            m_Probes.erase(m_Probes.begin() + i);
            Answer(client, RakNet::kNatTypePortRestricted);
        }
        else
            ++i;
}

RakNet::PluginReceiveResult NatTypeServer::OnReceive(RakNet::Packet* packet)
{
    if (packet->length == 0 || packet->data[0] != RakNet::kIdNatTypeDetectionRequest)
        return RakNet::PluginReceiveResult::kContinue;
    const RakNet::SystemAddress client = packet->systemAddress;
    m_Peer->DeallocatePacket(packet);
    if (m_Forced)
        Answer(client, *m_Forced);
    else if (!StartProbePeer())
        Answer(client, RakNet::kNatTypeUnknown);
    else
    {
        m_Probes.push_back({client, RakNet::GetTimeMS()});
        m_ProbePeer->Ping(client.ToString(false).c_str(), client.port, false);
    }
    return RakNet::PluginReceiveResult::kStop;
}
