// A script component's collision receiver taking a "Collision" gets the
// physics module's script record of the contact, not the native record.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Tests/Runtime/DynamicsScripting/PhysicsScriptingTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VorlaEngineScripts;

namespace
{
// What the listener saw in one call, copied out while the call runs so the test can compare it
// after Simulate has returned. A null argumentClass marks a call that came without an argument.
struct Heard
{
    DravikClass* argumentClass;
    ScriptingObjectPtr collider;
    ScriptingObjectPtr rigidbody;
    float relativeVelocityY;
    uint32_t contactCount;
};
// At file scope because the receiver is a free function that cannot reach the fixture. SetUp
// clears it, so calls heard in an earlier test do not count.
std::vector<Heard> s_Heard;

void HearCollisionEnter(MonoBehaviourScript*, CollisionScript* collision)
{
    // A null argument is still recorded, so the test fails on the class check and does not mistake
    // it for a call that never came.
    if (collision == nullptr)
    {
        s_Heard.push_back(Heard{nullptr, nullptr, nullptr, 0.0f, 0});
        return;
    }
    s_Heard.push_back(Heard{dravik_object_get_class(&collision->header),
                            reinterpret_cast<ScriptingObjectPtr>(collision->m_Collider),
                            reinterpret_cast<ScriptingObjectPtr>(collision->m_Rigidbody),
                            collision->m_RelativeVelocity.y,
                            collision->m_Contacts != nullptr ? dravik_array_length(collision->m_Contacts) : 0u});
}

// The receiver is private, so the test also covers delivery to a method that is not public.
constexpr uint32_t kMessage = kDravikMethodPrivate | kDravikMethodHideBySig;
// The parameter type is given by name, and this is what makes the receiver one that takes a
// "Collision". The thunk lets the method call the native function above.
const DravikMethodDefinition kListenerMethods[] = {
    {"OnCollisionEnter", "System.Void", "VorlaEngine.Collision", kMessage, DravikInstanceThunkFor<&HearCollisionEnter>},
};
// The listener adds no data to its base, so its instance size is that of MonoBehaviourScript.
const DravikClassDefinition kClasses[] = {
    {"", "CollisionRecordListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(MonoBehaviourScript), {},
     kListenerMethods},
};

class PhysicsReportScript : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each class set is added only if a lookup fails, so classes that are already in the image
        // are not added twice. "Collision" goes in before the listener that names it, and both
        // before the environment is set up.
        DravikImage* physics = dravik_image_register("VorlaEngine.PhysicsModule.dll");
        if (dravik_class_from_name(physics, "VorlaEngine", "Collision") == nullptr)
            dravik_image_add_classes(physics, GetPhysicsScriptClasses());
        // Beside the script classes, so its parameter names the module's "Collision".
        if (dravik_class_from_name(physics, "", "CollisionRecordListener") == nullptr)
            dravik_image_add_classes(physics, kClasses);
        PhysicsScriptingTests::SetUpEnvironment();
    }
    static void TearDownTestSuite() { PhysicsScriptingTests::RestoreEnvironment(); }
    void SetUp() override
    {
        // The job queue encloses the physics module: created before it here, and destroyed after
        // it in TearDown.
        CreateJobQueue("Physics Report Script Jobs", "Physics Report Script Worker", 2);
        InitializeModule_Physics();
        s_Heard.clear();
    }
    void TearDown() override
    {
        // Game objects go first, since their behaviours refer to the scripts destroyed next. The
        // module and the job queue follow once nothing made by the test is left.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go);
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
        CleanupModule_Physics();
        DestroyJobQueue();
    }

    // Makes a tracked object with a box collider, leaving activation to the caller so that more
    // components can be added first.
    GameObject& NewBox(const char* name, const Vector3f& position)
    {
        GameObject& go = CreateGameObjectWithHideFlags(name, false, Object::kHideFlagsNone, "Transform", nullptr);
        m_Objects.push_back(&go);
        go.QueryComponent<Transform>()->SetPosition(position);
        AddComponent(go, TypeOf<BoxCollider>());
        return go;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<MonoScript*> m_Scripts;
};

TEST_F(PhysicsReportScript, CollisionReceiverGetsTheScriptRecord)
{
    // Registering the same name again is expected to return the image filled in SetUpTestSuite,
    // where the listener must be found.
    DravikClass* listener =
        dravik_class_from_name(dravik_image_register("VorlaEngine.PhysicsModule.dll"), "", "CollisionRecordListener");
    ASSERT_NE(listener, nullptr);
    GameObject& floor = NewBox("floor", Vector3f(0, -0.5f, 0));
    // With height 1 and its centre at y = -0.5, the floor's top face lies at y = 0, below the box
    // that starts at y = 1.
    floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
    GameObject& falling = NewBox("falling", Vector3f(0, 1, 0));
    auto* body = static_cast<Rigidbody*>(AddComponent(falling, TypeOf<Rigidbody>()));
    MonoScript* script = CreateMonoScriptFromScriptingType(listener);
    m_Scripts.push_back(script);
    // The behaviour is produced by hand, attached to its object and then given its script, all
    // before activation, so that its script instance exists before the first step.
    auto* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    falling.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    floor.Activate();
    falling.Activate();
    // Without an instance there is nothing to receive the message, and the loop below would simply
    // run out.
    ASSERT_NE(behaviour->GetInstance(), nullptr);

    // At most 100 steps of 0.02, or 2 seconds of simulated time. The loop ends right after the
    // step that delivers the message, so the velocity read below is still the one that step left.
    for (int step = 0; step < 100 && s_Heard.empty(); ++step)
        GetPhysicsManager().Simulate(0.02f);
    // Zero entries would mean that no contact was reported in that time, and more than one that
    // the same step delivered the message repeatedly.
    ASSERT_EQ(s_Heard.size(), 1u);
    const Heard& heard = s_Heard[0];
    ASSERT_NE(heard.argumentClass, nullptr);
    // Identity with the module's class shows that the argument is a script object of the expected
    // type.
    EXPECT_EQ(heard.argumentClass, GetPhysicsScriptingClassesPtr()->collision);
    // Seen from the falling box: the floor, a static collider without body,
    // moving against the box's velocity as the step left it.
    EXPECT_EQ(heard.collider, Scripting::ScriptingWrapperFor(floor.QueryComponent<BoxCollider>()));
    EXPECT_EQ(heard.rigidbody, nullptr);
    // The floor does not move, so its velocity relative to the box is the box's own, negated: a y
    // velocity of 0.25 would be heard as -0.25.
    EXPECT_NEAR(heard.relativeVelocityY, -body->GetVelocity().y, 1e-6f);
    EXPECT_GT(heard.contactCount, 0u);
}
} // namespace
