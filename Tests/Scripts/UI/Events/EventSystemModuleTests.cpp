// The event system's frame step over test modules and raycasters: which
// system runs, which module takes over and when it processes, and the
// order of hits from several raycasters and cameras.
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Events/BaseInputModule.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/UIScriptClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Scripts/UI/Events/EventTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// A module steered by the test through two flags. The base comes first so that a pointer to the
// module is also a valid pointer to the base.
struct TestModuleScript
{
    BaseInputModuleScript base;
    bool wants;
    bool supported;
};

// Records the name of the game object and the step, such as "a.Process". Two modules on the same
// object therefore leave identical entries.
void Note(TestModuleScript* self, const char* what)
{
    RecordedEvents().push_back(dravik_string_to_utf8(GetName(&GetGameObject(&self->base.base.base.base.base)->base)) + "." + what);
}

void Process(TestModuleScript* self) { Note(self, "Process"); }
void Activate(TestModuleScript* self) { Note(self, "Activate"); }
void Deactivate(TestModuleScript* self) { Note(self, "Deactivate"); }
// The flag only adds to the base rule: a module that the base turns down does not activate, even
// with wants set.
bool Wants(TestModuleScript* self) { return BaseInputModuleShouldActivate(&self->base) && self->wants; }
bool Supported(TestModuleScript* self) { return self->supported; }
// Supported has to be switched on here, or the system would skip a freshly added module. The wants
// flag is not touched.
void Construct(TestModuleScript* self) { ConstructBaseInputModule(&self->base); self->supported = true; }

// Without the new-slot flag, a virtual method takes over the base's slot of the same name and
// signature, which is how the system's calls arrive at these functions.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kModuleMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Process", "System.Void", "", kOverride, DravikInstanceThunkFor<&Process>},
    {"ActivateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&Activate>},
    {"DeactivateModule", "System.Void", "", kOverride, DravikInstanceThunkFor<&Deactivate>},
    {"ShouldActivateModule", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&Wants>},
    {"IsModuleSupported", "System.Boolean", "", kOverride, DravikInstanceThunkFor<&Supported>},
};
// A raycaster seeing through its own camera.
struct CameraRaycasterScript
{
    BaseRaycasterScript base;
    CameraScript* camera;
};
CameraScript* OwnCamera(CameraRaycasterScript* self) { return self->camera; }
// The raycasters of this class exist only for their cameras. They append nothing, so they do not
// disturb the RaycastAll counts.
void NoHits(CameraRaycasterScript*, PointerEventDataScript*, DravikObject*) {}
// Listing the camera with its offset makes it known to the runtime as a field holding a reference.
const DravikFieldDefinition kCameraRaycasterFields[] = {
    {"camera", "VorlaEngine.Camera", offsetof(CameraRaycasterScript, camera)},
};
const DravikMethodDefinition kCameraRaycasterMethods[] = {
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kOverride,
     DravikInstanceThunkFor<&NoHits>},
    {"get_eventCamera", "VorlaEngine.Camera", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&OwnCamera>},
};

// The sizes are those of the native structs, so that instances have room for the members added
// behind the base.
const DravikClassDefinition kClasses[] = {
    {"UITests", "TestModule", "VorlaEngine.UI.BaseInputModule", kDravikClassPublic, sizeof(TestModuleScript), {}, kModuleMethods},
    {"UITests", "CameraRaycaster", "VorlaEngine.UI.BaseRaycaster", kDravikClassPublic, sizeof(CameraRaycasterScript), kCameraRaycasterFields,
     kCameraRaycasterMethods},
};

DravikClass* ModuleClass()
{
    // The static initializer runs once per process, so the fixture can call this before every test
    // without adding the classes twice. The shared recorder classes go in first, which also
    // readies the UI classes that the bases here name.
    static const bool added = [] {
        RecorderClass("EventRecorder");
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)added;
    return TestClass("TestModule");
}

struct EventSystemModuleTest : ::testing::Test
{
    GameObject* root = nullptr;
    void SetUp() override
    {
        InitializeBatchDelete();
        ModuleClass();
        root = &NewUIObject("root");
        RecordedEvents().clear();
        // The hits are global. They are cleared here and in TearDown, so neither an earlier test
        // nor a later one sees foreign rectangles.
        FixedHits().clear();
    }
    void TearDown() override
    {
        DestroyNow(*root);
        FixedHits().clear();
        CleanupBatchDelete();
    }
    EventSystemScript* AddSystem(GameObject& go) { return reinterpret_cast<EventSystemScript*>(AddScript(go, UIClass("EventSystem"))); }
    TestModuleScript* AddModule(GameObject& go) { return reinterpret_cast<TestModuleScript*>(AddScript(go, ModuleClass())); }
};

TEST_F(EventSystemModuleTest, OnlyTheCurrentSystemRunsAndWritingCurrentMovesOneToTheFront)
{
    GameObject& a = NewUIObject("a", root);
    GameObject& b = NewUIObject("b", root);
    EventSystemScript* first = AddSystem(a);
    TestModuleScript* moduleA = AddModule(a);
    EventSystemScript* second = AddSystem(b);
    AddModule(b);
    ASSERT_NE(moduleA, nullptr);
    // The system enabled first is the current one; adding another does not displace it.
    EXPECT_EQ(EventSystemCurrent(), first);

    // Two frames for both systems. In the first, a's module becomes current and is only activated;
    // in the second it processes. The module has wants unset and is chosen simply as the first
    // supported one.
    EventSystemUpdate(first);
    EventSystemUpdate(second);
    EventSystemUpdate(first);
    EventSystemUpdate(second);
    EXPECT_EQ(RecordedText(), "a.Activate,a.Process") << "the second system does nothing; no processing in the frame of the change";

    EventSystemSetCurrent(second);
    EXPECT_EQ(EventSystemCurrent(), second);
    // Writing null is ignored, so a current system cannot be cleared this way.
    EventSystemSetCurrent(nullptr);
    EXPECT_EQ(EventSystemCurrent(), second);
    RecordedEvents().clear();
    EventSystemUpdate(first);
    EventSystemUpdate(second);
    // For the second system this is the first working frame, so its module is activated but not
    // yet processed.
    EXPECT_EQ(RecordedText(), "b.Activate");

    RecordedEvents().clear();
    SetEnabled(&second->base.base.base, false);
    EXPECT_EQ(RecordedText(), "b.Deactivate") << "disabling deactivates its module";
    // The disabled system leaves the list and the one behind it moves up again.
    EXPECT_EQ(EventSystemCurrent(), first);
    EXPECT_FALSE(EventSystemIsPointerOverGameObject(second, -1)) << "no module, never over anything";
}

TEST_F(EventSystemModuleTest, AnEarlierModuleThatWantsActivationTakesOverAndNoneProcessesInThatFrame)
{
    EventSystemScript* system = AddSystem(*root);
    TestModuleScript* early = AddModule(*root);
    TestModuleScript* late = AddModule(*root);
    RecordedEvents().clear();
    late->wants = true;
    // The first update makes late current and the second lets it process, so the takeover below
    // starts from a settled state.
    EventSystemUpdate(system);
    EventSystemUpdate(system);
    EXPECT_EQ(system->m_CurrentInputModule, &late->base);

    early->wants = true;
    RecordedEvents().clear();
    EventSystemUpdate(system);
    // Deactivate belongs to late and Activate to early, though both entries carry the name root.
    // The missing Process shows that the frame of a change ends there.
    EXPECT_EQ(RecordedText(), "root.Deactivate,root.Activate");
    EXPECT_EQ(system->m_CurrentInputModule, &early->base);
    RecordedEvents().clear();
    EventSystemUpdate(system);
    EXPECT_EQ(RecordedText(), "root.Process");

    // Without any wanting activation the first supported one becomes current.
    SetEnabled(&early->base.base.base.base, false);
    SetEnabled(&late->base.base.base.base, false);
    SetEnabled(&early->base.base.base.base, true);
    SetEnabled(&late->base.base.base.base, true);
    early->wants = late->wants = false;
    // Early stands before late and would be picked if it were supported, so this forces the search
    // to go on to the second module.
    early->supported = false;
    // Disabling the system drops its current module, so the next update has to choose again.
    SetEnabled(&system->base.base.base, false);
    SetEnabled(&system->base.base.base, true);
    RecordedEvents().clear();
    EventSystemUpdate(system);
    EXPECT_EQ(system->m_CurrentInputModule, &late->base);
    EventSystemUpdate(system);
    EXPECT_EQ(RecordedText(), "root.Activate,root.Process");
}

TEST_F(EventSystemModuleTest, ADestroyedCurrentModuleCountsAsNoneAndTheNextSupportedOneTakesOver)
{
    EventSystemScript* system = AddSystem(*root);
    TestModuleScript* first = AddModule(*root);
    EventSystemUpdate(system);
    ASSERT_EQ(system->m_CurrentInputModule, &first->base);
    // A second supported module appears, then the current one is destroyed
    // while it is still held as current.
    TestModuleScript* second = AddModule(*root);
    // Only the engine object is destroyed. The system keeps its script pointer, so the field is
    // not null in the plain sense, and only the engine's null check reports it as gone.
    DestroyObjectHighLevel(reinterpret_cast<ObjectScript*>(first)->m_CachedPtr);
    ASSERT_TRUE(IsNullObject(system->m_CurrentInputModule));
    RecordedEvents().clear();
    EventSystemUpdate(system);
    EXPECT_EQ(RecordedText(), "root.Activate") << "no deactivation or processing of the destroyed module";
    // Neither module wants activation, so the second one is chosen for being supported.
    EXPECT_EQ(system->m_CurrentInputModule, &second->base);
}

TEST_F(EventSystemModuleTest, ResultsOrderByLayerOrderDepthDistanceThenIndex)
{
    AddSystem(*root);
    GameObject& hitObject = NewUIObject("hit", root);
    // This raycaster has no camera, and the results below share it, so camera depth cannot decide
    // any of the table's cases.
    auto* module = reinterpret_cast<BaseRaycasterScript*>(AddScript(*root, FixedRaycasterClass()));
    GameObjectScript* go = ScriptObject(hitObject);
    auto make = [&](int32_t order, int32_t depth, float distance, float index) {
        RaycastResultScript r{};
        r.m_GameObject = go;
        r.module = module;
        r.sortingOrder = order;
        r.depth = depth;
        r.distance = distance;
        r.index = index;
        return r;
    };
    struct Case
    {
        RaycastResultScript first, second;
        const char* why;
    };
    // In the first three rows the winner is worse in every later key. In the first it has order 2
    // against 1, but depth 0 against 9, distance 9 against 0 and index 5 against 0, so a comparer
    // testing keys in another order fails.
    const Case cases[] = {
        {make(2, 0, 9, 5), make(1, 9, 0, 0), "greater sorting order first"},
        {make(0, 3, 9, 5), make(0, 2, 0, 0), "greater depth first"},
        {make(0, 0, 1, 5), make(0, 0, 2, 0), "nearer first"},
        {make(0, 0, 1, 0), make(0, 0, 1, 1), "smaller index first"},
    };
    for (const Case& c : cases)
    {
        // Negative means the first argument sorts earlier. Checking the swapped pair as well
        // catches a comparer that favours one side.
        EXPECT_LT(RaycastComparer(c.first, c.second), 0) << c.why;
        EXPECT_GT(RaycastComparer(c.second, c.first), 0) << c.why;
    }

    // Results of a deeper camera come first, however far they are.
    GameObject& nearEye = NewUIObject("near eye", root);
    GameObject& farEye = NewUIObject("far eye", root);
    auto* nearCaster = reinterpret_cast<CameraRaycasterScript*>(AddScript(nearEye, TestClass("CameraRaycaster")));
    auto* farCaster = reinterpret_cast<CameraRaycasterScript*>(AddScript(farEye, TestClass("CameraRaycaster")));
    nearCaster->camera = reinterpret_cast<CameraScript*>(AddComponent(ScriptObject(nearEye), ScriptTypeOf<CameraScript>()));
    farCaster->camera = reinterpret_cast<CameraScript*>(AddComponent(ScriptObject(farEye), ScriptTypeOf<CameraScript>()));
    ASSERT_NE(farCaster->camera, nullptr);
    // Only the far camera's depth is raised; the near one keeps its default. The depth is set on
    // the engine camera behind the script object.
    static_cast<Camera*>(reinterpret_cast<ObjectScript*>(farCaster->camera)->m_CachedPtr)->SetDepth(1.0f);
    RaycastResultScript nearHit = make(0, 0, 0, 0);
    nearHit.module = &nearCaster->base;
    // This hit loses on distance, 100 against 0, and on index, 1 against 0, so only the camera
    // depth can put it first.
    RaycastResultScript deepHit = make(0, 0, 100, 1);
    deepHit.module = &farCaster->base;
    EXPECT_GT(RaycastComparer(nearHit, deepHit), 0);
    EXPECT_LT(RaycastComparer(deepHit, nearHit), 0);

    // RaycastAll sorts what every active raycaster appends.
    FixedHits() = {{go, 0, 0, 10, 10}, {go, 0, 0, 10, 10}};
    EventSystemScript* system = EventSystemCurrent();
    PointerEventDataScript* data = NewPointerEventData(system);
    data->position = {5, 5};
    DravikObject* results = dravik_list_new(UIClass("RaycastResult"), 0);
    EventSystemRaycastAll(system, data, results);
    ASSERT_EQ(dravik_list_count(results), 2);
    EXPECT_EQ(static_cast<RaycastResultScript*>(dravik_list_element_addr(results, 0))->index, 0.f);
    SetEnabled(&module->base.base.base, false);
    // The list still holds the two results of the previous call, so a count of zero also shows
    // that it is emptied before the raycasters run.
    EventSystemRaycastAll(system, data, results);
    EXPECT_EQ(dravik_list_count(results), 0) << "a disabled raycaster is unregistered";
}
} // namespace
