#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Containers/vector_map.h"

#include <string>

namespace
{
dynamic_array<MessageIdentifier*>* gRegisteredMessages = nullptr;
int gOptimizedMessageCount = 0;

void CreateRegisteredMessages(void*)
{
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = VORLA_NEW(dynamic_array<MessageIdentifier*>, kMemDynamicArray)(kMemDynamicArray);
}

void DestroyRegisteredMessages(void*)
{
    VORLA_DELETE(gRegisteredMessages, kMemDynamicArray);
    gOptimizedMessageCount = 0;
}

void AppendMessage(void* userData)
{
    gRegisteredMessages->push_back(static_cast<MessageIdentifier*>(userData));
}

void ResetMessageID(void* userData)
{
    static_cast<MessageIdentifier*>(userData)->messageID = -1;
}

RegisterRuntimeInitializeAndCleanup s_RegisteredMessagesArray(&CreateRegisteredMessages, &DestroyRegisteredMessages, -1);

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, uint32_t messageOptions, const Vorla::Type* type,
                                     const char* scriptParam)
    : messageName(name), scriptParamName(scriptParam), parameterType(type), options(messageOptions), messageID(-1)
{
    RegisterRuntimeInitializeAndCleanup::Register(&AppendMessage, &ResetMessageID, 0, this);
}

dynamic_array<MessageIdentifier*>& MessageIdentifier::GetRegisteredMessages()
{
    CreateRegisteredMessages(nullptr);
    return *gRegisteredMessages;
}

int MessageIdentifier::GetOptimizedMessageCount()
{
    return gOptimizedMessageCount;
}

void MessageIdentifier::CheckIntegrity()
{
    dynamic_array<MessageIdentifier*>& messages = GetRegisteredMessages();

    vector_map<const char*, const MessageIdentifier*, NameLess> firstDefinitions;
    for (const MessageIdentifier* message : messages)
    {
        auto inserted = firstDefinitions.insert_one(message->messageName, message);
        if (inserted.second)
            continue;
        const MessageIdentifier* first = inserted.first->second;
        if (first->parameterType != message->parameterType || !SameText(first->scriptParamName, message->scriptParamName))
        {
            std::string text = std::string("There are conflicting definitions of the message: ") + message->messageName +
                               ". The parameter of one message has to be the same across all definitions of that message.";
            ErrorString(text.c_str());
        }
        if (first->options != message->options)
        {
            std::string text = std::string("There are conflicting options of the message: ") + message->messageName;
            ErrorString(text.c_str());
        }
    }

    std::sort(messages.begin(), messages.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        const bool aOptimized = a->HasOption(kOptimized);
        const bool bOptimized = b->HasOption(kOptimized);
        if (aOptimized != bOptimized)
            return aOptimized;
        return std::strcmp(a->messageName, b->messageName) < 0;
    });

    gOptimizedMessageCount = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        messages[i]->messageID = static_cast<int32_t>(i);
        if (messages[i]->HasOption(kOptimized))
            ++gOptimizedMessageCount;
    }
}

// Parameter types of the messages; classes outside the build keep
// unregistered records.
class MonoObject;
class Collision;
class Collision2D;
struct Vector3f;
class RootMotionData;
class Polygon2D;
class Collider;
class Collider2D;
class Joint2D;
class GameObject;
class Mesh;
class SpriteTilingProperty;
class CompositeCollider2D;
class TilemapChangeReason;
class TilemapChangeData;
namespace Vorla { class Component; }

MessageIdentifier kAnimatorIK("OnAnimatorIK", 13, TypeOf<int>());
MessageIdentifier kAnimatorMove("OnAnimatorMove", 13);
MessageIdentifier kWillRenderObject("OnWillRenderObject", 13);
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", 12, TypeOf<Vector3f>());
MessageIdentifier kCollisionEnter("OnCollisionEnter", 9, TypeOf<Collision>());
MessageIdentifier kCollisionExit("OnCollisionExit", 9, TypeOf<Collision>());
MessageIdentifier kCollisionStay("OnCollisionStay", 9, TypeOf<Collision>());
MessageIdentifier kTriggerStay("OnTriggerStay", 9, TypeOf<Collider>());
MessageIdentifier kPreCull("OnPreCull", 5);
MessageIdentifier kPreRender("OnPreRender", 5);
MessageIdentifier kPostRender("OnPostRender", 5);
MessageIdentifier kPlayerFocus("OnApplicationFocus", 1, TypeOf<bool>());
MessageIdentifier kPlayerPause("OnApplicationPause", 1, TypeOf<bool>());
MessageIdentifier kPlayerQuit("OnApplicationQuit", 1);
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", 1, TypeOf<int>());
MessageIdentifier kBecameVisible("OnBecameVisible", 1);
MessageIdentifier kBecameInvisible("OnBecameInvisible", 1);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", 1);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", 1);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", 1);
MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange", 1);
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", 1);
MessageIdentifier kCanvasHierarchyChanged("OnCanvasHierarchyChanged", 1);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", 1);
MessageIdentifier kTriggerEnter("OnTriggerEnter", 1, TypeOf<Collider>());
MessageIdentifier kTriggerExit("OnTriggerExit", 1, TypeOf<Collider>());
MessageIdentifier kJointBreak("OnJointBreak", 1, TypeOf<float>());
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", 1, TypeOf<MonoObject>());
MessageIdentifier kParticleCollision("OnParticleCollision", 1, TypeOf<GameObject>());
MessageIdentifier kParticleTrigger("OnParticleTrigger", 1);
MessageIdentifier kParticleSystemStopped("OnParticleSystemStopped", 1);
MessageIdentifier kTerrainChanged("OnTerrainChanged", 1, TypeOf<int>(), "TerrainChangedFlags");
MessageIdentifier kConnectedToServer("OnConnectedToServer", 1);
MessageIdentifier kServerInitialized("OnServerInitialized", 1, TypeOf<int>(), "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", 1, TypeOf<int>(), "NetworkPlayer");
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", 1, TypeOf<int>(), "NetworkPlayer");
MessageIdentifier kFailedToConnect("OnFailedToConnect", 1, TypeOf<int>(), "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", 1, TypeOf<int>(), "NetworkConnectionError");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", 1, TypeOf<int>(), "NetworkDisconnection");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", 1, TypeOf<int>(), "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", 1, TypeOf<int>(), "MasterServerEvent");
MessageIdentifier kLayersChanged("OnLayersChanged", 0);
MessageIdentifier kCullSceneChanged("OnCullSceneChanged", 0);
MessageIdentifier kDidAddComponent("OnDidAddComponent", 0, TypeOf<Vorla::Component>());
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", 0, TypeOf<Vorla::Component>());
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", 0);
MessageIdentifier kDidModifyMeshBounds("OnDidModifyMeshBounds", 0);
MessageIdentifier kDidModifyMeshDelete("OnDidModifyMeshDelete", 0, TypeOf<Mesh>());
MessageIdentifier kMeshFilterChanged("OnMeshFilterChanged", 0);
MessageIdentifier kSetPolygon2D("OnSetPolygon2D", 0, TypeOf<Polygon2D>());
MessageIdentifier kSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", 0, TypeOf<SpriteTilingProperty>());
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, TypeOf<RootMotionData>());
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", 0);
MessageIdentifier kDidDeleteMotion("OnDidDeleteMotion", 0);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", 0);
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", 0);
MessageIdentifier kDidModifyOverrideClip("OnDidModifyOverrideClip", 0);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0);
MessageIdentifier kGridDimensionsChanged("OnGridDimensionsChanged", 0);

// Messages of modules that are not part of this build (2D physics, tilemaps).
// Nothing sends them, but they keep their place in the numbering.
MessageIdentifier kCollisionEnter2D("OnCollisionEnter2D", 9, TypeOf<Collision2D>());
MessageIdentifier kCollisionExit2D("OnCollisionExit2D", 9, TypeOf<Collision2D>());
MessageIdentifier kCollisionStay2D("OnCollisionStay2D", 9, TypeOf<Collision2D>());
MessageIdentifier kTriggerEnter2D("OnTriggerEnter2D", 1, TypeOf<Collider2D>());
MessageIdentifier kTriggerExit2D("OnTriggerExit2D", 1, TypeOf<Collider2D>());
MessageIdentifier kTriggerStay2D("OnTriggerStay2D", 1, TypeOf<Collider2D>());
MessageIdentifier kJointBreak2D("OnJointBreak2D", 1, TypeOf<Joint2D>());
MessageIdentifier kCompositeColliderAdded("OnCompositeColliderAdded", 0, TypeOf<CompositeCollider2D>());
MessageIdentifier kCompositeColliderRemoved("OnCompositeColliderRemoved", 0, TypeOf<CompositeCollider2D>());
MessageIdentifier kTilemapChanged("OnTilemapChanged", 0, TypeOf<TilemapChangeReason>());
MessageIdentifier kTilemapTilePreChange("kOnTilemapTilePreChange", 0, TypeOf<TilemapChangeData>());
MessageIdentifier kTilemapTileChanged("kOnTilemapTileChanged", 0, TypeOf<TilemapChangeData>());
