// The physics module's script "Collision" for a contact record: the other
// party of the receiver, with relative velocity and normals turned for the
// side it is delivered to, read through the script layer's own records.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Tests/Runtime/DynamicsScripting/PhysicsScriptingTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VorlaEngineScripts;
using PhysicsScriptingTests::PhysicsClass;

namespace
{
// Fixture that brings the physics module up before each test and down after it, while the script
// environment lasts for the whole suite. Tests make their objects through NewObject so that
// TearDown can find and destroy them.
class PhysicsModuleContact : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The engine's registration put the classes into the physics module's
        // assembly, which the script manager lists as the player's does.
        PhysicsScriptingTests::SetUpEnvironment();
    }
    static void TearDownTestSuite() { PhysicsScriptingTests::RestoreEnvironment(); }
    void SetUp() override
    {
        InitializeModule_Physics();
        // The class table is read only after the module is initialized. A failed assertion here
        // keeps the test body from running, so the tests can use both class pointers unchecked.
        const PhysicsScriptingClasses* classes = GetPhysicsScriptingClassesPtr();
        ASSERT_NE(classes, nullptr);
        m_Collision = classes->collision;
        m_ContactPoint = classes->contactPoint;
        ASSERT_NE(m_Collision, nullptr);
        ASSERT_NE(m_ContactPoint, nullptr);
        // Looking the classes up by name must give the very same pointers, which makes later
        // comparisons with m_Collision plain identity checks.
        EXPECT_EQ(m_Collision, PhysicsClass("Collision"));
        EXPECT_EQ(m_ContactPoint, PhysicsClass("ContactPoint"));
    }
    void TearDown() override
    {
        // The objects carry bodies and colliders, so they are destroyed while the physics module
        // is still up.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go);
        CleanupModule_Physics();
    }

    // Records the object for TearDown as soon as it exists, then places it. Callers add their
    // components first and call Activate last.
    GameObject& NewObject(const char* name, const Vector3f& position)
    {
        GameObject& go = CreateGameObjectWithHideFlags(name, false, Object::kHideFlagsNone, "Transform", nullptr);
        m_Objects.push_back(&go);
        go.QueryComponent<Transform>()->SetPosition(position);
        return go;
    }

    // Destroyed in TearDown. A test that destroyed one of these itself would leave a dangling
    // pointer here.
    std::vector<GameObject*> m_Objects;
    ScriptingClassPtr m_Collision = nullptr;
    ScriptingClassPtr m_ContactPoint = nullptr;
};

// Fills a native record by hand instead of simulating, so the expected values are exact. The
// record is converted once per receiving side, then with a bare contact point, and finally a null
// record is passed.
TEST_F(PhysicsModuleContact, TheScriptRecordDescribesTheOtherParty)
{
    GameObject& falling = NewObject("falling", Vector3f(0, 2, 0));
    auto* body = static_cast<Rigidbody*>(AddComponent(falling, TypeOf<Rigidbody>()));
    auto* fallingBox = static_cast<BoxCollider*>(AddComponent(falling, TypeOf<BoxCollider>()));
    falling.Activate();
    GameObject& floor = NewObject("floor", Vector3f(0, 0, 0));
    auto* floorBox = static_cast<BoxCollider*>(AddComponent(floor, TypeOf<BoxCollider>()));
    floor.Activate();

    Collision record;
    // Only side 0 gets a body, because the floor has just a collider. That is why the unflipped
    // case expects a null rigidbody.
    record.body0 = body;
    record.collider0 = fallingBox;
    record.collider1 = floorBox;
    record.impulse = Vector3f(0, 2, 0);
    record.relativeVelocity = Vector3f(1, 0, 0);
    // Both points share their colliders but differ in position and normal axis (y for a, z for b),
    // so the checks below also show that the points keep their order.
    ContactPoint a, b;
    a.thisCollider = b.thisCollider = fallingBox;
    a.otherCollider = b.otherCollider = floorBox;
    a.point = Vector3f(0.5f, 1, 0);
    a.normal = Vector3f(0, 1, 0);
    a.separation = -0.01f;
    b.point = Vector3f(-0.5f, 1, 0);
    b.normal = Vector3f(0, 0, 1);
    record.contacts.push_back(a);
    record.contacts.push_back(b);

    struct Case
    {
        uint8_t flipped;
        Object* rigidbody;
        Collider* collider;
        // Expected signs after turning. The recorded velocity x of 1 is read as -1 with flipped 0
        // and as 1 with flipped 1, while the recorded unit normals stay +1 with flipped 0 and
        // become -1 with flipped 1. Velocity and normals are thus negated in opposite cases.
        float relativeX, normalSign;
        Collider *thisCollider, *otherCollider;
    };
    // Delivered to the falling box (side 0) it names the floor, a static actor;
    // delivered to the floor it names the falling box and its body.
    const Case cases[] = {
        {0, nullptr, floorBox, -1.0f, 1.0f, fallingBox, floorBox},
        {1, body, fallingBox, 1.0f, -1.0f, floorBox, fallingBox},
    };
    for (const Case& c : cases)
    {
        // The cast prints the side as 0 or 1; an uint8_t would be streamed as a character.
        SCOPED_TRACE(int(c.flipped));
        // Only this field changes between rounds, so the second round also relies on the first
        // conversion having left the record's vectors and colliders as they were.
        record.flipped = c.flipped;
        auto* script = reinterpret_cast<CollisionScript*>(GetIPhysics()->ConvertContactToMono(&record));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(dravik_object_get_class(&script->header), m_Collision);
        // The impulse is expected to be the same for both sides, unlike the velocity and the
        // normals.
        EXPECT_EQ(script->m_Impulse.y, 2.0f);
        EXPECT_EQ(script->m_RelativeVelocity.x, c.relativeX);
        // Compared by identity: the script must see the same wrapper that the native object
        // already has. A null body is handled apart, so no wrapper is requested for it.
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(script->m_Rigidbody),
                  c.rigidbody != nullptr ? Scripting::ScriptingWrapperFor(c.rigidbody) : nullptr);
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(script->m_Collider), Scripting::ScriptingWrapperFor(c.collider));
        // The wrappers are of the physics module's own classes.
        ASSERT_NE(script->m_Collider, nullptr);
        EXPECT_EQ(dravik_object_get_class(&script->m_Collider->base.base.header), PhysicsClass("BoxCollider"));
        // Null in the unflipped case, where there is no header to read.
        if (script->m_Rigidbody != nullptr)
        {
            EXPECT_EQ(dravik_object_get_class(&script->m_Rigidbody->base.base.header), PhysicsClass("Rigidbody"));
        }
        ASSERT_NE(script->m_Contacts, nullptr);
        // Confirms a one-dimensional array of the module's ContactPoint before its data is read as
        // ContactPointScript. The length assertion then guards the indexes 0 and 1.
        EXPECT_EQ(dravik_object_get_class(&script->m_Contacts->object),
                  dravik_array_class_get(m_ContactPoint, 1));
        ASSERT_EQ(dravik_array_length(script->m_Contacts), 2u);
        const ContactPointScript* points = dravik_array_data<ContactPointScript>(script->m_Contacts);
        EXPECT_EQ(points[0].m_Point.x, 0.5f);
        EXPECT_EQ(points[0].m_Normal.y, c.normalSign);
        EXPECT_EQ(points[1].m_Normal.z, c.normalSign);
        EXPECT_EQ(points[0].m_Separation, -0.01f);
        // Points name their colliders by instance ID, and the pair swaps with the side: with
        // flipped 1, "this" is the floor's box although the record stored the falling one.
        EXPECT_EQ(points[1].m_ThisColliderInstanceID, c.thisCollider->GetInstanceID());
        EXPECT_EQ(points[1].m_OtherColliderInstanceID, c.otherCollider->GetInstanceID());
    }

    // Points without colliders carry ID 0.
    record.contacts.clear();
    // The record itself still has its colliders and the last round's flipped value of 1, so the
    // zero IDs must come from the point and not from a fallback to the record.
    record.contacts.push_back(ContactPoint());
    auto* bare = reinterpret_cast<CollisionScript*>(GetIPhysics()->ConvertContactToMono(&record));
    ASSERT_NE(bare, nullptr);
    const ContactPointScript* point = dravik_array_data<ContactPointScript>(bare->m_Contacts);
    EXPECT_EQ(point[0].m_ThisColliderInstanceID, 0);
    EXPECT_EQ(point[0].m_OtherColliderInstanceID, 0);
    // A null record gives null, not an empty Collision.
    EXPECT_EQ(GetIPhysics()->ConvertContactToMono(nullptr), nullptr);
}
} // namespace
