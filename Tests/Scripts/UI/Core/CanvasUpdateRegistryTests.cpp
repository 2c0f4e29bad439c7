// The rebuild scheduler's passes with recording elements, the clipper
// registry's culling inside them, and the clip-rectangle arithmetic.
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/ClipperRegistry.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::RectScript;

namespace
{
// Instance layout of the managed test class. The header comes first so that a pointer to the
// struct also serves as an object pointer, and the class definition below takes its instance size
// from this struct.
struct CountingClipper
{
    DravikObject header;
    int32_t calls;
};

void PerformClipping(CountingClipper* self)
{
    ++self->calls;
}

// The name and signature have to match the interface's method for the registry to reach it.
// Virtual, final and new slot together are the usual flags of a method that implements an
// interface without overriding a base class method.
const DravikMethodDefinition kClipperMethods[] = {
    {"PerformClipping", "System.Void", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&PerformClipping>},
};
const char* const kClipperInterfaces[] = {"VorlaEngine.UI.IClipper"};
const DravikClassDefinition kClipperClasses[] = {
    {"UITests", "CountingClipper", nullptr, kDravikClassPublic, sizeof(CountingClipper), {}, kClipperMethods, {}, kClipperInterfaces},
};

// The static local adds the class just once per process, and does so before TestClass looks it up
// by name. The test counts on calls being zero in a new object.
CountingClipper* NewClipper()
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClipperClasses);
    (void)registered;
    return reinterpret_cast<CountingClipper*>(dravik_object_new(TestClass("CountingClipper")));
}

struct SchedulerTest : ::testing::Test
{
    // Filled by AtDepth with each parent ahead of its child. TearDown walks it backwards so that a
    // child is destroyed before its parent; going forwards, a parent would take its children with
    // it and leave stale pointers further on.
    std::vector<GameObject*> objects;
    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        // Runs off work still queued from earlier tests, then drops the events this produced, so
        // each test's log holds its own events only.
        PerformUpdate();
        Events().clear();
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyNow(**it);
        CleanupBatchDelete();
    }
    static void PerformUpdate() { CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance()); }
    // A chain of `depth` ancestors above the returned transform.
    VorlaEngineScripts::TransformScript* AtDepth(int depth)
    {
        GameObject* parent = nullptr;
        // The bound is inclusive: depth 0 makes one object without a parent, depth 3 makes a chain
        // of four, and the last one made is returned.
        for (int i = 0; i <= depth; ++i)
        {
            parent = &NewUIObject("level", parent);
            objects.push_back(parent);
        }
        return &RectOf(*parent)->base;
    }
};

TEST_F(SchedulerTest, AnElementInBothQueuesRunsEveryPhaseInOnePass)
{
    RecordingElement* element = NewElement(1);
    EXPECT_TRUE(TryRegisterCanvasElementForLayoutRebuild(&element->header));
    // A second registration in the same queue reports false, and the element still runs each phase
    // once. The graphic queue is separate, so the registration there succeeds.
    EXPECT_FALSE(TryRegisterCanvasElementForLayoutRebuild(&element->header));
    EXPECT_TRUE(TryRegisterCanvasElementForGraphicRebuild(&element->header));
    PerformUpdate();
    EXPECT_EQ(JoinedEvents(), "1:Rebuild0,1:Rebuild1,1:Rebuild2,1:LayoutComplete,1:Rebuild3,1:Rebuild4,1:GraphicUpdateComplete");
    Events().clear();
    // The silent second pass shows that the first one emptied both queues.
    PerformUpdate();
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(SchedulerTest, ParentsAreLaidOutBeforeTheirChildren)
{
    // Each tag equals the element's depth and the order of registration is 3, 1, 2, so the
    // expected 1, 2, 3 can come only from sorting by depth. Each phase also finishes for all
    // elements before the next begins.
    for (int depth : {3, 1, 2})
        TryRegisterCanvasElementForLayoutRebuild(&NewElement(depth, AtDepth(depth))->header);
    PerformUpdate();
    EXPECT_EQ(JoinedEvents(), "1:Rebuild0,2:Rebuild0,3:Rebuild0,1:Rebuild1,2:Rebuild1,3:Rebuild1,1:Rebuild2,2:Rebuild2,3:Rebuild2,"
                              "1:LayoutComplete,2:LayoutComplete,3:LayoutComplete");
}

TEST_F(SchedulerTest, AnElementRegisteredDuringLayoutJoinsFromThatPhase)
{
    RecordingElement* first = NewElement(1);
    // Element 2 is not queued when the pass starts. It has no Rebuild0, runs from Rebuild1 on, and
    // gets its LayoutComplete in the same pass.
    first->registerOnLayout = NewElement(2);
    TryRegisterCanvasElementForLayoutRebuild(&first->header);
    PerformUpdate();
    EXPECT_EQ(JoinedEvents(), "1:Rebuild0,1:Rebuild1,2:Rebuild1,1:Rebuild2,2:Rebuild2,1:LayoutComplete,2:LayoutComplete");
}

TEST_F(SchedulerTest, GraphicRegistrationDuringTheGraphicPhasesIsRefused)
{
    RecordingElement* element = NewElement(1);
    element->registerGraphicOnPreRender = true;
    // Preset to true, so the false checked below has to come from the refused attempt during the
    // pass.
    element->lastGraphicRegistration = true;
    TryRegisterCanvasElementForGraphicRebuild(&element->header);
    LogCapture log;
    PerformUpdate();
    EXPECT_FALSE(element->lastGraphicRegistration);
    EXPECT_EQ(log.Count("element 1"), 1u);
    EXPECT_EQ(JoinedEvents(), "1:Rebuild3,1:Rebuild4,1:GraphicUpdateComplete");
}

TEST_F(SchedulerTest, AThrowingRebuildIsLoggedOnceAndThePassGoesOn)
{
    RecordingElement* element = NewElement(1);
    element->throwOnLayout = true;
    TryRegisterCanvasElementForLayoutRebuild(&element->header);
    LogCapture log;
    PerformUpdate();
    EXPECT_EQ(log.Count("layout failed"), 1u);
    // The exception costs the element nothing but that one call: Rebuild2 and LayoutComplete still
    // follow.
    EXPECT_EQ(JoinedEvents(), "1:Rebuild0,1:Rebuild1,1:Rebuild2,1:LayoutComplete");
    EXPECT_FALSE(IsRebuildingLayout());
}

TEST_F(SchedulerTest, DestroyedElementsAreCompletedAndDropped)
{
    RecordingElement* element = NewElement(1);
    TryRegisterCanvasElementForLayoutRebuild(&element->header);
    TryRegisterCanvasElementForGraphicRebuild(&element->header);
    // Set only after both registrations, so the pass finds a destroyed element in each queue. It
    // gets the two completion calls and no Rebuild.
    element->destroyed = true;
    PerformUpdate();
    EXPECT_EQ(JoinedEvents(), "1:LayoutComplete,1:GraphicUpdateComplete");
}

TEST_F(SchedulerTest, UnregisteringCompletesTheElementInBothQueues)
{
    RecordingElement* element = NewElement(1);
    TryRegisterCanvasElementForGraphicRebuild(&element->header);
    UnRegisterCanvasElementForRebuild(&element->header);
    // Both completions arrive during the unregistering itself, before any pass, and although the
    // element was only in the graphic queue.
    EXPECT_EQ(JoinedEvents(), "1:LayoutComplete,1:GraphicUpdateComplete");
    Events().clear();
    PerformUpdate();
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(SchedulerTest, ClippersCullOncePerPassEvenWhenNothingIsQueued)
{
    CountingClipper* clipper = NewClipper();
    ClipperRegistryRegister(&clipper->header);
    // The repeated registration adds no second entry and null is ignored, so one pass gives one
    // call. A single unregister is then enough to stop the culling.
    ClipperRegistryRegister(&clipper->header);
    ClipperRegistryRegister(nullptr);
    PerformUpdate();
    EXPECT_EQ(clipper->calls, 1);
    ClipperRegistryUnregister(&clipper->header);
    PerformUpdate();
    EXPECT_EQ(clipper->calls, 1);
}

// The canvas's will-render event runs the pass.
TEST_F(SchedulerTest, ForcingTheCanvasesUpdateRunsAPass)
{
    TryRegisterCanvasElementForGraphicRebuild(&NewElement(5)->header);
    DravikClass* canvas = dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", "Canvas");
    // The null instance marks a static call. PerformUpdate() is not used here, so the events show
    // that the canvas's own event reaches the registry.
    EXPECT_EQ(Call(canvas, "SendWillRenderCanvases", nullptr).exception, nullptr);
    EXPECT_EQ(JoinedEvents(), "5:Rebuild3,5:Rebuild4,5:GraphicUpdateComplete");
}

TEST(Clipping, RectanglesThatDoNotOverlapGiveNoValidRectangle)
{
    struct Case
    {
        std::vector<RectScript> masks;
        RectScript expected;
        bool valid;
    };
    // The last case, traced: the left edge is max(0, 4, 5) = 5 and the bottom max(0, -2, 1) = 1;
    // the right edge is min(10, 14, 105) = 10 and the top min(10, 6, 101) = 6. That leaves 5 by 5
    // at (5, 1). An empty mask list gives no valid rectangle.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, false},
        {{{0, 0, 10, 10}, {10, 0, 10, 10}}, {0, 0, 0, 0}, false},    // a shared edge: zero width
        {{{0, 0, 10, 10}, {20, 20, 5, 5}}, {0, 0, 0, 0}, false},     // apart
        {{{5, 5, 10, 20}}, {5, 5, 10, 20}, true},
        {{{0, 0, 10, 10}, {4, -2, 10, 8}, {5, 1, 100, 100}}, {5, 1, 5, 5}, true},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so the check fails unless the function
        // writes the flag.
        bool valid = !c.valid;
        const RectScript r = ClippingFindCullAndClipRect(c.masks, valid);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(std::vector<float>({r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}),
                  std::vector<float>({c.expected.m_XMin, c.expected.m_YMin, c.expected.m_Width, c.expected.m_Height}));
    }
    // The plain intersection keeps a degenerate result: x runs from 10 to min(10, 15) = 10, width
    // 0, and y from 2 to 7, height 5. The search above reports the same kind of contact as
    // invalid, with all zeros.
    const RectScript touching = ClippingRectIntersect({0, 0, 10, 10}, {10, 2, 5, 5});
    EXPECT_EQ(touching.m_XMin, 10.0f);
    EXPECT_EQ(touching.m_Width, 0.0f);
    EXPECT_EQ(touching.m_Height, 5.0f);
}
} // namespace
