/*
 * Supplies the recording classes, the one-time class registration and the deletion recorder that
 * the player tests share. EnsurePlayerObjectClasses has to run before objects are produced; after
 * that, behaviours log their passes to g_BehaviourLog and referencers log their teardown to
 * g_ComponentLog. To record a destruction, a test calls NewRecordedHierarchy and
 * StartRecordingDeletions, destroys the hierarchy, then calls StopRecordingDeletions for the
 * names. Those names are stored beforehand by address, so the observer never has to question an
 * object that is being deleted.
 */
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <map>
#include <mutex>

std::vector<std::string> g_BehaviourLog;
std::vector<std::string> g_ComponentLog;

TestBehaviour::TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestBehaviour::~TestBehaviour()
{
}

void TestBehaviour::Update()
{
    // Logged before the callback, so the entry stands whatever the callback does to this
    // behaviour.
    g_BehaviourLog.push_back(std::string(GetName()) + " update");
    if (onUpdate)
        onUpdate(*this);
}

void TestBehaviour::FixedUpdate()
{
    g_BehaviourLog.push_back(std::string(GetName()) + " fixed");
}

void TestBehaviour::LateUpdate()
{
    g_BehaviourLog.push_back(std::string(GetName()) + " late");
}

// Links one node into each manager, with executionOrder as it is now. A later change to the field
// takes effect only after a removal and a new add.
void TestBehaviour::AddToManager()
{
    GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
}

void TestBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestBehaviour, 90101, "", kNoClassCallbacks)

TestPlayerObject::TestPlayerObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestPlayerObject::~TestPlayerObject()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestPlayerObject, 90102, "", kNoClassCallbacks)

TestReferencer::TestReferencer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestReferencer::~TestReferencer()
{
}

// Shared by all referencers and not reset here, so a test that sets it must put it back to null.
void (*TestReferencer::s_OnAwake)(TestReferencer&) = nullptr;

void TestReferencer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    awakeModes.push_back(mode);
    // Has to stay the last step: the callback may destroy the game object, and this referencer
    // with it, so no member may be touched afterwards.
    if (s_OnAwake != nullptr)
        s_OnAwake(*this);
}

void TestReferencer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    g_ComponentLog.push_back(std::string("disable ") + GetName());
}

void TestReferencer::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    g_ComponentLog.push_back(std::string("destroy ") + GetName());
}

// The same body serves every transfer direction, so the order of the calls is the stored order:
// m_Value, then m_Target.
template<class TransferFunction>
void TestReferencer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(TestReferencer)
VORLA_IMPLEMENT_REGISTER_CLASS(TestReferencer, 90103, "", kNoClassCallbacks)

TestAsset::TestAsset(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestAsset::~TestAsset()
{
}

template<class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Amount, "m_Amount");
    transfer.Transfer(m_Other, "m_Other");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(TestAsset)
VORLA_IMPLEMENT_REGISTER_CLASS(TestAsset, 90104, "", kNoClassCallbacks)

namespace
{
template<class Tag, class Class = NamedStandIn<Tag>>
void RegisterNamedStandIn(const char* name, int32_t persistentTypeID, const Vorla::Type* base, bool isAbstract)
{
    // A class registered without its base leaves a hole in the type table.
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) != nullptr ||
        base->persistentTypeID < 0 || TypeManager::Get().FindTypeByPersistentTypeID(base->persistentTypeID) != base)
        return;
    TypeRegistrationDesc desc{};
    desc.init.base = base;
    desc.init.factory = isAbstract ? &detail::ProduceAbstractObject : &detail::ProduceObject<Class>;
    desc.init.className = name;
    desc.init.persistentTypeID = persistentTypeID;
    // The size comes from Class because the tags are only forward declared and have no size.
    desc.init.size = static_cast<int32_t>(sizeof(Class));
    desc.init.isAbstract = isAbstract;
    desc.type = &TypeContainer<Tag>::rtti;
    GlobalRegisterType(desc);
}
}

void (*g_RegisterMorePlayerTestClasses)() = nullptr;
void (*g_RegisterRealPlayerTestClasses)() = nullptr;

void EnsurePlayerObjectClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work, so a call made from one of the hooks below returns at once instead of
    // registering everything twice.
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterBuiltinTypes();
    RegisterClass_EditorExtension();
    Vorla::RegisterClass_Component();
    RegisterClass_GameObject();
    RegisterClass_NamedObject();
    RegisterClass_Transform();
    UI::RegisterClass_RectTransform();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_PlayerSettings();
    RegisterClass_QualitySettings();
    RegisterClass_BuildSettings();
    RegisterClass_TimeManager();
    RegisterClass_DelayedCallManager();
    RegisterClass_RuntimeInitializeOnLoadManager();
    RegisterClass_Behaviour();
    RegisterClass_TestBehaviour();
    RegisterClass_TestPlayerObject();
    RegisterClass_TestReferencer();
    RegisterClass_TestAsset();
    RegisterClass_ResourceManager();
    RegisterClass_PreloadData();
    if (g_RegisterRealPlayerTestClasses != nullptr)
        g_RegisterRealPlayerTestClasses();
    RegisterNamedStandIn<TextureStandInTag>("Texture", 27, TypeOf<NamedObject>(), true);
    RegisterNamedStandIn<Texture2DStandInTag>("Texture2D", 28, TypeOf<TextureStandInTag>(), false);
    RegisterNamedStandIn<FontStandInTag>("Font", 128, TypeOf<NamedObject>(), false);
    RegisterNamedStandIn<AssetBundleStandInTag>("AssetBundle", 142, TypeOf<NamedObject>(), false);
    RegisterNamedStandIn<MonoScriptStandInTag>("MonoScript", 115, TypeOf<NamedObject>(), false);
    RegisterNamedStandIn<RenderSettingsStandInTag, LevelManagerStandIn>("RenderSettings", 104, TypeOf<LevelGameManager>(), false);
    RegisterNamedStandIn<MonoBehaviourStandInTag, MonoBehaviourStandIn>("MonoBehaviour", 114, TypeOf<TestReferencer>(), false);
    if (g_RegisterMorePlayerTestClasses != nullptr)
        g_RegisterMorePlayerTestClasses();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
}

namespace
{
// Guards the names and the record, which the batch-delete worker uses through RecordDeletion while
// the test thread also works with them.
std::mutex s_DeletedMutex;
std::map<const Object*, std::string> s_DeletionNames;
std::vector<std::string> s_Deleted;

void RecordDeletion(Object* object)
{
    std::lock_guard<std::mutex> lock(s_DeletedMutex);
    // The object serves only as a key and is not dereferenced.
    auto found = s_DeletionNames.find(object);
    // An object that was never named is recorded as "?", so an unexpected deletion still shows up,
    // in its place in the order.
    s_Deleted.push_back(found != s_DeletionNames.end() ? found->second : "?");
}
} // namespace

GameObject* NewRecordedHierarchy(Transform* parent)
{
    GameObject* root = NewPlayerTestGameObject("Root", parent);
    GameObject* child = NewPlayerTestGameObject("Child", root->QueryComponent<Transform>());
    std::lock_guard<std::mutex> lock(s_DeletedMutex);
    for (GameObject* go : {root, child})
    {
        // Attached before the naming loop so that it gets a name too. Each game object then has
        // its Transform at 0 and its TestReferencer at 1, which with the object itself makes three
        // names, six for the pair.
        go->AddComponentInternal(NewPlayerTestObject<TestReferencer>());
        s_DeletionNames[go] = go->GetName();
        for (int i = 0; i < go->GetComponentCount(); ++i)
            s_DeletionNames[go->GetComponentPtrAtIndex(i)] =
                std::string(go->GetName()) + "." + go->GetComponentPtrAtIndex(i)->GetClassName();
    }
    child->Activate();
    root->Activate();
    return root;
}

void StartRecordingDeletions()
{
    // Only the record is cleared. The names stay, so the hierarchy may be built before this call,
    // and g_ComponentLog stays too, so a test that compares it must clear it.
    s_Deleted.clear();
    SetBatchDeleteWorkerObserver(&RecordDeletion);
    GameObject::RegisterDestroyedCallback(
        [](GameObject& go) { g_ComponentLog.push_back(std::string("destroyed ") + go.GetName()); });
}

std::vector<std::string> StopRecordingDeletions()
{
    // Joins the worker while the observer is still installed, so deletions still queued are
    // recorded; removing the observer first would lose them. The next call makes batch deletion
    // usable again.
    CleanupBatchDelete();
    InitializeBatchDelete();
    SetBatchDeleteWorkerObserver(nullptr);
    GameObject::RegisterDestroyedCallback(nullptr);
    std::lock_guard<std::mutex> lock(s_DeletedMutex);
    // A later object may be allocated at one of these addresses and would otherwise be recorded
    // under the old name.
    s_DeletionNames.clear();
    // Returns a copy; the record itself lasts until the next start.
    return s_Deleted;
}

// Disabled children first; told and marked parents first; deleted children
// first, each game object after its components.
const std::vector<std::string> kRecordedHierarchyDestructionLog = {
    "disable Child", "disable Root", "destroyed Root", "destroy Root", "destroyed Child", "destroy Child"};
// Within a game object the components follow their index order, Transform before TestReferencer,
// and the game object comes last.
const std::vector<std::string> kRecordedHierarchyDeletions = {
    "Child.Transform", "Child.TestReferencer", "Child", "Root.Transform", "Root.TestReferencer", "Root"};
