#pragma once
// Test classes and the start-up that every object-model test relies on: the
// runtime start-up table, the engine classes and these classes registered and
// numbered, messages numbered and resolved.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

#include <initializer_list>
#include <string>
#include <vector>

// Everything the test objects do, in order.
extern std::vector<std::string> g_TestObjectLog;

class TestObject : public Object
{
    VORLA_DECLARE_OBJECT(TestObject, Object)
public:
    void MainThreadCleanup() override;
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
};

class DerivedTestObject : public TestObject
{
    VORLA_DECLARE_OBJECT(DerivedTestObject, TestObject)
};

class OtherTestObject : public Object
{
    VORLA_DECLARE_OBJECT(OtherTestObject, Object)
};

// A component that records what is done to it.
class TestComponent : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(TestComponent, Vorla::Component)
public:
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    uint32_t CalculateSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(uint32_t bits) override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateOperation operation) override;

    uint32_t supportedMessages = 0;
    // Called from Deactivate when set.
    void (*onDeactivate)(TestComponent& self) = nullptr;
};

class OtherTestComponent : public TestComponent
{
    VORLA_DECLARE_OBJECT(OtherTestComponent, TestComponent)
};

// Records of engine classes that are not part of this library yet, registered
// under their own names and IDs so that type rules that name them can be
// exercised. Tag is the class's name; Base the nearest base that exists here.
template<class Tag, class Base>
class StandInObject : public Base
{
public:
    typedef Base Super;
    StandInObject(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}
    const Vorla::Type* GetTypeVirtualInternal() const override { return TypeOf<Tag>(); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        g_TestObjectLog.push_back(std::string("awake ") + this->GetClassName() + " mode " + std::to_string(mode));
    }
    void CheckConsistency() override { g_TestObjectLog.push_back(std::string("check ") + this->GetClassName()); }
};

class Transform;
// A transform class that records its awake and check instead of acting.
class TestTransform;
class Texture;
class Texture2D;
class Renderer;
class MeshRenderer;
class Behaviour;
class MonoBehaviour;
class TimeManager;
class Rigidbody;
class Collider;
class BoxCollider;
class Rigidbody2D;
class Camera;
class Light;
class FlareLayer;
class AudioBehaviour;
class AudioListener;
class AudioSource;
class AudioLowPassFilter;
// Registered as "AssetBundle".
struct AssetBundleStandIn;

// Produces an object of a stand-in class.
Object* NewStandIn(const Vorla::Type* type);

// Produces an object of T from code, like the engine does.
template<class T>
T* NewTestObject(MemLabelId label = kMemBaseObject)
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, label, kCreateObjectDefault));
}

// A game object with the given components, produced from code.
GameObject* NewTestGameObject(const char* name, std::initializer_list<const Vorla::Type*> components = {});
// Destroys the components, then the game object.
void DestroyTestGameObject(GameObject* gameObject);

// Re-runs the message resolution after a test registered callbacks.
void ResetMessageCallbacks();
