// A camera draws the GUI layer on its game object in its GUI-layer step,
// with its own rectangle and culling mask, and only while the layer is enabled.
#include "Runtime/Camera/Camera.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Elements enter and leave a static set through delayed operations, so the fixture applies what is
// pending on both sides of a test: before it, so that nothing left over is drawn, and after the
// base teardown, so that a leave queued by it is taken too.
class GUILayerCameraTest : public canvastests::CanvasDeviceTest
{
protected:
    void SetUp() override
    {
        CanvasDeviceTest::SetUp();
        TestGUIElement::s_Drawn.clear();
        GUILayer::ms_GUIElements->apply_delayed();
    }
    void TearDown() override
    {
        CanvasDeviceTest::TearDown();
        GUILayer::ms_GUIElements->apply_delayed();
    }
    TestGUIElement* NewElement(int layer)
    {
        GameObject* go = NewUIObject("element");
        go->SetLayer(layer);
        // The object stays inactive until its rectangle is set, so the element goes live in
        // Activate with its final layer and place.
        go->Deactivate(kNormalDeactivate);
        TestGUIElement* element = Add<TestGUIElement>(*go);
        element->screenRect = Rectf(0, 0, 10, 10);
        go->Activate();
        return element;
    }
};
} // namespace

TEST_F(GUILayerCameraTest, TheCameraStepDrawsItsEnabledLayerThroughItsCullingMask)
{
    Camera* camera = NewCamera("camera");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    TestGUIElement* seen = NewElement(0);
    // On layer 4, the one bit the mask clears; the draw count of 1 below shows that it was left
    // out.
    NewElement(4);
    camera->SetCullingMask(~(1u << 4));

    camera->DoRenderGUILayer(*g_SharedPassContext, 0);
    EXPECT_TRUE(TestGUIElement::s_Drawn.empty()) << "no GUI layer on the camera";

    GUILayer* layer = Add<GUILayer>(camera->GetGameObject());
    camera->DoRenderGUILayer(*g_SharedPassContext, 0);
    ASSERT_EQ(TestGUIElement::s_Drawn.size(), 1u);
    EXPECT_EQ(TestGUIElement::s_Drawn[0].instanceID, seen->GetInstanceID());
    EXPECT_EQ(TestGUIElement::s_Drawn[0].cameraRect, camera->GetCameraRect(true, true));
    // The right half of a screen 1125 wide starts at 0.5 x 1125 = 562.5.
    EXPECT_EQ(TestGUIElement::s_Drawn[0].cameraRect.x, 562.5f);

    TestGUIElement::s_Drawn.clear();
    layer->SetEnabled(false);
    camera->DoRenderGUILayer(*g_SharedPassContext, 0);
    EXPECT_TRUE(TestGUIElement::s_Drawn.empty()) << "a disabled layer draws nothing";
}
