// The network manager's side of network views: their registry, the frame's
// send round and the arriving state updates with their group checks.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/Word.h"

// A view sits in two lists at once, through two separate nodes: the list of all views and one
// chosen by its synchronization mode.
void NetworkManager::RegisterView(NetworkView& view)
{
    m_AllViews.push_back(view.GetAllNode());
    UpdateViewSyncState(view);
}

// The mode decides who sees the view: SendViewStates walks only the synchronized list, while
// ViewIDToNetworkView searches both.
void NetworkManager::UpdateViewSyncState(NetworkView& view)
{
    if (view.GetStateSynchronization() == kNetworkStateSyncOff)
        m_NonSyncViews.push_back(view.GetSyncNode());
    else
        m_SyncViews.push_back(view.GetSyncNode());
}

// A linear search, synchronized views first. A miss is already logged as an error here, so callers
// get null plus that entry.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& viewID)
{
    for (ViewList* list : {&m_SyncViews, &m_NonSyncViews})
        for (ListNode<NetworkView>& node : *list)
            if (node->GetViewID() == viewID)
                return node.GetData();
    core::string text = Format("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError, 0);
    return nullptr;
}

void NetworkManager::ResetViewsForDisconnect()
{
    for (ListNode<NetworkView>& node : m_AllViews)
        node->ResetForDisconnect();
}

// Needs a live m_Peer. A client sends only the views it owns, and only to the server; any other
// peer sends every synchronized view, passing the owner's address along.
void NetworkManager::SendViewStates()
{
    const bool isClient = m_PeerType == kNetworkClient;
    const RakNet::SystemAddress self = m_Peer->GetInternalID();
    for (ListNode<NetworkView>& node : m_SyncViews)
    {
        NetworkView& view = *node;
        // Skips views whose group is switched off for sending. Groups wrap at 32, so group 33 uses
        // bit 1.
        if ((m_SendGroups & (1u << (unsigned(view.GetGroup()) % 32))) == 0)
            continue;
        if (isClient)
        {
            if (view.GetOwnerAddress() == self)
                view.Send(m_ServerAddress, false);
        }
        else
            view.Send(view.GetOwnerAddress(), true);
    }
}

// Reads an optional timestamp, the message ID and the view ID, then checks group and origin before
// the view may unpack the rest. A message cut short in this header is dropped silently.
void NetworkManager::MsgStateUpdate(const RakNet::SystemAddress& sender)
{
    uint8_t id = 0;
    if (!m_BitStream.Read(id))
        return;
    double timestamp = -1.0;
    // A timestamped message puts its real ID after the time, so id is read a second time.
    // Milliseconds become seconds: 1500 gives 1.5. Without the prefix the timestamp stays -1.
    if (id == RakNet::kIdTimestamp)
    {
        uint64_t time = 0;
        if (!m_BitStream.Read(time) || !m_BitStream.Read(id))
            return;
        timestamp = double(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_BitStream))
        return;
    const int senderIndex = GetIndexFromSystemAddress(sender);

    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkWarning(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    const PlayerTable* player = GetPlayerEntry(sender);
    const unsigned group = unsigned(view->GetGroup()) % 32;
    if (player == nullptr || (player->mayReceiveGroups & (1u << group)) == 0)
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (m_PeerType == kNetworkClient)
    {
        const RakNet::SystemAddress& owner = view->GetOwnerAddress();
        // On a client, a view with an owner address set takes no updates from outside; only an
        // empty address lets them through.
        if (!owner.IsUnassigned() && owner.binaryAddress != 0)
        {
            NetworkError(nullptr, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the server's packets arrive from the proxy's address, so that is the
        // sender to expect.
        const RakNet::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (!(sender == server))
        {
            NetworkError(nullptr, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString(true).c_str());
            return;
        }
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = senderIndex;
    info.viewID = viewID;
    // The stream now stands just behind the view ID, where the state begins. The ID goes along
    // because the stream has already moved past it.
    view->Unpack(m_BitStream, info, id);
}
