/*
 * DetectNATType sends a one-byte request and remembers the server. OnReceive lets one result from
 * that server through to the caller and frees other results. The in-progress flag links the two; a
 * detach or the end of that connection clears it.
 */
#include "NatTypeDetectionClient.h"

#include "PluginMessageIDs.h"

namespace RakNet
{
bool NatTypeDetectionClient::DetectNATType(const SystemAddress& server)
{
    if (m_Peer == nullptr || !m_Peer->IsConnected(server))
        return false;
    BitStream out;
    out.Write(uint8_t(kIdNatTypeDetectionRequest));
    if (m_Peer->Send(&out, kHighPriority, kReliable, 0, server, false) == 0)
        return false;
    m_InProgress = true;
    m_Server = server;
    return true;
}

void NatTypeDetectionClient::OnDetach()
{
    m_InProgress = false;
    PluginInterface::OnDetach();
}

PluginReceiveResult NatTypeDetectionClient::OnReceive(Packet* packet)
{
    if (packet->length == 0 || packet->data[0] != kIdNatTypeDetectionResult)
        return PluginReceiveResult::kContinue;
    if (m_InProgress && packet->systemAddress == m_Server && packet->length >= 2)
    {
        m_InProgress = false;
        return PluginReceiveResult::kContinue;
    }
    // kStop tells the peer that the plug-in has taken the packet, so it must be freed here.
    m_Peer->DeallocatePacket(packet);
    return PluginReceiveResult::kStop;
}

void NatTypeDetectionClient::OnClosedConnection(const SystemAddress& address, NetGUID, uint8_t)
{
    if (address == m_Server)
        m_InProgress = false;
}
}
