// The physics method cache over the engine's physics classes: the queries it
// binds by exact signature, the ones it leaves empty, and calls through the
// bindings to stand-in native queries.
#include "Scripts/UI/Core/ReflectionMethodsCache.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/PhysicsTestClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UIScripts;
using namespace UITests;
using namespace VorlaEngineScripts;

namespace
{
TEST(ReflectionMethodsCache, BindsTheTwo3DRayCastsOnceAndLeavesTheMissingQueriesEmpty)
{
    EnsurePhysicsTestClasses();
    // The native accessor, the script getter and the static field must all lead to the same
    // object. A second instance on any of these paths would carry bindings of its own.
    ReflectionMethodsCacheScript* cache = ReflectionMethodsCacheSingleton();
    EXPECT_EQ(ReflectionMethodsCacheSingleton(), cache) << "one instance";
    Outcome managed = Call(UIClass("ReflectionMethodsCache"), "get_Singleton", nullptr);
    // A script reference to the cache is the address of its object header, so the getter's result
    // is compared with that address.
    EXPECT_EQ(managed.result, &cache->header);
    DravikField* instance = dravik_class_get_field_from_name(UIClass("ReflectionMethodsCache"), "s_Instance");
    ASSERT_NE(instance, nullptr) << "scripts see the one instance under its own name";
    DravikObject* stored = nullptr;
    dravik_field_static_get_value(instance, &stored);
    EXPECT_EQ(stored, &cache->header);

    ASSERT_NE(cache->raycast3D, nullptr);
    ASSERT_NE(cache->raycast3DAll, nullptr);
    // The full name includes the parameter types, so this fails if the cache picks another Raycast
    // overload, even one that takes the same ray and hit.
    EXPECT_EQ(std::string(dravik_method_get_full_name(dravik_delegate_get_method(cache->raycast3D))),
              "VorlaEngine.Physics:Raycast (VorlaEngine.Ray,VorlaEngine.RaycastHit&,System.Single,System.Int32)")
        << "the overload with the exact parameter types among the sixteen";
    EXPECT_EQ(std::string(dravik_method_get_full_name(dravik_delegate_get_method(cache->raycast3DAll))),
              "VorlaEngine.Physics:RaycastAll (VorlaEngine.Ray,System.Single,System.Int32)");
    EXPECT_EQ(cache->getRaycastNonAlloc, nullptr) << "the physics class has no array-filling query";
    EXPECT_EQ(cache->raycast2D, nullptr) << "Physics2D has no queries";
    // Queries that are not found stay null rather than failing the whole cache, so code that uses
    // a binding has to check it first.
    EXPECT_EQ(cache->getRayIntersectionAll, nullptr);
    EXPECT_EQ(cache->getRayIntersectionAllNonAlloc, nullptr);
}

TEST(ReflectionMethodsCache, CallsReachTheBoundQueries)
{
    InitializeBatchDelete();
    EnsurePhysicsTestClasses();
    GameObject& target = NewUIObject("collider");
    auto* collider = reinterpret_cast<ComponentScript*>(RectOf(target));
    // Set after EnsurePhysicsTestClasses(), which clears the list. The distances are out of order
    // on purpose: sorted either way, index 1 would hold 5, so finding 3 there shows that the order
    // is passed through unchanged.
    PhysicsTest().hits = {TestHit(collider, 7.0f), TestHit(collider, 3.0f), TestHit(collider, 5.0f)};
    ReflectionMethodsCacheScript* cache = ReflectionMethodsCacheSingleton();
    // Each origin component has its own value, so a y of 2 in the recorded ray shows that the
    // fields arrive in their places.
    const RayScript ray{{1, 2, 3}, {0, 0, 1}};

    DravikArray* all = CacheRaycast3DAll(cache, ray, 50.0f, 6);
    ASSERT_EQ(dravik_array_length(all), 3u);
    EXPECT_EQ(dravik_array_data<RaycastHitScript>(all)[1].m_Distance, 3.0f);
    EXPECT_EQ(PhysicsTest().lastDistance, 50.0f);
    EXPECT_EQ(PhysicsTest().lastMask, 6);
    EXPECT_EQ(PhysicsTest().lastRay.m_Origin.y, 2.0f);
    EXPECT_EQ(dravik_array_data<RaycastHitScript>(all)[2].m_Collider, reinterpret_cast<ColliderScript*>(collider));
    DestroyNow(target);
    CleanupBatchDelete();
}
} // namespace
