// The physics script API as script code calls it: VorlaEngine.Physics's
// overloads through the internal calls into real box colliders on the
// physics scene, BoxCollider's setters, the hit records' layouts against a
// C layout from Python's ctypes, and the interop stubs.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ScriptBindings/PhysicsBindings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Tests/Runtime/DynamicsScripting/PhysicsScriptingTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace VorlaEngineScripts;
using PhysicsScriptingTests::PhysicsClass;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

namespace
{
// Runs the body and gives back the full class name of the managed exception it raised, so that a
// test can compare plain text. An empty result means that nothing was raised. Only
// DravikManagedException is caught here; another C++ exception goes on to the caller.
template<class F>
std::string RaisedBy(F body, std::string* message = nullptr)
{
    try
    {
        body();
    }
    catch (const DravikManagedException& raised)
    {
        // Written only when something was raised. After a body that returns normally the caller's
        // string keeps its old content, so pass a fresh one for each call.
        if (message != nullptr)
            *message = dravik_string_to_utf8(dravik_exception_get_message(raised.exception));
        return dravik_class_get_full_name(dravik_object_get_class(raised.exception));
    }
    return {};
}

// The overload whose parameter types are exactly these.
DravikMethod* Overload(const char* name, std::vector<std::string> parameters)
{
    for (DravikMethod* method : dravik_class_get_methods(PhysicsClass("Physics")))
    {
        // The count is compared before any type is looked at, so the loop below indexes both lists
        // within their bounds.
        if (std::string(dravik_method_get_name(method)) != name || dravik_method_get_param_count(method) != (int)parameters.size())
            continue;
        bool same = true;
        // Types are compared by full name, in order. A by-reference parameter has a trailing
        // ampersand, as in "VorlaEngine.RaycastHit&", so the overloads that fill a hit stay apart
        // from those that don't.
        for (size_t i = 0; i < parameters.size(); ++i)
            same = same && dravik_type_get_name(dravik_method_get_param_type(method, (int)i)) == parameters[i];
        if (same)
            return method;
    }
    // The failure is recorded without ending the test. The null that follows is accepted by
    // Invoke, which then makes no call.
    ADD_FAILURE() << "no overload " << name;
    return nullptr;
}

// Calls a static method, hence the null instance. Each argument is the address of a value, for
// by-value and by-reference parameters alike, so those values must live until the call returns. A
// managed exception is handed back in the outcome for the test to check.
Outcome Invoke(DravikMethod* method, std::vector<void*> arguments)
{
    Outcome outcome;
    if (method != nullptr)
        outcome.result = dravik_runtime_invoke(method, nullptr, arguments.data(), &outcome.exception);
    return outcome;
}

// Sets up the script environment once for the suite and keeps a list of the objects each test
// makes. Tests build colliders with Box, query them through the script API, and use Script and
// Native to cross between a native collider and its script object.
class PhysicsScripting : public ::testing::Test
{
protected:
    // The physics classes come with the player's start-up classes, which the
    // scripting environment registers; their script classes are the physics
    // module's.
    static void SetUpTestSuite() { PhysicsScriptingTests::SetUpEnvironment(); }
    static void TearDownTestSuite() { PhysicsScriptingTests::RestoreEnvironment(); }

    void TearDown() override
    {
        // An object that a test destroys itself must be taken off the list first, or it would be
        // destroyed a second time here.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go);
        m_Objects.clear();
    }

    // A unit box (or of the size given) centred at the position, static.
    BoxCollider& Box(const char* name, const Vector3f& position, int layer = 0, bool trigger = false)
    {
        GameObject& go = CreateGameObjectWithHideFlags(name, false, Object::kHideFlagsNone, "Transform", nullptr);
        m_Objects.push_back(&go);
        // Position, layer and trigger flag are all set before Activate, so the object becomes
        // active with its final settings.
        go.QueryComponent<Transform>()->SetPosition(position);
        go.SetLayer(layer);
        auto* box = static_cast<BoxCollider*>(AddComponent(go, TypeOf<BoxCollider>()));
        box->SetIsTrigger(trigger);
        go.Activate();
        return *box;
    }

    // Reads the pose from the physics actor and not from the Transform. The two differ between a
    // move and the next sync, which lets a test see whether a query has synced the scene.
    static float ActorZ(const BoxCollider& box) { return box.GetShape()->getActor()->getGlobalPose().p.z; }
    // Views the collider's wrapper through the script-side layout. Tests compare this pointer with
    // the one in a hit, so they rely on a collider having the same wrapper each time.
    static ColliderScript* Script(Collider& collider) { return reinterpret_cast<ColliderScript*>(Scripting::ScriptingWrapperFor(&collider)); }
    static Collider* Native(ColliderScript* script)
    {
        // The way back from Script: the wrapper's base holds the native pointer. A null script
        // object gives a null collider.
        return script != nullptr ? static_cast<Collider*>(script->base.base.m_CachedPtr) : nullptr;
    }

    // Filled by Box and emptied in TearDown. The newest object is last, so a test can destroy what
    // it has just made through back() and pop_back().
    std::vector<GameObject*> m_Objects;
};

// Most boxes are placed along this ray, so a unit box centred at z is met at z - 0.5.
const Vector3Script kOrigin{0, 0, 0};
const Vector3Script kForward{0, 0, 1};

// A query first brings moved transforms into the scene; one that never runs
// leaves the scene as the last step had it.
TEST_F(PhysicsScripting, AZeroDirectionRunsNoQuery)
{
    BoxCollider& box = Box("ahead", Vector3f(0, 0, 5));
    ASSERT_TRUE(PhysicsRaycast(kOrigin, kForward)) << "the box is there to be hit";
    // Only the Transform moves to z = 7. The actor stays at 5 until a query syncs it, and that gap
    // is what the checks after the loop look at.
    box.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 7));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The second vector is not zero but is only 9e-6 long, so a test for exact zero would let it
    // through. The third has a good z beside a NaN, and the fourth has no finite length to divide
    // by.
    const Vector3Script zero{0, 0, 0}, tiny{0, 0, 9e-6f}, invalid{0, nan, 1}, endless{0, 0, inf};
    for (Vector3Script direction : {zero, tiny, invalid, endless})
    {
        EXPECT_FALSE(PhysicsRaycast(kOrigin, direction));
        RaycastHitScript hit{};
        // A non-null mark that is compared and not followed. Without it the null check below would
        // pass even if the call wrote nothing.
        hit.m_Collider = reinterpret_cast<ColliderScript*>(&hit);
        EXPECT_FALSE(PhysicsRaycast(kOrigin, direction, hit));
        EXPECT_EQ(hit.m_Collider, nullptr) << "cleared before the direction is looked at";
        DravikArray* all = PhysicsRaycastAll(kOrigin, direction);
        ASSERT_NE(all, nullptr);
        // A refused direction still gives an array, with no elements and with the class
        // RaycastHit[], so script code can read its length without a null check.
        EXPECT_EQ(dravik_array_length(all), 0u);
        EXPECT_EQ(dravik_object_get_class(&all->object), dravik_array_class_get(PhysicsClass("RaycastHit"), 1));
    }
    // Twelve calls have been made by now, three for each of four directions, and the actor is
    // still where the first raycast left it.
    EXPECT_EQ(ActorZ(box), 5.0f) << "no query touched the scene";
    EXPECT_TRUE(PhysicsRaycast(kOrigin, kForward));
    EXPECT_EQ(ActorZ(box), 7.0f) << "a query that runs syncs the moved box";
}

TEST_F(PhysicsScripting, TheDirectionIsNormalisedAndAMissClearsTheCollider)
{
    BoxCollider& box = Box("ahead", Vector3f(0, 0, 5));
    // Both records start zeroed because they are compared byte by byte further down, where a field
    // left unwritten would count as well.
    RaycastHitScript unit{}, scaled{};
    ASSERT_TRUE(PhysicsRaycast(kOrigin, kForward, unit));
    // Long directions too: their squared length is beyond a float's range.
    for (float length : {10.0f, 1e20f, 3e38f})
    {
        // Cleared in each round, so a call that wrote nothing could not pass on the hit of the
        // round before.
        scaled = {};
        // The square of 1e20 is 1e40, while a float ends near 3.4e38. Squaring in plain floats
        // would give infinity, and dividing by that length would leave a zero direction.
        ASSERT_TRUE(PhysicsRaycast(kOrigin, {0, 0, length}, scaled)) << length;
        EXPECT_EQ(std::memcmp(&unit, &scaled, sizeof(unit)), 0) << "the same hit, collider included: " << length;
        EXPECT_TRUE(PhysicsRaycast(kOrigin, {0, 0, length})) << length;
        EXPECT_EQ(dravik_array_length(PhysicsRaycastAll(kOrigin, {0, 0, length})), 1u) << length;
    }
    // The unit box at z = 5 reaches from 4.5 to 5.5. The ray from the origin meets its near face
    // at 4.5, and that face looks back along -z.
    EXPECT_FLOAT_EQ(unit.m_Distance, 4.5f);
    EXPECT_FLOAT_EQ(unit.m_Point.z, 4.5f);
    EXPECT_FLOAT_EQ(unit.m_Normal.z, -1.0f);
    EXPECT_EQ(unit.m_FaceID, -1);
    EXPECT_EQ(unit.m_Collider, Script(box)) << "the collider's script object, not its address";
    EXPECT_EQ(dravik_object_get_class(&unit.m_Collider->base.base.header), PhysicsClass("BoxCollider"));

    // Nothing stands behind the origin. The record still holds the last hit of the loop, so the
    // null collider below shows that the miss itself cleared it.
    EXPECT_FALSE(PhysicsRaycast(kOrigin, {0, 0, -1}, scaled));
    EXPECT_EQ(scaled.m_Collider, nullptr);
}

TEST_F(PhysicsScripting, AllHitsCarryScriptColliders)
{
    BoxCollider& near = Box("near", Vector3f(0, 0, 3));
    BoxCollider& far = Box("far", Vector3f(0, 0, 8));
    // The direction has length 2, yet distances are expected in world units: the near box must
    // give 2.5, not 1.25.
    DravikArray* all = PhysicsRaycastAll(kOrigin, {0, 0, 2});
    ASSERT_EQ(dravik_array_length(all), 2u);
    // Keyed by the native collider because the order of the hits is not part of what is tested.
    std::map<Collider*, float> distances;
    for (uint32_t i = 0; i < 2; ++i)
    {
        const RaycastHitScript& hit = dravik_array_data<RaycastHitScript>(all)[i];
        ASSERT_NE(hit.m_Collider, nullptr);
        EXPECT_EQ(dravik_object_get_class(&hit.m_Collider->base.base.header), PhysicsClass("BoxCollider"));
        distances[Native(hit.m_Collider)] = hit.m_Distance;
    }
    EXPECT_FLOAT_EQ(distances[&near], 2.5f);
    EXPECT_FLOAT_EQ(distances[&far], 7.5f);
}

// Each overload family's defaults: every layer but 2, no distance limit,
// triggers as the manager says (on by default).
TEST_F(PhysicsScripting, OverloadsPassTheirArgumentsAndDefaults)
{
    // Each box stands on its own axis, so a ray forward tests only the layer mask and a ray up
    // tests only the trigger setting.
    Box("layer 2", Vector3f(0, 0, 5), 2);
    Box("trigger", Vector3f(0, 5, 0), 0, true);
    const char* kV = "VorlaEngine.Vector3";
    const char* kQ = "VorlaEngine.QueryTriggerInteraction";
    Vector3Script origin = kOrigin, forward = kForward, up{0, 1, 0};
    RayScript ahead{kOrigin, kForward}, above{kOrigin, {0, 1, 0}};
    // The box ahead begins at z = 4.5, so a limit of 3 stops short of it and a limit of 100
    // reaches it.
    float far = 100.0f, near = 3.0f;
    // All 32 bits are set in -1, so that mask takes in layer 2 as well. The other mask is 4 and
    // lets only layer 2 through.
    int32_t everything = -1, layer2 = 1 << 2;
    VorlaEngineScripts::QueryTriggerInteraction collide = VorlaEngineScripts::QueryTriggerInteraction::Collide,
                                                ignore = VorlaEngineScripts::QueryTriggerInteraction::Ignore;
    RaycastHitScript hit{};

    // One call of a chosen overload. The parameter names pick the overload and the arguments point
    // at the locals above, so the two lists must have the same length and order.
    struct Case
    {
        const char* what;
        const char* name;
        std::vector<std::string> parameters;
        std::vector<void*> arguments;
        bool expected;
    };
    // Each row changes what decides its result. In "too short" the mask lets layer 2 through, so
    // only the distance of 3 can cause the miss; the two rows that leave triggers out accept every
    // layer, so only the trigger setting can.
    const Case cases[] = {
        {"layer 2 is off by default", "Raycast", {kV, kV}, {&origin, &forward}, false},
        {"with every layer", "Raycast", {kV, kV, "System.Single", "System.Int32"}, {&origin, &forward, &far, &everything}, true},
        {"too short", "Raycast", {kV, kV, "System.Single", "System.Int32"}, {&origin, &forward, &near, &layer2}, false},
        {"ray, mask", "Raycast", {"VorlaEngine.Ray", "System.Single", "System.Int32"}, {&ahead, &far, &layer2}, true},
        {"ray, hit, mask", "Raycast", {"VorlaEngine.Ray", "VorlaEngine.RaycastHit&", "System.Single", "System.Int32"},
         {&ahead, &hit, &far, &layer2}, true},
        {"triggers as the manager says", "Raycast", {"VorlaEngine.Ray"}, {&above}, true},
        {"triggers left out", "Raycast", {kV, kV, "System.Single", "System.Int32", kQ}, {&origin, &up, &far, &everything, &ignore}, false},
        {"hit, triggers left out", "Raycast", {kV, kV, "VorlaEngine.RaycastHit&", "System.Single", "System.Int32", kQ},
         {&origin, &up, &hit, &far, &everything, &ignore}, false},
        {"ray, hit, triggers asked for", "Raycast",
         {"VorlaEngine.Ray", "VorlaEngine.RaycastHit&", "System.Single", "System.Int32", kQ}, {&above, &hit, &far, &everything, &collide},
         true},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = Invoke(Overload(c.name, c.parameters), c.arguments);
        // An exception leaves no result to read, so this check has to stop the test before Bool is
        // called.
        ASSERT_EQ(outcome.ExceptionClass(), "") << c.what;
        EXPECT_EQ(outcome.Bool(), c.expected) << c.what;
    }

    struct AllCase
    {
        const char* what;
        std::vector<std::string> parameters;
        std::vector<void*> arguments;
        uint32_t expected;
    };
    // The expected value is a number of hits. A forward ray with the default mask skips layer 2
    // and finds 0, while the same ray with every layer finds 1.
    const AllCase all[] = {
        {"ray", {"VorlaEngine.Ray"}, {&ahead}, 0},
        {"ray, every layer", {"VorlaEngine.Ray", "System.Single", "System.Int32"}, {&ahead, &far, &everything}, 1},
        {"origin, direction, short", {kV, kV, "System.Single", "System.Int32"}, {&origin, &forward, &near, &everything}, 0},
        {"origin, up", {kV, kV}, {&origin, &up}, 1},
        {"origin, up, triggers left out", {kV, kV, "System.Single", "System.Int32", kQ}, {&origin, &up, &far, &everything, &ignore}, 0},
        {"ray up, triggers asked for", {"VorlaEngine.Ray", "System.Single", "System.Int32", kQ}, {&above, &far, &everything, &collide}, 1},
    };
    for (const AllCase& c : all)
    {
        Outcome outcome = Invoke(Overload("RaycastAll", c.parameters), c.arguments);
        ASSERT_EQ(outcome.ExceptionClass(), "") << c.what;
        // The length is read for the rows that expect 0 too, so those calls must return an empty
        // array and not null.
        EXPECT_EQ(dravik_array_length(reinterpret_cast<DravikArray*>(outcome.result)), c.expected) << c.what;
    }
}

// Only in the physics module's assembly, with every member resolved; the
// core module, where wrappers of other modules' types would be looked for,
// has none of them.
TEST_F(PhysicsScripting, EveryClassLivesInThePhysicsModule)
{
    DravikImage* core = dravik_image_loaded("VorlaEngine.CoreModule.dll");
    for (const DravikClassDefinition& definition : GetPhysicsScriptClasses())
    {
        DravikClass* klass = PhysicsClass(definition.name);
        ASSERT_NE(klass, nullptr) << definition.name;
        // Equal counts show that no declared member was dropped and none was added when the class
        // was built from its definition.
        EXPECT_EQ(dravik_class_get_methods(klass).size(), definition.methods.size()) << definition.name;
        EXPECT_EQ(dravik_class_get_fields(klass).size(), definition.fields.size()) << definition.name;
        EXPECT_EQ(dravik_class_from_name(core, definition.nameSpace, definition.name), nullptr) << definition.name;
    }
    // Classes are compared by pointer, so the parent has to be the very Collider class of this
    // module and not one of the same name elsewhere.
    for (const char* kind : {"SphereCollider", "CapsuleCollider", "MeshCollider"})
        EXPECT_EQ(dravik_class_get_parent(PhysicsClass(kind)), PhysicsClass("Collider")) << kind;
}

TEST_F(PhysicsScripting, TheFiveCallsResolveByTheirFullNames)
{
    struct Case
    {
        const char* signature;
        const void* function;
    };
    // The key is the full signature, with by-reference types marked by an ampersand and no space
    // after the commas. What is registered is the adapter around each binding, so its address is
    // expected and not that of the binding.
    const Case cases[] = {
        {"VorlaEngine.Physics::INTERNAL_CALL_RaycastAll(VorlaEngine.Vector3&,VorlaEngine.Vector3&,System.Single,System.Int32,"
         "VorlaEngine.QueryTriggerInteraction)",
         InternalCallAdapter<&Physics_CUSTOM_INTERNAL_CALL_RaycastAll>::Address()},
        {"VorlaEngine.Physics::INTERNAL_CALL_Internal_Raycast(VorlaEngine.Vector3&,VorlaEngine.Vector3&,VorlaEngine.RaycastHit&,"
         "System.Single,System.Int32,VorlaEngine.QueryTriggerInteraction)",
         InternalCallAdapter<&Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast>::Address()},
        {"VorlaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(VorlaEngine.Vector3&,VorlaEngine.Vector3&,System.Single,"
         "System.Int32,VorlaEngine.QueryTriggerInteraction)",
         InternalCallAdapter<&Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest>::Address()},
        {"VorlaEngine.BoxCollider::INTERNAL_set_center(VorlaEngine.Vector3&)", InternalCallAdapter<&BoxCollider_CUSTOM_INTERNAL_set_center>::Address()},
        {"VorlaEngine.BoxCollider::INTERNAL_set_size(VorlaEngine.Vector3&)", InternalCallAdapter<&BoxCollider_CUSTOM_INTERNAL_set_size>::Address()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scripting_lookup_internal_call(c.signature), c.function) << c.signature;
    // An unknown name gives null; the lookup does not settle for another Physics call with a
    // similar signature.
    EXPECT_EQ(scripting_lookup_internal_call("VorlaEngine.Physics::INTERNAL_CALL_RaycastNonAlloc(VorlaEngine.Vector3&)"), nullptr);
}

TEST_F(PhysicsScripting, BoxColliderSettersReachTheNativeBoxAndRefuseAGoneOne)
{
    BoxCollider& box = Box("box", Vector3f(0, 0, 5));
    auto* script = reinterpret_cast<BoxColliderScript*>(Script(box));
    Vector3Script centre{1, 2, 3}, size{2, 4, 6};
    // The call goes through the script method, with the wrapper as its instance, so the whole path
    // from script property to native box is covered.
    ASSERT_EQ(Call(PhysicsClass("BoxCollider"), "set_center", script, {&centre}).ExceptionClass(), "");
    ASSERT_EQ(Call(PhysicsClass("BoxCollider"), "set_size", script, {&size}).ExceptionClass(), "");
    EXPECT_EQ(box.GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetSize(), Vector3f(2, 4, 6));
    RaycastHitScript hit{};
    // The ray starts at x = 1, y = 2. A unit box still centred at x = 0, y = 0 would reach only
    // 0.5 to each side and be missed, so the hit shows that the new centre and size reached the
    // physics shape.
    ASSERT_TRUE(PhysicsRaycast({1, 2, -10}, kForward, hit)) << "the moved box is where the ray looks";
    EXPECT_FLOAT_EQ(hit.m_Distance, 15.0f) << "the near face at z = 5 + 3 - 6 / 2";

    // The native box goes while the script object stays in use. It is also taken off the list, so
    // TearDown does not destroy it again.
    DestroyObjectHighLevel(m_Objects.back());
    m_Objects.pop_back();
    // The same vector serves both setters, since each is expected to raise before the value
    // matters.
    for (const char* setter : {"set_center", "set_size"})
        EXPECT_EQ(Call(PhysicsClass("BoxCollider"), setter, script, {&centre}).ExceptionClass(), "System.NullReferenceException") << setter;
}

TEST_F(PhysicsScripting, HitRecordsAreLaidOutAsCLaysThemOut)
{
    // The script prints one line for each record: the name, the size, then a word for each field
    // in the form name=offset:type.
    const std::string reference =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR "/Tests/Runtime/DynamicsScripting/physics_script_layouts.py");
    ASSERT_FALSE(reference.empty());
    std::istringstream lines(reference);
    std::string line;
    int records = 0;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string name;
        int32_t size = 0;
        words >> name >> size;
        DravikClass* klass = PhysicsClass(name.c_str());
        ASSERT_NE(klass, nullptr) << name;
        EXPECT_EQ(dravik_class_value_size(klass), size) << name;
        std::string field;
        while (words >> field)
        {
            // A word such as m_Distance=28:System.Single is cut at the equals sign and the colon
            // into the field name, the number 28 and the type name.
            const size_t equals = field.find('='), colon = field.find(':');
            DravikField* f = dravik_class_get_field_from_name(klass, field.substr(0, equals).c_str());
            ASSERT_NE(f, nullptr) << name << "." << field;
            // Value-type field offsets count from a box's start.
            EXPECT_EQ(dravik_field_get_offset(f) - 16, std::stoi(field.substr(equals + 1, colon - equals - 1))) << name << "." << field;
            EXPECT_EQ(dravik_type_get_name(dravik_field_get_type(f)), field.substr(colon + 1)) << name << "." << field;
        }
        ++records;
    }
    // The loop checks only the lines it is given, so output cut short would pass without this
    // count.
    EXPECT_EQ(records, 3);
    // For RaycastHit this is two vectors of 12 bytes, two 4-byte numbers, a pair of floats and an
    // 8-byte reference: 12 + 12 + 4 + 4 + 8 + 8 = 48.
    EXPECT_EQ(dravik_class_value_size(PhysicsClass("RaycastHit")), 48);
    EXPECT_EQ(dravik_class_value_size(PhysicsClass("ContactPoint")), 36);
}

TEST_F(PhysicsScripting, GettersReadBothPlainAndBoxedHits)
{
    // The values are given in field order and differ from each other where a mix-up would matter.
    // The collider is the record's own address, used only as a mark to compare.
    RaycastHitScript hit{{1, 2, 3}, {0, 1, 0}, 7, 4.5f, {0.25f, 0.75f}, reinterpret_cast<ColliderScript*>(&hit)};
    // Boxing places the value behind an object header. The Boxed getters take the whole object and
    // must step over that header, while the get_distance call below gets the address of the plain
    // record.
    DravikObject* boxed = dravik_value_box(PhysicsClass("RaycastHit"), &hit);
    EXPECT_EQ(RaycastHitPointBoxed(boxed).z, 3.0f);
    EXPECT_EQ(RaycastHitNormalBoxed(boxed).y, 1.0f);
    EXPECT_EQ(RaycastHitDistanceBoxed(boxed), 4.5f);
    EXPECT_EQ(RaycastHitColliderBoxed(boxed), hit.m_Collider);
    Outcome distance = Call(PhysicsClass("RaycastHit"), "get_distance", &hit);
    EXPECT_EQ(distance.Float(), 4.5f);

    // The first pair is 9, 9 and the point is 1, 2, so a getter that reads from the wrong offset
    // gives a wrong number and not a lucky match.
    RaycastHit2DScript hit2D{{9, 9}, {1, 2}, {0, -1}, 6.5f, 0.5f, nullptr};
    DravikObject* boxed2D = dravik_value_box(PhysicsClass("RaycastHit2D"), &hit2D);
    EXPECT_EQ(RaycastHit2DPointBoxed(boxed2D).y, 2.0f);
    EXPECT_EQ(RaycastHit2DNormalBoxed(boxed2D).y, -1.0f);
    EXPECT_EQ(RaycastHit2DDistanceBoxed(boxed2D), 6.5f);
    EXPECT_EQ(RaycastHit2DColliderBoxed(boxed2D), nullptr);
}

TEST_F(PhysicsScripting, Physics2DStartsWithAnEmptyList)
{
    DravikClass* physics2D = PhysicsClass("Physics2D");
    DravikField* field = dravik_class_get_field_from_name(physics2D, "m_LastDisabledRigidbody2D");
    ASSERT_NE(field, nullptr);
    DravikObject* list = nullptr;
    // The field holds a reference, so the address of the pointer is passed and the list object
    // itself is not copied.
    dravik_field_static_get_value(field, &list);
    ASSERT_NE(list, nullptr) << "made by the static constructor";
    EXPECT_EQ(dravik_list_count(list), 0);
}

TEST_F(PhysicsScripting, RecordsWithReferenceFieldsRefuseMarshalling)
{
    // One zeroed block is viewed as each of the four records in turn. It has to stay at least as
    // large as the largest of them; the content is not important, as each conversion is expected
    // to refuse.
    alignas(16) unsigned char storage[256] = {};
    auto& hit = *reinterpret_cast<RaycastHitScript*>(storage);
    auto& hit2D = *reinterpret_cast<RaycastHit2DScript*>(storage);
    auto& collision = *reinterpret_cast<CollisionScript*>(storage);
    auto& controllerHit = *reinterpret_cast<ControllerColliderHitScript*>(storage);
    alignas(16) unsigned char nativeStorage[256] = {};
    struct Case
    {
        // The conversions are overloads chosen by record type. Wrapping them in closures lets one
        // loop run all four types.
        std::function<void()> toNative, fromNative, cleanup;
        const char* text;
    };
    // The text is compared whole, so the field and type names in it must match exactly. Both
    // directions of a record are expected to give the same text.
    const Case cases[] = {
        {[&] { MarshalToNative(hit, *reinterpret_cast<RaycastHitNative*>(nativeStorage)); },
         [&] { MarshalFromNative(*reinterpret_cast<RaycastHitNative*>(nativeStorage), hit); },
         [&] { MarshalCleanup(*reinterpret_cast<RaycastHitNative*>(nativeStorage)); },
         "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported."},
        {[&] { MarshalToNative(hit2D, *reinterpret_cast<RaycastHit2DNative*>(nativeStorage)); },
         [&] { MarshalFromNative(*reinterpret_cast<RaycastHit2DNative*>(nativeStorage), hit2D); },
         [&] { MarshalCleanup(*reinterpret_cast<RaycastHit2DNative*>(nativeStorage)); },
         "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported."},
        {[&] { MarshalToNative(collision, *reinterpret_cast<CollisionNative*>(nativeStorage)); },
         [&] { MarshalFromNative(*reinterpret_cast<CollisionNative*>(nativeStorage), collision); },
         [&] { MarshalCleanup(*reinterpret_cast<CollisionNative*>(nativeStorage)); },
         "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {[&] { MarshalToNative(controllerHit, *reinterpret_cast<ControllerColliderHitNative*>(nativeStorage)); },
         [&] { MarshalFromNative(*reinterpret_cast<ControllerColliderHitNative*>(nativeStorage), controllerHit); },
         [&] { MarshalCleanup(*reinterpret_cast<ControllerColliderHitNative*>(nativeStorage)); },
         "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported."},
    };
    for (const Case& c : cases)
    {
        for (const std::function<void()>* direction : {&c.toNative, &c.fromNative})
        {
            // A new string for each direction, so the message of the first cannot stand in for a
            // missing one from the second.
            std::string message;
            EXPECT_EQ(RaisedBy(*direction, &message), "System.Runtime.InteropServices.MarshalDirectiveException") << c.text;
            EXPECT_EQ(message, c.text);
        }
        // Clean-up must return normally even though nothing was marshalled before it.
        EXPECT_EQ(RaisedBy(c.cleanup), "") << "clean-up does nothing: " << c.text;
    }
}
} // namespace
