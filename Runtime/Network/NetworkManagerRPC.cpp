// The manager's remote procedure calls: the server's relay to the other
// players, the buffer replayed to players who join later, network
// instantiation of prefabs by asset GUID and network destruction.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"

#include <string>

namespace
{
// Reserved index: a message carrying 255 means the prefab's game object itself, so only 0 to 254
// can name one of its components.
const uint8_t kComponentIndexWholePrefab = 255;

std::string AddressText(const RakNet::SystemAddress& address)
{
    return address.ToString(true);
}

// Groups wrap at 32, since shifting a 32-bit value by 32 or more is undefined: group 35 tests bit
// 3, the same bit as group 3.
bool HasGroupBit(uint32_t mask, uint32_t group)
{
    return (mask & (1u << (group % 32))) != 0;
}

// The argument bits an RPC handler receives, as a stream to read.
RakNet::BitStream ArgumentStream(const RakNet::RPCParameters& parameters)
{
    // Rounds up to whole bytes: 13 bits need (13 + 7) / 8 = 2. The false makes the stream use the
    // message's bytes in place, so it must not outlive the parameters' input.
    RakNet::BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, false);
    // Ends the readable data at the exact bit count. With 13 bits in 2 bytes, the 3 padding bits
    // would otherwise count as unread data.
    stream.SetWriteOffset(parameters.numberOfBitsOfData);
    return stream;
}

void LogError(const char* text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogMessageFlagError, 0);
}
} // namespace

void NetworkManager::ClearRPCBuffer()
{
    // Each buffered message owns its stream through a raw pointer, so the streams are deleted
    // before the entries that point to them are dropped.
    for (RPCMsg& message : m_RPCBuffer)
        VORLA_DELETE(message.stream, kMemNetwork);
    m_RPCBuffer.clear();
}

// A relayed player is reached through the proxy: the call goes to m_ProxyAddress, marked as a
// proxy message and carrying the player's own address. Both routes use reliable ordered delivery
// on channel 0, so a player gets calls in the order they were sent.
bool NetworkManager::SendRPCTo(const PlayerTable& player, const char* name, const RakNet::BitStream* stream,
                               RakNet::PacketPriority priority, const RakNet::Time* timestamp)
{
    if (player.relayed)
        return m_Peer->RPC(name, stream, priority, RakNet::kReliableOrdered, 0, m_ProxyAddress, false, timestamp,
                           uint8_t(kNetProxyMessage), player.playerAddress);
    return m_Peer->RPC(name, stream, priority, RakNet::kReliableOrdered, 0, player.playerAddress, false, timestamp);
}

// Only a server gets past the log line. The low two bits of mode choose the relay and the value 4
// the buffering, independently of each other: mode 6 gives 6 & 3 = 2, so the call is relayed, and
// 6 & 4 = 4, so it is also kept, while mode 4 is kept without being relayed.
void NetworkManager::PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, uint32_t group,
                                       RakNet::Time timestamp, const RakNet::SystemAddress& sender, RakNet::BitStream& stream)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, AddressText(sender).c_str());
    if (m_PeerType != kNetworkServer)
        return;
    int relay = mode & 3;
    if (relay == 1 || relay == 2)
        BroadcastRPC(name, &stream, RakNet::kHighPriority, sender, &timestamp, group);
    // Stored under the sender's player index rather than its address, because RemoveRPCs matches
    // entries by that index.
    if ((mode & 4) != 0)
        AddRPC(name, GetIndexFromSystemAddress(sender), viewID, group, stream);
}

void NetworkManager::BroadcastRPC(const char* name, const RakNet::BitStream* stream, RakNet::PacketPriority priority,
                                  const RakNet::SystemAddress& excluded, const RakNet::Time* timestamp, uint32_t group)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        const PlayerTable player = m_Players[i];
        if (player.playerAddress == excluded || !MaySendToPlayer(player.playerAddress, int(group)) || player.isDisconnected)
            continue;
        // A failed send is only logged, so one unreachable player does not keep the call from the
        // rest.
        if (SendRPCTo(player, name, stream, priority, timestamp))
            continue;
        if (player.relayed)
            NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        else
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
}

void NetworkManager::AddRPC(const char* name, int sender, const NetworkViewID& viewID, uint32_t group, const RakNet::BitStream& stream)
{
    RPCMsg message;
    message.name = name;
    message.sender = sender;
    message.viewID = viewID;
    message.group = group;
    // The entry needs its own copy: the RPC handlers' streams read straight from the incoming
    // message and end with the handler. ClearRPCBuffer and RemoveRPCs free this one.
    message.stream = VORLA_NEW(RakNet::BitStream, kMemNetwork)();
    message.stream->Write(stream);
    m_RPCBuffer.push_back(message);
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

// Replays in the order the calls were added, so a buffered instantiation goes out before later
// calls that depend on it. All of them carry one timestamp taken now, not the time of the original
// call.
void NetworkManager::SendRPCBuffer(const PlayerTable& player)
{
    const RakNet::Time now = RakNet::GetTimeMS();
    for (const RPCMsg& message : m_RPCBuffer)
    {
        if (SendRPCTo(player, message.name.c_str(), message.stream, RakNet::kHighPriority, &now))
            continue;
        LogError(player.relayed ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
    }
}

// A client only asks the server to do this; any other peer filters its own buffer. An entry goes
// when its group bit is set and both sender and view match, where -1 stands for any sender and a
// default view ID for any view. Player 2, a default view ID and mask 8 remove what player 2
// buffered in group 3.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kNetworkClient)
    {
        RakNet::BitStream command;
        command.Write(uint8_t(kNetRemoveRPCs));
        command.Write(int32_t(player));
        viewID.Write(command);
        command.Write(groupMask);
        if (m_Peer->Send(&command, RakNet::kHighPriority, RakNet::kReliableOrdered, 0, m_ServerAddress, false) != 0)
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID();
    int removed = 0;
    for (RPCBuffer::iterator it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        if (!HasGroupBit(groupMask, it->group) || (!anyView && !(it->viewID == viewID)) || (player != -1 && it->sender != player))
        {
            ++it;
            continue;
        }
        NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                    it->viewID.ToString().c_str(), it->sender, int(it->group));
        // The stream goes first, as erase drops the last pointer to it. Erase also yields the next
        // entry, so this branch must not advance the iterator itself.
        VORLA_DELETE(it->stream, kMemNetwork);
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

// Reads the fields in the fixed order of the message: group, asset GUID, component index,
// position, rotation, view ID count and the IDs. Nothing is created until the whole message has
// been read and the prefab found; each failure before that returns null.
Object* NetworkManager::NetworkInstantiateImpl(RakNet::BitStream& stream, const RakNet::SystemAddress& sender, RakNet::Time timestamp)
{
    BitstreamPacker packer(stream, true);
    uint32_t group = 0;
    VorlaGUID guid;
    uint8_t componentIndex = 0;
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    uint32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
        packer.Serialize(word);
    packer.Serialize(componentIndex);
    packer.Serialize(position);
    packer.Serialize(rotation);
    packer.Serialize(count);
    // Every view ID takes at least 16 bits: a count beyond the message is damage.
    if (packer.HasReadOutOfBounds() || uint64_t(count) * 16 > stream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Malformed Network.Instantiate message from %s", AddressText(sender).c_str());
        return nullptr;
    }
    dynamic_array<NetworkViewID> viewIDs(kMemTempAlloc);
    // The count was held against the unread bits first, so a damaged one cannot ask for a huge
    // array. That product is 64 bits wide because 268435456 * 16 is 2^32, which would wrap to 0 in
    // 32 bits and pass.
    viewIDs.resize_initialized(count);
    for (NetworkViewID& viewID : viewIDs)
        packer.Serialize(viewID);
    // The count check assumed the shortest form of an ID, so longer ones can still run past the
    // end.
    if (packer.HasReadOutOfBounds())
    {
        NetworkError(nullptr, "Malformed Network.Instantiate message from %s", AddressText(sender).c_str());
        return nullptr;
    }

    AssetToPrefab::const_iterator found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Object* asset = PPtr<Object>(found->second.GetInstanceID());
    if (asset == nullptr || !asset->Is<GameObject>())
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    GameObject& prefab = *static_cast<GameObject*>(asset);
    Object* original = &prefab;
    if (componentIndex != kComponentIndexWholePrefab)
    {
        if (int(componentIndex) >= prefab.GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        // Cloning starts from this component instead of the game object, and the returned clone is
        // then a component too. That is why the transform is fetched below in a way that accepts
        // either.
        original = prefab.GetComponentPtrAtIndex(componentIndex);
    }

    TempRemapTable remapped;
    Object* clone = InstantiateObject(*original, nullptr, position, rotation, remapped);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = GetTransformFromComponentOrGameObject(clone);
    if (transform != nullptr)
    {
        // Too few IDs end at -1, too many leave some over: the clone stays either way.
        int remaining = int(count);
        // The IDs are assigned before Awake runs, so that scripts woken below already find their
        // network views identified. With 3 IDs for 2 views, remaining ends at 1 and the mismatch
        // is logged.
        GetSetNetworkViewIDs(*transform, viewIDs.data(), remaining, true);
        if (remaining != 0)
            NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Awake and the scripts told below may destroy the clone at once: it is
    // looked up again rather than trusted.
    const int32_t cloneID = clone->GetInstanceID();
    AwakeAndActivateClonedObjects(&clone, remapped);
    clone = Object::IDToPointer(cloneID);
    if (Transform* awoken = clone != nullptr ? GetTransformFromComponentOrGameObject(clone) : nullptr)
        RecursiveOnNetworkInstantiate(*awoken, timestamp, sender);
    return Object::IDToPointer(cloneID);
}

// Tells the scripts on this object first, then goes down into each child. Instance IDs are kept
// across the calls because a pointer could dangle after a script has run.
void NetworkManager::RecursiveOnNetworkInstantiate(Transform& transform, RakNet::Time timestamp, const RakNet::SystemAddress& sender)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // A script may destroy its object, or the whole clone, at once: the
    // objects are looked up again after every call and the walk ends with them.
    const int32_t transformID = transform.GetInstanceID();
    const int32_t gameObjectID = gameObject->GetInstanceID();
    for (int i = 0;; ++i)
    {
        gameObject = dynamic_instanceID_cast<GameObject>(gameObjectID);
        if (gameObject == nullptr || i >= gameObject->GetComponentCount())
            break;
        Vorla::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
        // A component whose script is missing has no instance to call; it is reported and the walk
        // goes on.
        if (behaviour.GetInstance() == nullptr)
        {
            NetworkError(gameObject, "Network instantiated object, %s, has a missing script component attached", gameObject->GetName());
            continue;
        }
        ScriptingMethodPtr method = behaviour.GetScriptCache() != nullptr
                                        ? behaviour.GetScriptCache()->GetMethod(kSlotNetworkInstantiate)
                                        : nullptr;
        if (method == nullptr)
            continue;
        // The handler gets no arguments from the wire, only the sender and timestamp, hence an
        // empty stream and a default view ID.
        RakNet::BitStream empty;
        UnpackAndInvokeRPCMethod(behaviour, method, empty, sender, NetworkViewID(), timestamp, nullptr);
    }
    // A script may have changed the hierarchy: children are counted afresh each step.
    for (int i = 0;; ++i)
    {
        Transform* current = dynamic_instanceID_cast<Transform>(transformID);
        if (current == nullptr || i >= current->GetChildrenCount())
            break;
        RecursiveOnNetworkInstantiate(current->GetChild(i), timestamp, sender);
    }
}

// Creates the object locally, then passes the untouched message on. The group is read ahead
// because it decides whether the message is handled at all.
void NetworkManager::RPCNetworkInstantiate(RakNet::RPCParameters* parameters)
{
    NetworkManager* self = GetNetworkManagerPtr();
    if (self == nullptr)
        return;
    RakNet::BitStream stream = ArgumentStream(*parameters);
    uint32_t group = 0;
    if (!stream.Read(group))
    {
        NetworkError(nullptr, "Malformed Network.Instantiate message from %s", AddressText(parameters->sender).c_str());
        return;
    }
    const PlayerTable* player = self->GetPlayerEntry(parameters->sender);
    // A sender without a player entry is refused just like one whose group is disabled; neither is
    // relayed or buffered.
    if (player == nullptr || !HasGroupBit(player->mayReceiveGroups, group))
    {
        NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // Back to the first bit, since NetworkInstantiateImpl reads the group again itself.
    stream.ResetReadPointer();
    self->NetworkInstantiateImpl(stream, parameters->sender, parameters->remoteTimestamp);
    stream.ResetReadPointer();
    const char* name = parameters->functionName != nullptr ? parameters->functionName : "__RPCNetworkInstantiate";
    // Mode 6 relays to the others and buffers for players who join later. On a client the call
    // ends after its log line.
    self->PeformRPCRelayAll(name, 6, NetworkViewID(), group, parameters->remoteTimestamp, parameters->sender, stream);
}

void NetworkManager::RPCNetworkDestroy(RakNet::RPCParameters* parameters)
{
    NetworkManager* self = GetNetworkManagerPtr();
    if (self == nullptr)
        return;
    RakNet::BitStream stream = ArgumentStream(*parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkError(nullptr, "Malformed Network.Destroy message from %s", AddressText(parameters->sender).c_str());
        return;
    }
    NetworkLog(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    uint32_t group = 0;
    if (NetworkView* view = self->ViewIDToNetworkView(viewID))
    {
        // Taken before the destruction, while the view is still there to ask; the broadcast below
        // needs it to choose the receivers.
        group = uint32_t(view->GetGroup());
        if (GameObject* gameObject = view->GetGameObjectPtr())
            Scripting::DestroyObjectFromScripting(gameObject->GetInstanceID(), 0.0f);
    }
    else
        NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    stream.ResetReadPointer();
    // The server passes the message on even when it has no such view itself, with the group then
    // left at 0. The call is not added to the buffer.
    if (self->m_PeerType == kNetworkServer)
        self->BroadcastRPC("__RPCNetworkDestroy", &stream, RakNet::kHighPriority, parameters->sender, nullptr, group);
}
