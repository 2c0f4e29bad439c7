#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

std::vector<std::string> g_TestObjectLog;

TestObject::TestObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestObject::~TestObject()
{
    g_TestObjectLog.push_back("destructor id " + std::to_string(GetInstanceID()));
}

void TestObject::MainThreadCleanup()
{
    g_TestObjectLog.push_back("cleanup id " + std::to_string(GetInstanceID()) +
                              (Object::IDToPointer(GetInstanceID()) == this ? " mapped" : " unmapped"));
}

void TestObject::Reset()
{
    g_TestObjectLog.push_back("reset");
}

void TestObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    g_TestObjectLog.push_back("awake " + std::to_string(GetInstanceID()) + " mode " + std::to_string(mode) +
                              ((GetExecutionRestrictions() & kDisableSendMessage) != 0 ? " restricted" : ""));
}

void TestObject::CheckConsistency()
{
    g_TestObjectLog.push_back("check " + std::to_string(GetInstanceID()));
}

DerivedTestObject::DerivedTestObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

DerivedTestObject::~DerivedTestObject()
{
}

OtherTestObject::OtherTestObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

OtherTestObject::~OtherTestObject()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestObject, 90001, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_CLASS(DerivedTestObject, 90002, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_CLASS(OtherTestObject, 90003, "", kNoClassCallbacks)

TestComponent::TestComponent(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestComponent::~TestComponent()
{
}

void TestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    g_TestObjectLog.push_back(std::string("awake ") + GetName() + "." + GetClassName() + " mode " + std::to_string(mode));
}

void TestComponent::SupportedMessagesDidChange(uint32_t bits)
{
    g_TestObjectLog.push_back(std::string("messages ") + GetClassName() + " " + std::to_string(bits));
}

void TestComponent::WillDestroyComponent()
{
    g_TestObjectLog.push_back(std::string("will destroy ") + GetName() + "." + GetClassName());
}

void TestComponent::Deactivate(DeactivateOperation)
{
    g_TestObjectLog.push_back(std::string("deactivate ") + GetName() + "." + GetClassName());
    if (onDeactivate != nullptr)
        onDeactivate(*this);
}

OtherTestComponent::OtherTestComponent(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

OtherTestComponent::~OtherTestComponent()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestComponent, 90010, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_CLASS(OtherTestComponent, 90011, "", kNoClassCallbacks)

Object* NewStandIn(const Vorla::Type* type)
{
    return Object::Produce(TypeOf<Object>(), type, 0, kMemBaseObject, kCreateObjectDefault);
}

GameObject* NewTestGameObject(const char* name, std::initializer_list<const Vorla::Type*> components)
{
    GameObject* gameObject = NewTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    for (const Vorla::Type* type : components)
        gameObject->AddComponentInternal(static_cast<Vorla::Component*>(NewStandIn(type)));
    return gameObject;
}

void DestroyTestGameObject(GameObject* gameObject)
{
    while (gameObject->GetComponentCount() > 0)
    {
        Vorla::Component* component = gameObject->GetComponentPtrAtIndex(0);
        gameObject->GetComponentContainerInternal().erase(gameObject->GetComponentContainerInternal().begin());
        DestroySingleObject(component);
    }
    DestroySingleObject(gameObject);
}

namespace
{
template<class Tag, class Base>
void RegisterStandIn(const char* name, int32_t persistentTypeID, const Vorla::Type* base, bool isAbstract)
{
    TypeRegistrationDesc desc{};
    desc.init.base = base;
    desc.init.factory = isAbstract ? &detail::ProduceAbstractObject : &detail::ProduceObject<StandInObject<Tag, Base>>;
    desc.init.className = name;
    desc.init.persistentTypeID = persistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(StandInObject<Tag, Base>));
    desc.init.isAbstract = isAbstract;
    desc.type = &TypeContainer<Tag>::rtti;
    GlobalRegisterType(desc);
}

// The engine classes of this library, as the start-up list registers them.
void RegisterObjectModelClasses()
{
    RegisterClass_EditorExtension();
    Vorla::RegisterClass_Component();
    RegisterClass_GameObject();
    RegisterClass_NamedObject();
    RegisterClass_Transform();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_TagManager();
    UI::RegisterClass_RectTransform();
}

void RegisterStandIns()
{
    RegisterStandIn<TestTransform, Transform>("TestTransform", 90020, TypeOf<Transform>(), false);
    RegisterStandIn<Texture, NamedObject>("Texture", 27, TypeOf<NamedObject>(), true);
    RegisterStandIn<Texture2D, NamedObject>("Texture2D", 28, TypeOf<Texture>(), false);
    RegisterStandIn<Renderer, Vorla::Component>("Renderer", 25, TypeOf<Vorla::Component>(), true);
    RegisterStandIn<MeshRenderer, Vorla::Component>("MeshRenderer", 23, TypeOf<Renderer>(), false);
    RegisterStandIn<Behaviour, Vorla::Component>("Behaviour", 8, TypeOf<Vorla::Component>(), true);
    RegisterStandIn<MonoBehaviour, Vorla::Component>("MonoBehaviour", 114, TypeOf<Behaviour>(), false);
    // Physics and rendering classes that the component rules name.
    RegisterStandIn<Rigidbody, Vorla::Component>("Rigidbody", 54, TypeOf<Vorla::Component>(), false);
    RegisterStandIn<Collider, Vorla::Component>("Collider", 56, TypeOf<Vorla::Component>(), true);
    RegisterStandIn<BoxCollider, Vorla::Component>("BoxCollider", 65, TypeOf<Collider>(), false);
    RegisterStandIn<Rigidbody2D, Vorla::Component>("Rigidbody2D", 50, TypeOf<Vorla::Component>(), false);
    RegisterStandIn<Camera, Vorla::Component>("Camera", 20, TypeOf<Behaviour>(), false);
    RegisterStandIn<Light, Vorla::Component>("Light", 108, TypeOf<Behaviour>(), false);
    RegisterStandIn<FlareLayer, Vorla::Component>("FlareLayer", 124, TypeOf<Behaviour>(), false);
    RegisterStandIn<AudioBehaviour, Vorla::Component>("AudioBehaviour", 180, TypeOf<Behaviour>(), true);
    RegisterStandIn<AudioListener, Vorla::Component>("AudioListener", 81, TypeOf<AudioBehaviour>(), false);
    RegisterStandIn<AudioSource, Vorla::Component>("AudioSource", 82, TypeOf<AudioBehaviour>(), false);
    RegisterStandIn<AudioLowPassFilter, Vorla::Component>("AudioLowPassFilter", 169, TypeOf<Behaviour>(), false);
    RegisterStandIn<TimeManager, GlobalGameManager>("TimeManager", 5, TypeOf<GlobalGameManager>(), false);
    RegisterStandIn<AssetBundleStandIn, NamedObject>("AssetBundle", 142, TypeOf<NamedObject>(), false);
}
} // namespace

void ResetMessageCallbacks()
{
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().ResolveCallbacks();
}

namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterBuiltinTypes();
        RegisterObjectModelClasses();
        RegisterClass_TestObject();
        RegisterClass_DerivedTestObject();
        RegisterClass_OtherTestObject();
        RegisterClass_TestComponent();
        RegisterClass_OtherTestComponent();
        RegisterClass_SerializeTestAsset();
        RegisterClass_ShortIDTestAsset();
        RegisterStandIns();
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
    }
    void TearDown() override
    {
        TypeManager::Get().CleanupAllTypes();
        MessageHandler::Get().Cleanup();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace
