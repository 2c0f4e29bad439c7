// The physics raycasters over a real camera and the engine's physics class
// with stand-in native queries: all hits nearest first, nothing with ray
// slots (no array-filling query exists), the masks, the camera's depth, and
// nothing from the 2D raycaster without 2D physics.
#include "Scripts/UI/Events/Physics2DRaycaster.h"
#include "Scripts/UI/Events/PhysicsRaycaster.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/PhysicsTestClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct PhysicsRaycasterTest : ::testing::Test
{
    // camera stays null until Add has run, as it is the raycaster that brings the camera along.
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GameObject* first = nullptr;
    GameObject* second = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        InitScreenManager();
        // The view size fixes the default point of Hits: half of 1125 by 2436 is (562.5, 1218),
        // the centre of the view.
        g_ViewInfo.width = 1125;
        g_ViewInfo.height = 2436;
        EnsurePhysicsTestClasses();
        cameraObject = &NewUIObject("camera");
        first = &NewUIObject("first");
        second = &NewUIObject("second");
    }
    void TearDown() override
    {
        for (GameObject* go : {cameraObject, first, second})
            DestroyNow(*go);
        CleanupBatchDelete();
    }
    template<class T>
    T* Add(const char* className)
    {
        // The cast checks nothing, so T must be the script type that className names.
        auto* raycaster = reinterpret_cast<T*>(AddScript(*cameraObject, UIClass(className)));
        camera = cameraObject->QueryComponent<Camera>();
        return raycaster;
    }
    // The object's rect serves as its collider: a hit needs a component that leads back to its
    // game object.
    static ComponentScript* Collider(GameObject& go) { return reinterpret_cast<ComponentScript*>(RectOf(go)); }
    std::string Hits(BaseRaycasterScript* raycaster, Vector2Script point = {562.5f, 1218})
    {
        PointerEventDataScript* data = NewPointerEventData(nullptr);
        data->position = point;
        DravikObject* results = dravik_list_new(ScriptClassOf<RaycastResultScript>(), 0);
        BaseRaycasterRaycast(raycaster, data, results);
        std::string out;
        for (int32_t i = 0; i < dravik_list_count(results); ++i)
        {
            // The list stores the results by value, so this is a reference into the list's own
            // storage, valid while the list isn't changed.
            const auto& r = *static_cast<RaycastResultScript*>(dravik_list_element_addr(results, i));
            // Distance and index are cut to whole numbers, so a hit at 3.0 in first place reads
            // "second 3 i0".
            out += (out.empty() ? "" : ", ") + dravik_string_to_utf8(GetName(&r.m_GameObject->base)) + " " + std::to_string(int(r.distance)) +
                   " i" + std::to_string(int(r.index));
            EXPECT_EQ(r.module, raycaster);
            EXPECT_EQ(r.screenPosition.x, point.x);
        }
        return out;
    }
};

TEST_F(PhysicsRaycasterTest, TwoCollidersGiveTheTwoHitsNearestFirst)
{
    auto* raycaster = Add<PhysicsRaycasterScript>("PhysicsRaycaster");
    ASSERT_NE(camera, nullptr) << "the required camera comes with it";
    // The farther hit is given first on purpose. Sorting must swap the two, and the index follows
    // the sorted order.
    PhysicsTest().hits = {TestHit(Collider(*first), 7.0f), TestHit(Collider(*second), 3.0f)};
    EXPECT_EQ(Hits(&raycaster->base), "second 3 i0, first 7 i1");
    EXPECT_FLOAT_EQ(PhysicsTest().lastDistance, camera->GetFar() - camera->GetNear()) << "straight ahead, z of the ray is 1";
    EXPECT_EQ(Hits(&raycaster->base, {-5, 1218}), "") << "outside the camera's pixels";

    raycaster->m_MaxRayIntersections = 4;
    // An unchanged count shows that no query was made at all, and not just that its hits were
    // dropped.
    const int calls = PhysicsTest().calls;
    EXPECT_EQ(Hits(&raycaster->base), "") << "ray slots need an array-filling query, which physics does not offer";
    EXPECT_EQ(PhysicsTest().calls, calls);
}

TEST_F(PhysicsRaycasterTest, DepthAndMasksComeFromTheCamera)
{
    auto* raycaster = Add<PhysicsRaycasterScript>("PhysicsRaycaster");
    camera->SetDepth(-1.5f);
    // The depth is cut toward zero: -1.5 gives -1, where rounding down would give -2.
    EXPECT_EQ(PhysicsRaycasterDepth(raycaster), -1);
    camera->SetCullingMask(~(1u << 4));
    raycaster->m_EventMask.m_Mask = 1 << 4;
    // The final mask is the overlap of both masks. The camera leaves out layer 4, so an event mask
    // of that layer alone gives 0, and layers 4 and 5 together leave 5.
    EXPECT_EQ(PhysicsRaycasterFinalEventMask(raycaster), 0);
    raycaster->m_EventMask.m_Mask = (1 << 4) | (1 << 5);
    EXPECT_EQ(PhysicsRaycasterFinalEventMask(raycaster), 1 << 5);
    PhysicsTest().hits = {TestHit(Collider(*first), 2.0f)};
    // Called for its side effect: the query records the mask it was given.
    Hits(&raycaster->base);
    EXPECT_EQ(PhysicsTest().lastMask, 1 << 5);
}

TEST_F(PhysicsRaycasterTest, Without2DPhysicsThe2DRaycasterFindsNothing)
{
    auto* raycaster = Add<Physics2DRaycasterScript>("Physics2DRaycaster");
    // A hit is on offer, so an empty result means the 2D raycaster didn't ask the 3D physics. Both
    // ways are tried, without and with ray slots, and the call count must still be 0 at the end.
    PhysicsTest().hits = {TestHit(Collider(*first), 2.0f)};
    EXPECT_EQ(Hits(&raycaster->base.base), "");
    raycaster->base.m_MaxRayIntersections = 3;
    EXPECT_EQ(Hits(&raycaster->base.base), "");
    EXPECT_EQ(PhysicsTest().calls, 0);
}
} // namespace
