// The graphic raycaster over real canvases: overlay hits in depth order,
// the graphics it leaves out, the viewport test, and blocking by a test 3D
// physics hit on a camera canvas.
#include "Scripts/UI/Core/GraphicRaycaster.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/PhysicsTestClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <cmath>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Puts a canvas with a raycaster on a screen of fixed size, so that tests can place graphics and
// pointers in pixels. Tests add graphics with NewGraphic and read the outcome of a raycast as one
// string from Hits.
struct GraphicRaycasterTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    UI::Canvas* canvas = nullptr;
    GraphicRaycasterScript* raycaster = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        InitScreenManager();
        g_ViewInfo.width = 1125;
        g_ViewInfo.height = 2436;
        EnsurePhysicsTestClasses();
        canvasObject = &NewUIObject("canvas");
        canvas = static_cast<UI::Canvas*>(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()));
        canvas->SetRenderMode(0);
        raycaster = reinterpret_cast<GraphicRaycasterScript*>(AddScript(*canvasObject, UIClass("GraphicRaycaster")));
        ASSERT_NE(raycaster, nullptr);
    }
    void TearDown() override
    {
        DestroyNow(*canvasObject);
        // The canvas went with its object (freed on the batch-delete thread).
        canvas = nullptr;
        // With canvas set to null this runs the registry's pass alone; UpdateBatchOrder on the
        // destroyed canvas would touch freed memory.
        Settle();
        CleanupBatchDelete();
    }
    // A test graphic of 100 x 50 centred on the screen pixel (x, y); the
    // overlay canvas spans the screen.
    GraphicScript* NewGraphic(const char* name, float x, float y, GameObject* parent = nullptr)
    {
        GameObject& go = NewUIObject(name, parent != nullptr ? parent : canvasObject);
        auto& rect = *static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
        rect.SetSizeDelta(Vector2f(100, 50));
        // The anchored position counts from the centre of the parent, so half the screen is taken
        // off: pixel (200, 300) becomes (200 - 562.5, 300 - 1218) = (-362.5, -918). A parent that
        // is not centred on the canvas would shift the result.
        rect.SetAnchoredPosition(Vector2f(x - g_ViewInfo.width * 0.5f, y - g_ViewInfo.height * 0.5f));
        return reinterpret_cast<GraphicScript*>(AddScript(go, TestClass("TestGraphic")));
    }
    // The rebuild pass comes first because it fills the renderers that the batch order then works
    // on. Until UpdateBatchOrder has run, a new graphic has depth -1 and the raycaster passes over
    // it.
    void Settle()
    {
        CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
        if (canvas != nullptr)
            canvas->UpdateBatchOrder();
    }
    // (name, depth, distance, index) of each result after one raycast at the point.
    std::string Hits(Vector2Script point, int32_t alreadyListed = 0, bool settle = true)
    {
        // Passing false lets a test raycast at graphics the canvas has not yet drawn.
        if (settle)
            Settle();
        PointerEventDataScript* data = NewPointerEventData(nullptr);
        data->position = point;
        DravikObject* results = dravik_list_new(ScriptClassOf<RaycastResultScript>(), 0);
        // Blank entries stand in for results already in the list. The loop below skips them, so
        // the output shows only what this raycast appended.
        RaycastResultScript filler{};
        for (int32_t i = 0; i < alreadyListed; ++i)
            dravik_list_add(results, &filler);
        GraphicRaycasterRaycast(raycaster, data, results);
        std::string out;
        for (int32_t i = alreadyListed; i < dravik_list_count(results); ++i)
        {
            const auto& r = *static_cast<RaycastResultScript*>(dravik_list_element_addr(results, i));
            char line[160];
            // %g keeps six significant digits, so a float distance of 4.9 prints as "4.9" and tiny
            // rounding differences do not upset the string comparisons.
            std::snprintf(line, sizeof line, "%s%s d%g i%g", out.empty() ? "" : ", ",
                          dravik_string_to_utf8(GetName(&r.m_GameObject->base)).c_str(), r.distance, r.index);
            out += line;
            EXPECT_EQ(r.module, &raycaster->base);
        }
        return out;
    }
    // Goes from a script object to the game object of its native component. The casts are
    // unchecked, so the script must belong to a live component.
    static GameObject& Native(void* script) { return *static_cast<Vorla::Component*>(static_cast<ObjectScript*>(script)->m_CachedPtr)->GetGameObjectPtr(); }
};

TEST_F(GraphicRaycasterTest, OverlayHitsComeFrontMostFirstAtDistanceZero)
{
    EXPECT_EQ(GraphicRaycasterEventCamera(raycaster), nullptr);
    NewGraphic("back", 200, 300);
    NewGraphic("front", 220, 300);
    NewGraphic("elsewhere", 600, 300);
    // Each graphic is 100 wide: "back" covers x 150 to 250 and "front" 170 to 270, so x = 210 lies
    // in both, while "elsewhere" starts at 550. The later sibling is listed first.
    EXPECT_EQ(Hits({210, 300}, 2), "front d0 i2, back d0 i3") << "index counts on from the listed entries";
    EXPECT_EQ(Hits({600, 300}), "elsewhere d0 i0");
    raycaster->m_BlockingObjects = kBlockingAll;
    // A hit at distance 0 would block every overlay graphic if blocking applied to them, since
    // they are at distance 0 too.
    PhysicsTest().hits = {TestHit(reinterpret_cast<ComponentScript*>(RectOf(*canvasObject)), 0.0f)};
    EXPECT_EQ(Hits({600, 300}), "elsewhere d0 i0") << "blocking does not apply to overlays";
    EXPECT_EQ(PhysicsTest().calls, 0);
}

TEST_F(GraphicRaycasterTest, TargetsOffUndrawnAndReversedGraphicsAreLeftOut)
{
    GraphicScript* graphic = NewGraphic("graphic", 200, 300);
    ASSERT_EQ(Hits({200, 300}), "graphic d0 i0");
    graphic->m_RaycastTarget = false;
    EXPECT_EQ(Hits({200, 300}), "");
    graphic->m_RaycastTarget = true;

    auto& transform = *Native(graphic).QueryComponent<Transform>();
    // The half turn is about the graphic's own centre, so its rectangle still covers the point and
    // only its facing has changed.
    transform.SetLocalRotation(Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(Hits({200, 300}), "") << "turned 180 degrees about y";
    raycaster->m_IgnoreReversedGraphics = false;
    EXPECT_EQ(Hits({200, 300}), "graphic d0 i0");

    NewGraphic("undrawn", 600, 300);
    // This has to run before anything settles the canvas after the graphic was made; the next call
    // settles and finds it at the same point.
    EXPECT_EQ(Hits({600, 300}, 0, false), "") << "depth -1 until the canvas has drawn it";
    EXPECT_EQ(Hits({600, 300}), "undrawn d0 i0");
}

TEST_F(GraphicRaycasterTest, APointerJustOutsideTheViewportHitsNothing)
{
    const float w = static_cast<float>(GetScreenManager().GetWidth());
    const float h = static_cast<float>(GetScreenManager().GetHeight());
    ASSERT_GT(w, 0.0f);
    NewGraphic("edge", w, h * 0.5f);
    EXPECT_EQ(Hits({w, h * 0.5f}), "edge d0 i0") << "viewport 1 is inside";
    // The graphic reaches 50 pixels past the right edge. With a width of 1125 the pointer is at
    // about 1125.11, still over the graphic, so it is the viewport test that turns it away.
    EXPECT_EQ(Hits({w * 1.0001f, h * 0.5f}), "");
}
TEST_F(GraphicRaycasterTest, APhysicsHitBlocksGraphicsAtItsDistanceAndBeyond)
{
    GameObject& cameraObject = NewUIObject("camera");
    auto* camera = static_cast<Camera*>(AddComponentUnchecked(cameraObject, TypeOf<Camera>()));
    // The ray starts on the near plane, 5 in front of the canvas.
    cameraObject.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -5 - camera->GetNear()));
    canvas->SetRenderMode(2);
    canvas->SetCamera(camera);
    canvasObject->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
    GraphicScript* far = NewGraphic("at 5", 0, 0);
    GraphicScript* near = NewGraphic("at 4.9", 0, 0);
    // NewGraphic turned pixel (0, 0) into an offset of (-562.5, -1218) from the centre. Both
    // graphics go back to the middle, where the ray through the centre of the screen meets them.
    for (GraphicScript* g : {far, near})
        static_cast<UI::RectTransform*>(Native(g).QueryComponent<Transform>())->SetAnchoredPosition(Vector2f(0, 0));
    // Moves this graphic 0.1 towards the camera, so the ray reaches it after 4.9 instead of 5.
    Native(near).QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -0.1f));
    ASSERT_NE(GraphicRaycasterEventCamera(raycaster), nullptr);
    const Vector2Script centre{g_ViewInfo.width * 0.5f, g_ViewInfo.height * 0.5f};
    EXPECT_EQ(Hits(centre), "at 4.9 d4.9 i0, at 5 d5 i1") << "no blocking asked for";

    raycaster->m_BlockingObjects = kBlockingThreeD;
    raycaster->m_BlockingMask.m_Mask = 0x30;
    // The hit lies at exactly the distance of the farther graphic. That graphic is dropped and the
    // one at 4.9 stays, so the limit itself counts as blocked.
    PhysicsTest().hits = {TestHit(reinterpret_cast<ComponentScript*>(RectOf(cameraObject)), 5.0f)};
    EXPECT_EQ(Hits(centre), "at 4.9 d4.9 i0");
    EXPECT_EQ(PhysicsTest().calls, 1);
    EXPECT_EQ(PhysicsTest().lastMask, 0x30);
    // The ray starts on the near plane, so its length to the far plane is far minus near.
    EXPECT_FLOAT_EQ(PhysicsTest().lastDistance, camera->GetFar() - camera->GetNear());

    raycaster->m_BlockingObjects = kBlockingTwoD;
    EXPECT_EQ(Hits(centre), "at 4.9 d4.9 i0, at 5 d5 i1") << "no 2D physics, so nothing blocks";
    // The count is still 1 from the earlier raycast, so this mode made no 3D query even though the
    // test hit is still set.
    EXPECT_EQ(PhysicsTest().calls, 1);
    DestroyNow(cameraObject);
}
} // namespace
