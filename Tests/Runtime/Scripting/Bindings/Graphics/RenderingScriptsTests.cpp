/*
 * Checks camera callbacks, culling group events and disposal, and the render pipeline loop from
 * the script side. Handlers, asset and pipeline are plain C++ functions that definition tables
 * turn into methods of managed classes, so the engine calls them like user scripts. They leave
 * their traces in file-level lists and counters, which the tests read back. The fixture clears the
 * lists before each test, while the pipeline counters are reset by the one test that uses them.
 * Tests that cull create the job queue first and destroy it after the last cull.
 */
#include "Scripts/Engine/RenderingScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
std::vector<std::string> s_Calls;
std::vector<CullingGroupEventScript> s_Events;
int s_PipelinesCreated = 0;
int s_Releases = 0;
int s_Renders = 0;
// The answer of the fake pipeline's get_disposed. A test sets it to make the loop see a dead
// pipeline, and NewPipeline clears it again.
bool s_Disposed = false;

void OnFirst(CameraScript*) { s_Calls.push_back("first"); }
void OnSecond(CameraScript*) { s_Calls.push_back("second"); }
void OnEvent(CullingGroupEventScript event) { s_Events.push_back(event); }

// Declared ahead because kAssetMethods needs its address, while its body needs TestClass, which
// needs kTestClasses and so kAssetMethods again.
DravikObject* NewPipeline(DravikObject*);
void Release(DravikObject*) { ++s_Releases; }
bool Disposed(DravikObject*) { return s_Disposed; }
void Render(DravikObject*, ScriptableRenderContextScript, DravikArray*) { ++s_Renders; }

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// For methods that fill an interface slot: virtual so the interface call can reach them, final so
// no subclass replaces them.
constexpr uint32_t kImplementation = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// The type names in each row must agree with the C++ parameters of the function, since the thunk
// is built from the function and the lookup from the row. Static methods use DravikThunkFor; the
// instance methods below use DravikInstanceThunkFor, whose functions take the object first.
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnFirst", "System.Void", "VorlaEngine.Camera", kStatic, DravikThunkFor<&OnFirst>},
    {"OnSecond", "System.Void", "VorlaEngine.Camera", kStatic, DravikThunkFor<&OnSecond>},
    {"OnEvent", "System.Void", "VorlaEngine.CullingGroupEvent", kStatic, DravikThunkFor<&OnEvent>},
};
const DravikMethodDefinition kAssetMethods[] = {
    {"DestroyCreatedInstances", "System.Void", "", kImplementation, DravikInstanceThunkFor<&Release>},
    {"CreatePipeline", "VorlaEngine.Experimental.Rendering.IRenderPipeline", "", kImplementation, DravikInstanceThunkFor<&NewPipeline>},
};
const DravikMethodDefinition kPipelineMethods[] = {
    {"get_disposed", "System.Boolean", "", kImplementation | kDravikMethodSpecialName, DravikInstanceThunkFor<&Disposed>},
    {"Render", "System.Void", "VorlaEngine.Experimental.Rendering.ScriptableRenderContext,VorlaEngine.Camera[]", kImplementation,
     DravikInstanceThunkFor<&Render>},
};
const char* const kAssetInterfaces[] = {"VorlaEngine.Experimental.Rendering.IRenderPipelineAsset"};
const char* const kPipelineInterfaces[] = {"VorlaEngine.Experimental.Rendering.IRenderPipeline"};
// None of the classes has fields, so the instance size is the bare object header and their state
// lives in the file's statics.
const DravikClassDefinition kTestClasses[] = {
    {"BindingTests", "Recorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods},
    {"BindingTests", "Asset", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kAssetMethods, {}, kAssetInterfaces},
    {"BindingTests", "Pipeline", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kPipelineMethods, {}, kPipelineInterfaces},
};

DravikClass* TestClass(const char* name)
{
    // A function-local static, so the image and its classes are registered on the first call and
    // not again, however many tests ask for a class.
    static const bool registered = dravik_image_add_classes(dravik_image_register("GraphicsBindingsTests.dll"), kTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("GraphicsBindingsTests.dll"), "BindingTests", name);
}

DravikObject* NewPipeline(DravikObject*)
{
    ++s_PipelinesCreated;
    // The new pipeline must report itself alive. If the flag stayed set, the next loop would find
    // this one disposed too and create yet another.
    s_Disposed = false;
    return dravik_object_new(TestClass("Pipeline"));
}

DravikClass* ClassNamed(const char* typeName)
{
    // A nested type is written with a slash after its outer type, as in
    // "VorlaEngine.Camera/CameraCallback".
    return dravik_class_from_type(dravik_type_from_name(typeName, nullptr));
}

DravikObject* Handler(const char* delegateType, const char* method)
{
    // The target is null because the recorder methods are static. The lookup goes by name and a
    // parameter count of one, which fits all three of them.
    return dravik_delegate_new(ClassNamed(delegateType), nullptr, dravik_class_get_method_from_name(TestClass("Recorder"), method, 1));
}

class RenderingScriptsTest : public BatchDeleteTest
{
protected:
    void SetUp() override
    {
        BatchDeleteTest::SetUp();
        GraphicsSettings::InitializeClass();
        CullingGroupManager::InitializeClass();
        // These lists outlive a test, so calls recorded by an earlier one would spoil the checks
        // for an empty list.
        s_Calls.clear();
        s_Events.clear();
    }
    void TearDown() override
    {
        // The callbacks are static as well; dropping them first keeps the recorder from hearing
        // the cameras of later tests.
        CameraCallbacks() = CameraStatics{};
        // IDs are kept instead of pointers, so an object that is already gone resolves to null and
        // is skipped.
        for (int32_t id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        m_Objects.clear();
        GetRenderManager().AddRemoveCamerasDelayed();
        BatchDeleteTest::TearDown();
    }
    CameraScript* MakeCamera(const char* name)
    {
        GameObjectScript* go = NewGameObject(dravik_string_new(name));
        // The game object is what gets recorded, not the camera: the component goes when its
        // object is destroyed.
        m_Objects.push_back(static_cast<GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(go)))->GetInstanceID());
        return reinterpret_cast<CameraScript*>(AddComponent(go, ScriptTypeOf<CameraScript>()));
    }
    // The camera draws into a surface of its own, so it can cull.
    Camera& Drawable(CameraScript* camera)
    {
        Camera& native = *static_cast<Camera*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(camera)));
        // The handle given to the camera holds the address of m_Color, so the surface is a fixture
        // member and not a local that would be gone before the cull. There is one surface per
        // fixture, and a second call sets it up anew.
        m_Color = {};
        m_Color.width = 64;
        m_Color.height = 64;
        m_Color.colorSurface = true;
        RenderSurfaceHandle handle(&m_Color);
        native.SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
        return native;
    }
    std::vector<int32_t> m_Objects;
    RenderSurfaceBase m_Color;
};
} // namespace

TEST_F(RenderingScriptsTest, CameraCallbacksRunTheirHandlersInTheOrderAdded)
{
    CameraScript* camera = MakeCamera("called");
    DravikClass* cameraClass = ScriptClassOf<CameraScript>();
    // With no delegate set, firing must be a quiet no-op and not a null reference exception.
    EXPECT_EQ(nullptr, Call(cameraClass, "FireOnPreCull", nullptr, {camera}).exception);
    EXPECT_TRUE(s_Calls.empty());

    const char* callback = "VorlaEngine.Camera/CameraCallback";
    CameraCallbacks().onPreCull = dravik_delegate_combine(Handler(callback, "OnFirst"), Handler(callback, "OnSecond"));
    // Pre-cull gets both handlers, post-render only the second and pre-render none, so a mix-up
    // between the three callbacks would show in the recorded names.
    CameraCallbacks().onPostRender = Handler(callback, "OnSecond");
    Call(cameraClass, "FireOnPreCull", nullptr, {camera});
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), s_Calls);
    s_Calls.clear();
    Call(cameraClass, "FireOnPreRender", nullptr, {camera});
    EXPECT_TRUE(s_Calls.empty());
    Call(cameraClass, "FireOnPostRender", nullptr, {camera});
    EXPECT_EQ((std::vector<std::string>{"second"}), s_Calls);

    // The native pre-cull message reaches the script callback through the engine-class table.
    ASSERT_NE(nullptr, GetCoreScriptingClasses().fireOnPreCull);
    // Removes the "second" left by post-render. Both pre-cull handlers are still installed, so a
    // single native cull must record the pair again.
    s_Calls.clear();
    // Culling runs its jobs on the culling queue, as in the player.
    CreateJobQueue("Culling Jobs", "Culling Worker", 1);
    CullResults results;
    Drawable(camera).Cull(results);
    DestroyJobQueue();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), s_Calls);
}

TEST_F(RenderingScriptsTest, CullingGroupEventsGoToTheDelegateOneByOne)
{
    // In the first call below the event pointer is null although the count is five, so a loop that
    // ran without a delegate would read through null.
    auto* group = reinterpret_cast<CullingGroupScript*>(dravik_object_new(ScriptClassOf<CullingGroupScript>()));
    // No delegate: the events are not read at all.
    CullingGroupSendEvents(group, nullptr, 5);
    EXPECT_TRUE(s_Events.empty());

    group->m_OnStateChanged = Handler("VorlaEngine.CullingGroup/StateChanged", "OnEvent");
    // Each event is index, previous state, new state. 0x81 is 129, which does not fit a signed
    // byte: a state widened with its sign would arrive as -127 and fail the comparisons.
    const CullingGroupEvent events[2] = {{3, 0, 0x81}, {7, 0x81, 2}};
    CullingGroupSendEvents(group, const_cast<CullingGroupEvent*>(events), 0);
    EXPECT_TRUE(s_Events.empty());
    ASSERT_NE(nullptr, GetCoreScriptingClasses().sendEvents);
    // As native culling sends them.
    void* pointer = const_cast<CullingGroupEvent*>(events);
    int32_t count = 2;
    // The group is a reference and goes in as it is. The event pointer and the count are values,
    // so the array holds the addresses of the variables that contain them.
    void* params[] = {group, &pointer, &count};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(GetCoreScriptingClasses().sendEvents, nullptr, params, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_EQ(2u, s_Events.size());
    EXPECT_EQ(3, s_Events[0].m_Index);
    EXPECT_EQ(0x81, s_Events[0].m_ThisState);
    EXPECT_EQ(7, s_Events[1].m_Index);
    EXPECT_EQ(0x81, s_Events[1].m_PrevState);
    EXPECT_EQ(2, s_Events[1].m_ThisState);
}

TEST_F(RenderingScriptsTest, TheRenderLoopMakesOnePipelinePerAssetAndReleasesItWhenTheAssetGoes)
{
    s_PipelinesCreated = s_Releases = s_Renders = 0;
    DravikObject* asset = dravik_object_new(TestClass("Asset"));
    // An empty array is enough, because the fake pipeline only counts its Render calls.
    DravikArray* cameras = dravik_array_new(ScriptClassOf<CameraScript>(), 0);
    RenderPipelineManagerDoRenderLoop(asset, cameras, nullptr);
    // The same asset and a living pipeline: the second pass reuses what the first one made, giving
    // one creation and two renders.
    RenderPipelineManagerDoRenderLoop(asset, cameras, nullptr);
    EXPECT_EQ(1, s_PipelinesCreated);
    EXPECT_EQ(2, s_Renders);
    EXPECT_NE(nullptr, RenderPipelines().s_CurrentPipeline);

    // A disposed pipeline is made again.
    s_Disposed = true;
    RenderPipelineManagerDoRenderLoop(asset, cameras, nullptr);
    EXPECT_EQ(2, s_PipelinesCreated);

    // Without an asset nothing renders, so the count stays at the three loops above. One release
    // is the total for the whole test, the replaced pipeline included.
    RenderPipelineManagerDoRenderLoop(nullptr, cameras, nullptr);
    EXPECT_EQ(1, s_Releases);
    EXPECT_EQ(3, s_Renders);
    EXPECT_EQ(nullptr, RenderPipelines().s_CurrentPipeline);
    EXPECT_EQ(nullptr, RenderPipelines().s_CurrentPipelineAsset);
}

namespace
{
// An undisposed script group on a native group that the camera culls.
__attribute__((noinline)) void AbandonGroup(int32_t cameraID)
{
    // Kept out of line so that this pointer lives in a frame that is gone when the function
    // returns. Inlined into the test, it could stay on the stack and keep the script object
    // reachable.
    auto* script = reinterpret_cast<CullingGroupScript*>(dravik_object_new(ScriptClassOf<CullingGroupScript>()));
    CullingGroup* group = VORLA_NEW(CullingGroup, kMemCulling)();
    // Static, so the address passed to the group remains valid after this function returns.
    static Vector4f sphere(0, 0, 5, 1);
    group->SetBoundingSpheres(&sphere, 1);
    group->SetTargetCameraID(cameraID);
    group->SetEnabled(true);
    // From here on the script object is the only one that knows the native group, so cleaning up
    // falls to its finalizer.
    script->m_Ptr = group;
}
} // namespace

TEST_F(RenderingScriptsTest, AnUndisposedGroupIsDestroyedOnTheMainThreadBeforeTheNextCull)
{
    CreateJobQueue("Culling Jobs", "Culling Worker", 2);
    Camera& native = Drawable(MakeCamera("culling"));

    LogCapture log;
    CullingGroupManager& manager = *GetCullingGroupManagerPtr();
    // Repeated so that finalizing and culling get many chances to overlap, since one round may
    // happen to run them one after the other.
    for (int frame = 0; frame < 30; ++frame)
    {
        AbandonGroup(native.GetInstanceID());
        // Overwrites leftovers of the finished call, so that no stale copy of the script pointer
        // keeps the object alive in the collection that follows.
        ScriptingTests::WipeStack();
        // The finalizer thread runs while this thread culls.
        dravik_gc_collect(0);
        CullResults results;
        native.Cull(results);
    }
    // Groups from the last rounds may not have been finalized yet. They are collected here, and
    // one more cull lets the manager drop them before its list is counted.
    ScriptingTests::CollectThoroughly();
    CullResults last;
    native.Cull(last);
    EXPECT_EQ(0u, manager.GetGroups().size());
    // Only a lower bound, because the moment at which each object is finalized is up to the
    // collector.
    EXPECT_GE(log.Count("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely "
                        "result in a crash."),
              1u);
    DestroyJobQueue();
}

TEST_F(RenderingScriptsTest, DisposeDestroysTheGroupOnceAndClearsThePointer)
{
    auto* script = reinterpret_cast<CullingGroupScript*>(dravik_object_new(ScriptClassOf<CullingGroupScript>()));
    CullingGroup* group = VORLA_NEW(CullingGroup, kMemCulling)();
    group->SetEnabled(true);
    script->m_Ptr = group;
    // The count covers the whole manager, so a group left behind by another test would fail this
    // one.
    EXPECT_EQ(1u, GetCullingGroupManagerPtr()->GetGroups().size());
    CullingGroupDispose(script);
    EXPECT_EQ(nullptr, script->m_Ptr);
    EXPECT_EQ(0u, GetCullingGroupManagerPtr()->GetGroups().size());
    // The pointer is null by now, so the second call has nothing left to destroy. Had it kept the
    // old address, the same group would be destroyed twice.
    CullingGroupDispose(script);
}
