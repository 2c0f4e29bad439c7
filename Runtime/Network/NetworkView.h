#pragma once
// The component that ties one observed component of its game object to a
// view ID and sends that component's state from its owner to the other peers;
// the network manager drives the send rounds and hands it what arrives.
// Main thread only.

#include "Platform/RakNet/SystemAddress.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/dynamic_bitset.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class BitstreamPacker;
class Transform;
struct NetworkMessageInfo;
namespace RakNet { class BitStream; }

enum NetworkStateSynchronization
{
    kNetworkStateSyncOff = 0,
    kNetworkStateSyncReliableDeltaCompressed = 1,
    kNetworkStateSyncUnreliable = 2,
};

class NetworkView : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(NetworkView, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(NetworkView)
public:
    typedef ListNode<NetworkView> ViewNode;

    // Registers the view with the network manager (when there is one).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Takes the owner from the allocator's owner of `viewID` and grows the
    // scope set to the players in use (new players in scope).
    void SetViewID(const NetworkViewID& viewID);
    const NetworkViewID& GetViewID() const { return m_ViewID; }

    void SetObserved(Vorla::Component* observed);
    Vorla::Component* GetObserved() const;
    const RakNet::SystemAddress& GetOwnerAddress() const { return m_Owner; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Moves the view between the manager's synchronised and unsynchronised lists.
    void SetStateSynchronization(int mode);
    bool IsDeltaCompressed() const { return m_StateSynchronization == kNetworkStateSyncReliableDeltaCompressed; }

    // Scope and initial-state bits per player init index; both sets grow as
    // init indices beyond them appear.
    void SetScope(unsigned initIndex, bool inScope);
    bool CheckScope(unsigned initIndex);
    void SetInitState(unsigned initIndex, bool sent);
    bool GetInitStateSent(unsigned initIndex) const { return initIndex < m_InitStateSent.size() && m_InitStateSent.test(initIndex); }
    // What the manager's disconnect does to every view: initial states go
    // again to the next connection's players, and nobody owns the view.
    void ResetForDisconnect();

    // Sends the observed state to the players `target` names: without
    // `broadcast` that one, with it everyone but it. Initial states go to
    // players that have not had one yet.
    void Send(const RakNet::SystemAddress& target, bool broadcast);
    // Writes a complete state message (127 or 128) into `stream`; true when
    // the packed state holds a change. `newState` is null in plain mode.
    bool Pack(RakNet::BitStream& stream, dynamic_array<uint8_t>* newState, const uint8_t* previousState,
              int previousLength, uint8_t messageID);
    // Applies an arriving state message whose read position is at the packed state.
    void Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    bool GetInitialStateReceived() const { return m_InitialStateReceived; }
    const dynamic_array<uint8_t>& GetLastSentState() const { return m_LastSentState; }
    const dynamic_array<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }

    // The manager's lists: the synchronised or unsynchronised one, and all views.
    ViewNode& GetSyncNode() { return m_SyncNode; }
    ViewNode& GetAllNode() { return m_AllNode; }

private:
    // The observed component's serializer; true when it found a change.
    bool Serialize(BitstreamPacker& packer, const NetworkMessageInfo& info);
    // Sends a packed message to one player, through the proxy when it is relayed.
    bool SendToPlayer(const RakNet::BitStream& stream, const RakNet::SystemAddress& address, bool relayed, int reliability,
                      const char* relayedLog);

    NetworkViewID m_ViewID;
    PPtr<Vorla::Component> m_Observed;
    RakNet::SystemAddress m_Owner;
    int m_Group;
    int m_StateSynchronization;
    dynamic_array<uint8_t> m_LastSentState;
    dynamic_array<uint8_t> m_LastReceivedState;
    bool m_InitialStateReceived;
    dynamic_bitset m_InitStateSent;
    dynamic_bitset m_Scope;
    ViewNode m_SyncNode;
    ViewNode m_AllNode;
};

// Walks the hierarchy under `transform` depth first (each game object's
// components in order, then its children) over its network views. Counting
// (`assign` false) adds one to `count` per view. Assigning gives each view the
// next of `ids` while `count` lasts; a view beyond it sets `count` to -1 and
// ends the walk.
void GetSetNetworkViewIDs(Transform& transform, const NetworkViewID* ids, int& count, bool assign);

// No operation of this build creates views and the stored class tree has no
// place for them, so the class is registered only where it is used.
void RegisterClass_NetworkView();
