#pragma once
// Engine classes for the player's tests: the object model's classes, Behaviour
// and a recording behaviour, registered once per process.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Transform/Transform.h"

#include <functional>
#include <string>
#include <vector>

// Every Update/FixedUpdate/LateUpdate call, as "<name> <pass>".
extern std::vector<std::string> g_BehaviourLog;

class TestBehaviour : public Behaviour
{
    VORLA_DECLARE_OBJECT(TestBehaviour, Behaviour)
public:
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int executionOrder = 0;
    // Run inside Update after the call is logged.
    std::function<void(TestBehaviour&)> onUpdate;

private:
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedUpdateNode{this};
    BehaviourListNode m_LateUpdateNode{this};
};

// A plain object to hang delayed calls on.
class TestPlayerObject : public Object
{
    VORLA_DECLARE_OBJECT(TestPlayerObject, Object)
};

// Every Deactivate and WillDestroyComponent of a referencer, as
// "disable <game object>" and "destroy <game object>".
extern std::vector<std::string> g_ComponentLog;

// A component with stored fields: a number and a reference.
class TestReferencer : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(TestReferencer, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(TestReferencer)
public:
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void WillDestroyComponent() override;

    int m_Value = 0;
    PPtr<Object> m_Target;
    // The modes of every awake, in order.
    std::vector<int> awakeModes;
    // Called at the end of every awake (a test's stand-in for script code
    // running there); may destroy the referencer's game object.
    static void (*s_OnAwake)(TestReferencer&);
};

// A plain object with a stored number, like an asset.
class TestAsset : public Object
{
    VORLA_DECLARE_OBJECT(TestAsset, Object)
    VORLA_DECLARE_SERIALIZE_OBJECT(TestAsset)
public:
    float m_Amount = 0.0f;
    PPtr<Object> m_Other;
};

// Stand-ins registered under the names and persistent IDs of texture and font
// classes, for tests of code that looks those classes up by name.
struct TextureStandInTag;
struct Texture2DStandInTag;
struct FontStandInTag;
struct AssetBundleStandInTag;
struct MonoScriptStandInTag;
template<class Tag>
class NamedStandIn : public NamedObject
{
public:
    typedef NamedObject Super;
    NamedStandIn(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    const Vorla::Type* GetTypeVirtualInternal() const override { return TypeOf<Tag>(); }
};

// A level manager registered under the render-settings class name and ID, so
// that the manager context types slot 25 with it.
struct RenderSettingsStandInTag;
class LevelManagerStandIn : public LevelGameManager
{
public:
    typedef LevelGameManager Super;
    LevelManagerStandIn(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    const Vorla::Type* GetTypeVirtualInternal() const override { return TypeOf<RenderSettingsStandInTag>(); }
};

// A component registered under the script behaviour's class name and ID, for
// code that treats script behaviours by their exact class; its reference
// stands for the script.
struct MonoBehaviourStandInTag;
class MonoBehaviourStandIn : public TestReferencer
{
public:
    typedef TestReferencer Super;
    MonoBehaviourStandIn(MemLabelId label, ObjectCreationMode mode) : TestReferencer(label, mode) {}
    const Vorla::Type* GetTypeVirtualInternal() const override { return TypeOf<MonoBehaviourStandInTag>(); }
};

// Registers and initialises the classes the first time; later calls do nothing.
void EnsurePlayerObjectClasses();
// Set before the first EnsurePlayerObjectClasses by test programs of higher
// libraries: registers their classes with the others.
extern void (*g_RegisterMorePlayerTestClasses)();
// Likewise, but before the stand-ins: a real class registered here keeps
// the stand-in of its ID (and the stand-ins derived from it) out.
extern void (*g_RegisterRealPlayerTestClasses)();

template<class T>
T* NewPlayerTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A named game object with a reset transform, under the parent (keeping its
// local pose) when one is given.
inline GameObject* NewPlayerTestGameObject(const char* name, Transform* parent = nullptr)
{
    GameObject* go = NewPlayerTestObject<GameObject>();
    go->Reset();
    go->SetName(name);
    Transform* t = NewPlayerTestObject<Transform>();
    t->Reset();
    go->AddComponentInternal(t);
    if (parent != nullptr)
        t->SetParent(parent, Transform::kSetParentKeepLocalPose);
    return go;
}

// An active root "Root" with a child "Child", each with a referencer, under
// the parent when one is given; the six objects are named for
// StopRecordingDeletions.
GameObject* NewRecordedHierarchy(Transform* parent = nullptr);
// Records the objects the batch-delete worker deletes (batch deletion must be
// initialised), and each game object's destroyed callback in g_ComponentLog as
// "destroyed <game object>"; stopping joins the worker and returns the deleted
// names in order, "<game object>" or "<game object>.<class>".
void StartRecordingDeletions();
std::vector<std::string> StopRecordingDeletions();
// What the high-level destruction of a recorded hierarchy leaves in
// g_ComponentLog and in the deletion record.
extern const std::vector<std::string> kRecordedHierarchyDestructionLog;
extern const std::vector<std::string> kRecordedHierarchyDeletions;
