// The legacy GUI layer: elements join and leave through delayed operations,
// draw back to front on the layers in the mask with sRGB writing off, and the
// hit test picks the frontmost element under a point seen through the camera.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class GUILayerTest : public canvastests::CanvasDeviceTest
{
protected:
    void SetUp() override
    {
        CanvasDeviceTest::SetUp();
        TestGUIElement::s_Drawn.clear();
        ASSERT_NE(GUILayer::ms_GUIElements, nullptr);
        GUILayer::ms_GUIElements->apply_delayed();
    }
    void TearDown() override
    {
        CanvasDeviceTest::TearDown();
        GUILayer::ms_GUIElements->apply_delayed();
    }
    // An active element at depth z on the layer, standing at rect.
    TestGUIElement* NewElement(float z, const Rectf& rect, int layer = 0)
    {
        GameObject* go = NewUIObject("element");
        go->SetLayer(layer);
        TransformOf(*go).SetLocalPosition(Vector3f(0, 0, z));
        go->Deactivate(kNormalDeactivate);
        TestGUIElement* element = Add<TestGUIElement>(*go);
        element->screenRect = rect;
        go->Activate();
        return element;
    }
    std::vector<int> DrawnIDs() const
    {
        std::vector<int> ids;
        for (const TestGUIElement::Draw& d : TestGUIElement::s_Drawn)
            ids.push_back(d.instanceID);
        return ids;
    }
};
} // namespace

TEST_F(GUILayerTest, ElementsDrawBackToFrontOnTheMaskedLayersWithSRGBWritingOff)
{
    TestGUIElement* front = NewElement(5, Rectf(0, 0, 10, 10));
    TestGUIElement* back = NewElement(-1, Rectf(0, 0, 10, 10));
    TestGUIElement* middle = NewElement(2, Rectf(0, 0, 10, 10));
    NewElement(0, Rectf(0, 0, 10, 10), 3);
    Device().SetSRGBWrite(true);
    GUILayer::RenderGUILayer(Rectf(0, 0, 100, 100), ~(1u << 3), *g_SharedPassContext);
    EXPECT_EQ(DrawnIDs(), (std::vector<int>{back->GetInstanceID(), middle->GetInstanceID(), front->GetInstanceID()}));
    for (const TestGUIElement::Draw& d : TestGUIElement::s_Drawn)
        EXPECT_FALSE(d.sRGBWrite);
    EXPECT_TRUE(Device().GetSRGBWrite());

}

TEST_F(GUILayerTest, PendingJoinsAndLeavesApplyInOrderAtTheNextDraw)
{
    TestGUIElement* element = NewElement(0, Rectf(0, 0, 10, 10));
    // Disabled and enabled again before any draw: leave, then join.
    element->SetEnabled(false);
    element->SetEnabled(true);
    TestGUIElement* gone = NewElement(1, Rectf(0, 0, 10, 10));
    gone->SetEnabled(false);
    EXPECT_EQ(GUILayer::ms_GUIElements->pending_count(), 5u);
    GUILayer::RenderGUILayer(Rectf(0, 0, 100, 100), ~0u, *g_SharedPassContext);
    EXPECT_EQ(DrawnIDs(), (std::vector<int>{element->GetInstanceID()}));
    EXPECT_EQ(GUILayer::ms_GUIElements->pending_count(), 0u);
}

TEST_F(GUILayerTest, TheHitTestTakesTheFrontmostElementUnderThePointInsideTheViewport)
{
    Camera* camera = NewCamera("camera");
    GameObject& go = camera->GetGameObject();
    GUILayer* layer = Add<GUILayer>(go);
    TestGUIElement* low = NewElement(1, Rectf(100, 100, 200, 200));
    TestGUIElement* high = NewElement(4, Rectf(150, 150, 200, 200));
    TestGUIElement* tieA = NewElement(7, Rectf(500, 500, 100, 100));
    TestGUIElement* tieB = NewElement(7, Rectf(500, 500, 100, 100));
    // Equal depths: the one earlier in the set, the lower instance ID.
    GUIElement* tieFirst = tieA->GetInstanceID() < tieB->GetInstanceID() ? tieA : tieB;
    // Layer 2 never takes hits; in front of everything here.
    NewElement(50, Rectf(0, 0, 1125, 2436), 2);
    // Pending joins are not applied by the hit test.
    EXPECT_EQ(layer->HitTest(Vector2f(120, 120)), nullptr);
    GUILayer::ms_GUIElements->apply_delayed();

    struct Case
    {
        Vector2f point;
        GUIElement* hit;
    };
    const Case cases[] = {
        {Vector2f(120, 120), low},
        {Vector2f(200, 200), high},
        {Vector2f(550, 550), tieFirst},
        {Vector2f(50, 50), nullptr},
        // Outside the viewport nothing is hit.
        {Vector2f(-1, 120), nullptr},
        {Vector2f(1125, 120), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
}

TEST_F(GUILayerTest, TheHitTestStretchesTheCamerasViewportOverTheScreenAndKeepsToItsCullingMask)
{
    Camera* camera = NewCamera("right half");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    camera->SetCullingMask(~(1u << 4));
    GUILayer* layer = Add<GUILayer>(camera->GetGameObject());
    const ScreenManager& screen = GetScreenManager();
    ASSERT_EQ(screen.GetWidth(), 1125);
    ASSERT_EQ(camera->GetCameraRect(true, true), Rectf(562.5f, 0, 562.5f, float(screen.GetHeight())));

    // Everything under any point, at the back.
    TestGUIElement* everywhere = NewElement(-10, Rectf(-10000, -10000, 20000, 20000));
    // (700, 120) is 0.2444 across the viewport: 275 across the screen.
    TestGUIElement* mapped = NewElement(1, Rectf(250, 100, 50, 50));
    // Under (700, 120) itself and in front of the mapped one: not hit.
    NewElement(2, Rectf(680, 100, 50, 50));
    // A layer the camera does not see, in front of everything.
    NewElement(50, Rectf(-10000, -10000, 20000, 20000), 4);
    GUILayer::ms_GUIElements->apply_delayed();

    struct Case
    {
        Vector2f point;
        GUIElement* hit;
    };
    const Case cases[] = {
        {Vector2f(700, 120), mapped},
        {Vector2f(562.5f, 0), everywhere},
        // Outside the viewport nothing is hit, though an element covers the point.
        {Vector2f(500, 120), nullptr},
        {Vector2f(1125, 120), nullptr},
        {Vector2f(700, -1), nullptr},
        {Vector2f(700, float(screen.GetHeight())), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;

    // A destroyed element waits in the set for its leave to apply; the hit test passes over it.
    DestroyObjectHighLevel(mapped);
    EXPECT_GT(GUILayer::ms_GUIElements->pending_count(), 0u);
    EXPECT_EQ(layer->HitTest(Vector2f(700, 120)), everywhere);
}
