/*
 * Exercises the renderer component through its defaults, sorting, static batches, world boxes and
 * stored form. For the boxes, a MeshFilter hands its mesh to the MeshRenderer, which keeps a local
 * box; RendererUpdateManager::UpdateAll then combines that box with the Transform and writes the
 * world box both to the renderer's TransformInfo and to the scene's box array, at the renderer's
 * scene handle. Expected values come from worked cases, from a plain formula or from Python
 * programs. The renderer scene, the update manager and g_MessageLog are global, so state outlives
 * a single test unless it is cleared.
 */
#include "Runtime/Graphics/Renderer.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneNodePreparation.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <sstream>

using namespace graphicstests;

namespace
{
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        g_MessageLog.clear();
    }
    void TearDown() override
    {
        // Children were made after their parents; destroying a parent takes its children with it.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyGameObject(*it);
        // After the objects, so that no filter or renderer still refers to a mesh when it goes.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        g_MessageLog.clear();
    }

    // The fixture destroys the object. A parent has to be made before its children: TearDown walks
    // the list backwards, and in the other order a child would go with its parent and then again
    // through its own entry.
    GameObject* NewObject(const char* name)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go);
        return go;
    }
    // Two triangles forming one slanted rectangle between opposite edges of the box. Four vertices
    // are enough for the mesh's bounds to be exactly center plus and minus extent: with center 0
    // and extent 1 they run from -1 to 1 on each axis. All indices go into sub-mesh 0, so the mesh
    // has a single sub-mesh.
    Mesh* BoxMesh(const Vector3f& center, const Vector3f& extent)
    {
        Mesh* mesh = graphicstests::NewMesh("box");
        const Vector3f lo = center - extent, hi = center + extent;
        const Vector3f p[4] = {lo, Vector3f(hi.x, lo.y, lo.z), Vector3f(lo.x, hi.y, hi.z), hi};
        mesh->SetVertices(p, 4);
        const uint32_t tri[6] = {0, 1, 2, 1, 3, 2};
        mesh->SetIndices(tri, 6, 0, kPrimitiveTriangles);
        m_Meshes.push_back(mesh);
        return mesh;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};
}

TEST_F(RendererTest, OnWillRenderObjectReachesEachRenderersObjectInOrder)
{
    MeshRenderer* a = AddNew<MeshRenderer>(*NewObject("a"));
    MeshRenderer* b = AddNew<MeshRenderer>(*NewObject("b"));
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    // Neither in creation order nor free of duplicates, so sorting the list or merging equal
    // entries would show in the log.
    renderers.push_back(b);
    renderers.push_back(a);
    renderers.push_back(b);
    // Creating objects and components can log messages of its own, and the log is compared whole.
    g_MessageLog.clear();
    InvokeOnWillRenderObject(renderers);
    EXPECT_EQ((std::vector<std::string>{"b OnWillRenderObject", "a OnWillRenderObject", "b OnWillRenderObject"}),
              g_MessageLog);
}

TEST_F(RendererTest, SubsetIndexFollowsTheStaticBatchRange)
{
    struct Case
    {
        uint16_t first, count;
        int material, expected;
    };
    // With a batch, the material index is clamped to the range and added to its first sub-mesh:
    // first 2, count 3 and material 5 give 2 + 2 = 4, while material 1 gives 3. A count of 0 means
    // no batch and no clamp, so first 2 and material 5 give 7.
    const Case cases[] = {{2, 3, 5, 4}, {2, 3, 1, 3}, {2, 0, 5, 7}, {0, 0, 0, 0}, {4, 1, 9, 4}};
    MeshRenderer* r = AddNew<MeshRenderer>(*NewObject("subset"));
    for (const Case& c : cases)
    {
        r->SetStaticBatchInfo(c.first, c.count);
        EXPECT_EQ(r->GetSubsetIndex(c.material), c.expected) << c.first << " " << c.count << " " << c.material;
    }
}

TEST_F(RendererTest, SortingLayerAndOrderMakeTheLayeringWord)
{
    TagManager* tags = NewPlayerTestObject<TagManager>();
    tags->Reset();
    dynamic_array<SortingLayerEntry> stored;
    // The position in this list decides the layer and the ID only names it. Layers count from
    // Default, so Back, one place ahead of it, is layer -1 although its ID is 7.
    for (auto [name, id] : {std::pair<const char*, uint32_t>{"Back", 7}, {"Default", 0}, {"Front", 3}})
    {
        SortingLayerEntry e;
        e.name = name;
        e.uniqueID = id;
        stored.push_back(e);
    }
    tags->ApplyStoredData(nullptr, nullptr, &stored);
    SetManagerPtrInContext(kTagManager, tags);

    MeshRenderer* r = AddNew<MeshRenderer>(*NewObject("sorted"));
    // Layer sits in the high half and order in the low half, each offset by 32768, so that
    // comparing the words as unsigned keeps the signed order. Layer 0 with order 0 therefore gives
    // 0x8000 in both halves.
    EXPECT_EQ(r->GetGlobalLayeringData(0).layerAndOrder, 0x80008000u);
    r->SetSortingLayerID(7);
    r->SetSortingOrder(5);
    EXPECT_EQ(r->GetSortingLayer(), -1);
    // Layer -1 becomes -1 + 32768 = 32767, and order 5 becomes 32773 in the low half.
    EXPECT_EQ(r->GetGlobalLayeringData(0).layerAndOrder >> 16, 32767u);
    EXPECT_EQ(r->GetGlobalLayeringData(0).layerAndOrder & 0xFFFF, 32773u);
    EXPECT_EQ(r->GetSortingLayerID(), 7);

    LogCapture log;
    r->SetSortingLayerID(42);
    // Repeated because the message must come on each call with an unknown ID, not just the first.
    // The layer keeps its earlier value of -1.
    r->SetSortingLayerID(42);
    EXPECT_EQ(log.Count("Invalid layer id. Please use the unique id of the layer (which is not the same as its index "
                        "in the list)."),
              2u);
    EXPECT_EQ(r->GetSortingLayer(), -1);

    // Cleared before the destroy, or the global context would keep pointing at a dead TagManager.
    SetManagerPtrInContext(kTagManager, nullptr);
    DestroySingleObject(tags);
}

TEST_F(RendererTest, DefaultsOfARendererComponent)
{
    MeshRenderer* r = AddNew<MeshRenderer>(*NewObject("defaults"));
    const SharedRendererData& d = r->GetRendererData();
    EXPECT_EQ(d.GetRendererType(), kRendererMesh);
    // These modes share packed flag bits, so each is read back through its own mask and shift.
    EXPECT_EQ(d.GetFlagBits(kShadowCastingMask, kShadowCastingShift), 1u);
    EXPECT_EQ(d.GetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift), 1u);
    EXPECT_EQ(d.GetFlagBits(kReflectionProbeUsageMask, kReflectionProbeUsageShift), 1u);
    EXPECT_TRUE(r->GetReceiveShadows());
    EXPECT_EQ(r->GetMaterialCount(), 1);
    EXPECT_EQ(d.lightmapIndex, 0xFFFF);
}

TEST_F(RendererTest, SetMaterialCountClampsTheStaticBatchAndDropsItsRoot)
{
    MeshRenderer* r = AddNew<MeshRenderer>(*NewObject("batched"));
    GameObject* root = NewObject("root");
    r->SetMaterialCount(3);
    r->SetStaticBatchInfo(0, 3);
    // While the batch has sub-meshes, GetTransform answers with this root instead of the
    // renderer's own transform.
    r->SetStaticBatchRoot(root->QueryComponent<Transform>());
    EXPECT_EQ(&r->GetTransform(), root->QueryComponent<Transform>());
    // The batch may not cover more sub-meshes than there are materials, so its count falls from 3
    // to 0. An empty batch has no root, and GetTransform returns to the renderer's own transform.
    r->SetMaterialCount(0);
    EXPECT_EQ(r->GetStaticBatchInfo().subMeshCount, 0);
    EXPECT_EQ(&r->GetTransform(), r->GetGameObject().QueryComponent<Transform>());
}

TEST_F(RendererTest, AnUnloadedStaticBatchRootFallsBackToTheIdentityTransform)
{
    MeshRenderer* r = AddNew<MeshRenderer>(*NewObject("orphan"));
    r->SetMaterialCount(2);
    r->SetStaticBatchInfo(0, 2);
    // An ID that is expected to name no loaded object. The batch still has two sub-meshes, so the
    // renderer does not go back to its own transform as it does when the batch is dropped.
    r->SetStaticBatchRoot(PPtr<Transform>(123456789));
    ASSERT_NE(GetIdentityTransform(), nullptr);
    EXPECT_EQ(&r->GetTransform(), GetIdentityTransform());
    EXPECT_STREQ(GetIdentityTransform()->GetGameObject().GetName(), "InternalIdentityTransform");
}

TEST_F(RendererTest, TwoRenderersOnOneGameObjectAreCountedTogether)
{
    GameObject* go = NewObject("pair");
    MeshRenderer* a = AddNew<MeshRenderer>(*go);
    MeshRenderer* b = AddNew<MeshRenderer>(*go);
    a->AwakeFromLoad(kDefaultAwakeFromLoad);
    b->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Counted under the game object's instance ID, and only while enabled: 2, then 1, then 0 as
    // the renderers are switched off.
    EXPECT_EQ(GetRendererCountOnGameObject(go->GetInstanceID()), 2);
    a->SetEnabled(false);
    EXPECT_EQ(GetRendererCountOnGameObject(go->GetInstanceID()), 1);
    b->SetEnabled(false);
    EXPECT_EQ(GetRendererCountOnGameObject(go->GetInstanceID()), 0);
}

// The update manager over a scene of its own, with no renderer type registered.
TEST_F(RendererTest, UpdateAllWithoutTypesOnlyAdvancesThePreviousFrameCounter)
{
    RendererUpdateManager manager;
    RendererScene& scene = GetRendererScene();
    manager.UpdateAll(scene);
    EXPECT_EQ(manager.GetPreviousFrameCounter(), 0);
    // Two increments before a single update, to show that UpdateAll takes over the current
    // counter, going from 0 straight to 2, and does not step by one.
    manager.IncrementFrameCounter();
    manager.IncrementFrameCounter();
    manager.UpdateAll(scene);
    EXPECT_EQ(manager.GetPreviousFrameCounter(), 2);
}

TEST_F(RendererTest, TypesWithEqualCallbacksShareOneSystem)
{
    RendererUpdateManager manager;
    // Captures nothing, so it converts to a plain function pointer, and both registrations pass
    // the same one.
    auto job = [](void*, unsigned, const TransformAccessReadOnly*, const uint64_t*, unsigned) {};
    // Null is passed where the second registration names DefaultPrepareSingleRendererBoundsUpdate.
    // The two still have to share a system, so null counts as that default when callbacks are
    // compared.
    manager.RegisterDispatchUpdate_Internal(RendererType(3), job, &RendererUpdateManager::DefaultPrepareDispatchBoundsUpdate,
                                            nullptr, &RendererUpdateManager::DefaultFinalizeBoundsUpdate);
    manager.RegisterDispatchUpdate_Internal(RendererType(4), job, &RendererUpdateManager::DefaultPrepareDispatchBoundsUpdate,
                                            &RendererUpdateManager::DefaultPrepareSingleRendererBoundsUpdate,
                                            &RendererUpdateManager::DefaultFinalizeBoundsUpdate);
    // Checked first, since two invalid handles could also compare equal.
    ASSERT_TRUE(manager.GetSystemHandle(RendererType(3)).IsValid());
    EXPECT_EQ(manager.GetSystemHandle(RendererType(3)), manager.GetSystemHandle(RendererType(4)));
}

TEST_F(RendererTest, AnAddedRendererIsUpdatedWithoutMoving)
{
    GameObject* go = NewObject("still");
    // Set before the renderer exists, so no later move can be what triggers its update.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    AddNew<MeshFilter>(*go)->SetSharedMesh(BoxMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    r->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_GE(r->GetSceneHandle(), 0);
    // Entering the scene is by itself enough to make the renderer out of date.
    EXPECT_FALSE(GetRendererUpdateManager().IsRendererUpToDate(*r));
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    EXPECT_TRUE(GetRendererUpdateManager().IsRendererUpToDate(*r));
    const AABB& box = GetRendererScene().GetBoundingBoxes()[r->GetSceneHandle()];
    // The mesh is centred on the origin, so the box's center is the object's position.
    EXPECT_FLOAT_EQ(box.m_Center.x, 3.0f);
    EXPECT_FLOAT_EQ(box.m_Extent.y, 1.0f);
}

// The update reaches a transform's renderer through what it remembers of the
// game object: a renderer destroyed and replaced must not be reached again.
TEST_F(RendererTest, ARendererReplacedOnItsGameObjectIsTheOneUpdated)
{
    GameObject* go = NewObject("replaced");
    Transform* t = go->QueryComponent<Transform>();
    AddNew<MeshFilter>(*go)->SetSharedMesh(BoxMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    MeshRenderer* first = AddNew<MeshRenderer>(*go);
    first->AwakeFromLoad(kDefaultAwakeFromLoad);
    t->SetPosition(Vector3f(1, 0, 0));
    // Updates once with the first renderer in place, so that whatever is remembered about the game
    // object is filled in before the swap.
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    EXPECT_FLOAT_EQ(first->GetTransformInfo().worldAABB.m_Center.x, 1.0f);

    // Made before the first goes, so that it cannot take the first's memory,
    // and attached after.
    MeshRenderer* second = static_cast<MeshRenderer*>(
        Object::Produce(TypeOf<Vorla::Component>(), TypeOf<MeshRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    second->Reset();
    DestroyObjectHighLevel(first);
    // Attaching to an active object is enough to put the renderer in the scene; AwakeFromLoad is
    // not called here, and the handle is checked next.
    go->AddComponentInternal(second);
    ASSERT_GE(second->GetSceneHandle(), 0);
    // Differs from the first position on both x and y, so a box left over from the first renderer
    // would fail both checks.
    t->SetPosition(Vector3f(0, 4, 0));
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    EXPECT_TRUE(GetRendererUpdateManager().IsRendererUpToDate(*second));
    const AABB& box = GetRendererScene().GetBoundingBoxes()[second->GetSceneHandle()];
    EXPECT_FLOAT_EQ(box.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(box.m_Center.y, 4.0f);
    // The scene's copy and the renderer's own must be the same bytes, not just close.
    EXPECT_EQ(std::memcmp(&box, &second->GetTransformInfo().worldAABB, sizeof(AABB)), 0);
}

TEST_F(RendererTest, GetWorldAABBFollowsAMoveAndOffTheSceneTouchesOnlyScratch)
{
    GameObject* go = NewObject("moving");
    AddNew<MeshFilter>(*go)->SetSharedMesh(BoxMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    r->AwakeFromLoad(kDefaultAwakeFromLoad);
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    // No UpdateAll follows, so GetWorldAABB has to notice the move and work out the new box
    // itself.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, 0));
    AABB box;
    r->GetWorldAABB(box);
    EXPECT_FLOAT_EQ(box.m_Center.y, 5.0f);

    // Disabling takes the renderer off the scene, so from here on its box has no entry there to be
    // written to.
    r->SetEnabled(false);
    RendererScene& scene = GetRendererScene();
    // A copy of the values, since GetBoundingBoxes points at the live array.
    std::vector<AABB> before(scene.GetBoundingBoxes(), scene.GetBoundingBoxes() + scene.GetNodeCount());
    go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -7));
    r->GetWorldAABB(box);
    EXPECT_FLOAT_EQ(box.m_Center.z, -7.0f);
    // Compared as bytes, so that even a rewrite with a slightly different result would be caught.
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(std::memcmp(&before[i], &scene.GetBoundingBoxes()[i], sizeof(AABB)), 0);
}

TEST_F(RendererTest, WorldBoxesMatchNumpy)
{
    GameObject* parent = NewObject("parent");
    Transform* pt = parent->QueryComponent<Transform>();
    pt->SetPosition(Vector3f(1, 2, 3));
    // Components are x, y, z, w. The w is rounded to six digits: 0.04 + 0.09 + 0.01 = 0.14, and
    // the root of 0.86 is about 0.927362. The Python side normalises to remove the remaining
    // error.
    pt->SetRotation(Quaternionf(0.2f, 0.3f, 0.1f, 0.927362f));
    pt->SetLocalScale(Vector3f(2, 1, 0.5f));
    GameObject* child = NewObject("child");
    Transform* ct = child->QueryComponent<Transform>();
    // Keeps the local pose, so the local values set below are composed with the parent's rotation
    // and uneven scale.
    ct->SetParent(pt, Transform::kSetParentKeepLocalPose);
    ct->SetLocalPosition(Vector3f(-1, 0.5f, 4));
    ct->SetLocalRotation(Quaternionf(-0.4f, 0.1f, 0.2f, 0.888819f));
    ct->SetLocalScale(Vector3f(1, 3, 1));
    // Placed off the origin, so rotation and scale move the box's center as well as changing its
    // extent.
    AddNew<MeshFilter>(*child)->SetSharedMesh(BoxMesh(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 0.25f)));
    MeshRenderer* r = AddNew<MeshRenderer>(*child);
    r->AwakeFromLoad(kDefaultAwakeFromLoad);
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    const AABB box = GetRendererScene().GetBoundingBoxes()[r->GetSceneHandle()];

    // numpy: the world matrix from the local poses, the box around the eight transformed corners.
    const std::string program = R"PY(
import numpy as np, sys
def m(p, q, s):
    x, y, z, w = q
    n = np.sqrt(x*x + y*y + z*z + w*w); x, y, z, w = x/n, y/n, z/n, w/n
    r = np.array([[1-2*(y*y+z*z), 2*(x*y-z*w), 2*(x*z+y*w)],
                  [2*(x*y+z*w), 1-2*(x*x+z*z), 2*(y*z-x*w)],
                  [2*(x*z-y*w), 2*(y*z+x*w), 1-2*(x*x+y*y)]])
    out = np.eye(4); out[:3, :3] = r * np.array(s); out[:3, 3] = p
    return out
w = m((1, 2, 3), (0.2, 0.3, 0.1, 0.927362), (2, 1, 0.5)) @ m((-1, 0.5, 4), (-0.4, 0.1, 0.2, 0.888819), (1, 3, 1))
c, e = np.array([0.5, -1, 2]), np.array([1, 2, 0.25])
pts = np.array([[c[0]+sx*e[0], c[1]+sy*e[1], c[2]+sz*e[2], 1] for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)])
t = (w @ pts.T).T[:, :3]
lo, hi = t.min(0), t.max(0)
sys.stdout.write(' '.join('%.6f' % v for v in list((lo + hi) / 2) + list((hi - lo) / 2)))
)PY";
    // Prints six numbers as text: the center's x, y and z, then the extent's. They are read back
    // in that order below.
    const std::vector<uint8_t> out = meshtests::RunPython(program, {});
    std::istringstream in(std::string(out.begin(), out.end()));
    float expected[6];
    for (float& v : expected)
        in >> v;
    for (int i = 0; i < 3; ++i)
    {
        // The tolerance covers the six printed decimals and the difference between numpy's doubles
        // and the engine's floats.
        EXPECT_NEAR(box.m_Center[i], expected[i], 1e-4f);
        EXPECT_NEAR(box.m_Extent[i], expected[3 + i], 1e-4f);
    }
}

// Every renderer of a crowd larger than the job's batches, roots and children
// under rotation and negative and uneven scale, ends with exactly the world
// matrix, previous matrix, transform type and boxes of the plain formula:
// the hierarchy's matrix, MultiplyPoint3 of the centre, summed absolute
// columns for the extent.
TEST_F(RendererTest, ACrowdsWorldBoxesAreBitExactOverTwoFrames)
{
    // The first object made, so TearDown reaches it after all of its children.
    GameObject* parent = NewObject("parent");
    Transform* pt = parent->QueryComponent<Transform>();
    pt->SetPosition(Vector3f(0.3f, -2.7f, 11.1f));
    pt->SetRotation(Quaternionf(0.1f, -0.7f, 0.3f, 0.64031f));
    pt->SetLocalScale(Vector3f(-1.5f, 0.75f, 3.1f));
    Mesh* mesh = BoxMesh(Vector3f(0.25f, -0.5f, 1.75f), Vector3f(1.3f, 0.2f, 2.9f));
    std::vector<MeshRenderer*> renderers;
    std::vector<Transform*> transforms;
    for (int i = 0; i < 75; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "crowd%d", i);
        GameObject* go = NewObject(name);
        Transform* t = go->QueryComponent<Transform>();
        // Every third object, 25 of the 75, hangs below the scaled and mirrored parent; the rest
        // are roots.
        if (i % 3 == 0)
            t->SetParent(pt, Transform::kSetParentKeepLocalPose);
        t->SetLocalPosition(Vector3f(float(i) * 0.37f, -float(i % 7) * 1.13f, float(i % 5) / 3.0f));
        t->SetLocalRotation(Quaternionf(0.05f * float(i % 9), -0.3f, 0.11f * float(i % 4), 0.9f));
        // The i % 4 == 1 objects get a negative y scale of their own, so mirroring occurs in
        // roots, in children and in both levels together.
        t->SetLocalScale(Vector3f(1.0f + 0.1f * float(i % 6), i % 4 == 1 ? -2.0f : 1.0f, 0.7f));
        AddNew<MeshFilter>(*go)->SetSharedMesh(mesh);
        MeshRenderer* r = AddNew<MeshRenderer>(*go);
        r->AwakeFromLoad(kDefaultAwakeFromLoad);
        renderers.push_back(r);
        transforms.push_back(t);
    }
    RendererUpdateManager& manager = GetRendererUpdateManager();
    RendererScene& scene = GetRendererScene();
    auto expectPlainFormula = [&](const std::vector<Matrix4x4f>& previous) {
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            const MeshRenderer& r = *renderers[i];
            const TransformAccessReadOnly access = transforms[i]->GetTransformAccess();
            Matrix4x4f world = CalculateGlobalMatrix(access);
            // The matrix is stored by columns, so these four are its bottom row. It is forced to
            // exactly 0, 0, 0, 1 because the comparison below covers all sixteen floats bit by
            // bit.
            world.m_Data[3] = world.m_Data[7] = world.m_Data[11] = 0.0f;
            world.m_Data[15] = 1.0f;
            const TransformInfo& info = r.GetTransformInfo();
            AABB box;
            box.m_Center = world.MultiplyPoint3(info.localAABB.m_Center);
            // The terms are added in the order x, y, z. Float addition is not associative, so
            // another order could change the last bit and fail the byte comparison.
            for (int row = 0; row < 3; ++row)
                box.m_Extent[row] = std::fabs(world.Get(row, 0)) * info.localAABB.m_Extent.x +
                                    std::fabs(world.Get(row, 1)) * info.localAABB.m_Extent.y +
                                    std::fabs(world.Get(row, 2)) * info.localAABB.m_Extent.z;
            EXPECT_EQ(std::memcmp(&info.worldMatrix, &world, sizeof(world)), 0) << i;
            EXPECT_EQ(std::memcmp(&info.prevWorldMatrix, &previous[i], sizeof(world)), 0) << i;
            EXPECT_EQ(info.transformType, CalculateHierarchyTransformType(access)) << i;
            EXPECT_EQ(std::memcmp(&info.worldAABB, &box, sizeof(box)), 0) << i;
            // Guards the index on the next line. On failure it leaves only this lambda, not the
            // whole test.
            ASSERT_GE(r.GetSceneHandle(), 0);
            EXPECT_EQ(std::memcmp(&scene.GetBoundingBoxes()[r.GetSceneHandle()], &box, sizeof(box)), 0) << i;
        }
    };
    // The bytes of every matrix and box, against those the landed
    // hierarchy maths gave for this crowd.
    auto digest = [&](uint64_t hash) {
        // Follows m_Objects' order of creation, and the hash passed in is carried on, so the
        // result depends on both the order of the renderers and the starting value.
        for (const MeshRenderer* r : renderers)
        {
            const TransformInfo& info = r->GetTransformInfo();
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
            // An FNV-1a hash over the bytes of TransformInfo ahead of localAABB. Adding or moving
            // a field in that part changes the digests expected below even when the maths stays
            // the same.
            for (size_t k = 0; k < offsetof(TransformInfo, localAABB); ++k)
                hash = (hash ^ bytes[k]) * 0x100000001b3ull;
        }
        return hash;
    };
    std::vector<Matrix4x4f> previous(renderers.size());
    // Clears the frame of the last change by hand, so the first update treats the renderers as
    // having no earlier pose.
    for (MeshRenderer* r : renderers)
        r->m_TransformChangeFrame = -1;
    manager.UpdateAll(scene);
    // On the first frame the previous matrix is expected to equal the new one, so the expectation
    // is taken from the result itself. The same values then serve as the true previous matrices of
    // the second frame.
    for (size_t i = 0; i < renderers.size(); ++i)
        previous[i] = renderers[i]->GetTransformInfo().worldMatrix;
    expectPlainFormula(previous);
    const uint64_t firstDigest = digest(0xcbf29ce484222325ull);
    EXPECT_EQ(firstDigest, 0xa5829c0c419b9f0aull);

    // Comes before the second update, which then belongs to a new frame and has to keep the first
    // frame's matrices as previous.
    manager.IncrementFrameCounter();
    // Moves the children through their parent alone. With the loop below this gives four cases:
    // object 0 changes through its parent, 1 by its own move, 3 by both, and 2 not at all.
    pt->SetLocalScale(Vector3f(2.5f, -0.25f, 1.0f));
    for (size_t i = 1; i < transforms.size(); i += 2)
        transforms[i]->SetPosition(Vector3f(-float(i) * 0.71f, 4.2f, 1.0f / float(i)));
    manager.UpdateAll(scene);
    expectPlainFormula(previous);
    // Continues from the first digest, so this one value depends on the results of both frames.
    EXPECT_EQ(digest(firstDigest), 0x3e9c29fcd6f15a5bull);
}

TEST_F(RendererTest, ARendererAddedAfterTheFilterGetsItsMeshAndTheMessage)
{
    GameObject* go = NewObject("late");
    Mesh* mesh = BoxMesh(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // The mesh is assigned while there is no renderer to tell, so the renderer has to fetch it
    // when it is added.
    AddNew<MeshFilter>(*go)->SetSharedMesh(mesh);
    g_MessageLog.clear();
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    EXPECT_EQ(r->GetCachedMesh(), mesh);
    // The local box is ready as soon as the component is added, without AwakeFromLoad or an
    // update.
    EXPECT_FLOAT_EQ(r->GetTransformInfo().localAABB.m_Extent.x, 2.0f);
    EXPECT_EQ(g_MessageLog, std::vector<std::string>{"late OnMeshFilterChanged"});
}

TEST_F(RendererTest, AMeshReferenceToAnotherClassGivesNoMeshAndItsMessage)
{
    GameObject* go = NewObject("confused");
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    LogCapture log;
    // Two live objects of different classes are used, a GameObject here and a MeshFilter below, so
    // each message can be traced to the reference that caused it.
    filter->SetSharedMesh(PPtr<Mesh>(go->GetInstanceID()));
    r->SetAdditionalVertexStreams(PPtr<Mesh>(filter->GetInstanceID()));
    // A mismatch leaves the cached pointer null, so later code sees a renderer without a mesh.
    EXPECT_EQ(r->GetCachedMesh(), nullptr);
    EXPECT_EQ(r->GetCachedAdditionalVertexStreams(), nullptr);
    EXPECT_NE(log.Text().find("The mesh reference names a GameObject, not a mesh"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("The mesh reference names a MeshFilter, not a mesh"), std::string::npos) << log.Text();
}

TEST_F(RendererTest, DestroyingTheFilterClearsTheRenderersMesh)
{
    GameObject* go = NewObject("bare");
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    filter->SetSharedMesh(BoxMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    g_MessageLog.clear();
    // Called directly, so the effect on the renderer can be seen while the game object and both
    // components still exist.
    filter->WillDestroyComponent();
    EXPECT_EQ(r->GetCachedMesh(), nullptr);
    // The local box is emptied along with the mesh pointer; otherwise the renderer would go on
    // being culled with the old mesh's size.
    EXPECT_EQ(r->GetTransformInfo().localAABB.m_Extent.x, 0.0f);
    EXPECT_EQ(g_MessageLog, std::vector<std::string>{"bare OnMeshFilterChanged"});
}

TEST_F(RendererTest, ANewMeshDropsTheStaticBatch)
{
    GameObject* go = NewObject("rebatched");
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    filter->SetSharedMesh(BoxMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    r->SetMaterialCount(2);
    r->SetStaticBatchInfo(0, 2);
    Mesh* other = BoxMesh(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    // A batch range refers to sub-meshes of the mesh it was set for. With another mesh it is
    // dropped, and the local box comes from the whole new mesh, centred at x = 5.
    filter->SetSharedMesh(other);
    EXPECT_EQ(r->GetStaticBatchInfo().subMeshCount, 0);
    EXPECT_FLOAT_EQ(r->GetTransformInfo().localAABB.m_Center.x, 5.0f);
}

namespace
{
// Runs one Python statement against the renderer_writer module in the tests' own directory and
// returns the bytes it produced. The call text must write into the variable named out. The bytes
// go through sys.stdout.buffer, since text output could change them.
std::vector<uint8_t> PythonStoredForm(const std::string& call)
{
    const std::string program = "import sys\nsys.path.insert(0, '" VORLA_SOURCE_DIR
                                "/Tests/Runtime/Graphics/Renderers')\nfrom renderer_writer import *\nout = Out()\n" +
                                call + "\nsys.stdout.buffer.write(bytes(out.b))\n";
    return meshtests::RunPython(program, {});
}
}

TEST_F(RendererTest, TheStoredFormOfADefaultMeshRendererMatchesAnIndependentWriter)
{
    GameObject* go = NewObject("stored");
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    const std::vector<uint8_t> expected =
        PythonStoredForm("mesh_renderer(out, " + std::to_string(go->GetInstanceID()) + ")");
    EXPECT_EQ(WriteStreamed(*r), expected);
    // The six mode bytes after "m_Enabled" and the lightmap indices.
    ASSERT_GE(expected.size(), 24u);
    // Offsets 12 to 18 hold the enabled flag and the six modes, each 1 by default.
    EXPECT_EQ(std::vector<uint8_t>(expected.begin() + 12, expected.begin() + 19), std::vector<uint8_t>(7, 1));
    // The first and last bytes of the lightmap indices, which fill offsets 20 to 23.
    EXPECT_EQ(expected[20], 0xFF);
    EXPECT_EQ(expected[23], 0xFF);
}

TEST_F(RendererTest, AStoredRendererReadsEveryField)
{
    GameObject* go = NewObject("read");
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    // Disabled first, so that being enabled and in the scene afterwards can only come from the
    // stored data.
    r->SetEnabled(false);
    const std::vector<uint8_t> bytes = PythonStoredForm(
        "mesh_renderer(out, " + std::to_string(go->GetInstanceID()) +
        ", enabled=1, cast=2, receive=0, occludee=0, motion=2, light_probes=2, reflection_probes=3, lightmap=3, "
        "lightmap_dynamic=4, tiling=(2, 3, 0.5, 0.25), materials=(11, 12), static_batch=(1, 2), sorting_layer_id=9, "
        "sorting_layer=-1, sorting_order=5, additional_streams=987654321)");
    ReadStreamed(*r, bytes);
    // Reading only fills in the fields; this call is what acts on them and puts the renderer in
    // the scene.
    r->AwakeFromLoad(kDidLoadFromDisk);
    const SharedRendererData& d = r->GetRendererData();
    EXPECT_TRUE(r->GetEnabled());
    EXPECT_GE(r->GetSceneHandle(), 0);
    EXPECT_EQ(r->GetShadowCastingMode(), 2);
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_EQ(d.rendererFlags & kDynamicOccludeeBit, 0u);
    EXPECT_EQ(d.GetFlagBits(kMotionVectorMask, kMotionVectorShift), 2u);
    EXPECT_EQ(d.GetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift), 2u);
    EXPECT_EQ(d.GetFlagBits(kReflectionProbeUsageMask, kReflectionProbeUsageShift), 3u);
    EXPECT_EQ(d.lightmapIndex, 3);
    EXPECT_EQ(d.realtimeLightmapIndex, 4);
    EXPECT_EQ(d.lightmapST.z, 0.5f);
    ASSERT_EQ(r->GetMaterialCount(), 2);
    // A reference keeps its stored ID whether or not an object with that ID is loaded.
    EXPECT_EQ(r->GetMaterial(1).GetInstanceID(), 12);
    EXPECT_EQ(r->GetStaticBatchInfo().firstSubMesh, 1);
    EXPECT_EQ(r->GetStaticBatchInfo().subMeshCount, 2);
    EXPECT_EQ(r->GetSortingOrder(), 5);
    // The stored layer -1 and order 5 give 32767 and 32773 after the offset of 32768.
    EXPECT_EQ(r->GetGlobalLayeringData(0).layerAndOrder, (32767u << 16) | 32773u);
    // Writing must give back the same bytes, including references such as 11, 12 and 987654321
    // that the test has made no objects for.
    EXPECT_EQ(WriteStreamed(*r), bytes);
}

TEST_F(RendererTest, AStoredMeshFilterMatchesAnIndependentWriter)
{
    GameObject* go = NewObject("filtered");
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    const std::vector<uint8_t> bytes =
        PythonStoredForm("mesh_filter(out, " + std::to_string(go->GetInstanceID()) + ", mesh=4242)");
    ReadStreamed(*filter, bytes);
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), 4242);
    // The mesh ID survives the round trip although the test loads no mesh under it.
    EXPECT_EQ(WriteStreamed(*filter), bytes);
}

// A stored batch range past the mesh's sub-meshes (a damaged file, or a mesh
// with fewer sub-meshes since) bounds only with the sub-meshes there are.
TEST_F(RendererTest, AStaticBatchRangePastTheMeshsSubMeshesReadsOnlyThoseItHas)
{
    GameObject* go = NewObject("short");
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    MeshRenderer* r = AddNew<MeshRenderer>(*go);
    Mesh* mesh = BoxMesh(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    filter->SetSharedMesh(mesh);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    struct Case
    {
        uint16_t first, count;
    };
    // Only sub-mesh 0 exists. The range 0+4 runs past the end, while 1+1 and 3+2 start beyond it
    // and still give the whole mesh's box. In the last case 65535 + 65535 = 131070, which would
    // wrap to 65534 if the end were kept in 16 bits.
    for (const Case c : {Case{0, 4}, Case{1, 1}, Case{3, 2}, Case{0xFFFF, 0xFFFF}})
    {
        r->SetStaticBatchInfo(c.first, c.count);
        AABB box;
        MeshRenderer::CalculateLocalAABB(box, *r, *mesh);
        EXPECT_FLOAT_EQ(box.m_Extent.x, 1.0f) << c.first << "+" << c.count;
        EXPECT_FLOAT_EQ(box.m_Center.x, 0.0f) << c.first << "+" << c.count;
    }
}

// Scenes may cull by their own masks; a root moved into one takes its mask
// into the scene nodes of its renderers and of those below it.
TEST_F(RendererTest, ARootMovedIntoASceneGivesItsRenderersAndTheirChildrensThatScenesMask)
{
    // An earlier test may already have set up the scene manager, so it is created only when
    // absent.
    if (GetSceneManagerPtr() == nullptr)
        StaticInitializeRuntimeSceneManager();
    GameObject* root = NewObject("moved root");
    GameObject* child = NewObject("moved child");
    GameObject* grandchild = NewObject("moved grandchild");
    Transform& rootTransform = *root->QueryComponent<Transform>();
    child->QueryComponent<Transform>()->SetParent(&rootTransform, Transform::kSetParentKeepLocalPose);
    grandchild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>(),
                                                       Transform::kSetParentKeepLocalPose);
    // The middle object has no renderer, so the mask can reach the grandchild only if the walk
    // goes on past objects without one.
    MeshRenderer* renderers[] = {AddNew<MeshRenderer>(*root), AddNew<MeshRenderer>(*grandchild)};
    for (MeshRenderer* r : renderers)
        ASSERT_NE(r->GetSceneHandle(), -1);

    VorlaScene scene(9001, kMemTempAlloc, "Assets/Moved.vorla", "", VorlaGUID(), 7, false);
    scene.SetSceneCullingMask(0x30);
    // The root leaves its present scene before it joins the new one.
    VorlaScene::RemoveRootFromScene(rootTransform, false);
    VorlaScene::AddRootToScene(scene, rootTransform);
    for (MeshRenderer* r : renderers)
        EXPECT_EQ(GetRendererScene().GetRendererNode(r->GetSceneHandle()).sceneMask, 0x30u);
    // The scene is a local and ends with this test, while the root lives until TearDown, so the
    // root has to leave it first.
    VorlaScene::RemoveRootFromScene(rootTransform, false);
}
