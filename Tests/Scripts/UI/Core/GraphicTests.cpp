// Graphics on real canvases and canvas renderers: what marks them for
// rebuild, the default quad their renderer receives, the raycast walk over
// canvas groups and sorting canvases, and colour cross-fades.
#include "Scripts/UI/Core/Graphic.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <string>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Sets up one 100 by 50 graphic under a canvas. SetUp ends with a pass, so each test begins with
// the graphic built and out of the rebuild queue.
struct GraphicTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    GameObject* graphicObject = nullptr;
    GraphicScript* graphic = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        canvasObject = &NewUIObject("canvas");
        ASSERT_NE(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()), nullptr);
        graphicObject = &NewUIObject("graphic", canvasObject);
        Rect().SetSizeDelta(Vector2f(100, 50));
        graphic = reinterpret_cast<GraphicScript*>(AddScript(*graphicObject, TestClass("TestGraphic")));
        ASSERT_NE(graphic, nullptr);
        Settle();
    }
    void TearDown() override
    {
        // The graphic, and any object a test put under the canvas, goes with the canvas object.
        DestroyNow(*canvasObject);
        Settle();
        CleanupBatchDelete();
    }
    UI::RectTransform& Rect() { return *static_cast<UI::RectTransform*>(graphicObject->QueryComponent<Transform>()); }
    UI::CanvasRenderer* Renderer() { return graphicObject->QueryComponent<UI::CanvasRenderer>(); }
    static IndexedSetScript* GraphicQueue() { return CanvasUpdateRegistryInstance()->m_GraphicRebuildQueue; }
    // Looks for the graphic in the registry's live queue by the address of its object header, so
    // it tells whether a rebuild is pending without running one.
    bool Queued() const
    {
        IndexedSetScript* queue = GraphicQueue();
        for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
            if (IndexedSetGet(queue, i) == &graphic->base.base.base.base.base.header)
                return true;
        return false;
    }
    static void Settle() { CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance()); }
    // Joins the indices without separators, which is readable only while each has a single digit.
    // No mesh data and a mesh without indices both give an empty string.
    std::string Indices()
    {
        SharedMeshData* data = Renderer()->GetMeshData();
        std::string out;
        for (uint32_t i = 0; data != nullptr && i < data->GetTotalIndexCount(); ++i)
            out += std::to_string(data->GetIndex(i));
        return out;
    }
};

TEST_F(GraphicTest, OnlyRealChangesOfAnActiveGraphicQueueItsRebuild)
{
    ASSERT_NE(Renderer(), nullptr) << "the required renderer comes with the graphic";
    EXPECT_FALSE(Queued());
    struct Case
    {
        const char* name;
        ColorScript color;
        bool queued;
    };
    // The cases build on each other, since the colour carries over: the third is unchanged only
    // because the second set the same value. Their order matters.
    const Case cases[] = {
        {"the same colour", {1, 1, 1, 1}, false},
        {"only alpha", {1, 1, 1, 0.5f}, true},
        {"the new colour again", {1, 1, 1, 0.5f}, false},
        {"red", {1, 0, 0, 0.5f}, true},
    };
    for (const Case& c : cases)
    {
        GraphicSetColor(graphic, c.color);
        EXPECT_EQ(Queued(), c.queued) << c.name;
        // Empties the queue, so the next case sees only the effect of its own colour.
        Settle();
    }

    SetEnabled(&graphic->base.base.base, false);
    // Even direct requests to mark the graphic have no effect while it is disabled; enabling it
    // below queues it without a further request.
    GraphicSetVerticesDirty(graphic);
    GraphicSetMaterialDirty(graphic);
    EXPECT_FALSE(Queued()) << "a disabled graphic";
    SetEnabled(&graphic->base.base.base, true);
    EXPECT_TRUE(Queued()) << "enabling marks everything";
}

TEST_F(GraphicTest, TheRendererReceivesTheDefaultQuadAndNothingForANegativeWidth)
{
    // Two triangles, 0-1-2 and 2-3-0, share a diagonal of the four corners. The 100 by 50
    // rectangle lies around its centre, hence bounds of plus and minus 50 by 25.
    EXPECT_EQ(Indices(), "012230");
    const MinMaxAABB& bounds = Renderer()->GetMeshBounds();
    EXPECT_EQ(bounds.m_Min.x, -50.0f);
    EXPECT_EQ(bounds.m_Min.y, -25.0f);
    EXPECT_EQ(bounds.m_Max.x, 50.0f);
    EXPECT_EQ(bounds.m_Max.y, 25.0f);

    // The size change alone has to queue the rebuild, as nothing marks the graphic by hand. The
    // pass then replaces the old quad with an empty mesh.
    Rect().SetSizeDelta(Vector2f(-1, 50));
    Settle();
    EXPECT_EQ(Indices(), "");
}

TEST_F(GraphicTest, RaycastsStopAtBlockingGroupsUpToTheFirstSortingCanvas)
{
    GameObject& middle = NewUIObject("middle", canvasObject);
    // Puts a level between graphic and canvas, so the upward walk meets "middle" before the group
    // on the canvas object.
    Rect().SetParent(middle.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    auto* group = static_cast<UI::CanvasGroup*>(AddComponentUnchecked(*canvasObject, TypeOf<UI::CanvasGroup>()));
    const Vector2Script point{0, 0};
    EXPECT_TRUE(GraphicRaycast(graphic, point, nullptr));
    // Switching this off on a group makes raycasts miss the graphics beneath it.
    group->SetBlocksRaycasts(false);
    EXPECT_FALSE(GraphicRaycast(graphic, point, nullptr)) << "a blocking group above";

    auto* nearer = static_cast<UI::CanvasGroup*>(AddComponentUnchecked(middle, TypeOf<UI::CanvasGroup>()));
    // The nearer group lets raycasts through itself and, by ignoring its parents, keeps the
    // canvas's group from being asked. Once that is undone, the upper group rejects the raycast
    // again.
    nearer->SetIgnoreParentGroups(true);
    EXPECT_TRUE(GraphicRaycast(graphic, point, nullptr)) << "a nearer group ignoring its parents";
    nearer->SetIgnoreParentGroups(false);
    EXPECT_FALSE(GraphicRaycast(graphic, point, nullptr));

    auto* sorting = static_cast<UI::Canvas*>(AddComponentUnchecked(middle, TypeOf<UI::Canvas>()));
    // The upper group still refuses raycasts, so the hit shows that the walk stopped at "middle"
    // and never reached it.
    sorting->SetOverrideSorting(true);
    EXPECT_TRUE(GraphicRaycast(graphic, point, nullptr)) << "the walk ends at a sorting canvas";
    SetEnabled(&graphic->base.base.base, false);
    EXPECT_FALSE(GraphicRaycast(graphic, point, nullptr)) << "a disabled graphic";
}

TEST_F(GraphicTest, CrossFadesChangeOnlyTheirChannels)
{
    // Four different channel values, so a fade that touches a channel it should leave alone shows
    // up in the comparison.
    Renderer()->SetColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    GraphicCrossFadeAlpha(graphic, 0.25f, 0.0f, true);
    EXPECT_EQ(Renderer()->GetColor(), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.25f));
    // The fade covers red, green and blue but not alpha, so the renderer keeps the 0.25 from the
    // previous fade instead of taking the target's 1. A duration of 0 applies the colour at once.
    GraphicCrossFadeColor(graphic, {1, 0, 0, 1}, 0.0f, true, false, true);
    EXPECT_EQ(Renderer()->GetColor(), ColorRGBAf(1, 0, 0, 0.25f));
    EXPECT_EQ(graphic->m_Color.g, 1.0f) << "the graphic's own colour stays";
}
} // namespace
