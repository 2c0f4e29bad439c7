/*
 * Replicates the state of one observed component between peers. Send sorts the players of a round
 * into those that already have an initial state and those that do not, packs one message for each
 * group and delivers it directly or through the proxy; Unpack is the receiving counterpart. Both
 * go through Serialize, which picks a routine by the observed component's kind, and each routine
 * handles reading and writing with the same field order. In delta mode the last sent and last
 * received states are the baselines for the next message, so an initial state has to come before
 * any update. The hierarchy walk at the end counts views or hands out their IDs.
 */
#include "Runtime/Network/NetworkView.h"

#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NetTime.h"
#include "Platform/RakNet/PeerInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkViewBindings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// kObservedNone and kObservedUnsupported are kept apart for reporting: a missing component is no
// error when packing and only a log line when unpacking, while an unsupported class is an error in
// both.
enum ObservedKind
{
    kObservedNone,
    kObservedRigidbody,
    kObservedTransform,
    kObservedAnimation,
    kObservedScript,
    kObservedUnsupported,
};

bool IsOfClass(const Vorla::Component& component, const char* className)
{
    const Vorla::Type* type = Vorla::Type::FindTypeByName(className);
    return type != nullptr && component.Is(type);
}

// A class that is not registered matches nothing. No animation component
// class exists in this build: one registered later is found by its name.
ObservedKind KindOf(const Vorla::Component* observed)
{
    if (observed == nullptr)
        return kObservedNone;
    if (observed->Is<Rigidbody>())
        return kObservedRigidbody;
    if (observed->Is<Transform>())
        return kObservedTransform;
    if (IsOfClass(*observed, "Animation"))
        return kObservedAnimation;
    if (observed->Is<MonoBehaviour>())
        return kObservedScript;
    return kObservedUnsupported;
}

// One routine for both directions: the locals start with the current values and the packer either
// writes them or reads into them. The order of the three calls is the wire format, so both peers
// must agree on it.
bool SerializeTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 1e-05f);
    packer.Serialize(rotation, 1e-04f);
    packer.Serialize(scale, 1e-05f);
    // Applied in one call after all three parts are read; when writing, the transform is left
    // alone.
    if (packer.IsReading())
        transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

// Without a physics module nothing is written or read, and the result says unchanged.
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return false;
    IPhysics::RigidBodyState state;
    // Fetched when reading as well, so the state handed back to physics starts from the body's
    // current values.
    physics->GetRigidBodyState(body, &state);
    packer.Serialize(state.position, 1e-05f);
    packer.Serialize(state.rotation, 1e-04f);
    packer.Serialize(state.velocity, 1e-05f);
    packer.Serialize(state.angularVelocity, 1e-05f);
    if (packer.IsReading())
        physics->SetRigidBodyState(body, state);
    return packer.HasChanged();
}

// The number of states is not part of the message. Each side takes it from its own component, so
// both must have the same states in the same order for the values to line up.
bool SerializeAnimation(Vorla::Component& animation, BitstreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    int count = provider->GetNetworkAnimationStateCount(animation);
    if (count <= 0)
        return false;
    dynamic_array<AnimationStateForNetwork> states(size_t(count), kMemTempAlloc);
    provider->GetNetworkAnimationState(animation, states.data(), count);
    for (AnimationStateForNetwork& state : states)
    {
        packer.Serialize(state.enabled);
        packer.Serialize(state.weight, 0.01f);
        packer.Serialize(state.time, 0.01f);
    }
    if (packer.IsReading())
        provider->SetNetworkAnimationState(animation, states.data(), count);
    return packer.HasChanged();
}

// Returns an owning string, so a caller may use c_str() of the result until the end of its logging
// statement.
std::string AddressText(const RakNet::SystemAddress& address)
{
    return address.ToString(true);
}
} // namespace

NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Group(0), m_StateSynchronization(kNetworkStateSyncReliableDeltaCompressed),
      m_LastSentState(kMemNetwork), m_LastReceivedState(kMemNetwork), m_InitialStateReceived(false),
      m_InitStateSent(kMemNetwork), m_Scope(kMemNetwork), m_SyncNode(this), m_AllNode(this)
{
}

NetworkView::~NetworkView()
{
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    // Only the base class data is transferred; the view's ID, observed component, group and mode
    // are not.
    Super::Transfer(transfer);
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterView(*this);
}

void NetworkView::SetObserved(Vorla::Component* observed)
{
    m_Observed = observed;
}

Vorla::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetStateSynchronization(int mode)
{
    m_StateSynchronization = mode;
    // The mode is stored in any case. The manager is told only about a view that is in its list of
    // all views; one not yet registered has no list to move between.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        if (m_AllNode.IsInList())
            manager->UpdateViewSyncState(*this);
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
               viewID.ToString().c_str());
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        // Three outcomes: an ID from this peer's own range makes the local address the owner, a
        // server looks the owning player up in its table, and any other peer just clears the
        // binary address.
        int owner = manager->GetViewIDAllocator().FindOwner(viewID);
        if (owner == manager->GetPlayerID())
            m_Owner = manager->GetPeer()->GetInternalID();
        else if (manager->GetPeerType() == kNetworkServer)
        {
            // Set before the search so that an owner index missing from the player table leaves
            // the view unassigned instead of with its former owner.
            m_Owner = RakNet::kUnassignedSystemAddress;
            for (const NetworkManager::PlayerTable& player : manager->GetPlayers())
                if (player.playerIndex == owner)
                {
                    m_Owner = player.playerAddress;
                    break;
                }
        }
        else
            m_Owner.binaryAddress = 0;
        // Only the bits added here start as in scope; an index that was put out of scope earlier
        // stays out.
        m_Scope.resize(manager->GetInitIndexCount(), true);
    }
    // Stored even without a manager, in which case owner and scope are left as they were. It comes
    // last because the log line above still needs the old ID.
    m_ViewID = viewID;
}

void NetworkView::SetScope(unsigned initIndex, bool inScope)
{
    const char* state = inScope ? "in" : "out of";
    if (initIndex < m_Scope.size())
    {
        m_Scope.set(initIndex, inScope);
        NetworkInfo(this, "Scope index %d is now %s scope for %s", int(initIndex), state, m_ViewID.ToString().c_str());
        return;
    }
    // Indices skipped by the growth become out of scope. With two bits stored, SetScope(5, true)
    // leaves 2, 3 and 4 false and sets 5. Growth in SetViewID fills with true instead.
    m_Scope.resize(size_t(initIndex) + 1, false);
    m_Scope.set(initIndex, inScope);
    NetworkInfo(this, "New scope index %d is now %s scope for %s", int(initIndex), state, m_ViewID.ToString().c_str());
}

// Not a pure query: an index not seen before is recorded as in scope, which also grows the set.
bool NetworkView::CheckScope(unsigned initIndex)
{
    if (initIndex < m_Scope.size())
        return m_Scope.test(initIndex);
    SetScope(initIndex, true);
    return true;
}

void NetworkView::SetInitState(unsigned initIndex, bool sent)
{
    if (initIndex < m_InitStateSent.size())
    {
        m_InitStateSent.set(initIndex, sent);
        NetworkInfo(this, "Initial state being sent to index %d", int(initIndex));
        return;
    }
    // An index beyond the set already reads as not sent, so there is nothing to clear and no need
    // to grow.
    if (!sent)
        return;
    m_InitStateSent.resize(size_t(initIndex) + 1, false);
    m_InitStateSent.set(initIndex);
}

void NetworkView::ResetForDisconnect()
{
    // An empty set makes GetInitStateSent false for every index, so the next Send treats each
    // player as new.
    m_InitStateSent.resize(0);
    m_Owner.binaryAddress = 0;
}

bool NetworkView::SendToPlayer(const RakNet::BitStream& stream, const RakNet::SystemAddress& address, bool relayed,
                               int reliability, const char* relayedLog)
{
    NetworkManager& manager = GetNetworkManager();
    RakNet::PeerInterface* peer = manager.GetPeer();
    const RakNet::PacketReliability how = RakNet::PacketReliability(reliability);
    if (!relayed)
        return peer->Send(&stream, RakNet::kHighPriority, how, 0, address, false) != 0;
    // The proxy gets its own message byte, then the final destination, then the packed message
    // unchanged. The reliability stays the same, but the packet is addressed to the proxy.
    RakNet::BitStream relay;
    relay.Write(uint8_t(kNetProxyMessage));
    NetworkManager::WriteAddress(relay, address);
    relay.Write(stream.GetData(), stream.GetNumberOfBytesUsed());
    NetworkLog(this, relayedLog, AddressText(address).c_str());
    return peer->Send(&relay, RakNet::kHighPriority, how, 0, manager.GetProxyAddress(), false) != 0;
}

void NetworkView::Send(const RakNet::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // A copy: sending may not change whom this round reaches.
    dynamic_array<NetworkManager::PlayerTable> players(manager->GetPlayers(), kMemTempAlloc);
    const bool isClient = manager->GetPeerType() == kNetworkClient;
    // Both lists point into the local copy above, which must not be changed or go out of scope
    // before the sends below are done.
    dynamic_array<const NetworkManager::PlayerTable*> updates(kMemTempAlloc);
    dynamic_array<const NetworkManager::PlayerTable*> initials(kMemTempAlloc);
    for (const NetworkManager::PlayerTable& player : players)
    {
        const bool addressed = broadcast ? !(player.playerAddress == target) : player.playerAddress == target;
        // On a client each entry of the player table takes part, whatever `target` and `broadcast`
        // say; the group check counts only on other peers.
        const bool takesPart = (addressed && manager->MaySendToPlayer(player.playerAddress, m_Group)) || isClient;
        // The order matters: a negative index must be refused before the cast turns it into a huge
        // unsigned one, and CheckScope would record an index for players that take no part.
        if (!takesPart || player.initIndex < 0 || !CheckScope(unsigned(player.initIndex)))
            continue;
        if (GetInitStateSent(unsigned(player.initIndex)))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            // Marked after the player was sorted, so it gets exactly one message this round, the
            // initial one, and updates from the next round on.
            SetInitState(unsigned(player.initIndex), true);
        }
    }

    const bool delta = IsDeltaCompressed();
    RakNet::BitStream stream;
    if (!updates.empty())
    {
        dynamic_array<uint8_t> newState(kMemNetwork);
        // Delta mode packs against the last sent state and collects the new one; plain mode has no
        // baseline and passes null for both.
        const bool changed = delta ? Pack(stream, &newState, m_LastSentState.data(), int(m_LastSentState.size()), kNetStateUpdate)
                                   : Pack(stream, nullptr, nullptr, 0, kNetStateUpdate);
        // An unchanged state sends nothing and keeps the old baseline.
        if (changed)
        {
            // A delta only makes sense on top of the message before it, so none may be lost or
            // reordered. A plain update carries the whole state, so a lost one is made good by a
            // later one.
            const int reliability = delta ? RakNet::kReliableOrdered : RakNet::kUnreliableSequenced;
            for (const NetworkManager::PlayerTable* player : updates)
                if (!SendToPlayer(stream, player->playerAddress, player->relayed, reliability,
                                  "Sending state update relay message through proxy, destination is %s"))
                    NetworkError(this, player->relayed ? "Failed to send relayed state update" : "Failed to send state update");
            NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       m_ViewID.ToString().c_str());
            m_LastSentState = std::move(newState);
        }
    }
    if (!initials.empty())
    {
        dynamic_array<uint8_t> newState(kMemNetwork);
        // No previous state is given, so the message can be read without a baseline. The result is
        // ignored: a new player needs the state whether or not it changed.
        Pack(stream, delta ? &newState : nullptr, nullptr, 0, kNetStateInitial);
        for (const NetworkManager::PlayerTable* player : initials)
            if (!SendToPlayer(stream, player->playerAddress, player->relayed, RakNet::kReliableOrdered,
                              "Sending initial state relay message through proxy, destination is %s"))
                NetworkError(this, player->relayed ? "Failed to send relayed initial update" : "Failed to send initial update");
        NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                   m_ViewID.ToString().c_str());
        // The state just sent becomes the baseline of the next delta. In plain mode newState was
        // never filled, so this leaves the baseline empty.
        m_LastSentState = std::move(newState);
    }
}

bool NetworkView::Pack(RakNet::BitStream& stream, dynamic_array<uint8_t>* newState, const uint8_t* previousState,
                       int previousLength, uint8_t messageID)
{
    stream.Reset();
    NetworkManager* manager = GetNetworkManagerPtr();
    // A client behind a proxy puts one extra byte in front, ahead of the timestamp header.
    if (manager != nullptr && manager->GetPeerType() == kNetworkClient && manager->GetUseProxy())
        stream.Write(uint8_t(kNetProxyStateUpdate));
    // Header order is part of the format: timestamp marker, 64-bit send time in milliseconds,
    // message ID, view ID, and after them the packed state.
    stream.Write(uint8_t(RakNet::kIdTimestamp));
    stream.Write(uint64_t(RakNet::GetTimeMS()));
    stream.Write(messageID);
    m_ViewID.Write(stream);

    BitstreamPacker packer(stream, newState, previousState, previousLength, false);
    // Timestamp and sender keep their -1 defaults when writing; only the view ID is known here.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    Vorla::Component* observed = GetObserved();
    if (KindOf(observed) == kObservedUnsupported)
    {
        NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                     observed->GetClassName());
        return false;
    }
    return Serialize(packer, info);
}

void NetworkView::Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    const bool delta = IsDeltaCompressed();
    if (messageID == kNetStateInitial)
    {
        // An initial state starts the sequence anew. The old baseline is dropped because the
        // sender packed this message without one.
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (messageID == kNetStateUpdate && delta && !m_InitialStateReceived)
    {
        NetworkError(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     m_ViewID.ToString().c_str());
        // Without an initial state there is no baseline to apply the delta to. Plain updates skip
        // this check, as they stand on their own.
        return;
    }

    // Checked before any state bit is read, so the baseline stays as it is when there is nothing
    // to apply the message to.
    switch (KindOf(GetObserved()))
    {
        case kObservedUnsupported:
            DebugStringToFile("Network View synchronization error. Received packet but the observed class is not supported as a "
                              "synchronization type",
                              0, __FILE__, __LINE__, kLogMessageFlagError, GetInstanceID());
            return;
        case kObservedNone:
            DebugStringToFile("Receiving state for an object whose network view exists but the observed object no longer exists", 0,
                              __FILE__, __LINE__, kLogMessageFlagLog, GetInstanceID());
            return;
        default:
            break;
    }
    dynamic_array<uint8_t> newState(kMemNetwork);
    if (delta)
    {
        BitstreamPacker packer(stream, &newState, m_LastReceivedState.data(), int(m_LastReceivedState.size()), true);
        Serialize(packer, info);
    }
    else
    {
        BitstreamPacker packer(stream, true);
        Serialize(packer, info);
    }
    NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // The received state becomes the baseline for the next delta, mirroring what Send keeps on the
    // other side. In plain mode it ends up empty.
    m_LastReceivedState = std::move(newState);
}

// The casts below rely on KindOf having checked the class of this same pointer. `info` matters
// only to scripts; the built-in kinds ignore it.
bool NetworkView::Serialize(BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    Vorla::Component* observed = GetObserved();
    switch (KindOf(observed))
    {
        case kObservedRigidbody:
            return SerializeRigidbody(*static_cast<Rigidbody*>(observed), packer);
        case kObservedTransform:
            return SerializeTransform(*static_cast<Transform*>(observed), packer);
        case kObservedAnimation:
            return SerializeAnimation(*observed, packer);
        case kObservedScript:
            return SerializeNetworkViewScript(*static_cast<MonoBehaviour*>(observed), packer, info);
        default:
            return false;
    }
}

namespace
{
// False once assigning ran out of IDs.
bool WalkNetworkViews(Transform& transform, const NetworkViewID*& ids, int& count, bool assign)
{
    // A transform without a game object contributes no views itself, but its children are still
    // walked.
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Vorla::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->Is<NetworkView>())
                continue;
            // Counting never touches `ids`, so the caller needs no ID array for it.
            if (!assign)
            {
                ++count;
                continue;
            }
            // Reached only when a further view exists and the IDs are used up. With two IDs and
            // three views `count` goes 2, 1, 0 and then -1 at the third view, while the first two
            // keep their new IDs.
            if (count == 0)
            {
                count = -1;
                return false;
            }
            // `ids` and `count` are references, so the advance made in one subtree carries over to
            // its siblings.
            static_cast<NetworkView*>(component)->SetViewID(*ids++);
            --count;
        }
    }
    // A false result is passed straight up, which ends the walk at all levels.
    for (int child = 0; child < transform.GetChildrenCount(); ++child)
        if (!WalkNetworkViews(transform.GetChild(child), ids, count, assign))
            return false;
    return true;
}
} // namespace

// The walk's result is not returned; callers read `count`. After assigning, 0 means an exact fit,
// a positive value is the number of IDs left over, and -1 means too few. The caller's own `ids`
// pointer does not move.
void GetSetNetworkViewIDs(Transform& transform, const NetworkViewID* ids, int& count, bool assign)
{
    WalkNetworkViews(transform, ids, count, assign);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void RegisterClass_NetworkView()
{
    // The braces value-initialise the description, so fields not set below hold zero or their
    // defaults rather than garbage.
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<Vorla::Component>();
    desc.init.factory = &detail::ProduceObject<NetworkView>;
    desc.init.className = NetworkView::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = -1;
    desc.init.size = static_cast<int32_t>(sizeof(NetworkView));
    desc.type = &TypeContainer<NetworkView>::rtti;
    GlobalRegisterType(desc);
}
