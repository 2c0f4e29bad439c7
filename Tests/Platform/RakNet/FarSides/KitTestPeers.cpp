#include "KitTestPeers.h"

#include <algorithm>

KitTestRig::~KitTestRig()
{
    while (!m_Entries.empty())
        Destroy(m_Entries.back()->peer);
}

RakNet::PeerInterface* KitTestRig::StartPeer(unsigned maxConnections, unsigned incoming)
{
    RakNet::PeerInterface* peer = RakNet::PeerFactory::GetInstance();
    if (peer == nullptr)
        return nullptr;
    RakNet::SocketDescriptor socket(0);
    if (peer->Startup(maxConnections, 5, &socket, 1) != RakNet::StartupResult::kStarted)
    {
        RakNet::PeerFactory::DestroyInstance(peer);
        return nullptr;
    }
    peer->SetMaximumIncomingConnections(incoming);
    m_Entries.push_back(std::unique_ptr<Entry>(new Entry{peer, {}}));
    return peer;
}

bool KitTestRig::Connect(RakNet::PeerInterface* client, RakNet::PeerInterface* server)
{
    const RakNet::SystemAddress target = AddressOf(server);
    if (client->Connect("127.0.0.1", target.port, nullptr, 0) != RakNet::ConnectResult::kStarted)
        return false;
    const RakNet::SystemAddress self = AddressOf(client);
    return PumpUntil([&] { return client->IsConnected(target) && server->IsConnected(self); });
}

void KitTestRig::PumpOnce()
{
    for (auto& entry : m_Entries)
        while (RakNet::Packet* packet = entry->peer->Receive())
        {
            ReceivedPacket copy;
            copy.sender = packet->systemAddress;
            copy.guid = packet->guid;
            copy.bytes.assign(packet->data, packet->data + packet->length);
            entry->received.push_back(std::move(copy));
            entry->peer->DeallocatePacket(packet);
        }
}

bool KitTestRig::PumpUntil(const std::function<bool()>& done, unsigned limitMs)
{
    const RakNet::Time end = RakNet::GetTimeMS() + limitMs;
    for (;;)
    {
        PumpOnce();
        if (done())
            return true;
        if (RakNet::GetTimeMS() > end)
            return false;
        RakNet::SleepMS(1);
    }
}

void KitTestRig::PumpFor(unsigned ms)
{
    PumpUntil([] { return false; }, ms);
}

KitTestRig::Entry* KitTestRig::EntryOf(RakNet::PeerInterface* peer)
{
    for (auto& entry : m_Entries)
        if (entry->peer == peer)
            return entry.get();
    return nullptr;
}

const KitTestRig::Entry* KitTestRig::EntryOf(RakNet::PeerInterface* peer) const
{
    return const_cast<KitTestRig*>(this)->EntryOf(peer);
}

const std::vector<ReceivedPacket>& KitTestRig::Received(RakNet::PeerInterface* peer) const
{
    static const std::vector<ReceivedPacket> none;
    const Entry* entry = EntryOf(peer);
    return entry ? entry->received : none;
}

const ReceivedPacket* KitTestRig::Find(RakNet::PeerInterface* peer, uint8_t id) const
{
    for (const ReceivedPacket& packet : Received(peer))
        if (packet.Id() == id)
            return &packet;
    return nullptr;
}

size_t KitTestRig::Count(RakNet::PeerInterface* peer, uint8_t id) const
{
    const auto& received = Received(peer);
    return size_t(std::count_if(received.begin(), received.end(), [&](const ReceivedPacket& p) { return p.Id() == id; }));
}

void KitTestRig::Forget(RakNet::PeerInterface* peer)
{
    if (Entry* entry = EntryOf(peer))
        entry->received.clear();
}

void KitTestRig::Destroy(RakNet::PeerInterface* peer)
{
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const auto& e) { return e->peer == peer; });
    if (it == m_Entries.end())
        return;
    peer->Shutdown(0);
    RakNet::PeerFactory::DestroyInstance(peer);
    m_Entries.erase(it);
}

RakNet::SystemAddress AddressOf(RakNet::PeerInterface* peer)
{
    return peer->GetInternalID();
}
