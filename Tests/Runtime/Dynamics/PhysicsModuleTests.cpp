// The physics module as other modules reach it through IPhysics: collider
// shapes in world space, collider lists, body state and the module's
// registration.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/ModuleTestClasses.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// q v q* written out, apart from the engine's quaternion code.
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    // This relies on q having unit length, since nothing here divides by its norm. With u as the
    // vector part it evaluates v + 2w(u x v) + 2u x (u x v). For q = (0, 0, s, s) with s =
    // sqrt(0.5) and v = (1, 0, 0), t is (0, 2s, 0), t * w is (0, 1, 0) and cross(u, t) is (-1, 0,
    // 0), so the result is (0, 1, 0).
    const Vector3f u(q.x, q.y, q.z);
    auto cross = [](const Vector3f& a, const Vector3f& b) {
        return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    };
    const Vector3f t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

// The tolerance is absolute and applies to each axis separately. A failure is reported at the
// lines in here, so a caller that loops over cases needs a SCOPED_TRACE to tell which case failed.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Registers the module afresh around each test and owns the objects and meshes a test makes. The
// managers are set up once for the suite, so a test that changes them has to put them back.
class PhysicsModuleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsurePhysicsTestManagers(); }
    void SetUp() override
    {
        InitializeModule_Physics();
        m_Physics = GetIPhysics();
        // A fatal failure here makes gtest skip the test body, so the tests can use m_Physics
        // without a null check. TearDown still runs.
        ASSERT_NE(m_Physics, nullptr);
    }
    void TearDown() override
    {
        // The order matters: colliders go before the meshes they refer to, and both go while the
        // module is still registered.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go);
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        CleanupModule_Physics();
    }

    // Makes an object at a fixed position, with scale and rotation as asked. The returned pointer
    // is borrowed and is valid until TearDown.
    GameObject* NewObject(const char* name, const Vector3f& scale = Vector3f(1, 1, 1),
                          const Quaternionf& rotation = Quaternionf(0, 0, 0, 1), GameObject* parent = nullptr)
    {
        GameObject* go =
            NewPhysicsTestGameObject(name, parent != nullptr ? parent->QueryComponent<Transform>() : nullptr);
        Transform* transform = go->QueryComponent<Transform>();
        transform->SetLocalScale(scale);
        transform->SetLocalRotation(rotation);
        // The position does not depend on the arguments, so the shape checks can expect (1, 2, 3)
        // whatever the scale or rotation.
        transform->SetPosition(Vector3f(1, 2, 3));
        // Only roots are recorded. A child belongs to its parent's hierarchy and is destroyed with
        // it, so listing it as well would destroy it twice.
        if (parent == nullptr)
            m_Objects.push_back(go);
        return go;
    }

    IPhysics* m_Physics = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(PhysicsModuleTest, RegistersItselfAsThePhysicsInterface)
{
    IPhysics* first = GetIPhysics();
    // Registering twice has to keep the same interface, and the single cleanup below then removes
    // it: registrations are not counted.
    InitializeModule_Physics();
    EXPECT_EQ(GetIPhysics(), first);
    CleanupModule_Physics();
    EXPECT_EQ(GetIPhysics(), nullptr);
    // Registers again so that the cleanup in TearDown meets the state it finds after the other
    // tests.
    InitializeModule_Physics();
    EXPECT_NE(GetIPhysics(), nullptr);
}

TEST_F(PhysicsModuleTest, ShapesOfPrimitiveCollidersInWorldSpace)
{
    IPhysics::ColliderShape shape;

    // Scale (2, 1, 1) times size (1, 2, 3) gives the full world size (2, 2, 3), not half extents.
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*NewObject("Box", Vector3f(2, 1, 1)));
    box->SetSize(Vector3f(1, 2, 3));
    ASSERT_TRUE(m_Physics->GetCollisionShapeForCollider(box, shape));
    EXPECT_EQ(shape.collider, box);
    // Kinds are compared as plain numbers: 0 for a mesh, 1 for a box, 2 for a sphere and 3 for a
    // capsule. Renumbering them breaks these checks.
    EXPECT_EQ(shape.kind, 1);
    ExpectNear(shape.size, Vector3f(2, 2, 3));
    ExpectNear(shape.position, Vector3f(1, 2, 3));
    EXPECT_EQ(shape.mesh, nullptr);

    // The largest absolute scale axis takes the absolute radius.
    auto* sphere = AddPhysicsTestComponent<TestSphereCollider>(*NewObject("Sphere", Vector3f(1, -3, 2)));
    sphere->SetRadius(-0.5f);
    // The axis of scale -3 wins with 3, and 3 * 0.5 is a world radius of 1.5. The size holds the
    // diameter, 3, on all three axes.
    ASSERT_TRUE(m_Physics->GetCollisionShapeForCollider(sphere, shape));
    EXPECT_EQ(shape.kind, 2);
    ExpectNear(shape.size, Vector3f(3, 3, 3));

    // The shape's local Y axis is the capsule's axis: X for direction 0, Z for 2.
    const float s = std::sqrt(0.5f);
    // A turned object shows whether the shape's rotation combines the object's own turn with the
    // capsule's direction. With an identity rotation, leaving out the object's turn would go
    // unnoticed.
    const Quaternionf quarterAboutZ(0, 0, s, s); // turns X onto Y
    struct Case
    {
        int direction;
        Vector3f localAxis;
    };
    for (const Case c : {Case{0, Vector3f(1, 0, 0)}, Case{1, Vector3f(0, 1, 0)}, Case{2, Vector3f(0, 0, 1)}})
    {
        SCOPED_TRACE(c.direction);
        auto* capsule = AddPhysicsTestComponent<TestCapsuleCollider>(
            *NewObject("Capsule", Vector3f(1, 1, 1), quarterAboutZ));
        capsule->Set(0.5f, 3.0f, c.direction);
        ASSERT_TRUE(m_Physics->GetCollisionShapeForCollider(capsule, shape));
        EXPECT_EQ(shape.kind, 3);
        // Compares where the long axis ends up and not the quaternions, because a spin about that
        // axis does not change a capsule.
        ExpectNear(Rotate(shape.rotation, Vector3f(0, 1, 0)), Rotate(quarterAboutZ, c.localAxis));
        const Vector2f extents = capsule->GetGlobalExtents(Vector3f(1, 1, 1));
        // extents.x serves as the radius and extents.y as the length of the straight part, without
        // the caps. Extents of (0.5, 2) would give a size of (1, 3, 1).
        ExpectNear(shape.size, Vector3f(2 * extents.x, extents.y + 2 * extents.x, 2 * extents.x));
    }
}

TEST_F(PhysicsModuleTest, MeshCollidersNeedTheirMesh)
{
    IPhysics::ColliderShape shape;
    auto* meshCollider = AddPhysicsTestComponent<TestMeshCollider>(*NewObject("Mesh", Vector3f(2, -3, 4)));
    // The first refusal is for a collider that has no mesh set, the second for an instance ID that
    // leads to no mesh.
    EXPECT_FALSE(m_Physics->GetCollisionShapeForCollider(meshCollider, shape));
    meshCollider->SetSharedMesh(424242);
    EXPECT_FALSE(m_Physics->GetCollisionShapeForCollider(meshCollider, shape));

    Mesh* mesh =
        static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Recorded at once so that TearDown destroys the mesh even if an assertion below ends the test
    // early.
    m_Meshes.push_back(mesh);
    meshCollider->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(m_Physics->GetColliderSharedMeshInstanceID(*meshCollider), mesh->GetInstanceID());
    ASSERT_TRUE(m_Physics->GetCollisionShapeForCollider(meshCollider, shape));
    EXPECT_EQ(shape.kind, 0);
    EXPECT_EQ(shape.mesh, mesh);
    EXPECT_EQ(shape.collider, meshCollider);
    // A mesh shape reports the scale with its sign, so -3 stays negative. The sphere above takes
    // the absolute value instead.
    ExpectNear(shape.size, Vector3f(2, -3, 4));
    ExpectNear(shape.position, Vector3f(1, 2, 3));

    // Not colliders at all.
    GameObject* bodyObject = NewObject("Body");
    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(*bodyObject);
    // Other component types and null are answered with false, so a caller may pass a component
    // without checking its type first.
    EXPECT_FALSE(m_Physics->GetCollisionShapeForCollider(body, shape));
    EXPECT_FALSE(m_Physics->GetCollisionShapeForCollider(bodyObject->QueryComponent<Transform>(), shape));
    EXPECT_FALSE(m_Physics->GetCollisionShapeForCollider(nullptr, shape));
}

TEST_F(PhysicsModuleTest, DisabledCollidersLeaveTheListInAnyOrder)
{
    // The expected entries are indices into the colliders in the order they are made. With {true,
    // false, true} and disabled ones left out, {0, 2} means the root's box and the second child's.
    struct Case
    {
        std::vector<bool> enabled;
        bool includeDisabled;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{true, false, true}, false, {0, 2}},
        {{false, true}, false, {1}},
        {{false, false}, false, {}},
        {{true, false, true}, true, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        // A new root for each case keeps the colliders of earlier cases, which live until
        // TearDown, out of the search.
        GameObject* root = NewObject("Root");
        std::vector<Vorla::Component*> colliders;
        for (size_t i = 0; i < c.enabled.size(); ++i)
        {
            // The first collider sits on the root itself, so the search has to cover the root as
            // well as its children.
            GameObject* holder = i == 0 ? root : NewObject("Child", Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), root);
            BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*holder);
            box->SetEnabled(c.enabled[i]);
            colliders.push_back(box);
        }
        dynamic_array<Vorla::Component*> out(kMemTempAlloc);
        m_Physics->GetColliderComponentsInChildren(*root, false, c.includeDisabled, out);
        // This has to be fatal, because the loop below indexes expected by the size of out. The
        // comparison is by position, so the colliders must come back in the order they were made.
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], colliders[c.expected[i]]) << i;
    }
}

// Hands every overlapping collider to the test.
class Collected : public IPhysics::IUserCollect
{
public:
    // Appends without removing duplicates, so a collider reported twice would show up in the size
    // check.
    void Collect(Collider* collider, const physx::PxQueryHit&) override { colliders.push_back(collider); }
    std::vector<Collider*> colliders;
};

TEST_F(PhysicsModuleTest, TheBoxOverlapReachesTheScene)
{
    BoxCollider* box = AddPhysicsTestComponent<BoxCollider>(*NewObject("Box"));
    Collected collected;
    // Neither the mask nor the trigger setting restricts it.
    m_Physics->OverlapBoxUserCollect(Vector3f(1, 2.4f, 3), Vector3f(0.2f, 0.2f, 0.2f), Quaternionf(0, 0, 0, 1), 0,
                                     kQueryTriggerInteractionIgnore, collected);
    // The query box spans 2.2 to 2.6 in height. A unit cube centred at 2 ends at 2.5, so the two
    // overlap by 0.3.
    ASSERT_EQ(collected.colliders.size(), 1u);
    EXPECT_EQ(collected.colliders[0], box);
    collected.colliders.clear();
    // Now the query spans 2.8 to 3.2 and lies clear above the cube. The list was emptied first
    // because Collect only appends.
    m_Physics->OverlapBoxUserCollect(Vector3f(1, 3, 3), Vector3f(0.2f, 0.2f, 0.2f), Quaternionf(0, 0, 0, 1), -1,
                                     kQueryTriggerInteractionCollide, collected);
    EXPECT_TRUE(collected.colliders.empty());
}

TEST_F(PhysicsModuleTest, BeforeTheManagerLoadsNothingIsReached)
{
    // Keeps the pointer so that it can be put back. The checks in between are not fatal ones, so a
    // failing check cannot leave the context without its manager for later tests.
    PhysicsManager* manager = &GetTestPhysicsManager();
    SetManagerPtrInContext(kPhysicsManager, nullptr);
    Collected collected;
    EXPECT_FALSE(m_Physics->OverlapBoxUserCollect(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), -1,
                                                  kQueryTriggerInteractionUseGlobal, collected));
    ExpectNear(m_Physics->GetGravity(), Vector3f(0, 0, 0));
    // There is no result to compare here; the call only has to return without a manager present.
    m_Physics->AutoSyncTransforms();
    m_Physics->SetAutoSyncTransforms(false, false);
    EXPECT_FALSE(m_Physics->GetAutoSyncTransforms());
    SetManagerPtrInContext(kPhysicsManager, manager);
    EXPECT_TRUE(collected.colliders.empty());
}

TEST_F(PhysicsModuleTest, BodyStateGoesThroughTheBody)
{
    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(*NewObject("Body"));
    // The transform's own changes reach the body first.
    GetTestPhysicsManager().SyncTransforms();
    // Written while the body is still dynamic, since PhysX does not accept velocities on a
    // kinematic actor. The switch to kinematic comes after the state has been read back.
    IPhysics::RigidBodyState state;
    state.position = Vector3f(4, 5, 6);
    const float s = std::sqrt(0.5f);
    state.rotation = Quaternionf(s, 0, 0, s);
    state.velocity = Vector3f(1, -2, 3);
    state.angularVelocity = Vector3f(0.5f, 0, -0.25f);
    m_Physics->SetRigidBodyState(*body, state);

    IPhysics::RigidBodyState read;
    m_Physics->GetRigidBodyState(*body, &read);
    ExpectNear(read.position, state.position);
    // q and -q are the same rotation, and the body may hand back either, so magnitudes are
    // compared.
    EXPECT_NEAR(std::fabs(read.rotation.x), s, 1e-5f);
    EXPECT_NEAR(std::fabs(read.rotation.w), s, 1e-5f);
    ExpectNear(read.velocity, state.velocity);
    ExpectNear(read.angularVelocity, state.angularVelocity);
    ExpectNear(m_Physics->GetRigidBodyVelocity(*body), state.velocity);

    EXPECT_FALSE(m_Physics->IsRigidBodyKinematic(*body));
    body->SetIsKinematic(true);
    EXPECT_TRUE(m_Physics->IsRigidBodyKinematic(*body));
    ExpectNear(m_Physics->GetGravity(), GetTestPhysicsManager().GetGravity());

    const bool before = m_Physics->GetAutoSyncTransforms();
    // The two arguments are given opposite values, which shows that the first one decides the
    // setting. The second call brings back the old value, because the manager is shared with other
    // tests.
    m_Physics->SetAutoSyncTransforms(!before, before);
    EXPECT_EQ(GetTestPhysicsManager().GetAutoSyncTransforms(), !before);
    m_Physics->SetAutoSyncTransforms(before, !before);
    EXPECT_EQ(m_Physics->GetAutoSyncTransforms(), before);
}
} // namespace
