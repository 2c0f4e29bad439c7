/*
 * Checks the script bindings for playables, animation curves and gradients. A managed asset class
 * registered here overrides creation and duration with native functions that return fixed values,
 * so a test can tell whether a call reached the override. Other tests follow a handle through the
 * life of a real playable, or compare counts of native records before and after garbage
 * collection.
 */
#include "Scripts/Engine/PlayableScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
int s_Created = 0;
// Only its address matters: a recognisable, non-null node pointer with no playable behind it, so
// handles made from it are for comparing.
int s_Marker = 0;

PlayableScript CreateTestPlayable(DravikObject*, PlayableGraphScript, DravikObject*)
{
    ++s_Created;
    return PlayableScript{{&s_Marker, 3}};
}

double TestDuration(DravikObject*)
{
    return 2.5;
}

void ConstructAsset(DravikObject* self)
{
    // Registered as the class's constructor, this replaces the inherited one, so it has to run the
    // base constructor itself.
    DravikMethod* base = dravik_class_get_method_from_name(ScriptClassOf<PlayableAssetScript>(), ".ctor", 0);
    dravik_runtime_invoke(base, self, nullptr, nullptr);
}

// Virtual methods with the base method's name and signature take its place, so calls made through
// PlayableAsset arrive at the functions here.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
const DravikMethodDefinition kAssetMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructAsset>},
    {"CreatePlayable", "VorlaEngine.Playables.Playable", "VorlaEngine.Playables.PlayableGraph,VorlaEngine.GameObject", kOverride,
     DravikInstanceThunkFor<&CreateTestPlayable>},
    {"get_duration", "System.Double", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&TestDuration>},
};
const DravikClassDefinition kTestClasses[] = {
    {"PlayableTests", "Asset", "VorlaEngine.Playables.PlayableAsset", kDravikClassPublic, sizeof(PlayableAssetScript), {}, kAssetMethods},
};

DravikClass* AssetClass()
{
    // Registers the image and its class once; later calls only look the class up.
    static const bool registered = dravik_image_add_classes(dravik_image_register("PlayableScriptsTests.dll"), kTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("PlayableScriptsTests.dll"), "PlayableTests", "Asset");
}

// Copies the keys in the order given, without sorting, which the out-of-order test depends on. The
// first two fields are time and value.
DravikArray* Keys(std::initializer_list<KeyframeScript> keys)
{
    DravikArray* array = dravik_array_new(ScriptClassOf<KeyframeScript>(), uint32_t(keys.size()));
    uint32_t i = 0;
    for (const KeyframeScript& key : keys)
        std::memcpy(dravik_array_addr(array, sizeof(KeyframeScript), i++), &key, sizeof(KeyframeScript));
    return array;
}

// Kept out of line so that its references sit in a stack frame that is gone before the collection;
// inlined, leftovers in the caller's frame could keep objects alive.
__attribute__((noinline)) void DropCurvesAndGradients(int count)
{
    for (int i = 0; i < count; ++i)
    {
        NewAnimationCurve(Keys({{0, 0, 0, 0}, {1, 1, 0, 0}}));
        NewGradient();
    }
}
} // namespace

TEST(PlayableScripts, HandlesAreEqualOnlyWithTheSameVersion)
{
    PlayableHandleScript ten{&s_Marker, 10};
    // Same node, other version: the pointer alone does not make two handles equal.
    PlayableHandleScript eleven{&s_Marker, 11};
    EXPECT_FALSE(PlayableHandleEquals(ten, eleven));
    EXPECT_TRUE(PlayableHandleEquals(ten, PlayableHandleScript{&s_Marker, 10}));

    // The null handle is (0, 10), and so is the null playable's.
    EXPECT_EQ(nullptr, PlayableHandleNull().m_Handle);
    EXPECT_EQ(10, PlayableHandleNull().m_Version);
    EXPECT_TRUE(PlayableHandleEquals(PlayableHandleNull(), PlayableNull().m_Handle));
}

TEST(PlayableScripts, HandleIsValidWhileItsPlayableLivesAndNamesItsType)
{
    ASSERT_NE(nullptr, GetDirectorManagerPtr());
    EXPECT_FALSE(PlayableHandleIsValid(PlayableHandleNull()));
    PlayableGraph* graph = GetDirectorManager().ConstructPlayableGraph();
    HPlayable native = graph->ConstructPlayable<Playable>(0)->Handle();
    // Copies the node and version as they are now; the copy is tested again once the playable is
    // gone.
    PlayableHandleScript handle{native.node, (int32_t)native.version};
    EXPECT_TRUE(PlayableHandleIsValid(handle));
    EXPECT_FALSE(PlayableHandleIsPlayableOfType(handle, dravik_class_get_type_object(AssetClass())));
    EXPECT_FALSE(PlayableHandleIsPlayableOfType<PlayableAssetScript>(handle));
    // This only schedules the destruction; Update carries it out, and the handle is invalid after
    // that.
    graph->SchedulePlayableDestruction(native);
    graph->Update();
    EXPECT_FALSE(PlayableHandleIsValid(handle));
    // The graph goes in two steps as well: scheduled first, then destroyed when the manager
    // processes its changes.
    GetDirectorManager().ScheduleGraphDestroy(graph->Handle());
    GetDirectorManager().ProcessPlayStateChanges();
}

TEST(PlayableScripts, AnAssetCreatesItsPlayableAndADestroyedOneWritesTheNullPlayable)
{
    auto* asset = reinterpret_cast<PlayableAssetScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(AssetClass())));
    ASSERT_NE(nullptr, asset);
    // The counter is shared by the whole process, so it is reset before calls are counted.
    s_Created = 0;
    PlayableHandleScript written{nullptr, 0};
    PlayableAssetInternalCreatePlayable(asset, PlayableGraphScript{nullptr, 0}, nullptr, &written);
    EXPECT_EQ(1, s_Created);
    EXPECT_EQ(&s_Marker, written.m_Handle);
    EXPECT_EQ(3, written.m_Version);

    double duration = 0;
    PlayableAssetInternalGetPlayableAssetDuration(asset, &duration);
    EXPECT_EQ(2.5, duration);

    // An asset with no native object behind it counts as destroyed.
    auto* gone = reinterpret_cast<PlayableAssetScript*>(dravik_object_new(AssetClass()));
    // Starts from the marker handle, so finding (null, 10) afterwards proves the call wrote the
    // null playable instead of leaving the output alone.
    written = PlayableHandleScript{&s_Marker, 3};
    PlayableAssetInternalCreatePlayable(gone, PlayableGraphScript{nullptr, 0}, nullptr, &written);
    // Still 1 from the first asset: the override was not called for the destroyed one.
    EXPECT_EQ(1, s_Created);
    EXPECT_EQ(nullptr, written.m_Handle);
    EXPECT_EQ(10, written.m_Version);
}

TEST(PlayableScripts, CurveKeysGivenOutOfOrderEvaluateInTimeOrder)
{
    AnimationCurveScript* curve = NewAnimationCurve(Keys({{2, 20, 0, 0}, {0, 0, 0, 0}, {1, 10, 0, 0}}));
    ASSERT_NE(nullptr, curve->m_Ptr);
    const AnimationCurve& native = *static_cast<AnimationCurve*>(curve->m_Ptr);
    ASSERT_EQ(3, native.GetKeyCount());
    EXPECT_EQ(0.0f, native.GetKey(0).time);
    EXPECT_EQ(2.0f, native.GetKey(2).time);
    // Sampled exactly at key times, where the curve passes through the key values: 10 at time 1
    // and 20 at time 2.
    EXPECT_FLOAT_EQ(10.0f, native.Evaluate(1.0f));
    EXPECT_FLOAT_EQ(20.0f, native.Evaluate(2.0f));
}

TEST(PlayableScripts, CollectedCurvesAndGradientsFreeTheirNativeRecords)
{
    // Clears garbage left by earlier tests first, so it cannot distort the starting counts.
    ScriptingTests::CollectThoroughly();
    const int curves = GetScriptAnimationCurveCount();
    const int gradients = GetScriptGradientCount();
    DropCurvesAndGradients(50);
    EXPECT_GE(GetScriptAnimationCurveCount(), curves + 50);
    ScriptingTests::CollectThoroughly();
    // Leaves room for a few objects that a stray reference still holds: of the 50 dropped, at most
    // 5 may remain above the starting count.
    EXPECT_LE(GetScriptAnimationCurveCount(), curves + 5);
    EXPECT_LE(GetScriptGradientCount(), gradients + 5);
}
