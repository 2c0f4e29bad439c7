#include "Tests/Scripts/UI/Core/PhysicsTestClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/Core/ReflectionMethodsCache.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <algorithm>

namespace UITests
{
namespace
{
using namespace VorlaEngineScripts;

PhysicsTestState gState;

void Record(RayScript ray, float distance, int32_t mask)
{
    gState.lastRay = ray;
    gState.lastDistance = distance;
    gState.lastMask = mask;
    ++gState.calls;
}

DravikClass* HitClass()
{
    return ScriptClassOf<RaycastHitScript>();
}

bool Raycast(RayScript ray, RaycastHitScript& hit, float distance, int32_t mask)
{
    Record(ray, distance, mask);
    if (gState.hits.empty())
        return false;
    hit = gState.hits.front();
    return true;
}

DravikArray* RaycastAll(RayScript ray, float distance, int32_t mask)
{
    Record(ray, distance, mask);
    DravikArray* array = dravik_array_new(HitClass(), static_cast<uint32_t>(gState.hits.size()));
    std::copy(gState.hits.begin(), gState.hits.end(), dravik_array_data<RaycastHitScript>(array));
    return array;
}

int32_t RaycastNonAlloc(RayScript ray, DravikArray* results, float distance, int32_t mask)
{
    Record(ray, distance, mask);
    const uint32_t n = std::min<uint32_t>(dravik_array_length(results), static_cast<uint32_t>(gState.hits.size()));
    std::copy_n(gState.hits.begin(), n, dravik_array_data<RaycastHitScript>(results));
    return static_cast<int32_t>(n) + gState.extraCount;
}

// Same name, another distance type: never bound.
bool RaycastDouble(RayScript, RaycastHitScript&, double, int32_t)
{
    ADD_FAILURE() << "the overload with a double distance was called";
    return false;
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kPhysicsMethods[] = {
    {"Raycast", "System.Boolean", "VorlaEngine.Ray,VorlaEngine.RaycastHit&,System.Double,System.Int32", kStatic, DravikThunkFor<&RaycastDouble>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray,VorlaEngine.RaycastHit&,System.Single,System.Int32", kStatic, DravikThunkFor<&Raycast>},
    {"RaycastAll", "VorlaEngine.RaycastHit[]", "VorlaEngine.Ray,System.Single,System.Int32", kStatic, DravikThunkFor<&RaycastAll>},
    {"RaycastNonAlloc", "System.Int32", "VorlaEngine.Ray,VorlaEngine.RaycastHit[],System.Single,System.Int32", kStatic,
     DravikThunkFor<&RaycastNonAlloc>},
};
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "Physics", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(DravikObject), {}, kPhysicsMethods},
};

struct CacheStatics
{
    UIScripts::ReflectionMethodsCacheScript* s_Instance;
};
} // namespace

PhysicsTestState& PhysicsTest()
{
    return gState;
}

void EnsurePhysicsTestClasses()
{
    EnsureUIClasses();
    static const bool added = dravik_image_add_classes(dravik_image_register("PhysicsTests.dll"), kClasses);
    ASSERT_TRUE(added);
    auto* statics = static_cast<CacheStatics*>(dravik_class_get_static_data(UIScripts::UIClass("ReflectionMethodsCache")));
    if (statics->s_Instance != nullptr && statics->s_Instance->raycast3D == nullptr)
        statics->s_Instance = nullptr;
    gState = PhysicsTestState{};
}

RaycastHitScript TestHit(ComponentScript* collider, float distance)
{
    RaycastHitScript hit{};
    hit.m_Point = {0.0f, 0.0f, distance};
    hit.m_Normal = {0.0f, 0.0f, -1.0f};
    hit.m_Distance = distance;
    hit.m_Collider = reinterpret_cast<ColliderScript*>(collider);
    return hit;
}
} // namespace UITests
